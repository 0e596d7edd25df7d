// Text in sprite fonts: measuring, cutting to a width, hit testing and drawing. A font is a
// sprite whose animation 0 holds one glyph frame per character code 0..127; every byte is taken
// with bit 7 cleared. Nothing is kept between calls; each call looks its font up once.
#include "Main/Engine/Render/CRender.h"

#include "Main/Types/Saturate.h"
#include "_DataClasses/DSprite.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <bitset>

namespace CRender
{
namespace
{
constexpr U32 GlyphCount = 128;
constexpr U32 EndCode = 0;
constexpr U32 TabCode = 9;
constexpr U32 LineBreakCode = 10;
constexpr U32 SpaceCode = 32;
constexpr U32 FullStopCode = 46;
constexpr S64 SpacesPerTab = 4;
constexpr std::string_view Ellipsis = "...";

constexpr U32 Code(char byte) { return U32(U08(byte)) & 0x7F; }

// Sums are kept in 64 bits: glyph sizes come from font files and texts can be long.
constexpr S32 TextLength(std::string_view text) { return SaturateS32(S64(text.size())); }

// A tab stop counted from the start of the line. A font whose space glyph has no width has no
// tab stops: the tab then leaves x where it is.
constexpr S64 NextTabStop(S64 x, S64 tab) { return tab > 0 ? x - x % tab + tab : x; }

// The glyphs of one font for the length of one call. A glyph's frame is fetched the first time
// the call needs it, so a short text touches only its own glyphs. The handle keeps the glyph
// animation, and with it every glyph bitmap, alive until the call returns.
class Font
{
public:
    explicit Font(QGEID id)
    {
        const Sx<DSprite> sprite = CGameDataMaster::Get<DSprite>(id);
        if (!sprite || sprite->GetAnimationCount() == 0)
            return;
        glyphs_ = sprite->GetAnimation(0);
        if (glyphs_ && glyphs_->GetFrameCount() < GlyphCount)
            glyphs_.Release();
    }

    BIT Usable() const { return bool(glyphs_); }

    // A frame without a bitmap counts as a glyph of no size that draws nothing.
    BITMAP* Bitmap(U32 code) { return At_(code).bitmap; }
    S64 Width(U32 code) { return At_(code).width; }
    S64 Height(U32 code) { return At_(code).height; }

    S64 LineHeight() { return Height(SpaceCode); }
    S64 TabWidth() { return SpacesPerTab * Width(SpaceCode); }
    S64 CaretHeight() { return Height(EndCode); }
    S64 EllipsisWidth() { return S64(Ellipsis.size()) * Width(FullStopCode); }

    // Width of the first `count` bytes, each as its glyph, from the text's start.
    S64 GlyphRunWidth(std::string_view text, S64 count)
    {
        S64 x = 0;
        for (S64 i = 0; i < count && i < S64(text.size()); ++i)
            x += Width(Code(text[U64(i)]));
        return x;
    }

private:
    struct Glyph
    {
        BITMAP* bitmap;
        S32 width;
        S32 height;
    };

    const Glyph& At_(U32 code)
    {
        Glyph& glyph = table_[code];
        if (!fetched_[code]) {
            fetched_[code] = true;
            const Sx<DGraphic> frame = glyphs_->GetFrame(code);
            BITMAP* bitmap = frame ? frame->GetBitmap() : nullptr;
            glyph = bitmap ? Glyph{bitmap, bitmap->w, bitmap->h} : Glyph{nullptr, 0, 0};
        }
        return glyph;
    }

    Sx<DAnimation> glyphs_;
    std::array<Glyph, GlyphCount> table_;
    std::bitset<GlyphCount> fetched_;
};

// Every byte drawn as its glyph on one line, through `draw`(glyph code, bitmap, x).
template <class DrawGlyph>
void DrawLine_(Font& font, S64 x, std::string_view text, DrawGlyph draw)
{
    for (const char byte : text) {
        const U32 c = Code(byte);
        draw(c, font.Bitmap(c), SaturateS32(x));
        x += font.Width(c);
    }
}

void DrawTextEx_(Font& font, QGEID id, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, std::string_view text)
{
    DrawLine_(font, x, text, [&](U32 c, BITMAP*, S32 gx) { DrawSpriteFrame(id, 0, S32(c), gx, y, colour, op, opFlags, 0); });
}
} // namespace

S32 CountLines(std::string_view text)
{
    S64 lines = 1;
    for (const char byte : text) {
        const U32 c = Code(byte);
        if (c == EndCode)
            break;
        lines += c == LineBreakCode;
    }
    return SaturateS32(lines);
}

S32 TextWidth(QGEID id, std::string_view text)
{
    Font font(id);
    if (!font.Usable())
        return 0;
    const S64 tab = font.TabWidth();
    S64 x = 0, widest = 0;
    for (const char byte : text) {
        const U32 c = Code(byte);
        if (c == EndCode)
            break;
        if (c == LineBreakCode) {
            x = 0;
            continue;
        }
        x = c == TabCode ? NextTabStop(x, tab) : x + font.Width(c);
        widest = std::max(widest, x);
    }
    return SaturateS32(widest);
}

S32 TextHeight(QGEID id, std::string_view text)
{
    Font font(id);
    return font.Usable() ? SaturateS32(S64(CountLines(text)) * font.LineHeight()) : 0;
}

S32 EditTextWidth(QGEID id, std::string_view text)
{
    Font font(id);
    if (!font.Usable())
        return 0;
    const S64 tab = font.TabWidth();
    S64 x = 0;
    for (const char byte : text) {
        const U32 c = Code(byte);
        if (c == EndCode || c == LineBreakCode)
            break;
        x = c == TabCode ? NextTabStop(x, tab) : x + font.Width(c);
    }
    return SaturateS32(x);
}

S32 EditTextPrefixWidth(QGEID id, std::string_view text, S32 count)
{
    if (count == 0 || text.empty())
        return 0;
    Font font(id);
    if (!font.Usable())
        return 0;
    // A line break is not counted as a character: it widens the range by one.
    S64 limit = count, width = 0;
    for (S64 i = 0; i < limit && i < S64(text.size()); ++i) {
        const U32 c = Code(text[U64(i)]);
        if (c == EndCode)
            break;
        if (c == LineBreakCode)
            ++limit;
        else
            width += font.Width(c);
    }
    return SaturateS32(width);
}

S32 EditTextHitTest(QGEID id, std::string_view text, S32 x1, S32, S32 x2, S32, S32 x, S32, S32 scroll)
{
    Font font(id);
    if (!font.Usable())
        return -1;
    const S64 left = S64(x1) - scroll - 2;
    if (x < left)
        return 0;
    if (x >= S64(x2) - scroll - 2)
        return TextLength(text);
    S64 l = left;
    for (U64 i = 0; i < text.size(); ++i) {
        const S64 w = font.Width(Code(text[i]));
        if (x < l + (w >> 1))
            return SaturateS32(S64(i));
        if (x < l + w)
            return SaturateS32(S64(i) + 1);
        l += w;
    }
    return TextLength(text);
}

std::string EllipsizeText(QGEID id, std::string_view text, S32 maxWidth)
{
    Font font(id);
    if (!font.Usable())
        return {};
    const S64 tab = font.TabWidth();
    std::string out;
    S64 x = 0;
    for (const char byte : text) {
        const U32 c = Code(byte);
        if (c == EndCode || c == LineBreakCode)
            break;
        out.push_back(char(c));
        x = c == TabCode ? NextTabStop(x, tab) : x + font.Width(c);
        if (x <= maxWidth)
            continue;
        // Too wide: give back characters until the ellipsis fits behind the rest. A tab gives
        // back its glyph's width, not the advance it made.
        const S64 e = font.EllipsisWidth();
        while (!out.empty() && x + e > maxWidth) {
            x -= font.Width(Code(out.back()));
            out.pop_back();
        }
        out += Ellipsis;
        break;
    }
    return out;
}

std::string WrapText(QGEID id, std::string_view text, S32 maxWidth)
{
    Font font(id);
    if (!font.Usable())
        return std::string(text);
    const S64 tab = font.TabWidth();
    // Advances over the bytes as TextWidth does, within one line.
    const auto advance = [&](S64 x, char byte) {
        const U32 c = Code(byte);
        return c == TabCode ? NextTabStop(x, tab) : x + font.Width(c);
    };
    std::string out;
    std::size_t lineStart = 0; // in out
    std::size_t lastSpace = std::string::npos;
    S64 x = 0;
    for (const char byte : text) {
        if (Code(byte) == LineBreakCode) {
            out.push_back(byte);
            lineStart = out.size(), lastSpace = std::string::npos, x = 0;
            continue;
        }
        const S64 next = advance(x, byte);
        if (next > maxWidth && out.size() > lineStart && byte != ' ') {
            if (lastSpace != std::string::npos) {
                // Back to the last space: it becomes the line break.
                out[lastSpace] = '\n';
                lineStart = lastSpace + 1;
            } else {
                out.push_back('\n');
                lineStart = out.size();
            }
            lastSpace = std::string::npos;
            x = 0;
            for (std::size_t i = lineStart; i < out.size(); ++i)
                x = advance(x, out[i]);
            out.push_back(byte);
            x = advance(x, byte);
            continue;
        }
        if (byte == ' ')
            lastSpace = out.size();
        out.push_back(byte);
        x = next;
    }
    return out;
}

void DrawText(QGEID id, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, std::string_view text)
{
    Font font(id);
    if (!font.Usable())
        return;
    S64 gx = x, gy = y;
    for (const char byte : text) {
        const U32 c = Code(byte);
        if (c == LineBreakCode) {
            gy += font.LineHeight();
            gx = x;
            continue;
        }
        DrawSpriteFrame(id, 0, S32(c), SaturateS32(gx), SaturateS32(gy), colour, op, opFlags, 0);
        gx += font.Width(c);
    }
}

void DrawTextEx(QGEID id, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, std::string_view text)
{
    Font font(id);
    if (font.Usable())
        DrawTextEx_(font, id, x, y, colour, op, opFlags, text);
}

void DrawTextTo(QGEID id, BITMAP* target, S32 x, S32 y, U32 op, U32 opFlags, U32 colour, std::string_view text,
                U32 e1, U32 e2, U32 e3, U32 e4)
{
    Font font(id);
    if (!font.Usable() || !target)
        return;
    DrawLine_(font, x, text, [&](U32, BITMAP* glyph, S32 gx) {
        if (glyph)
            DrawBitmapTo(glyph, target, gx, y, 0, op, opFlags, colour, e1, e2, e3, e4);
    });
}

void DrawEditText(QGEID id, S32 x, S32 y, U32 colour, U32 op, U32 opFlags, std::string_view text, S32 selStart,
                  S32 selEnd, S32 caret, U32 selectedTextColour, U32 selectionColour, U32 caretColour)
{
    Font font(id);
    if (!font.Usable())
        return;
    if (selStart < 0 || selEnd < 0) {
        DrawTextEx_(font, id, x, y, colour, op, opFlags, text);
        if (caret >= 0 && U64(caret) <= text.size()) {
            const S32 cx = SaturateS32(S64(x) + font.GlyphRunWidth(text, caret) - 1);
            Line(cx, y, cx, SaturateS32(S64(y) + font.CaretHeight() - 1), caretColour, 1, 0);
        }
        return;
    }
    // The selected glyphs are drawn in a second pass over the selection colour: in screen space
    // the render mode takes the draw colour as the background of their boxes; in game space the
    // boxes are filled first with the colour in use before.
    const U32 saved = GetDrawColor();
    if (selStart > selEnd)
        std::swap(selStart, selEnd);
    const auto selected = [&](U64 i) { return S64(i) >= selStart && S64(i) < selEnd; };
    const BIT gameSpace = GetScreenSpace() == 0;
    U64 i = 0;
    DrawLine_(font, x, text, [&](U32 c, BITMAP* glyph, S32 gx) {
        if (!selected(i)) {
            if (glyph)
                DrawBitmap(glyph, gx, y, colour, op, opFlags, 0);
        } else if (gameSpace) {
            RectFill(gx, y, SaturateS32(S64(gx) + font.Width(c) - 1), SaturateS32(S64(y) + font.Height(c) - 1), saved, 1, 0);
        }
        ++i;
    });
    SetDrawColor(selectionColour);
    i = 0;
    DrawLine_(font, x, text, [&](U32, BITMAP* glyph, S32 gx) {
        if (selected(i) && glyph)
            DrawBitmap(glyph, gx, y, selectedTextColour, op, opFlags, 0);
        ++i;
    });
    SetDrawColor(saved);
}
} // namespace CRender
