// The seven built-in fonts as the program carries them: each loads through the registry by the
// identity the dialog set-up asks for, with 128 glyphs of one height whose coverage is the alpha.

#include "Fwk/InternalResources.h"
#include "Fwk/LUCID.h"
#include "Main/Engine/Render/CRender.h"
#include "_DataClasses/DSprite.h"
#include "_FileTypeClasses/GameFileFixtures.h"

#include <allegro.h>

#include <cstring>

using namespace fixtures;

namespace
{
struct FontRow
{
    const char* resource;
    const char* lucid;
    const char* name;
    BIT monospaced;
};

// The identities the dialog set-up loads the fonts by, and the GUI theme names the first three by.
constexpr FontRow Fonts[] = {
    {"LUCID_FONT_T20", "7uh3JO_gI98HW-4POk5D8iDP6C1eNMIX", "T20", false},
    {"LUCID_FONT_T12", "7uh3JO_iI9BlvIHUoKZNSB-vdTO1oDMm", "T12", false},
    {"LUCID_FONT_N12", "7uh3JO_hI98GJnJmVU9y-PHpvgtpwieX", "N12", false},
    {"LUCID_FONT_LUCIDA_CONSOLE", "7v3ZQ440DbXB0m08W4ikdfa7uPh7M7Q7", "LUCIDA_CONSOLE", true},
    {"LUCID_FONT_COURIER_NEW", "7v3ZQ440N64zKwe63yNPl5ZOuR48Dchm", "COURIER_NEW", true},
    {"LUCID_FONT_COURIER_NEW_BOLD", "7v3ZQ440rlOTeDU-ZI2-EvNE44qyzv4Q", "COURIER_NEW_BOLD", true},
    {"LUCID_FONT_VARN", "7v3ae0C0MJrCJI3fyUKhQorQSEDENUhH", "VARN", false},
};

class BuiltInFonts : public CatalogueTest
{
};
} // namespace

TEST_F(BuiltInFonts, EachLoadsByItsIdentityWithGlyphsOfOneHeight)
{
    Scan();
    CRender::Init();
    CanThrowScope scope;
    for (const FontRow& row : Fonts) {
        SCOPED_TRACE(row.name);
        const LUCID id = LUCIDFromText(row.lucid).Value();
        // The resource's header carries the identity.
        const SResData data = LoadInternalResource(row.resource).Value();
        ASSERT_GE(data.size, 64u);
        EXPECT_EQ(std::memcmp(data.data + 8, id.bytes.data(), 24), 0);

        const QGEID handle = CGameDataMaster::Load(id, 14, 0);
        ASSERT_NE(handle, NoQGEID);
        const Sx<DSprite> font = CGameDataMaster::Get<DSprite>(handle);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->GetName(), row.name);
        ASSERT_EQ(font->GetAnimationCount(), 1u);
        const Sx<DAnimation> glyphs = font->GetAnimation(0);
        ASSERT_EQ(glyphs->GetFrameCount(), 128u);

        const auto glyph = [&](U32 c) { return glyphs->GetFrame(c)->GetBitmap(); };
        const S32 line = glyph(32)->h;
        EXPECT_GE(line, 10);
        BIT sameHeight = true;
        for (U32 c = 0; c < 128; ++c)
            sameHeight &= glyph(c)->h == line;
        EXPECT_TRUE(sameHeight);

        // Glyph 0 is the caret: one opaque column of the line's height.
        EXPECT_EQ(glyph(0)->w, 1);
        EXPECT_EQ(Pixel32(glyph(0), 0, line / 2), 0xFFFFFFFFu);
        // The space, tab and line break are blank; a letter's ink is white with its coverage in the
        // alpha byte.
        for (U32 c : {9u, 10u, 32u}) {
            BIT blank = true;
            for (S32 y = 0; y < line; ++y)
                for (S32 x = 0; x < glyph(c)->w; ++x)
                    blank &= (Pixel32(glyph(c), x, y) >> 24) == 0;
            EXPECT_TRUE(blank) << c;
        }
        U32 inked = 0;
        BIT white = true;
        for (S32 y = 0; y < line; ++y)
            for (S32 x = 0; x < glyph('M')->w; ++x) {
                const U32 p = Pixel32(glyph('M'), x, y);
                inked += (p >> 24) > 0x80;
                white &= (p >> 24) == 0 || (p & 0xFFFFFF) == 0xFFFFFF;
            }
        EXPECT_GT(inked, 8u);
        EXPECT_TRUE(white);

        // Stand-ins of the monospaced faces advance every printable character alike.
        BIT oneWidth = true;
        for (U32 c = 33; c < 127; ++c)
            oneWidth &= glyph(c)->w == glyph('M')->w;
        EXPECT_EQ(oneWidth, row.monospaced);
        EXPECT_EQ(CRender::TextHeight(handle, "a\nb"), 2 * line);
        EXPECT_EQ(CRender::TextWidth(handle, "MM"), 2 * glyph('M')->w);
    }
    CRender::Exit();
}
