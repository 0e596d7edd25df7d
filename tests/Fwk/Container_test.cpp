/*
 * Checks the container format from both sides: files made by the writer are compared byte for byte
 * with those of an independent builder, then read back through CFileIO and walked chunk by chunk.
 * The helpers describe a container as a spec, flatten its chunks into the order a walk reports,
 * and turn a failed read into its message. The corruption tests damage good files and compare that
 * message; to reach a fault behind the digest check, they recompute the digest first.
 */
#include "ContainerBytes.h"
#include "Fwk/CFileIO.h"
#include "Fwk/Container.h"
#include "Fwk/InternalResources.h"
#include "Libs/7zCrypto/7zCrypto.h"
#include "Support/AllegroTest.h"
#include "Support/ContainerWalk.h"
#include "ContainerWriter/ContainerWriter.h"
#include "Support/Failure.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace
{
using Bytes = std::vector<U08>;
constexpr const char* ReadPastEnd = "Trying to read past end of file!!";
constexpr const char* SkipPastEnd = "There aren't enough bytes in the file to be skipped over!";
constexpr const char* TooSmall = "Error: The file isn't large enough to have a SHA256 checksum!!";
constexpr const char* Mismatch = "Error: SHA256 checksum doesn't match saved value. The file is corrupt!!";
constexpr const char* NotEnoughData = "Could not open \"game\". There is not enough data in the resource buffer.";

SChunkSpec Chunk(U32 id, Bytes payload, std::vector<SChunkSpec> children = {})
{
    return {id, std::move(payload), std::move(children), !children.empty()};
}

// Fills the LUCID with consecutive values from the seed, wrapping at 256, so a shifted or swapped
// byte shows up in a comparison.
LUCID Id(U08 seed)
{
    LUCID id;
    for (std::size_t i = 0; i < id.bytes.size(); ++i)
        id.bytes[i] = U08(seed + i);
    return id;
}

SContainerSpec Spec(U32 type, std::vector<SChunkSpec> chunks)
{
    SContainerSpec spec;
    spec.type = type;
    spec.id = Id(U08(type * 3));
    // The writer replaces the first five stamp bytes with the time of writing; marks at byte 5 and
    // at the last byte show that it leaves the rest alone.
    spec.stamps.bytes[5] = 0x1F;
    spec.stamps.bytes[31] = U08(type);
    spec.texts[0] = "Spec " + std::to_string(type);
    spec.chunks = std::move(chunks);
    return spec;
}

// A: payload, B heads C and D, E: payload with no zero bytes.
SContainerSpec Reference()
{
    // The lengths are 4, 1, 8, 0, 12 in stream order; the table in the file holds them backwards,
    // as 12, 0, 8, 1, 4. The corruption offsets further down depend on these sizes.
    return Spec(3, {Chunk(0x41, {1, 2, 3, 4}),
                    Chunk(0x80000042, {5}, {Chunk(0x43, Bytes(8, 0x33)), Chunk(0x44, {})}),
                    Chunk(0x45, Bytes(12, 0xEE))});
}

std::vector<SWalkedChunk> Flatten(const std::vector<SChunkSpec>& chunks, int depth = 0)
{
    std::vector<SWalkedChunk> out;
    for (const SChunkSpec& c : chunks) {
        out.push_back({depth, c.id, c.payload});
        for (const SWalkedChunk& child : Flatten(c.children, depth + 1))
            out.push_back(child);
    }
    return out;
}

// Writes a new digest over the last 32 bytes of the file, without growing it. The file must hold
// at least bodyStart + 32 bytes. The default start fits a single file; in a bundle it would hash
// the entry table along with the bodies.
void Reseal(Bytes& file, std::size_t bodyStart = ContainerHeaderSize)
{
    Sha256OfBuffer(file.data() + file.size() - 32, file.data() + bodyStart, file.size() - 32 - bodyStart);
}

// Reads a whole file from memory as the catalogue and a loader do; "" when it reads cleanly.
std::string ReadGameFile(const Bytes& file, std::vector<SWalkedBody>* bodies = nullptr)
{
    return FailureOf([&] {
        CFileIO header;
        (void)header.Open("game", 0, 0xFFFFFFFFu, file.data(), file.size());
        const SContainerHeader read = ReadContainerHeader(header);
        std::vector<SBundleBody> places;
        if (!read.IsBundle()) {
            places.push_back({ContainerHeaderSize, file.size() - ContainerHeaderSize, false});
        } else {
            // All entries are read before any body is opened, because a body's offset follows from
            // the lengths of the entries in front of it.
            std::vector<SBundleEntry> entries;
            for (U32 i = 0; i < read.value; ++i) {
                CFileIO entry;
                (void)entry.Open("game", ContainerHeaderSize + BundleEntrySize * i, BundleEntrySize, file.data(), file.size());
                entries.push_back(ReadBundleEntry(entry));
            }
            places = BundleBodies(entries);
        }
        for (const SBundleBody& place : places) {
            if (place.removed)
                continue;
            CFileIO body;
            (void)OpenContainerBody(body, "game", place.offset, place.length, file.data(), file.size());
            SWalkedBody walked = WalkBody(body);
            if (bodies)
                bodies->push_back(std::move(walked));
        }
    });
}
} // namespace

TEST(Container, WriterAgreesWithTheIndependentByteBuilder)
{
    EnsureAllegro();
    SContainerSpec icons = Spec(14, {});
    icons.smallIcon.assign(256, 0xFF00FF00);
    icons.largeIcon.assign(1024, 0x80123456);
    icons.largeIcon[5] = 0x00FF00FF;
    SContainerSpec texts = Spec(26, {Chunk(7, {})});
    texts.texts[0] = std::string(256, 'n');    // fills its field: no terminator
    texts.texts[2] = std::string(2000, 't');   // cut to its field
    const SContainerSpec specs[] = {
        Spec(0, {}),
        Spec(1, {Chunk(1, {9})}),
        Reference(),
        Spec(5, {Chunk(0x80000001, {}, {}), Chunk(2, {1})}),   // empty sub-list
        icons,
        texts,
    };
    CTimeStamp before;
    before.SetNow();
    // The writer stamps the header with the time of writing; the builder takes that stamp over.
    auto withSavedTime = [](const Bytes& written, SStampRecord stamps) {
        // The stamps start at byte 32, behind 8 bytes of magic and value and a 24-byte LUCID; the
        // saved time is their first five bytes.
        std::memcpy(stamps.bytes, written.data() + 32, 5);
        return stamps;
    };
    for (const SContainerSpec& spec : specs) {
        SCOPED_TRACE(spec.type);
        const Bytes written = WriteContainerFile(spec);
        SContainerSpec expected = spec;
        expected.stamps = withSavedTime(written, spec.stamps);
        EXPECT_EQ(written, containerbytes::File(expected));
        EXPECT_GE(expected.stamps.GetSaved(), before);
    }
    const std::vector<SBundleEntrySpec> entries = {{Reference(), false}, {Spec(4, {Chunk(9, {1})}), true}, {Spec(6, {}), false}};
    const Bytes bundle = WriteBundle(Id(50), {}, entries);
    // The time of writing is taken over for the bundle's own header alone; the stamps in the entry
    // table must equal those of the specs.
    EXPECT_EQ(bundle, containerbytes::Bundle(Id(50), withSavedTime(bundle, {}), entries));
}

TEST(Container, ChunkListsReadBackInWritingOrder)
{
    EnsureAllegro();
    const SContainerSpec spec = Reference();
    // The file comes to 64 + 8192 + 20 + 25 + 8 + 20 + 32 = 8361 bytes; the information block is
    // 3072 bytes of text fields and 1280 pixels of four bytes.
    const Bytes file = WriteContainerFile(spec);
    // A, B, C, D, E: five ids, five length entries, two end markers.
    EXPECT_EQ(file.size(), ContainerHeaderSize + InfoBlockSize + 5 * 4 + 4 + 1 + 8 + 0 + 12 + 2 * 4 + 5 * 4 + 32);
    std::vector<SWalkedBody> bodies;
    ASSERT_EQ(ReadGameFile(file, &bodies), "");
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0].chunks, Flatten(spec.chunks));
    EXPECT_EQ(bodies[0].texts[0], "Spec 3");
    EXPECT_EQ(bodies[0].texts[3], "NULL");
    // Holds when the walk has taken all five length entries, so ids and lengths stayed in step.
    EXPECT_TRUE(bodies[0].tableUsedUp);

    CFileIO header;
    CanThrowScope scope;
    (void)header.Open("game", 0, 64, file.data(), file.size());
    EXPECT_EQ(header.ReadHeader(ContainerMagic).Value(), 0x030000u);
    EXPECT_EQ(header.ReadLUCID().Value(), spec.id);
}

TEST(Container, SkippingASubListHeadReadsItsItemsAsSiblings)
{
    EnsureAllegro();
    const Bytes file = WriteContainerFile(Reference());
    CFileIO body;
    CanThrowScope scope;
    (void)OpenContainerBody(body, "game", ContainerHeaderSize, file.size() - ContainerHeaderSize, file.data(), file.size());
    // With 0 the walk does not enter a list of its own at B.
    const SWalkedBody walked = WalkBody(body, 0);
    // A, B, C, D, then the sub-list's end marker ends the enclosing list: E stays unread.
    ASSERT_EQ(walked.chunks.size(), 4u);
    EXPECT_EQ(walked.chunks[3].id, 0x44u);
    EXPECT_FALSE(walked.tableUsedUp);
}

TEST(Container, BundlesSkipRemovedEntries)
{
    EnsureAllegro();
    // The removed entry's 100-byte payload is absent from the file although the table still gives
    // its body's length; counting that length would misplace the third body.
    const std::vector<SBundleEntrySpec> entries = {
        {Reference(), false}, {Spec(4, {Chunk(9, Bytes(100, 1))}), true}, {Spec(6, {Chunk(2, {7})}), false}};
    const Bytes file = WriteBundle(Id(50), {}, entries);
    std::vector<SWalkedBody> bodies;
    ASSERT_EQ(ReadGameFile(file, &bodies), "");
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_EQ(bodies[1].chunks, Flatten(entries[2].body.chunks));
    EXPECT_EQ(bodies[1].texts[0], "Spec 6");

    // The removed entry's length of 7 must not be added: the third offset is 64 + 192 + 100 = 356,
    // not 363.
    const std::vector<SBundleBody> places = BundleBodies({{100, 3, {}, {}}, {7, RemovedBundleEntry, {}, {}}, {50, 6, {}, {}}});
    EXPECT_EQ(places[0].offset, 64u + 3 * 64);
    EXPECT_TRUE(places[1].removed);
    EXPECT_EQ(places[2].offset, 64u + 3 * 64 + 100);   // directly behind the first body
}

TEST(Container, CorruptFilesFailWithTheirMessages)
{
    EnsureAllegro();
    const Bytes good = WriteContainerFile(Reference());
    const std::size_t body = ContainerHeaderSize;
    const std::size_t table = good.size() - 32 - 5 * 4;
    auto cut = [&](std::size_t size) { return Bytes(good.begin(), good.begin() + size); };
    auto flip = [&](std::size_t at) { Bytes b = good; b[at] ^= 0x01; return b; };
    auto resealed = [&](Bytes b) { Reseal(b); return b; };
    // The stream and table of the reference with its table cut to `entries` entries.
    auto shortTable = [&](std::size_t drop) {
        // Entries are dropped from the front of the table, where those of the last chunks stand;
        // dropping all five puts the digest directly behind the stream.
        Bytes b(good.begin(), good.begin() + table);
        b.insert(b.end(), good.begin() + table + 4 * drop, good.end());
        return resealed(b);
    };
    Bytes longChunk = good;
    // Turns the big-endian length 0x0000000C into 0xFF00000C, far beyond the file's end.
    longChunk[table + 0] = 0xFF;   // E's length, the table's first entry
    // The table holds B's length before A's, so erasing its first four bytes leaves A's as the
    // single entry. The digest must be renewed afterwards, or the read would stop at the mismatch
    // instead.
    Bytes twoChunks = WriteContainerFile(Spec(3, {Chunk(1, {1, 2, 3, 4}), Chunk(2, {5, 6, 7, 8})}));
    twoChunks.erase(twoChunks.end() - 32 - 8, twoChunks.end() - 32 - 4);   // B's entry is gone
    Reseal(twoChunks);

    struct Row { const char* what; Bytes file; std::string message; };
    // Plain damage to the body must be caught by the digest, resealed damage by the reads behind
    // it. Resealing a cut file overwrites the last 32 bytes that were kept: the cut at the end of
    // E's payload leaves the stream ending behind C's id. Body byte 5000 lies among the large
    // icon's pixels, where a change leaves all sizes and offsets intact.
    const Row rows[] = {
        {"intact", good, ""},
        {"flipped digest byte", flip(good.size() - 1), Mismatch},
        {"flipped body byte", flip(body + 5000), Mismatch},
        {"header cut to 8 bytes", cut(8), "The file is either corrupt, or is empty."},
        {"header cut inside the LUCID", cut(20), ReadPastEnd},
        {"header cut inside the stamps", cut(40), ReadPastEnd},
        {"body shorter than a digest", cut(body + 31), TooSmall},
        {"cut inside the information block", cut(body + 4000), Mismatch},
        {"cut inside the information block, resealed", resealed(cut(body + 4000)), ReadPastEnd},
        {"cut inside a chunk, resealed", resealed(cut(body + InfoBlockSize + 4 + 4 + 4 + 1 + 36)), SkipPastEnd},
        {"cut inside the length table", cut(good.size() - 32 - 2), Mismatch},
        {"cut inside the trailer", cut(good.size() - 10), Mismatch},
        {"chunk longer than what remains", resealed(longChunk), SkipPastEnd},
        {"more chunks than length entries", twoChunks, ReadPastEnd},
        {"length table without entries", shortTable(5), SkipPastEnd},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(ReadGameFile(row.file), row.message);
    }
}

TEST(Container, BundleOffsetsDoNotWrap)
{
    EnsureAllegro();
    const std::vector<SBundleEntrySpec> entries = {{Spec(2, {}), false}, {Spec(3, {}), false}};
    Bytes file = WriteBundle(Id(9), {}, entries);
    // First body claims almost 4 GiB: in 32 bits the second body's offset would wrap onto the
    // entry table.
    file[64] = 0xFF, file[65] = 0xFF, file[66] = 0xFF, file[67] = 0xF0;
    EXPECT_EQ(ReadGameFile(file), NotEnoughData);
    // The second body begins at 192 + 0xFFFFFFF0 = 0x1000000B0. Cut to 32 bits that is 176, inside
    // the second table entry.
    const std::vector<SBundleBody> places = BundleBodies({{0xFFFFFFF0u, 2, {}, {}}, {100, 3, {}, {}}});
    EXPECT_EQ(places[1].offset, U64(64 + 128) + 0xFFFFFFF0u);

    // The same from disk: the range lies past the end of the file.
    const std::string path = (std::filesystem::temp_directory_path() / "quilm-wrapped-bundle.cql").string();
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is opened for reading.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    CFileIO io;
    EXPECT_EQ(FailureOf([&] { (void)OpenContainerBody(io, path, places[1].offset, places[1].length); }), TooSmall);
    EXPECT_EQ(io.Size(), 0u);
    std::filesystem::remove(path);
}

TEST(Container, BuiltInFontsAreCompleteContainers)
{
    EnsureAllegro();
    CanThrowScope scope;
    int fonts = 0;
    for (const BuiltInResource& row : InternalResourceTable()) {
        if (row.flag != 1)
            continue;
        SCOPED_TRACE(row.name);
        ++fonts;
        const SResData data = LoadInternalResource(row.name).Value();
        CFileIO header;
        (void)header.Open(row.name, 0, 64, data.data, data.size);
        EXPECT_EQ(header.ReadHeader(ContainerMagic).Value(), 0x0E0000u);
        CFileIO body;
        (void)OpenContainerBody(body, row.name, 64, 0xFFFFFFFFu, data.data, data.size);
        EXPECT_TRUE(WalkItems(body));
        // The walk has moved the read position of `body`, so the texts are read through a second
        // file opened at the start again.
        CFileIO texts;
        (void)OpenContainerBody(texts, row.name, 64, 0xFFFFFFFFu, data.data, data.size);
        const SInfoBlock info = std::move(ReadInfoBlock(texts).Value());
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(info.texts[i], "NULL");
    }
    // Without the count, a table in which no row has the flag 1 would pass with nothing checked.
    EXPECT_EQ(fonts, 7);
}

TEST(Container, HeaderValueTellsSingleFilesFromBundles)
{
    struct Row { std::array<U08, 8> prefix; BIT container, bundle; U32 type; };
    // The value is the 24-bit number behind the magic: 01 00 00 is 0x010000, a single file with
    // its type in the top byte, while 00 00 01 is a bundle of one entry. The last row differs from
    // the magic in the case of one letter, yet its header must still be read without a failure.
    const Row rows[] = {
        {{'Q', 'U', 'I', 'L', 'M', 0x01, 0x00, 0x00}, true, false, 1},   // a single file of type 1
        {{'Q', 'U', 'I', 'L', 'M', 0x00, 0x00, 0x01}, true, true, 1},    // a bundle of one entry
        {{'Q', 'U', 'I', 'L', 'M', 0x0E, 0x00, 0x00}, true, false, 14},
        {{'Q', 'U', 'I', 'L', 'M', 0xFE, 0x00, 0x00}, true, false, 0xFE}, // a device map
        {{'Q', 'U', 'I', 'L', 'm', 0x0E, 0x00, 0x00}, false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        Bytes bytes(row.prefix.begin(), row.prefix.end());
        // The filler marks the last stamp byte, at offset 63, so a header read that stops early is
        // noticed.
        bytes.resize(64, 0x5A);
        CFileIO io;
        io.SetBytes(bytes);
        SContainerHeader header{};
        EXPECT_EQ(FailureOf([&] { header = ReadContainerHeader(io); }), "");
        EXPECT_EQ(header.IsContainer(), row.container);
        EXPECT_EQ(header.IsBundle(), row.bundle);
        if (row.container) {
            EXPECT_EQ(header.Type(), row.type);
        }
        EXPECT_EQ(header.stamps.bytes[31], 0x5A);
        EXPECT_EQ(io.GetReadPos(), 64u);
    }
}
