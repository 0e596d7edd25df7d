// Fuzzes the value packet as a plug-in could hand it back: any 4096 bytes, every reader at every
// position, then the appenders on the same packet. No read may leave the packet, a text read
// from it ends inside the value area, and appending never touches the header bytes. An input of
// 4096 bytes or more is the packet itself; a shorter one patches a well-formed packet of mixed
// values, three bytes a patch (a 12-bit byte position, little-endian, then the new byte), so that
// short inputs reach the offset table and the count byte.
#include "Main/Types/CValuePacket.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

void ReadEverything(const CValuePacket& p)
{
    const U08* begin = p.GetBytes();
    volatile U64 sink = 0;
    for (U64 i = 0; i < 20; ++i) {
        sink = sink ^ static_cast<U64>(p.GetInt(i));
        const F64 f = p.GetFlo(i);
        sink = sink ^ (f == f);
        const char* text = p.GetText(i);
        const U08* at = reinterpret_cast<const U08*>(text);
        if (at >= begin && at < begin + CValuePacket::PacketSize) {
            Check(at >= begin + CValuePacket::ValueStart);
            Check(std::memchr(at, 0, begin + CValuePacket::ValueEnd - at) != nullptr);
        } else {
            Check(*text == 0);
        }
    }
    sink = sink ^ p.GetOffset(p.GetCount());
    const std::string first = p.GetFirstText();
    Check(first.size() < CValuePacket::ValueEnd - CValuePacket::ValueStart);
    const LUCID id = p.GetFirstLucid();
    sink = sink ^ id.bytes[23];
    constexpr std::size_t MaxElements = (CValuePacket::ValueEnd - CValuePacket::ValueStart) / 8;
    Check(p.GetIntArray().size() <= MaxElements);
    Check(p.GetFloArray().size() <= MaxElements);
    Check(p.GetU32Array().size() <= MaxElements);
    Check(p.GetFirstIntArray().size() == p.GetObjectIdArray().size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CValuePacket p;
    if (size >= CValuePacket::PacketSize) {
        std::memcpy(p.GetBytes(), data, CValuePacket::PacketSize);
    } else {
        std::memset(p.GetBytes(), 0, CValuePacket::PacketSize);
        p.Init(1, 2).AppendInt(-5).AppendText("name").AppendFlo(0.25).AppendIdArray({1, 2, 3}).AppendText("");
        for (std::size_t k = 0; k + 3 <= size; k += 3)
            p.GetBytes()[(data[k] | data[k + 1] << 8) & 0xFFF] = data[k + 2];
    }
    ReadEverything(p);

    U08 header[4];
    std::memcpy(header, p.GetBytes(), sizeof header);
    const CValuePacket copy = p;
    p.AppendInt(-1).AppendFlo(0.5).AppendText(std::string(100, 't')).AppendIdArray(std::vector<U32>(600, 7));
    p.AppendPacket(copy).AppendPacket(p);
    Check(std::memcmp(header, p.GetBytes(), sizeof header) == 0);
    ReadEverything(p);

    // A packet built here from the fuzzed values reads back sound.
    CValuePacket fresh;
    fresh.Init(1, 2).AppendPacket(copy).AppendText(copy.GetFirstText());
    Check(fresh.GetCount() <= CValuePacket::MaxValues);
    ReadEverything(fresh);
    return 0;
}
