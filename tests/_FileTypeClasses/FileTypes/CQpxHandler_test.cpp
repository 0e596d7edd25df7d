// The sprite family reader on generated qpx, qts, qbg and qft files: every field, the nesting of
// animations and frames, thumbnails in table 3, a font from memory and malformed variants.
#include "_FileTypeClasses/FileTypes/ChunkPayload.h"

#include "Fwk/CFileIO.h"
#include "Fwk/GameMemoryBudget.h"
#include "Support/PngBomb.h"
#include "Fwk/PngImages.h"
#include "Platform/PlatWindow.h"
#include "_DataClasses/DSprite.h"

#include <allegro.h>

#include <bit>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

using namespace fixtures;

namespace
{
// The first byte is the most significant, so 00 00 01 02 gives 258. The U32 casts keep the shift
// by 24 out of signed arithmetic.
U32 Be32Read(const U08* p) { return U32(p[0]) << 24 | U32(p[1]) << 16 | U32(p[2]) << 8 | p[3]; }

// Fills a 32-bit bitmap with one colour and encodes it. The buffer begins with the PNG's length as
// four big-endian bytes, then the PNG itself; ImageOfBlob relies on that prefix to step over the
// picture.
Bytes PngBlob(S32 w, S32 h, U32 colour)
{
    BitmapPtr bitmap = MakeBitmap32(w, h);
    clear_to_color(bitmap.get(), S32(colour));
    CFileIO io;
    try {
        // WritePNG reports through exceptions inside this scope. The catch turns one into a test
        // failure, and the caller still gets whatever the buffer holds.
        CanThrowScope scope;
        (void)WritePNG(io, bitmap.get());
    } catch (exception& e) {
        ADD_FAILURE() << e.message;
    }
    return io.GetBuffer();
}

// One frame image as the tests describe it. Tests fill it by position, so the order of the fields
// matters: size, colour, hotspot, duration, name, palette. An empty palette means plain 32-bit
// colours.
struct ImageSpec
{
    S32 w = 4, h = 4;
    U32 colour = 0xFF112233;
    S32 hotX = 0, hotY = 0;
    F64 duration = 1.0;
    std::string name = "f";
    std::vector<U32> palette;
};

// Writes chunk 3 in the order the reader takes it: picture, hotspot, a fixed word, duration, two
// fixed words, name, palette. The palette count comes last when there are no colours, so a test
// can swap the final four bytes for a count of its own.
Bytes ImagePayload(const ImageSpec& s)
{
    Bytes out = PngBlob(s.w, s.h, s.colour);
    Append(out, Be32(U32(s.hotX)));
    Append(out, Be32(U32(s.hotY)));
    Append(out, Be32(7));
    Append(out, F64Be(s.duration));
    Append(out, Be32(8));
    Append(out, Be32(0x12345678));
    Append(out, Text(s.name));
    Append(out, Be32(U32(s.palette.size())));
    for (U32 c : s.palette)
        Append(out, Be32(c));
    return out;
}

// Writes chunk 8: the number of variants, then each variant as its own count and colours. Variants
// {A, B, C} and {} become the words 2, 3, A, B, C, 0, so an empty variant still takes one word.
Bytes VariantsPayload(const std::vector<std::vector<U32>>& variants)
{
    Bytes out = Be32(U32(variants.size()));
    for (const auto& v : variants) {
        Append(out, Be32(U32(v.size())));
        for (U32 c : v)
            Append(out, Be32(c));
    }
    return out;
}

// Writes chunk 9: a count, then records of 36 bytes, a kind and four doubles. Kind and x1 depend
// on the index, so box 1 has kind 101 and x1 1.0, which lets a test tell the records apart.
Bytes BoxesPayload(U32 count)
{
    Bytes out = Be32(count);
    for (U32 i = 0; i < count; ++i) {
        Append(out, Be32(100 + i));
        for (F64 v : {F64(i), 1.5, -2.0, 3.25})
            Append(out, F64Be(v));
    }
    return out;
}

using Frame = std::vector<SChunkSpec>;

// The smallest complete frame: an image, no palette variants and no boxes. Its two zero counts
// also give the frame the further chunks that FrameSequence needs.
Frame FontFrame(const ImageSpec& image) { return {Chunk(3, ImagePayload(image)), Chunk(8, Be32(0)), Chunk(9, Be32(0))}; }

// The writer ends each list of children with id 0: a frame list ends on its last chunk's empty
// children, and the frame sequence on the children of the first frame's first chunk. Every frame
// has at least two chunks.
std::vector<SChunkSpec> FrameSequence(std::vector<Frame> frames)
{
    // The first chunk of the first frame becomes the parent of all the others. Frames {A, B} and
    // {C, D} give A with the children B, C and D, where B and D are marked. The writer then emits
    // A, B, end, C, D, end, end: one end for each frame and a last one for the sequence.
    SChunkSpec first = frames[0][0];
    for (std::size_t f = 0; f < frames.size(); ++f)
        for (std::size_t i = f == 0 ? 1 : 0; i < frames[f].size(); ++i) {
            // Only a frame's last chunk is marked. A mark on an earlier one would end the frame
            // there, and the rest would be read as another frame.
            SChunkSpec chunk = frames[f][i];
            chunk.headsList = i + 1 == frames[f].size();
            first.children.push_back(chunk);
        }
    return {first};
}

// Makes the writer put a list end behind a chunk that has no children. It works on a copy, so the
// caller's chunk stays unmarked.
SChunkSpec Ended(SChunkSpec chunk)
{
    chunk.headsList = true;
    return chunk;
}

// Two numbers and a name, the layout shared by the sprite header in chunk 1 and the animation
// header in chunk 2.
Bytes SpriteHeader(S32 v1, S32 v2, const std::string& name)
{
    Bytes out = Be32(U32(v1));
    Append(out, Be32(U32(v2)));
    Append(out, Text(name));
    return out;
}

Bytes AnimationHeader(const std::string& name) { return SpriteHeader(-3, 4, name); }

// Writes chunk 10: a LUCID, then two counted lists of 64-bit values. The first list runs 1, 2, 3
// and the second has the top bit set, so mixed-up lists or a wrong byte order show. A negative
// count is written as it stands with no values behind it. With b at 0 the last four bytes are the
// second count.
Bytes ObjectData(const LUCID& engine, S32 a, S32 b)
{
    Bytes out(engine.bytes.begin(), engine.bytes.end());
    Append(out, Be32(U32(a)));
    for (S32 i = 0; i < a; ++i)
        Append(out, {0, 0, 0, 0, 0, 0, 0, U08(i + 1)});
    Append(out, Be32(U32(b)));
    for (S32 i = 0; i < b; ++i)
        Append(out, {0x80, 0, 0, 0, 0, 0, 0, U08(i)});
    return out;
}

class QpxHandler : public CatalogueTest
{
protected:
    // Takes one generated sprite the whole way: write the file, scan the folder, load by id
    // through the catalogue. File name and LUCID both come from the seed, so each load within a
    // test needs its own seed or it would replace an earlier file. The result is empty when the
    // load fails.
    Sx<DSprite> LoadFile(U32 type, U08 seed, std::vector<SChunkSpec> chunks, INT table = 0)
    {
        const SContainerSpec spec = Spec(type, Lucid(seed), std::move(chunks));
        folder.Write(std::to_string(seed) + ".q", GameFile(spec));
        Scan();
        return CGameDataMaster::Get<DSprite>(CGameDataMaster::Load(spec.id, type, table));
    }
};

// Compares each value with what was written. The two frames differ in size, hotspot, duration and
// palette, so a value taken from the wrong frame shows up.
TEST_F(QpxHandler, EveryFieldOfASprite)
{
    const ImageSpec a{8, 16, 0xFF00FF00, 8, 8, 2.5, "a", {}};
    const ImageSpec b{4, 4, 0xFF000001, 1, 2, 0.5, "b", {0xFF010203, 0xFF040506}};
    std::vector<SChunkSpec> chunks = {Chunk(1, SpriteHeader(-1, 77, "hero")), Chunk(44, {1, 2, 3}),
                                      Ended(Chunk(10, ObjectData(Lucid(9), 2, 3))),
                                      Ended(Chunk(2, AnimationHeader("walk")))};
    // The first frame has its boxes before its image and ends on an unknown chunk, while the
    // second has its image first. The reader must accept the chunks of a frame in either order.
    const std::vector<SChunkSpec> frames = FrameSequence(
        {{Chunk(9, BoxesPayload(2)), Chunk(3, ImagePayload(a)), Chunk(55, {9})},
         {Chunk(3, ImagePayload(b)), Chunk(8, VariantsPayload({{0xFFAAAAAA, 0xFFBBBBBB, 0xFFCCCCCC}, {}}))}});
    chunks.insert(chunks.end(), frames.begin(), frames.end());
    const Sx<DSprite> sprite = LoadFile(4, 1, chunks);
    ASSERT_TRUE(sprite);
    EXPECT_EQ(sprite->GetName(), "hero");
    // This LUCID comes from the object data. The file's own, made from seed 1, is a different one
    // and is checked through GetId at the end.
    EXPECT_EQ(sprite->GetLucid(), Lucid(9));
    EXPECT_EQ(sprite->GetValuesA(), (std::vector<U64>{1, 2}));
    EXPECT_EQ(sprite->GetValuesB(), (std::vector<U64>{0x8000000000000000, 0x8000000000000001, 0x8000000000000002}));
    ASSERT_EQ(sprite->GetAnimationCount(), 1u);
    const Sx<DAnimation> walk = sprite->GetAnimation(0);
    EXPECT_EQ(walk->GetName(), "walk");
    ASSERT_EQ(walk->GetFrameCount(), 2u);
    EXPECT_EQ(walk->GetDuration(), 3.0);
    // Each frame spans from minus its hotspot to its size less the hotspot. Frame a covers -8, -8
    // to 0, 8 and frame b covers -1, -2 to 3, 2; the union is -8, -8, 3, 8.
    EXPECT_EQ(walk->GetBounds(), (std::array<S32, 4>{-8, -8, 3, 8}));
    const Sx<DGraphic> first = walk->GetFrame(0), second = walk->GetFrame(1);
    EXPECT_EQ(first->GetWidth(), 8);
    EXPECT_EQ(first->GetHeight(), 16);
    EXPECT_EQ(Pixel32(first->GetBitmap(), 3, 3), 0xFF00FF00u);
    EXPECT_EQ(first->GetHotspot(), (std::array<S32, 2>{8, 8}));
    EXPECT_EQ(first->GetName(), "a");
    EXPECT_EQ(first->GetBoxCount(), 2u);
    EXPECT_EQ(first->GetBox(1).kind, 101u);
    EXPECT_EQ(first->GetBox(1).x1, 1.0);
    EXPECT_EQ(first->GetBox(1).y2, 3.25);
    EXPECT_EQ(first->GetPalette(0), nullptr);
    // A frame starts when the ones before it have run out: the first lasts 2.5, so the second
    // starts there and the animation lasts 2.5 + 0.5 = 3.0.
    EXPECT_EQ(second->GetStartTime(), 2.5);
    EXPECT_EQ(second->GetDuration(), 0.5);
    ASSERT_EQ(second->GetPaletteSize(), 2u);
    EXPECT_EQ(second->GetPaletteVariantCount(), 2u);
    // Index 0 is the frame's own palette and the variants count from 1. The first variant has
    // three colours although the base has two, and its third must still be there.
    EXPECT_EQ(second->GetPalette(1)[2], 0xFFCCCCCCu);
    EXPECT_EQ(second->GetPalette(2)[1], 0xFF040506u); // empty variant reads the base colours
    // With a palette the pixel's low bits are an index. Index 1 lies within the two colours, so
    // the loader leaves the pixel as written.
    EXPECT_EQ(Pixel32(second->GetBitmap(), 0, 0), 0xFF000001u);
    EXPECT_EQ(sprite->GetId(), CFileInfoManager::FindLucid(Lucid(1)));
}

TEST_F(QpxHandler, NestingRules)
{
    // No sprite header: no animations, even with animation lists behind; object data applies.
    {
        // The first count is -1, which must give an empty list. The second count behind it must
        // still be read from its proper place.
        const Sx<DSprite> s = LoadFile(4, 2, {Chunk(10, ObjectData(Lucid(5), -1, 0))});
        ASSERT_TRUE(s);
        EXPECT_EQ(s->GetAnimationCount(), 0u);
        EXPECT_EQ(s->GetLucid(), Lucid(5));
        EXPECT_TRUE(s->GetValuesA().empty());
        EXPECT_TRUE(s->GetValuesB().empty());
    }
    // The first animation without a header reads no frames; after one header, a later
    // animation without one still reads its frames.
    {
        // Chunk 70 stands where the first animation's header would be, and chunk 71 does the same
        // for the third. Only the second animation has a real chunk 2.
        std::vector<SChunkSpec> chunks = {Ended(Chunk(1, SpriteHeader(0, 0, "s"))), Ended(Chunk(70, {})),
                                          Ended(Chunk(2, AnimationHeader("x")))};
        for (const SChunkSpec& c : FrameSequence({FontFrame({})}))
            chunks.push_back(c);
        chunks.push_back(Ended(Chunk(71, {})));
        for (const SChunkSpec& c : FrameSequence({FontFrame({}), FontFrame({})}))
            chunks.push_back(c);
        const Sx<DSprite> s = LoadFile(13, 3, chunks);
        ASSERT_TRUE(s);
        ASSERT_EQ(s->GetAnimationCount(), 3u);
        EXPECT_EQ(s->GetAnimation(0)->GetFrameCount(), 0u);
        EXPECT_EQ(s->GetAnimation(1)->GetFrameCount(), 1u);
        EXPECT_EQ(s->GetAnimation(2)->GetFrameCount(), 2u);
        // Without a chunk 2 the animation keeps its default name.
        EXPECT_EQ(s->GetAnimation(2)->GetName(), "Ani");
    }
    // 40 boxes: the count stays, boxes 0 to 31 are kept and all 40 records are consumed.
    {
        std::vector<SChunkSpec> chunks = {Ended(Chunk(1, SpriteHeader(0, 0, "s"))), Ended(Chunk(2, AnimationHeader("x")))};
        for (const SChunkSpec& c : FrameSequence({{Chunk(9, BoxesPayload(40)), Chunk(3, ImagePayload({}))}}))
            chunks.push_back(c);
        const Sx<DSprite> s = LoadFile(4, 4, chunks);
        ASSERT_TRUE(s);
        const Sx<DGraphic> f = s->GetAnimation(0)->GetFrame(0);
        // More than 32 boxes leaves the count at 0, yet the stored records can be read by index.
        // Box 31, the last one kept, has kind 100 + 31 = 131.
        EXPECT_EQ(f->GetBoxCount(), 0u);
        EXPECT_EQ(f->GetBox(31).kind, 131u);
        // The image follows the boxes in the same frame. Its width comes out right only if all 40
        // records, 40 * 36 = 1440 bytes, were consumed.
        EXPECT_EQ(f->GetWidth(), 4);
    }
}

// One set of chunks with a 16 x 16 image is loaded three ways. In table 3, type 12 gives a
// 32-pixel thumbnail and type 4 a 64-pixel one, so small images are enlarged as well. In table 0
// the image keeps its size.
TEST_F(QpxHandler, ThumbnailsOnlyInTableThree)
{
    std::vector<SChunkSpec> chunks = {Ended(Chunk(1, SpriteHeader(0, 0, "t"))), Ended(Chunk(2, AnimationHeader("x")))};
    for (const SChunkSpec& c : FrameSequence({FontFrame({16, 16, 0xFF0000FF, 0, 0, 1, "t", {}})}))
        chunks.push_back(c);
    const Sx<DSprite> tiles = LoadFile(12, 5, chunks, 3);
    ASSERT_TRUE(tiles);
    const Sx<DGraphic> tile = tiles->GetAnimation(0)->GetFrame(0);
    EXPECT_EQ(tile->GetWidth(), 32);
    // The file says hotspot 0, 0; the thumbnail has it in its middle, 32 / 2 = 16.
    EXPECT_EQ(tile->GetHotspot(), (std::array<S32, 2>{16, 16}));
    const Sx<DSprite> sprite = LoadFile(4, 6, chunks, 3);
    EXPECT_EQ(sprite->GetAnimation(0)->GetFrame(0)->GetWidth(), 64);
    const Sx<DSprite> kept = LoadFile(12, 7, chunks, 0);
    EXPECT_EQ(kept->GetAnimation(0)->GetFrame(0)->GetWidth(), 16);
}

// A thumbnail holds the game's memory at its own size, not at that of the image it replaced,
// whether that was larger or smaller.
TEST_F(QpxHandler, ThumbnailsHoldTheBudgetAtTheirOwnSize)
{
    struct Case
    {
        U32 type;
        S32 side, thumbnail;
    };
    // Four bytes for each pixel plus one row pointer for each line. With 8-byte pointers a side of
    // 64 takes 16384 + 512 = 16896 bytes.
    const auto imageBytes = [](S64 side) { return side * side * 4 + side * S64(sizeof(void*)); };
    U08 seed = 100;
    for (const Case c : {Case{4, 512, 64}, Case{12, 512, 32}, Case{4, 4, 64}}) {
        SCOPED_TRACE(std::to_string(c.type) + ": " + std::to_string(c.side));
        std::vector<SChunkSpec> chunks = {Ended(Chunk(1, SpriteHeader(0, 0, "t"))), Ended(Chunk(2, AnimationHeader("x")))};
        for (const SChunkSpec& chunk : FrameSequence({FontFrame({c.side, c.side, 0xFF0000FF, 0, 0, 1, "t", {}}),
                                                      FontFrame({c.side, c.side, 0xFF00FF00, 0, 0, 1, "u", {}})}))
            chunks.push_back(chunk);
        // Usage is taken afresh for each case, and both sprites stay alive while it is measured.
        // Full and reduced size are therefore two separate increases over the same start.
        const U64 start = GameMemoryBudget::Used();
        const Sx<DSprite> kept = LoadFile(c.type, seed++, chunks, 0);
        const U64 full = GameMemoryBudget::Used() - start;
        const Sx<DSprite> thumbnails = LoadFile(c.type, seed++, chunks, 3);
        const U64 reduced = GameMemoryBudget::Used() - start - full;
        ASSERT_TRUE(kept && thumbnails);
        EXPECT_EQ(thumbnails->GetAnimation(0)->GetFrame(1)->GetWidth(), c.thumbnail);
        // Subtracting cancels what both sprites hold besides their pixels. The sum is signed
        // because the 4-pixel case grows: with 8-byte pointers it is 2 * (96 - 16896) = -33600.
        EXPECT_EQ(S64(full) - S64(reduced), 2 * (imageBytes(c.side) - imageBytes(c.thumbnail)));
    }
}

TEST_F(QpxHandler, FontLoadsFromMemoryToTheEndOfItsChunks)
{
    // Each glyph's colour carries its character code, so a glyph in the wrong place is noticed.
    // Every third one is a single pixel wide.
    std::vector<Frame> glyphs;
    for (U32 c = 0; c < 128; ++c)
        glyphs.push_back(FontFrame({c % 3 == 0 ? 1 : 6, 9, 0xFF000000 | c, 0, 0, 65536.0, "g", {}}));
    std::vector<SChunkSpec> chunks = {Ended(Chunk(1, SpriteHeader(0, 0, "font"))), Ended(Chunk(2, AnimationHeader("a")))};
    for (const SChunkSpec& c : FrameSequence(glyphs))
        chunks.push_back(c);
    // The catalogue record is given a pointer to these bytes, so they must outlive the test body.
    // Assigning on a separate line refills them on each run, which a static initialiser would not
    // do.
    static Bytes image;
    image = GameFile(Spec(14, Lucid(8), chunks));
    // There is no file on disk here. The record is built by hand with data, size, type and LUCID,
    // then added to the catalogue so that the normal load by LUCID finds it.
    CFileInfo record;
    record.SetPath("fonts/test.qft");
    record.SetData(image.data());
    record.SetDataSize(U32(image.size()));
    record.SetType(14);
    record.SetLucid(Lucid(8));
    CFileInfoManager::Add(std::move(record));
    const Sx<DSprite> font = CGameDataMaster::Get<DSprite>(CGameDataMaster::Load(Lucid(8), 14, 0));
    ASSERT_TRUE(font);
    const Sx<DAnimation> glyphsRead = font->GetAnimation(0);
    ASSERT_EQ(glyphsRead->GetFrameCount(), 128u);
    // Glyph 65 has the colour code 0x41. It is 6 pixels wide because 65 is not a multiple of 3, so
    // the pixel at 2, 2 exists.
    EXPECT_EQ(Pixel32(glyphsRead->GetFrame(65)->GetBitmap(), 2, 2), 0xFF000041u);
    // Glyph 3 is one pixel wide and reports empty bounds, although its image is 9 pixels high.
    EXPECT_EQ(glyphsRead->GetFrame(3)->GetBounds(), (std::array<S32, 4>{0, 0, 0, 0}));
    // Each glyph lasts 65536, so frame 10 covers 10 * 65536 up to 11 * 65536 and the time asked
    // for lies halfway through it.
    EXPECT_EQ(glyphsRead->GetFrameAt(65536.0 * 10.5), 10u);
}

// Each case breaks one value and names the text its error must contain. Counts must be checked
// against the data left in the file, not believed and allocated first.
TEST_F(QpxHandler, MalformedFilesGiveTheReaderErrors)
{
    const Bytes hugePalette = [] {
        ImageSpec s;
        Bytes out = ImagePayload(s);
        // The default palette is empty, so the last four bytes are its count and can be cut off
        // and replaced.
        out.resize(out.size() - 4);
        Append(out, Be32(0x40000000)); // a billion colours promised, none there
        return out;
    }();
    // An edge is the size less the hotspot. For y = -0x7FFFFFFD and a height of 4 the bottom edge
    // would be 0x80000001, past the largest 32-bit signed value.
    const auto HotspotImage = [](S32 x, S32 y) {
        ImageSpec s;
        s.hotX = x, s.hotY = y;
        return ImagePayload(s);
    };
    // Begins like a PNG signature but goes wrong after four bytes, so the failure comes from the
    // picture decoder and not from the end of the file.
    Bytes badPng = Blob({0x89, 'P', 'N', 'G', 1, 2, 3});
    Append(badPng, Bytes(40, 0));
    struct Case
    {
        const char* label;
        std::vector<SChunkSpec> chunks;
        const char* message;
    };
    // Wraps one frame's chunks in an otherwise valid sprite, so the damaged chunk is the sole
    // reason for the failure. The second chunk in each case is there because FrameSequence needs
    // two.
    auto sprite = [](std::vector<SChunkSpec> frameChunks) {
        std::vector<SChunkSpec> chunks = {Ended(Chunk(1, SpriteHeader(0, 0, "s"))), Ended(Chunk(2, AnimationHeader("x")))};
        for (const SChunkSpec& c : FrameSequence({frameChunks}))
            chunks.push_back(c);
        return chunks;
    };
    const Case cases[] = {
        {"palette count", sprite({Chunk(3, hugePalette), Chunk(9, Be32(0))}), "Trying to read past end of file!!"},
        {"variant count", sprite({Chunk(8, Be32(0xFFFFFFFF)), Chunk(9, Be32(0))}), "Trying to read past end of file!!"},
        {"box count", sprite({Chunk(9, Be32(0x10000000)), Chunk(8, Be32(0))}), "Trying to read past end of file!!"},
        {"script words", {Chunk(1, SpriteHeader(0, 0, "s")), Chunk(10, [] {
             Bytes out = ObjectData(Lucid(1), 0, 0);
             out.resize(out.size() - 4);
             Append(out, Be32(0x7FFFFFFF));
             return out;
         }())},
         "Trying to read past end of file!!"},
        {"broken image", sprite({Chunk(3, badPng), Chunk(9, Be32(0))}), "Could not GvPNG() from memory buffer."},
        // 0 - INT_MIN and 4 - (INT_MAX - 1) leave the 32-bit range: such a box is refused.
        {"hotspot at INT_MIN", sprite({Chunk(3, HotspotImage(INT32_MIN, 0)), Chunk(9, Be32(0))}),
         "outside the coordinate range"},
        {"hotspot below -INT_MAX", sprite({Chunk(3, HotspotImage(0, -0x7FFFFFFD)), Chunk(9, Be32(0))}),
         "outside the coordinate range"},
    };
    U08 seed = 30;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The first load goes through the catalogue, which reports again after the handler.
        // Calling the handler directly afterwards leaves its own report as the last one.
        EXPECT_FALSE(LoadFile(4, ++seed, c.chunks));
        // The handler's own report, seen alone.
        EXPECT_FALSE(CGameDataMaster::MakeHandler(4)->Load(CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(seed))), 0));
        EXPECT_NE(CErrorLog::GetLast().find("virtual Sx<IGameData> CQpxHandler::Load(Sx<CFileInfo>, INT):\r\nIn file \""),
                  std::string::npos);
        EXPECT_NE(CErrorLog::GetLast().find(c.message), std::string::npos) << CErrorLog::GetLast();
    }
    // A cut file fails its digest before any chunk is read.
    Bytes cut = GameFile(Spec(4, Lucid(50), sprite({Chunk(3, ImagePayload({})), Chunk(9, Be32(0))})));
    cut.resize(cut.size() - 10);
    folder.Write("cut.qpx", cut);
    Scan();
    // Through the catalogue a failed load shows as NoQGEID; the digest message itself is read from
    // the direct handler call below.
    EXPECT_EQ(CGameDataMaster::Load(Lucid(50), 4, 0), NoQGEID);
    EXPECT_FALSE(CGameDataMaster::MakeHandler(4)->Load(CFileInfoManager::GetInfo(CFileInfoManager::FindLucid(Lucid(50))), 0));
    EXPECT_NE(CErrorLog::GetLast().find("SHA256"), std::string::npos) << CErrorLog::GetLast();
}

TEST_F(QpxHandler, PaletteIndicesStayInsideThePalette)
{
    // Draws look every pixel up, transparent ones included: each is pointed inside, alpha kept.
    U08 seed = 60;
    // Both colours hold 0xFFFF in their low 16 bits, an index of 65535 into a palette of two. One
    // is opaque and the other fully transparent.
    for (const U32 colour : {0xFF00FFFFu, 0x0000FFFFu}) {
        SCOPED_TRACE(colour);
        ImageSpec s{2, 1, colour, 0, 0, 1, "p", {0xFF111111, 0xFF222222}};
        const Sx<DSprite> sprite = LoadFile(4, seed++, [&] {
            std::vector<SChunkSpec> chunks = {Ended(Chunk(1, SpriteHeader(0, 0, "s"))),
                                              Ended(Chunk(2, AnimationHeader("x")))};
            for (const SChunkSpec& c : FrameSequence({{Chunk(3, ImagePayload(s)), Chunk(9, Be32(0))}}))
                chunks.push_back(c);
            return chunks;
        }());
        ASSERT_TRUE(sprite);
        const Sx<DGraphic> frame = sprite->GetAnimation(0)->GetFrame(0);
        const U32 pixel = Pixel32(frame->GetBitmap(), 0, 0);
        // The low 16 bits are the index, so they must end up as 0 or 1.
        EXPECT_LT(pixel & 0xFFFF, frame->GetPaletteSize());
        EXPECT_EQ(pixel >> 24, colour >> 24);
    }
}
} // namespace

namespace
{
// A frame image chunk holding the given blob in place of a PNG of its own.
Bytes ImageOfBlob(const Bytes& blob)
{
    Bytes image = blob;
    const Bytes rest = ImagePayload({});
    // Drops the default picture and keeps the fields behind it. The four length bytes and the PNG
    // are skipped, so for a PNG of 100 bytes the copy starts at offset 104.
    image.insert(image.end(), rest.begin() + 4 + Be32Read(rest.data()), rest.end());
    return image;
}

// A sprite of one animation whose frames hold the given image chunks.
std::vector<SChunkSpec> SpriteOfImages(const std::vector<Bytes>& images)
{
    // Builds one frame for each image, in the order given. The empty chunk 9 brings every frame to
    // the two chunks FrameSequence requires.
    std::vector<SChunkSpec> chunks = {Ended(Chunk(1, SpriteHeader(0, 0, "s"))), Ended(Chunk(2, AnimationHeader("x")))};
    std::vector<Frame> frames;
    for (const Bytes& image : images)
        frames.push_back({Chunk(3, image), Chunk(9, Be32(0))});
    for (const SChunkSpec& c : FrameSequence(frames))
        chunks.push_back(c);
    return chunks;
}

TEST_F(QpxHandler, FramesBeyondTheGameMemoryBudgetFailTheSpriteBeforeTheyAreDecoded)
{
    // Four frames of 4096 x 4096 (64 MiB each once decoded) against a budget of 160 MiB.
    const Bytes image = ImageOfBlob(pngbomb::Blob(pngbomb::Png(4096, 4096)));
    std::vector<SChunkSpec> chunks = {Ended(Chunk(1, SpriteHeader(0, 0, "s"))), Ended(Chunk(2, AnimationHeader("x")))};
    std::vector<Frame> frames(4, Frame{Chunk(3, image), Chunk(9, Be32(0))});
    for (const SChunkSpec& c : FrameSequence(frames))
        chunks.push_back(c);
    // The limit is global and must be set before the load. 160 MiB holds two frames of 64 MiB,
    // while the four together claim 256 MiB.
    GameMemoryBudget::SetLimit(U64(160) << 20);
    testing::internal::CaptureStderr();
    const auto start = std::chrono::steady_clock::now();
    const Sx<DSprite> sprite = LoadFile(4, 90, chunks);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(sprite);
    EXPECT_LT(took, std::chrono::seconds(5));
    // The reader's own failure report names the refusal.
    const std::vector<std::string> kept = CErrorLog::Kept();
    // The catalogue's report is the newest line, so the handler's own is the one before it. At
    // least two lines must exist before size() - 2 is used as an index.
    ASSERT_GE(kept.size(), 2u);
    EXPECT_NE(kept[kept.size() - 2].find("The sprite's frames would take more than the 160 MiB of the game's memory budget"),
              std::string::npos)
        << kept[kept.size() - 2];
    EXPECT_EQ(GameMemoryBudget::Used(), 0u) << "the frames read so far went with the sprite";
    // Two fit.
    frames.resize(2);
    // Keeps the sprite and animation headers and drops the four-frame sequence, so that a new one
    // with two frames can be added.
    chunks.resize(2);
    for (const SChunkSpec& c : FrameSequence(frames))
        chunks.push_back(c);
    const Sx<DSprite> two = LoadFile(4, 91, chunks);
    ASSERT_TRUE(two);
    // Their pixels, and beside them their records and row tables.
    EXPECT_GE(GameMemoryBudget::Used(), U64(2) << 24 << 2);
    // Two frames take 2 * 4096 * 4096 * 4 bytes, or 128 MiB. The extra 1 MiB leaves room for
    // records and row tables; with 8-byte pointers the tables come to 64 KiB.
    EXPECT_LT(GameMemoryBudget::Used(), (U64(2) << 24 << 2) + (U64(1) << 20));
    // Later tests share this limit, and the next one counts on the default of 1024 MiB.
    GameMemoryBudget::SetLimit(GameMemoryBudget::DefaultLimit);
}

TEST_F(QpxHandler, FramesClaimingMoreThanTheWholeBudgetFailTheSpriteBeforeAnyIsDecoded)
{
    // At the default budget. Twelve frames of 16384 x 4096, each as large as one image may be; the
    // first one's pixels are damaged, so decoding it would fail the load with the decoder's own
    // text.
    const Bytes bomb = pngbomb::Blob(pngbomb::Png(16384, 4096));
    Bytes damaged = bomb;
    // A PNG ends with the 12 bytes of IEND, and before them stand the 4 checksum bytes of the
    // chunk in front. The byte 20 from the end is therefore still picture data.
    damaged[damaged.size() - 20] ^= 0x55;
    std::vector<Bytes> images(12, ImageOfBlob(bomb));
    images[0] = ImageOfBlob(damaged);
    struct Case
    {
        const char* what;
        std::vector<Bytes> images;
        BIT loads;
    };
    const Bytes quarter = ImageOfBlob(pngbomb::Blob(pngbomb::Png(4096, 4096)));
    const Bytes onePixel = ImageOfBlob(pngbomb::Blob(pngbomb::Png(1, 1)));
    // A header claiming 65535 x 65535 pixels (width and height behind the length, signature,
    // IHDR length and type), with the data of one pixel.
    Bytes huge = pngbomb::Blob(pngbomb::Png(1, 1));
    // The offsets are 4 + 8 + 4 + 4 = 20 for the width and 24 for the height. Setting the two low
    // bytes turns 1 into 0x0000FFFF = 65535. At four bytes a pixel that claims 17179344900 bytes,
    // more than 32 bits can count, so the size has to be summed in 64 bits.
    for (const std::size_t at : {20u, 24u})
        huge[at + 2] = huge[at + 3] = 0xFF;
    // Twelve images of 256 MiB claim 3 GiB. The cases that load stay well below 1024 MiB: five
    // quarters take 320 MiB and a hundred frames of 3 MiB take 300 MiB in pixels.
    const Case cases[] = {
        {"twelve bombs", images, false},
        {"sixteen quarters and one pixel more", [&] {
             // Sixteen times 64 MiB is exactly 1024 MiB of pixels, so one more pixel goes over the
             // limit. It stands third, so the sum has to cover the frames after it too.
             std::vector<Bytes> sixteen(16, quarter);
             sixteen.insert(sixteen.begin() + 2, onePixel);
             return sixteen;
         }(), false},
        {"one claim of 65535 x 65535 behind a pixel", {onePixel, ImageOfBlob(huge)}, false},
        {"five quarters", std::vector<Bytes>(5, quarter), true},
        {"a hundred frames of 1024 x 768", std::vector<Bytes>(100, ImageOfBlob(pngbomb::Blob(pngbomb::Png(1024, 768)))),
         true},
    };
    U08 seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto start = std::chrono::steady_clock::now();
        const Sx<DSprite> sprite = LoadFile(4, seed++, SpriteOfImages(c.images));
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(bool(sprite), c.loads);
        if (c.loads) {
            const Sx<DAnimation> frames = sprite->GetAnimation(0);
            ASSERT_EQ(frames->GetFrameCount(), c.images.size());
            // The sprite loading is not enough: every frame must really hold a decoded bitmap.
            for (U32 f = 0; f < frames->GetFrameCount(); ++f)
                EXPECT_TRUE(frames->GetFrame(f)->GetBitmap()) << f;
            continue;
        }
        // The sum is made from the pictures' headers, so a refusal must come quickly. The damaged
        // first image would give the decoder's text in place of the budget message if it were
        // decoded.
        EXPECT_LT(took, std::chrono::milliseconds(500)) << "nothing decoded";
        const std::vector<std::string> kept = CErrorLog::Kept();
        ASSERT_GE(kept.size(), 2u);
        EXPECT_NE(kept[kept.size() - 2].find("The sprite's frames would take more than the 1024 MiB of the game's memory "
                                             "budget ([Limits] GameMemoryMiB)."),
                  std::string::npos)
            << kept[kept.size() - 2];
        EXPECT_EQ(GameMemoryBudget::Used(), 0u);
    }
}

TEST_F(QpxHandler, ACloseRequestStopsTheDecodingOfAFrame)
{
    // One frame as large as an image may be: its rows take long enough to decode that a close
    // request posted meanwhile is seen between them.
    const std::vector<SChunkSpec> chunks = SpriteOfImages({ImageOfBlob(pngbomb::Blob(pngbomb::Png(16384, 4096)))});
    // The closer thread writes this and the test reads it only after join, which makes the plain
    // variable sound to share.
    std::chrono::steady_clock::time_point postedAt;
    std::thread closer([&postedAt] {
        // The chunks are already built when the thread starts. The pause lets LoadFile get into
        // the decoding before the request arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        postedAt = std::chrono::steady_clock::now();
        PlatWindow::Post(PlatMsg::Close);
    });
    const Sx<DSprite> sprite = LoadFile(4, 110, chunks);
    // Taken before join, so waiting for the thread does not count towards the load's time.
    const auto endedAt = std::chrono::steady_clock::now();
    closer.join();
    PlatMessage message;
    // The decoder may notice the request but must leave it in the queue, or the program would miss
    // it and keep running.
    ASSERT_TRUE(PlatWindow::PeekOnly(PlatMsg::Close, message)) << "the request stays for the main loop";
    EXPECT_FALSE(sprite);
    EXPECT_LT(endedAt - postedAt, std::chrono::milliseconds(1000));
    const std::vector<std::string> kept = CErrorLog::Kept();
    ASSERT_GE(kept.size(), 2u);
    // On a mismatch the lambda prints every kept line, since the wanted report may have landed at
    // another position.
    EXPECT_NE(kept[kept.size() - 2].find("The sprite's load was stopped: the program is closing."), std::string::npos)
        << "the lines kept:\n" << [&] {
               std::string all;
               for (const std::string& line : kept)
                   all += line + "\n--\n";
               return all;
           }();
    EXPECT_EQ(GameMemoryBudget::Used(), 0u);
    // Without a close request the same sprite loads.
    ASSERT_TRUE(LoadFile(4, 111, chunks));
}

TEST_F(QpxHandler, RandomSpritesWithinTheBoundLoadEveryFrameAsWritten)
{
    // The look over the frames' headers before the frames are read leaves the reading as it was:
    // random sprites of several animations, frames with their chunks in random order and chunks
    // the reader skips, come back field for field.
    std::mt19937 random(95);
    // Gives 0 to n - 1, so n must not be 0. The generator has a fixed seed, so every run builds
    // the same files as long as the order of the calls stays the same.
    const auto below = [&random](U32 n) { return U32(random() % n); };
    for (U08 file = 0; file < 40; ++file) {
        SCOPED_TRACE(int(file));
        // What went into the file, kept beside the chunks for the comparison after loading. The
        // entries of frames and boxes with the same index belong to one frame.
        struct Written
        {
            std::string name;
            std::vector<ImageSpec> frames;
            std::vector<U32> boxes;
        };
        std::vector<Written> animations(1 + below(3));
        std::vector<SChunkSpec> chunks = {Ended(Chunk(1, SpriteHeader(S32(random()), S32(random()), "s")))};
        for (std::size_t a = 0; a < animations.size(); ++a) {
            Written& w = animations[a];
            w.name = "a" + std::to_string(below(1000));
            chunks.push_back(Ended(Chunk(2, AnimationHeader(w.name))));
            std::vector<Frame> frames(1 + below(4));
            for (Frame& frame : frames) {
                ImageSpec image;
                image.w = S32(1 + below(24)), image.h = S32(1 + below(24));
                // Alpha is full, red and blue are random and green is 1 to 200. With no palette
                // the pixel is a plain colour and must come back unchanged.
                image.colour = 0xFF000000u | (random() & 0x00FF00FFu) | 0x100u * (1 + below(200));
                image.hotX = S32(below(9)) - 4, image.hotY = S32(below(9)) - 4;
                image.name = "f" + std::to_string(below(1000));
                const U32 boxes = below(3);
                frame = {Chunk(3, ImagePayload(image)), Chunk(9, BoxesPayload(boxes))};
                // About half the frames get a chunk with an id from 60 to 89 and 0 to 39 bytes,
                // which the reader must skip. below(3) places it before, between or after the two
                // real chunks.
                if (below(2) != 0)
                    frame.insert(frame.begin() + below(3), Chunk(60 + below(30), Bytes(below(40), U08(below(256)))));
                // Swaps whichever chunks now stand first, so the boxes may come before the image
                // and an unknown chunk may open the frame.
                if (below(2) != 0)
                    std::swap(frame[0], frame[1]);
                w.frames.push_back(image);
                w.boxes.push_back(boxes);
            }
            for (const SChunkSpec& c : FrameSequence(frames))
                chunks.push_back(c);
        }
        // The seeds run from 120 to 159, which still fits U08 and gives every file its own LUCID.
        const Sx<DSprite> sprite = LoadFile(4, U08(120 + file), chunks);
        ASSERT_TRUE(sprite);
        ASSERT_EQ(sprite->GetAnimationCount(), animations.size());
        for (std::size_t a = 0; a < animations.size(); ++a) {
            const Sx<DAnimation> read = sprite->GetAnimation(U32(a));
            EXPECT_EQ(read->GetName(), animations[a].name);
            ASSERT_EQ(read->GetFrameCount(), animations[a].frames.size());
            for (std::size_t f = 0; f < animations[a].frames.size(); ++f) {
                const ImageSpec& image = animations[a].frames[f];
                const Sx<DGraphic> frame = read->GetFrame(U32(f));
                EXPECT_EQ(frame->GetWidth(), image.w);
                EXPECT_EQ(frame->GetHeight(), image.h);
                // The bottom right pixel is the last one decoded, so it also shows that the whole
                // picture was read at the right size.
                EXPECT_EQ(Pixel32(frame->GetBitmap(), image.w - 1, image.h - 1), image.colour);
                EXPECT_EQ(frame->GetHotspot(), (std::array<S32, 2>{image.hotX, image.hotY}));
                EXPECT_EQ(frame->GetName(), image.name);
                EXPECT_EQ(frame->GetBoxCount(), animations[a].boxes[f]);
            }
        }
    }
}
} // namespace
