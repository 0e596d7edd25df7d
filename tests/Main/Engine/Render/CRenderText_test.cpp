// Text in sprite fonts: fonts are sprites registered in the loaded-data registry; measures are
// tables, drawing is read back from the queued requests or from the pixels of an immediate draw.
#include "Main/Engine/Render/CRender.h"
#include "_DataClasses/DQxzFormat.h"
#include "_DataClasses/DSprite.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/GameFileFixtures.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace std::string_literals;

constexpr S32 GlyphHeight = 10;
constexpr S32 CaretHeight = 12;

// Glyph widths of the test font: 5 unless listed. The space is 6 wide (tab stops every 24).
S32 GlyphWidth(U32 c)
{
    switch (c) {
    case 0: return 8;
    case 9: return 3;
    case 10: return 4;
    case ' ': return 6;
    case '.': return 2;
    case 'A': return 7;
    case 'i': return 1;
    default: return 5;
    }
}

// Every glyph is filled with a colour of its own code.
constexpr U32 GlyphColour(U32 c) { return 0xFF000000 | (c << 8) | 0x40; }

Sx<DSprite> MakeFont(U32 glyphs)
{
    EnsureAllegro();
    std::vector<Sx<DGraphic>> frames;
    for (U32 c = 0; c < glyphs; ++c)
        frames.push_back(testsprites::Frame(GlyphWidth(c), c == 0 ? CaretHeight : GlyphHeight, GlyphColour(c)));
    return testsprites::Sprite({testsprites::Animation(frames)});
}

// A loaded data object that is not a sprite.
class BlobHandler final : public IQuilmFileHandler
{
public:
    Sx<IGameData> Make(const Sx<CFileInfo>&, INT) override { return Sx<IGameData>(SITE_NEW DQxzFormat()); }
    Sx<IGameData> Load(const Sx<CFileInfo>&, INT) override { return {}; }
};

QGEID RegisterBlob()
{
    CGameDataMaster::SetHandlerSource([](U32) { return Sx<IQuilmFileHandler>(SITE_NEW BlobHandler()); });
    const QGEID id = CGameDataMaster::Make("blob.qas", 10, 0, 0, fixtures::Lucid(1));
    CGameDataMaster::SetHandlerSource(nullptr);
    return id;
}

std::vector<RenderRequest> Queued()
{
    return {CRender::Requests(), CRender::Requests() + CRender::RequestCount()};
}

// Quiet error log, empty registry and catalogue (the base), a started renderer and a font.
class SpriteFontText : public fixtures::CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        CRender::Init();
        CRender::BeginFrame();
        CRender::SetScreenSpace(1);
        CRender::ResetClip();
        font = testsprites::Register(MakeFont(128));
    }
    void TearDown() override
    {
        CRender::SetScreenSpace(1);
        CRender::ResetImmediateClip();
        CRender::Exit();
        CatalogueTest::TearDown();
    }

    QGEID font = NoQGEID;
};

TEST_F(SpriteFontText, LinesAndWidths)
{
    ASSERT_NE(font, NoQGEID);
    struct Row
    {
        std::string text;
        S32 lines, width, editWidth;
    };
    const Row rows[] = {
        {"", 1, 0, 0},
        {"ab", 1, 10, 10},
        {"ab\ncde", 2, 15, 10},          // the widest line; the edit width stops at the break
        {"abcd\nA", 2, 20, 20},
        {"A\tb", 1, 29, 29},             // the second character counts from the tab stop at 24
        {"\t", 1, 24, 24},
        {"\t\t", 1, 48, 48},             // a tab on a stop moves to the next one
        {"AAAA\ti", 1, 49, 49},          // 28 -> 48
        {"ab\x80"s + "cd", 1, 10, 10},   // low 7 bits 0 end the text
        {"a\0bc"s, 1, 5, 5},
        {"\xC1\xE9", 1, 8, 8},           // bit 7 cleared: 'A' and 'i'
        {"a\x8A" "b", 2, 5, 5},          // 0x8A is a line break
        {"\n\n", 3, 0, 0},
        {"a\x80\nb"s, 1, 5, 5},          // lines stop counting at the end code too
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(CRender::CountLines(r.text), r.lines);
        EXPECT_EQ(CRender::TextWidth(font, r.text), r.width);
        EXPECT_EQ(CRender::EditTextWidth(font, r.text), r.editWidth);
        EXPECT_EQ(CRender::TextHeight(font, r.text), r.lines * GlyphHeight);
    }
}

TEST_F(SpriteFontText, PrefixWidths)
{
    struct Row
    {
        std::string text;
        S32 count, width;
    };
    const Row rows[] = {
        {"ab\ncd", 3, 15},   // the first two characters and the fourth byte
        {"ab\ncd", 0, 0},
        {"", 3, 0},
        {"ab\tc", 3, 13},    // a tab counts its glyph's width
        {"ab", 10, 10},
        {"a\0b"s, 3, 5},
        {"\n\n\n", 1, 0},
        {"aA", -1, 0},
        {"\xE1\xC1", 2, 12},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.text << " " << r.count);
        EXPECT_EQ(CRender::EditTextPrefixWidth(font, r.text, r.count), r.width);
    }
}

TEST_F(SpriteFontText, HitTest)
{
    // Box from x 10 to 100: the text starts at 8; "aAi" covers [8, 13), [13, 20) and [20, 21).
    struct Row
    {
        std::string text;
        S32 scroll, x, index;
    };
    const Row rows[] = {
        {"aAi", 0, 7, 0},   {"aAi", 0, 8, 0},   {"aAi", 0, 9, 0},
        {"aAi", 0, 10, 1},  // exactly the middle of 'a' selects after it
        {"aAi", 0, 12, 1},  {"aAi", 0, 13, 1},  {"aAi", 0, 16, 2}, {"aAi", 0, 19, 2},
        {"aAi", 0, 20, 3},  // a glyph 1 wide has its middle at its left edge
        {"aAi", 0, 21, 3},  {"aAi", 0, 97, 3},  {"aAi", 0, 98, 3}, {"aAi", 0, -500, 0},
        {"aAi", 5, 3, 0},   {"aAi", 5, 5, 1},   // scrolled left by 5: the text starts at 3
        {"aAi", -50, 70, 3}, // scrolled right by 50: "i" covers [70, 71)
        {"\na", 0, 10, 1},  // no byte is special: the break is its 4-pixel glyph
        {"", 0, 50, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.text << " scroll " << r.scroll << " x " << r.x);
        EXPECT_EQ(CRender::EditTextHitTest(font, r.text, 10, 0, 100, 20, r.x, 999, r.scroll), r.index);
    }
}

TEST_F(SpriteFontText, Ellipsis)
{
    // The ellipsis is 3 x 2 = 6 wide.
    struct Row
    {
        std::string text;
        S32 maxWidth;
        std::string out;
    };
    const Row rows[] = {
        {"abcdef", 30, "abcdef"},
        {"abcdef", 29, "abcd..."},
        {"abcdef", 26, "abcd..."},
        {"abcdef", 25, "abc..."},
        {"ab\ncd", 100, "ab"},
        {"\xE1\xE2\xAE", 100, "ab."},   // bit 7 cleared
        {"abcdef", 3, "..."},           // not even the ellipsis fits
        {"ab", 5, "..."},
        {"A\tb", 28, "A..."},
        {"A\tb", 26, "..."},            // giving the tab back gives only its glyph's 3 pixels
        {"a\0bc"s, 100, "a"},
        {"", 0, ""},
        {"abc", -1, "..."},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.text << " in " << r.maxWidth);
        EXPECT_EQ(CRender::EllipsizeText(font, r.text, r.maxWidth), r.out);
    }
}

TEST_F(SpriteFontText, WrapBreaksAtSpacesToTheWidth)
{
    // Letters 5 wide, the space 6.
    struct Row
    {
        std::string text;
        S32 maxWidth;
        std::string out;
    };
    const Row rows[] = {
        {"ab cd", 100, "ab cd"},
        {"ab cd", 10, "ab\ncd"},            // the space the line ends at goes
        {"abc def ghx", 35, "abc\ndef\nghx"},
        {"abc def ghx", 36, "abc def\nghx"},
        {"abcdef", 12, "ab\ncd\nef"},        // a word wider than the width breaks between letters
        {"xx abcdefgh", 20, "xx\nabcd\nefgh"},
        {"a\nbb cc", 10, "a\nbb\ncc"},      // its own line breaks stay
        {"abc", 0, "a\nb\nc"},               // one character a line at the least
        {"", 10, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.text << " in " << r.maxWidth);
        const std::string out = CRender::WrapText(font, r.text, r.maxWidth);
        EXPECT_EQ(out, r.out);
        EXPECT_LE(CRender::TextWidth(font, out), std::max(r.maxWidth, 5));
    }
    EXPECT_EQ(CRender::WrapText(NoQGEID, "ab cd", 1), "ab cd"); // no font: nothing to measure
}

// Glyph code and position of each queued sprite-frame request.
struct Glyph
{
    S32 code, x, y;
    bool operator==(const Glyph&) const = default;
};

std::vector<Glyph> QueuedGlyphs(QGEID font, U32 colour, U32 op, U32 opFlags)
{
    std::vector<Glyph> glyphs;
    for (const RenderRequest& r : Queued()) {
        EXPECT_EQ(r.kind, CRender::KindSpriteFrame);
        EXPECT_EQ(r.a3, font);
        EXPECT_EQ(r.a4, 0);
        EXPECT_EQ(r.colour, colour);
        EXPECT_EQ(r.op, op);
        EXPECT_EQ(r.opFlags, opFlags);
        EXPECT_EQ(r.mirror, 0u);
        glyphs.push_back({r.a5, r.x1, r.y1});
    }
    return glyphs;
}

TEST_F(SpriteFontText, DrawTextQueuesOneFramePerGlyph)
{
    CRender::SetClip(1, 2, 300, 400);
    CRender::DrawText(font, 10, 20, 0xFF123456, 5, 7, "a\tb\nA\x80"s);
    // A tab is glyph 9 with its own advance; the break moves down one line height; 0x80 is glyph 0.
    EXPECT_EQ(QueuedGlyphs(font, 0xFF123456, 5, 7),
              (std::vector<Glyph>{{'a', 10, 20}, {9, 15, 20}, {'b', 18, 20}, {'A', 10, 30}, {0, 17, 30}}));
    EXPECT_EQ(Queued().front().clip, (std::array<S32, 4>{1, 2, 300, 400}));
    EXPECT_EQ(Queued().front().screen, 1u);

    CRender::BeginFrame();
    CRender::SetScreenSpace(0);
    CRender::DrawTextEx(font, 10, 20, 0xFF123456, 5, 7, "a\tb\nA\0"s);
    EXPECT_EQ(QueuedGlyphs(font, 0xFF123456, 5, 7),
              (std::vector<Glyph>{{'a', 10, 20}, {9, 15, 20}, {'b', 18, 20}, {10, 23, 20}, {'A', 27, 20}, {0, 34, 20}}));
    EXPECT_EQ(Queued().front().screen, 0u);
}

TEST_F(SpriteFontText, FontsThatAreNotUsable)
{
    const QGEID short_ = testsprites::Register(MakeFont(127));
    const QGEID noAnimation = testsprites::Register(testsprites::Sprite({}));
    const QGEID blob = RegisterBlob();
    ASSERT_NE(short_, NoQGEID);
    ASSERT_NE(noAnimation, NoQGEID);
    ASSERT_NE(blob, NoQGEID);
    const U32 reports = CErrorLog::Count();
    for (const QGEID id : {short_, noAnimation, blob, NoQGEID, MakeQGEID(0, 4000), MakeQGEID(7, 0)}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(CRender::TextWidth(id, "abc"), 0);
        EXPECT_EQ(CRender::TextHeight(id, "abc"), 0);
        EXPECT_EQ(CRender::EditTextWidth(id, "abc"), 0);
        EXPECT_EQ(CRender::EditTextPrefixWidth(id, "abc", 2), 0);
        EXPECT_EQ(CRender::EditTextHitTest(id, "abc", 0, 0, 100, 10, 5, 5, 0), -1);
        EXPECT_EQ(CRender::EllipsizeText(id, "abc", 1), "");
        CRender::DrawText(id, 0, 0, 1, 1, 0, "abc");
        CRender::DrawTextEx(id, 0, 0, 1, 1, 0, "abc");
        CRender::DrawEditText(id, 0, 0, 1, 1, 0, "abc", 0, 2, 1, 2, 3, 4);
        CRender::DrawEditText(id, 0, 0, 1, 1, 0, "abc", -1, -1, 1, 2, 3, 4);
        EXPECT_EQ(CRender::RequestCount(), 0u);
    }
    EXPECT_EQ(CRender::CountLines("a\nb"), 2); // needs no font
    EXPECT_EQ(CErrorLog::Count(), reports); // an unusable font is no error
}

TEST_F(SpriteFontText, EditTextCaret)
{
    struct Row
    {
        S32 caret;
        S32 lineX; // -1: no caret
    };
    // "aA" at x 10: glyphs at 10 and 15; the caret line stands one pixel left of its position.
    const Row rows[] = {{0, 9}, {1, 14}, {2, 21}, {-1, -1}, {3, -1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.caret);
        CRender::BeginFrame();
        CRender::DrawEditText(font, 10, 20, 0xFF000001, 5, 0, "aA", -1, 4, r.caret, 2, 3, 0xFF00FF00);
        const std::vector<RenderRequest> queued = Queued();
        ASSERT_EQ(queued.size(), r.lineX < 0 ? 2u : 3u);
        EXPECT_EQ(queued[0].kind, CRender::KindSpriteFrame);
        EXPECT_EQ(queued[1].x1, 15);
        if (r.lineX < 0)
            continue;
        const RenderRequest& line = queued[2];
        EXPECT_EQ(line.kind, CRender::KindLine);
        EXPECT_EQ((std::array<S32, 4>{line.x1, line.y1, line.x2, line.y2}),
                  (std::array<S32, 4>{r.lineX, 20, r.lineX, 20 + CaretHeight - 1}));
        EXPECT_EQ(line.colour, 0xFF00FF00u);
        EXPECT_EQ(line.op, 1u);
        EXPECT_EQ(line.opFlags, 0u);
    }
}

// One queued request of an edit-text selection, reduced to what the test compares.
struct Step
{
    U32 kind;
    S32 x;
    U32 colour;
    bool operator==(const Step&) const = default;
};

std::vector<Step> Steps()
{
    std::vector<Step> steps;
    for (const RenderRequest& r : Queued())
        steps.push_back({r.kind, r.x1, r.colour});
    return steps;
}

TEST_F(SpriteFontText, EditTextSelection)
{
    using CRender::KindBitmap, CRender::KindRectFill, CRender::KindSetDrawColor;
    constexpr U32 text = 0xFF000001, selectedText = 0xFF000002, selection = 0xFF000003, saved = 0xFF0000AA;
    // "abcd" at x 10: glyphs at 10, 15, 20 and 25.
    struct Row
    {
        const char* what;
        U08 screen;
        S32 selStart, selEnd;
        std::vector<Step> steps;
    };
    const Row rows[] = {
        {"screen space, given backwards: the selected glyphs go over the selection colour", 1, 3, 1,
         {{KindBitmap, 10, text}, {KindBitmap, 25, text}, {KindSetDrawColor, 0, selection},
          {KindBitmap, 15, selectedText}, {KindBitmap, 20, selectedText}, {KindSetDrawColor, 0, saved}}},
        {"game space: the selected boxes are filled first with the colour in use before", 0, 1, 3,
         {{KindBitmap, 10, text}, {KindRectFill, 15, saved}, {KindRectFill, 20, saved}, {KindBitmap, 25, text},
          {KindSetDrawColor, 0, selection}, {KindBitmap, 15, selectedText}, {KindBitmap, 20, selectedText},
          {KindSetDrawColor, 0, saved}}},
        {"empty selection: all unselected and no caret", 1, 2, 2,
         {{KindBitmap, 10, text}, {KindBitmap, 15, text}, {KindBitmap, 20, text}, {KindBitmap, 25, text},
          {KindSetDrawColor, 0, selection}, {KindSetDrawColor, 0, saved}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        CRender::SetDrawColor(saved);
        CRender::BeginFrame();
        CRender::SetScreenSpace(r.screen);
        CRender::DrawEditText(font, 10, 20, text, 5, 9, "abcd", r.selStart, r.selEnd, 1, selectedText, selection,
                              0xFF00FF00);
        EXPECT_EQ(Steps(), r.steps);
        EXPECT_EQ(CRender::GetDrawColor(), saved);
        for (const RenderRequest& q : Queued()) {
            if (q.kind == KindBitmap) {
                EXPECT_EQ((std::array<U32, 4>{U32(q.y1), q.op, q.opFlags, q.mirror}), (std::array<U32, 4>{20, 5, 9, 0}));
            } else if (q.kind == KindRectFill) {
                EXPECT_EQ((std::array<U32, 5>{U32(q.x2 - q.x1), U32(q.y1), U32(q.y2), q.op, q.opFlags}),
                          (std::array<U32, 5>{4, 20, 29, 1, 0}));
            } else {
                EXPECT_EQ(q.screen, 0u); // the colour requests carry the game-space flag
            }
        }
    }
    // Each glyph is its own frame's bitmap.
    const Sx<DGraphic> d = CGameDataMaster::Get<DSprite>(font)->GetAnimation(0)->GetFrame('d');
    EXPECT_EQ(Queued()[3].bitmap, d->GetBitmap());
}

TEST_F(SpriteFontText, DrawTextToDrawsAtOnceOnOneLine)
{
    BitmapPtr target = MakeBitmap32(40, 16);
    clear_to_color(target.get(), 0);
    CRender::SetImmediateClip(0, 0, 18, 16);
    CRender::DrawTextTo(font, target.get(), 2, 1, 1, 0, 0, "a\nb", 0, 0, 0, 0);
    EXPECT_EQ(CRender::RequestCount(), 0u); // nothing queued
    // 'a' on 2..6, the break's glyph on 7..10, 'b' on 11..15 and cut by the clip at 18.
    for (S32 x = 0; x < 40; ++x) {
        SCOPED_TRACE(x);
        const U32 expected = x < 2 ? 0 : x < 7 ? GlyphColour('a') : x < 11 ? GlyphColour(10) : x < 16 ? GlyphColour('b') : 0;
        EXPECT_EQ(Pixel32(target.get(), x, 1), expected);
        EXPECT_EQ(Pixel32(target.get(), x, 10), expected);
        EXPECT_EQ(Pixel32(target.get(), x, 0), 0u);
        EXPECT_EQ(Pixel32(target.get(), x, 11), 0u);
    }
    CRender::SetImmediateClip(0, 0, 9, 16);
    clear_to_color(target.get(), 0);
    CRender::DrawTextTo(font, target.get(), 2, 1, 1, 0, 0, "ab", 0, 0, 0, 0);
    EXPECT_EQ(Pixel32(target.get(), 8, 1), GlyphColour('b'));
    EXPECT_EQ(Pixel32(target.get(), 9, 1), 0u);
}
} // namespace
