/*
 * Renders a TrueType face at one pixel size into the bytes of a sprite container, one frame for
 * each character code from 0 to 127. MakeFontFile draws the cells with FreeType, SpriteChunks
 * wraps them as frames and FramePayload stores each as a PNG; WriteContainerFile then joins the
 * chunks. A frame's position is its character code, so the cells must stay in code order. The byte
 * helpers only append, so the order of their calls is the layout of the payload.
 */
#include "resgen/ResFonts.h"

#include "ContainerWriter/ContainerWriter.h"
#include "Fwk/CTimeStamp.h"
#include "Fwk/CanThrow.h"
#include "Fwk/LUCID.h"
#include "Fwk/PngStoredWriter.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <bit>
#include <cstdio>

const SBuiltInFont BuiltInFonts[7] = {
    {"T20", "7uh3JO_gI98HW-4POk5D8iDP6C1eNMIX", "DejaVuSans-Bold.ttf", 16, "font0.qft"},
    {"T12", "7uh3JO_iI9BlvIHUoKZNSB-vdTO1oDMm", "DejaVuSans-Bold.ttf", 10, "font1.qft"},
    {"N12", "7uh3JO_hI98GJnJmVU9y-PHpvgtpwieX", "DejaVuSans.ttf", 10, "font2.qft"},
    {"COURIER_NEW", "7v3ZQ440N64zKwe63yNPl5ZOuR48Dchm", "DejaVuSansMono.ttf", 12, "font3.qft"},
    {"COURIER_NEW_BOLD", "7v3ZQ440rlOTeDU-ZI2-EvNE44qyzv4Q", "DejaVuSansMono-Bold.ttf", 12, "font4.qft"},
    {"VARN", "7v3ae0C0MJrCJI3fyUKhQorQSEDENUhH", "DejaVuSans.ttf", 12, "font5.qft"},
    {"LUCIDA_CONSOLE", "7v3ZQ440DbXB0m08W4ikdfa7uPh7M7Q7", "DejaVuSansMono.ttf", 11, "font6.qft"},
};

namespace
{
using Bytes = std::vector<U08>;

// Appends the low `width` bytes of the value, highest first: 300 in 4 bytes gives 00 00 01 2C.
// Higher bytes are dropped.
void Be(Bytes& out, U64 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(U08(value >> (8 * i)));
}

void Text(Bytes& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
    out.push_back(0);
}

SChunkSpec Chunk(U32 id, Bytes payload = {})
{
    SChunkSpec chunk;
    chunk.id = id;
    chunk.payload = std::move(payload);
    return chunk;
}

// One glyph cell: w x h pixels of white whose alpha byte is the coverage.
struct Glyph
{
    // The pixels are rows from top to bottom without padding, w * h of them; FramePayload relies
    // on that size.
    U32 w = 1, h = 1;
    std::vector<U32> pixels;
};

// Frame chunk 3: the PNG, hotspot (0, 0), values 0, duration 65536, colour 0, no name, no palette.
Bytes FramePayload(const Glyph& glyph)
{
    const Bytes png = EncodeStoredPNG(glyph.pixels.data(), glyph.w, glyph.h, glyph.w);
    Bytes out;
    Be(out, png.size(), 4);
    out.insert(out.end(), png.begin(), png.end());
    Be(out, 0, 4);
    Be(out, 0, 4);
    Be(out, 0, 4);
    // The double goes out as its bit pattern, not converted to an integer: 65536.0 becomes 40 F0
    // and six zero bytes.
    Be(out, std::bit_cast<U64>(65536.0), 8);
    Be(out, 0, 4);
    Be(out, 0, 4);
    Text(out, "");
    Be(out, 0, 4);
    return out;
}

// The sprite's lists, ids in this order: 1 10 0, 2 0, then per glyph 3 8 9 0, then the ends of
// the frame and animation sequences (the writer adds the last 0).
std::vector<SChunkSpec> SpriteChunks(const std::string& name, const std::vector<Glyph>& glyphs)
{
    Bytes header;
    Be(header, 0, 4);
    Be(header, 0, 4);
    Text(header, name);
    Bytes objectData(24, 0); // no engine
    Be(objectData, 0, 4);
    Be(objectData, 0, 4);
    Bytes animation;
    Be(animation, 0, 4);
    Be(animation, 0, 4);
    Text(animation, "glyphs");
    std::vector<SChunkSpec> chunks = {Chunk(1, header), Chunk(10, objectData), Chunk(0), Chunk(2, animation), Chunk(0)};
    for (const Glyph& glyph : glyphs) {
        chunks.push_back(Chunk(3, FramePayload(glyph)));
        chunks.push_back(Chunk(8, Bytes(4, 0)));
        chunks.push_back(Chunk(9, Bytes(4, 0)));
        chunks.push_back(Chunk(0));
    }
    chunks.push_back(Chunk(0));
    return chunks;
}

// Rounds FreeType's 26.6 fixed point, 64 units a pixel, to the nearest pixel: 95 gives 1, 96 gives
// 2.
S32 Round26(FT_Pos v) { return S32((v + 32) >> 6); }
} // namespace

std::vector<U08> MakeFontFile(const SBuiltInFont& font, const std::string& faceFolder)
{
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    const std::string path = faceFolder + "/" + font.face;
    // The calls stop at the first failure, so the library is still null if FreeType did not start.
    // Closing the library also frees a face already opened. The empty result makes the resource
    // maker's Save report failure.
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, path.c_str(), 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, font.pixels) != 0) {
        std::fprintf(stderr, "quilm_resgen: cannot read the face %s\n", path.c_str());
        if (library)
            FT_Done_FreeType(library);
        return {};
    }
    // The ascent is also the baseline's row within the cell. FreeType's descender is negative
    // below the baseline, hence the sign change: ascent 15 and descender -4 give 19 rows.
    const S32 ascent = Round26(face->size->metrics.ascender);
    const S32 height = std::max(1, ascent + Round26(-face->size->metrics.descender));
    // Measured before the loop, because each later load overwrites the face's one glyph slot.
    FT_Load_Char(face, ' ', FT_LOAD_DEFAULT);
    const U32 space = U32(std::max(1, Round26(face->glyph->advance.x)));

    std::vector<Glyph> glyphs(128);
    for (U32 c = 0; c < 128; ++c) {
        Glyph& glyph = glyphs[c];
        glyph.h = U32(height);
        if (c == 0) { // the caret: a full-height bar
            glyph.w = 1;
            glyph.pixels.assign(glyph.h, 0xFFFFFFFFu);
            continue;
        }
        const BIT printable = c > 32 && c < 127;
        // A character that fails to load becomes a blank cell, so the codes after it keep their
        // positions.
        if (!printable || FT_Load_Char(face, c, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL) != 0) {
            glyph.w = space; // space, tab, line break and the other control codes: blank cells
            glyph.pixels.assign(std::size_t(glyph.w) * glyph.h, 0x00FFFFFFu);
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        glyph.w = U32(std::max(1, Round26(slot->advance.x)));
        glyph.pixels.assign(std::size_t(glyph.w) * glyph.h, 0x00FFFFFFu);
        const FT_Bitmap& bitmap = slot->bitmap;
        for (U32 row = 0; row < bitmap.rows; ++row) {
            // bitmap_top counts up from the baseline: with ascent 15 and top 12, the first bitmap
            // row lands on row 3.
            const S32 y = ascent - slot->bitmap_top + S32(row);
            if (y < 0 || y >= height)
                continue;
            for (U32 col = 0; col < bitmap.width; ++col) {
                const S32 x = slot->bitmap_left + S32(col);
                // The cell is only as wide as the advance, so ink that overhangs either side is
                // cut off.
                if (x < 0 || x >= S32(glyph.w))
                    continue;
                // Rows are stepped by pitch, since a bitmap row may take more bytes than its
                // width.
                const U08 coverage = bitmap.buffer[S64(row) * bitmap.pitch + col];
                glyph.pixels[std::size_t(y) * glyph.w + U32(x)] = U32(coverage) << 24 | 0xFFFFFFu;
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    SContainerSpec spec;
    spec.type = 14;
    {
        CanThrowScope scope;
        spec.id = LUCIDFromText(font.lucid);
    }
    // A fixed saved time keeps the build reproducible: 2026-01-01 00:00:00.
    CTimeStamp saved;
    saved.year = 2026;
    saved.Pack();
    spec.stamps.SetSaved(saved);
    spec.keepStamps = true;
    spec.chunks = SpriteChunks(font.name, glyphs);
    return WriteContainerFile(spec);
}
