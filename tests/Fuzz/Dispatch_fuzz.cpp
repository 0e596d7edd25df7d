// Fuzzes the engine function dispatch as scripts and plug-ins drive it: a sequence of argument
// packets, each in a block of exactly 4096 bytes so that any access beyond a packet is caught,
// addressed to one of the described functions or to any byte pair, filled with well-formed
// values or patched raw, and sent through both dispatchers. Both must leave the same bytes; a
// result is a well-formed result packet or the caller's packet untouched; one packet passed as
// arguments and result is served.
//
// Input, record after record: a selector byte (below 0xC0: a described function picked by the
// next two bytes; else the next two bytes are category and index), a mode byte (bit 0: arguments and
// result are one packet; bits 1-2: 0 values, 1 values and raw patches, 2 raw bytes only), then
// values (kind byte and payload, up to 14) or patches (two position bytes and the new byte).
#include "Main/Types/CValuePacket.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionTable.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

void Check(bool ok)
{
    if (!ok)
        __builtin_trap();
}

struct Reader
{
    const std::uint8_t* data;
    std::size_t size;
    std::size_t at = 0;

    bool More() const { return at < size; }
    U08 Byte() { return at < size ? data[at++] : 0; }
    U64 Bytes(std::size_t n)
    {
        U64 v = 0;
        for (std::size_t i = 0; i < n; ++i)
            v = v << 8 | Byte();
        return v;
    }
};

// A packet in a block of exactly its own size.
struct Block
{
    std::unique_ptr<U08[]> bytes{new U08[CValuePacket::PacketSize]};
    CValuePacket& Packet() { return *reinterpret_cast<CValuePacket*>(bytes.get()); }
};

void Setup()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    InitEngineFunctionTable();
    BuildEngineFunctionRegistry();
}

void FillValues(Reader& in, CValuePacket& p)
{
    const U32 count = in.Byte() % 15;
    for (U32 k = 0; k < count && in.More(); ++k) {
        switch (in.Byte() % 4) {
        case 0:
            p.AppendInt64(static_cast<S64>(in.Bytes(8)));
            break;
        case 1:
            p.AppendInt64(static_cast<signed char>(in.Byte())); // small numbers, codes and flags
            break;
        case 2:
            p.AppendFlo(std::bit_cast<F64>(in.Bytes(8)));
            break;
        default: {
            const std::size_t length = in.Byte();
            std::string text;
            for (std::size_t i = 0; i < length && in.More(); ++i)
                text += static_cast<char>(in.Byte());
            p.AppendText(text);
            break;
        }
        }
    }
}

void Patch(Reader& in, CValuePacket& p)
{
    const U32 patches = in.Byte() % 8;
    for (U32 k = 0; k < patches && in.More(); ++k) {
        const U32 position = static_cast<U32>(in.Bytes(2)) % CValuePacket::PacketSize;
        p.GetBytes()[position] = in.Byte();
    }
}

void CheckResult(const CValuePacket& result, const U08* before)
{
    if (std::memcmp(result.GetBytes(), before, CValuePacket::PacketSize) == 0)
        return;
    Check(result.IsResult());
    Check(result.GetCount() <= CValuePacket::MaxValues);
    Check(result.GetOffset(0) == CValuePacket::ValueStart);
    for (U32 k = 0; k < result.GetCount(); ++k)
        Check(result.GetOffset(k) <= result.GetOffset(k + 1) && result.GetOffset(k + 1) <= CValuePacket::ValueEnd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Setup();
    const std::vector<const EngineFunctionDescriptor*>& described = GetEngineFunctionDescriptorList();
    Reader in{data, size};
    for (U32 record = 0; record < 64 && in.More(); ++record) {
        Block arguments;
        std::memset(arguments.bytes.get(), 0, CValuePacket::PacketSize);
        const U08 selector = in.Byte();
        U32 category, index;
        if (selector < 0xC0 && !described.empty()) {
            const U32 id = described[in.Bytes(2) % described.size()]->id;
            category = id & 0xFF, index = id >> 8;
        } else {
            category = in.Byte(), index = in.Byte();
        }
        const U08 mode = in.Byte();
        CValuePacket& p = arguments.Packet();
        p.Init(category, index);
        const U32 fill = (mode >> 1) % 3;
        if (fill <= 1)
            FillValues(in, p);
        if (fill >= 1)
            Patch(in, p);

        // The same call through both dispatchers, into results that start alike.
        Block viaRun, viaCall;
        for (U32 i = 0; i < CValuePacket::PacketSize; ++i)
            viaRun.bytes[i] = viaCall.bytes[i] = static_cast<U08>(i * 13 + record);
        viaRun.Packet().Init(0, 0).AppendInt64(-1);
        std::memcpy(viaCall.bytes.get(), viaRun.bytes.get(), CValuePacket::PacketSize);
        const std::vector<U08> before(viaRun.bytes.get(), viaRun.bytes.get() + CValuePacket::PacketSize);
        if (mode & 1) {
            // One packet as arguments and result.
            std::memcpy(viaRun.bytes.get(), arguments.bytes.get(), CValuePacket::PacketSize);
            std::memcpy(viaCall.bytes.get(), arguments.bytes.get(), CValuePacket::PacketSize);
            RunEngineFunction(viaRun.Packet(), viaRun.Packet());
            CallEngineFunction(viaCall.bytes.get(), viaCall.bytes.get());
            CheckResult(viaRun.Packet(), arguments.bytes.get());
        } else {
            RunEngineFunction(p, viaRun.Packet());
            CallEngineFunction(arguments.bytes.get(), viaCall.bytes.get());
            CheckResult(viaRun.Packet(), before.data());
        }
        Check(std::memcmp(viaRun.bytes.get(), viaCall.bytes.get(), CValuePacket::PacketSize) == 0);
    }
    return 0;
}
