#include "Main/Types/CValuePacket.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

U32 ReadLe32(const CValuePacket& p, std::size_t at)
{
    const U08* b = p.GetBytes();
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<U32>(b[at + 3]) << 24;
}

void WriteLe32(CValuePacket& p, std::size_t at, U32 v)
{
    for (int k = 0; k < 4; ++k)
        p.GetBytes()[at + k] = static_cast<U08>(v >> (8 * k));
}

// Offset table entry k as the plug-in sees it: bytes 4 + 4k, little-endian.
U32 Offset(const CValuePacket& p, int k) { return ReadLe32(p, 4 + 4 * k); }

U32 ReadLe32Bytes(const std::vector<U08>& b, std::size_t at)
{
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<U32>(b[at + 3]) << 24;
}

TEST(CValuePacket, HeaderOfClearedInitialisedAndResultPackets)
{
    CValuePacket p;
    std::memset(p.GetBytes(), 0xAB, CValuePacket::PacketSize);
    p.Clear();
    EXPECT_EQ(p.GetCount(), 0);
    EXPECT_EQ(p.GetCategory(), 0);
    EXPECT_EQ(p.GetIndex(), 0);
    EXPECT_EQ(Offset(p, 0), 64u);
    EXPECT_EQ(p.GetBytes()[2], 0xAB); // the reserved bytes and the values stay as they were
    EXPECT_EQ(p.GetBytes()[64], 0xAB);

    p.Init(0x101, 0x2FE); // only the low bytes
    EXPECT_EQ(p.GetCategory(), 1);
    EXPECT_EQ(p.GetIndex(), 0xFE);
    EXPECT_FALSE(p.IsResult());

    CValuePacket fresh;
    EXPECT_EQ(fresh.GetCount(), 0);
    EXPECT_EQ(Offset(fresh, 0), 64u);

    const std::vector<std::pair<const char*, std::function<void(CValuePacket&)>>> setters = {
        {"Int", [](CValuePacket& q) { q.SetResultInt(3); }},
        {"Flo", [](CValuePacket& q) { q.SetResultFlo(0.5); }},
        {"ObjectId", [](CValuePacket& q) { q.SetResultObjectId(7); }},
        {"Music", [](CValuePacket& q) { q.SetResultMusic(7); }},
        {"IntArray", [](CValuePacket& q) { q.SetResultIntArray({1, 2}); }},
        {"FloArray", [](CValuePacket& q) { q.SetResultFloArray({1.0}); }},
        {"Text", [](CValuePacket& q) { q.SetResultText("name"); }},
        {"Lucid", [](CValuePacket& q) { q.SetResultLucid(LUCID{}); }},
        {"IdArray", [](CValuePacket& q) { q.SetResultIdArray({1, 2, 3}); }},
    };
    for (const auto& [name, set] : setters) {
        SCOPED_TRACE(name);
        CValuePacket q;
        q.Init(3, 4).AppendInt(1).AppendInt(2).AppendInt(3);
        set(q);
        EXPECT_EQ(q.GetCategory(), 0xFF);
        EXPECT_EQ(q.GetIndex(), 0xFF);
        EXPECT_TRUE(q.IsResult());
        EXPECT_GE(q.GetCount(), 1); // the earlier values are gone
        EXPECT_LE(q.GetCount(), 2);
    }
}

TEST(CValuePacket, InitInt64WritesWhatInitAndAppendWrite)
{
    // Over a packet that held other values, and over one whose header a plug-in damaged.
    for (const BIT damaged : {false, true}) {
        SCOPED_TRACE(damaged);
        CValuePacket quick, slow;
        for (CValuePacket* p : {&quick, &slow}) {
            std::memset(p->GetBytes(), 0xAB, CValuePacket::PacketSize);
            p->Init(9, 9).AppendInt(1).AppendFlo(2.0).AppendText("three");
            if (damaged)
                WriteLe32(*p, 4, 4000), p->GetBytes()[4095] = 200;
        }
        quick.InitInt64(0x101, 0x203, -2);
        slow.Init(0x101, 0x203);
        slow.AppendInt64(-2);
        EXPECT_EQ(quick.GetCategory(), 1);
        EXPECT_EQ(quick.GetIndex(), 3);
        EXPECT_EQ(quick.GetCount(), 1);
        EXPECT_EQ(quick.GetInt(0), -2);
        EXPECT_EQ(Offset(quick, 1), 72u);
        EXPECT_EQ(std::memcmp(quick.GetBytes(), slow.GetBytes(), CValuePacket::PacketSize), 0);
    }
}

TEST(CValuePacket, IntegersAreLittleEndianAndExtendedByKind)
{
    CValuePacket p;
    p.SetResultInt(-1);
    for (int k = 64; k < 72; ++k)
        EXPECT_EQ(p.GetBytes()[k], 0xFF) << k;
    EXPECT_EQ(Offset(p, 1), 72u);
    EXPECT_EQ(p.GetCount(), 1);
    EXPECT_EQ(p.GetBytes()[4095], 1);

    p.SetResultObjectId(static_cast<U32>(-1));
    EXPECT_EQ(p.GetInt(0), 4294967295);

    p.Init(1, 2).AppendInt(-5).AppendU32(4294967291u).AppendInt64(0x0102030405060708).AppendFlo(-2.5);
    EXPECT_EQ(p.GetInt(0), -5);
    EXPECT_EQ(p.GetInt(1), 4294967291); // a handle is zero-extended, never read as -5
    EXPECT_EQ(p.GetFirstU32(), 4294967291u);
    EXPECT_EQ(p.GetInt(2), 0x0102030405060708);
    EXPECT_EQ(p.GetBytes()[80], 0x08); // least significant byte first
    EXPECT_EQ(p.GetBytes()[87], 0x01);
    EXPECT_EQ(p.GetFlo(3), -2.5);
    EXPECT_EQ(p.GetFirstInt(), -5);
    EXPECT_EQ(Offset(p, 4), 96u);
    EXPECT_EQ(*p.GetOffsetEntry(0), ReadLe32(p, 4));
}

TEST(CValuePacket, TextsEndInNulAndAreCutAtByte4094)
{
    CValuePacket p;
    p.Init(0, 0).AppendText("");
    EXPECT_EQ(Offset(p, 1), 65u);
    EXPECT_STREQ(p.GetText(0), "");

    p.AppendText("abc");
    EXPECT_EQ(Offset(p, 2), 69u);
    EXPECT_STREQ(p.GetText(1), "abc");
    p.AppendText(std::string_view("de\0fg", 5)); // ends at its first NUL
    EXPECT_STREQ(p.GetText(2), "de");
    EXPECT_EQ(Offset(p, 3), 72u);

    // A text started at 4000 keeps 94 characters, its NUL at byte 4094.
    p.Init(0, 0).AppendText(std::string(4000 - 64 - 1, 'a'));
    ASSERT_EQ(Offset(p, 1), 4000u);
    p.AppendText(std::string(200, 'b'));
    EXPECT_EQ(std::string(p.GetText(1)), std::string(94, 'b'));
    EXPECT_EQ(p.GetBytes()[4094], 0);
    EXPECT_EQ(Offset(p, 2), 4095u);
    EXPECT_EQ(p.GetCount(), 2);

    // Nothing more fits: not even an empty text, whose NUL would land on the count byte.
    const std::vector<U08> full(p.GetBytes(), p.GetBytes() + CValuePacket::PacketSize);
    p.AppendText("").AppendInt(1);
    EXPECT_EQ(std::vector<U08>(p.GetBytes(), p.GetBytes() + CValuePacket::PacketSize), full);

    // At byte 4094 only the NUL fits.
    p.Init(0, 0).AppendText(std::string(4094 - 64 - 1, 'a')).AppendText("xyz");
    EXPECT_EQ(p.GetCount(), 2);
    EXPECT_STREQ(p.GetText(1), "");
    EXPECT_EQ(Offset(p, 2), 4095u);

    LUCID id;
    for (std::size_t k = 0; k < id.bytes.size(); ++k)
        id.bytes[k] = static_cast<U08>(k * 37 + 1);
    p.SetResultLucid(id);
    EXPECT_EQ(Offset(p, 1), 64u + 33u);
    EXPECT_EQ(p.GetFirstText(), LUCIDToText(id));
    EXPECT_EQ(p.GetFirstLucid(), id);
    p.SetResultText("too short for an identity");
    EXPECT_EQ(p.GetFirstLucid(), LUCID{});
}

TEST(CValuePacket, ListsOfValuesAndIdLists)
{
    CValuePacket p;
    p.SetResultIntArray({-1, 2, 3});
    EXPECT_EQ(p.GetCount(), 3);
    EXPECT_EQ(p.GetIntArray(), (std::vector<S64>{-1, 2, 3}));
    EXPECT_EQ(p.GetU32Array(), (std::vector<U32>{0xFFFFFFFF, 2, 3}));

    p.SetResultIdArray({7, 0xFFFFFFFF, 9});
    EXPECT_EQ(p.GetCount(), 1);
    EXPECT_EQ(Offset(p, 1), 64u + 24u);
    EXPECT_EQ(p.GetU32Array(), (std::vector<U32>{7, 0xFFFFFFFF, 9}));
    EXPECT_EQ(p.GetObjectIdArray(), p.GetFirstU32Array());
    EXPECT_EQ(p.GetInt(0), 7);
    EXPECT_EQ(p.GetIntArray()[1], 4294967295); // zero-extended

    p.SetResultFloArray({0.5, -0.0, 1e300});
    const std::vector<F64> floats = p.GetFirstFloArray();
    ASSERT_EQ(floats.size(), 3u);
    EXPECT_TRUE(std::signbit(floats[1]));
    EXPECT_EQ(floats[2], 1e300);

    p.SetResultIdArray({});
    EXPECT_EQ(p.GetCount(), 1);
    EXPECT_TRUE(p.GetU32Array().empty());
    EXPECT_EQ(p.GetInt(0), 0); // an empty value holds no integer

    // A text among 8-byte values: the list readers ignore boundaries, 8 bytes an element.
    p.Init(0, 0).AppendInt(1).AppendText("abcdefg").AppendInt(2);
    EXPECT_EQ(p.GetIntArray().size(), 3u);
}

TEST(CValuePacket, AppendPacketCopiesEveryValueByteForByte)
{
    CValuePacket source;
    source.Init(5, 6).AppendInt(-9).AppendText("hello").AppendFlo(0.25);
    CValuePacket p;
    p.Init(1, 1).AppendInt(1);
    p.AppendPacket(source);
    ASSERT_EQ(p.GetCount(), 4);
    EXPECT_EQ(p.GetInt(1), -9);
    EXPECT_STREQ(p.GetText(2), "hello");
    EXPECT_EQ(p.GetFlo(3), 0.25);
    for (int k = 0; k < 3; ++k) {
        const U32 n = Offset(source, k + 1) - Offset(source, k);
        EXPECT_EQ(Offset(p, k + 2) - Offset(p, k + 1), n);
        EXPECT_EQ(std::memcmp(p.GetBytes() + Offset(p, k + 1), source.GetBytes() + Offset(source, k), n), 0);
    }
    EXPECT_EQ(p.GetCategory(), 1); // the header stays

    p.AppendPacket(p); // itself: the four values once more
    ASSERT_EQ(p.GetCount(), 8);
    EXPECT_STREQ(p.GetText(6), "hello");
    EXPECT_EQ(p.GetFlo(7), 0.25);

    // Values that would be the 15th are left out; the ones before still arrive.
    p.AppendPacket(source).AppendInt(0).AppendPacket(source);
    EXPECT_EQ(p.GetCount(), 14);
    EXPECT_EQ(p.GetInt(12), -9);
    EXPECT_STREQ(p.GetText(13), "hello");
}

// AppendPacket as it was before its one-value and empty paths, through the public interface:
// the whole source table checked, then every value copied while it fits.
void OldAppendPacket(CValuePacket& to, const CValuePacket& from)
{
    const U32 count = from.GetCount();
    if (count > CValuePacket::MaxValues)
        return;
    U32 previous = Offset(from, 0);
    if (previous < CValuePacket::ValueStart)
        return;
    for (U32 k = 1; k <= count; ++k) {
        const U32 next = Offset(from, int(k));
        if (next < previous)
            return;
        previous = next;
    }
    if (previous > CValuePacket::ValueEnd)
        return;
    const std::vector<U08> source(from.GetBytes(), from.GetBytes() + CValuePacket::PacketSize);
    for (U32 k = 0; k < count; ++k) {
        const U32 begin = ReadLe32Bytes(source, 4 + 4 * k), n = ReadLe32Bytes(source, 8 + 4 * k) - begin;
        const U32 have = to.GetCount();
        if (have >= CValuePacket::MaxValues)
            break;
        const U32 at = Offset(to, int(have));
        if (at < CValuePacket::ValueStart || at > CValuePacket::ValueEnd || n > CValuePacket::ValueEnd - at)
            break;
        std::memcpy(to.GetBytes() + at, source.data() + begin, n);
        WriteLe32(to, 8 + 4 * have, at + n);
        to.GetBytes()[4095] = U08(have + 1);
    }
}

TEST(CValuePacket, AppendPacketMatchesTheWholeTableWalkOnRandomPackets)
{
    // Packets of 0 to 14 values of every kind, some filled near the end, some damaged, appended
    // to others and to themselves: every byte of the result as the old walk gives it.
    std::mt19937_64 random(2026);
    const auto fill = [&](CValuePacket& p) {
        p.Init(U32(random() % 256), U32(random() % 256));
        const U32 values = U32(random() % 15);
        for (U32 k = 0; k < values; ++k)
            switch (random() % 5) {
            case 0: p.AppendInt(S64(random())); break;
            case 1: p.AppendFlo(F64(S64(random() % 1000)) / 8); break;
            case 2: p.AppendText(std::string(random() % 3 == 0 ? random() % 4000 : random() % 20, 'q')); break;
            case 3: p.AppendIdArray(std::vector<U32>(random() % 40, U32(random()))); break;
            default: p.AppendText(""); break;
            }
        if (random() % 6 == 0) {
            // Damage: a count past the table, one offset or the first two moved anywhere, or the
            // first offset low.
            switch (random() % 4) {
            case 0: p.GetBytes()[4095] = U08(random() % 256); break;
            case 1: WriteLe32(p, 4 + 4 * (random() % 15), U32(random() % 5000)); break;
            case 2:
                WriteLe32(p, 4, U32(3000 + random() % 1200));
                WriteLe32(p, 8, U32(3000 + random() % 1200));
                break;
            default: WriteLe32(p, 4, U32(random() % 64)); break;
            }
        }
    };
    for (int round = 0; round < 40000; ++round) {
        CValuePacket to, from;
        fill(to);
        fill(from);
        CValuePacket expected = to;
        if (round % 10 == 0) {
            OldAppendPacket(expected, expected);
            to.AppendPacket(to);
        } else {
            OldAppendPacket(expected, from);
            to.AppendPacket(from);
        }
        ASSERT_EQ(std::memcmp(to.GetBytes(), expected.GetBytes(), CValuePacket::PacketSize), 0) << "round " << round;
    }
}

TEST(CValuePacket, AppendersRefuseWhatDoesNotFit)
{
    CValuePacket p;
    p.Init(0, 0);
    for (int k = 0; k < 14; ++k)
        p.AppendInt(k);
    ASSERT_EQ(p.GetCount(), 14);
    const U32 lastEnd = Offset(p, 14);
    std::vector<U08> before(p.GetBytes(), p.GetBytes() + CValuePacket::PacketSize);
    p.AppendInt(99).AppendFlo(1.0).AppendText("x").AppendIdArray({1}).AppendIntArray({1, 2});
    EXPECT_EQ(std::vector<U08>(p.GetBytes(), p.GetBytes() + CValuePacket::PacketSize), before);
    EXPECT_EQ(Offset(p, 14), lastEnd);

    // An 8-byte value that would run past byte 4094 is refused.
    p.Init(0, 0).AppendText(std::string(4088 - 64 - 1, 'a'));
    ASSERT_EQ(Offset(p, 1), 4088u);
    p.AppendInt(1);
    EXPECT_EQ(p.GetCount(), 1);
    p.Init(0, 0).AppendText(std::string(4087 - 64 - 1, 'a')).AppendInt(-1);
    EXPECT_EQ(p.GetCount(), 2); // 4087..4094 fits exactly
    EXPECT_EQ(p.GetInt(1), -1);
    EXPECT_EQ(Offset(p, 2), 4095u);

    // An id list is cut to what fits: 503 ids from byte 64.
    std::vector<U32> ids(600);
    for (U32 k = 0; k < ids.size(); ++k)
        ids[k] = k;
    p.SetResultIdArray(ids);
    EXPECT_EQ(p.GetCount(), 1);
    EXPECT_EQ(Offset(p, 1), 64u + 503u * 8u);
    const std::vector<U32> read = p.GetU32Array();
    ASSERT_EQ(read.size(), 503u);
    EXPECT_EQ(read.back(), 502u);

    // A list of values stops at 14.
    p.SetResultIntArray(std::vector<S64>(20, 4));
    EXPECT_EQ(p.GetCount(), 14);
}

// Damaged headers as a plug-in could hand them back.
TEST(CValuePacket, ReadersAnswerNeutralValuesForDamagedPackets)
{
    struct Row
    {
        const char* what;
        std::function<void(CValuePacket&)> damage;
    };
    const std::vector<Row> rows = {
        {"count 255", [](CValuePacket& p) { p.GetBytes()[4095] = 255; }},
        {"count 15", [](CValuePacket& p) { p.GetBytes()[4095] = 15; }},
        {"offsets[0] in the header", [](CValuePacket& p) { WriteLe32(p, 4, 8); }},
        {"offsets descending", [](CValuePacket& p) { WriteLe32(p, 8, 60); }},
        {"offset past the packet", [](CValuePacket& p) { WriteLe32(p, 8, 0x80000000u); }},
        {"offset at the count byte and beyond", [](CValuePacket& p) { WriteLe32(p, 8, 4096); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        CValuePacket p;
        p.Init(0, 0).AppendInt(42);
        row.damage(p);
        EXPECT_EQ(p.GetInt(0), 0);
        EXPECT_EQ(p.GetFlo(0), 0.0);
        EXPECT_STREQ(p.GetText(0), "");
        EXPECT_TRUE(p.GetIntArray().empty());
        EXPECT_TRUE(p.GetU32Array().empty());
        // Appending to such a packet either is refused or stays inside the value area.
        CValuePacket copy = p;
        copy.AppendInt(1).AppendText("t").AppendPacket(p);
        EXPECT_EQ(std::memcmp(copy.GetBytes(), p.GetBytes(), 4), 0);
    }

    CValuePacket p;
    p.Init(0, 0).AppendInt(1);
    EXPECT_EQ(p.GetInt(1), 0); // beyond count
    EXPECT_EQ(p.GetInt(std::numeric_limits<U64>::max()), 0);
    EXPECT_STREQ(p.GetText(5), "");
    EXPECT_EQ(p.GetOffsetEntry(15), nullptr);

    // A text whose NUL would lie past byte 4094 reads as empty.
    p.Init(0, 0).AppendText(std::string(4094 - 64 - 1, 'a')).AppendText("");
    std::memset(p.GetBytes() + 64, 'z', 4095 - 64);
    EXPECT_STREQ(p.GetText(0), "");
    EXPECT_STREQ(p.GetText(1), "");
    p.GetBytes()[4094] = 0;
    EXPECT_EQ(std::strlen(p.GetText(0)), 4094u - 64u);
}

} // namespace
