#pragma once
// What the render mode's translation units share: the graphics library's bitmaps, and the append
// of a span to its list, inline where spans are made.

#include "Main/Engine/Render/CPhazon.h"
#include "Main/Types/QTypes.h"

#include <allegro.h>

namespace CPhazonLocal
{
// A bitmap the render mode can read: 32-bit, at least one pixel.
inline BIT Usable(BITMAP* bitmap)
{
    return bitmap && bitmap->w > 0 && bitmap->h > 0 && bitmap_color_depth(bitmap) == 32;
}

inline U32* RowPixels(BITMAP* bitmap, S32 y) { return reinterpret_cast<U32*>(bitmap->line[y]); }
} // namespace CPhazonLocal

inline void CPhazon::AppendSpan_(S32 layer, S32 row, const SpanPiece& piece, U32 mirror, U32 opWord, U32 param,
                                 const std::array<U32, 4>* extra)
{
    // Room for the record and its extension: the cap lies below the list stride.
    U32& count = listCounts_[U64(row) * layers_ + layer];
    // One test for both: the list's cap, and the slots laid out for the record and its extension.
    if (S64(count) + 1 >= appendLimit_) [[unlikely]] {
        if (S64(count) + 1 >= listCap_) {
            overflowed_ = true;
            return;
        }
        if (count + 2 > U32(slotStride_))
            GrowLists_(U64(count) + 2);
    }
    const U64 at = U64(row) * rowStride_ + U64(layer) * layerStride_ + count;
    U32 sourceWord = SolidSource;
    if (piece.source) {
        if (at >= MaxSourceSlots) {
            overflowed_ = true;
            return;
        }
        if (!spriteSource_)
            rowVolatile_[row] = 1;
        sourceWord = SourceWord(U32(at));
        sources_[at] = {const_cast<U32*>(piece.source), piece.sourceCount};
    }
    DrawCommand* slot = &commands_[at];
    slot[0] = DrawCommand{sourceWord, SpanWord(piece.x, U32(piece.length), mirror & 1), opWord, param};
    ++count;
    if (CarriesExtension(opWord & OpNumberMask)) {
        const std::array<U32, 4>& words = extra ? *extra : UnsetExtra;
        slot[1] = DrawCommand{words[0], words[1], words[2], words[3]};
        ++count;
    }
}
