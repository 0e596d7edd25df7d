#include "__ProgramClasses/GuiDialogHandlers/ColorPicker.h"

#include "Fwk/StringUtils.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlText.h"
#include "RGUI/TQtmlTags.h"

#include <allegro.h>

#include <algorithm>

U32 pickerColor = 0xFFFFFFFF;
S64 pickerResult = -1;
DialogOpenFlag pickerOpen;
U32 pickerRequestId = 0;
std::array<INT, PickerBarCount> pickerBarPos{};
std::array<BITMAP*, PickerBarCount> pickerBarBitmaps{};
BITMAP* swatchBitmap = nullptr;
BITMAP* colorLayerBitmap = nullptr;
const std::string pickerWindowName = "color_picker";

namespace
{
constexpr S64 NoOutcome = -1, Cancelled = -2;
constexpr U32 Opaque = 0xFF000000;
constexpr S32 StripWidth = 153, StripHeight = 11, AlphaStripWidth = 333;
constexpr S32 SwatchWidth = 137, SwatchHeight = 97;
constexpr U32 CheckerDark = 0xFF101010, CheckerLight = 0xFF202020;
constexpr U32 CreatedColour = 0xFF00FF00;
// Alpha blending by the source pixel's alpha.
constexpr U32 BlendOp = 3;
// Saturation and value are shown on their bars times this single-precision constant.
constexpr float HsvScale = 999.0f;

struct BarRow
{
    const char* bar;
    const char* bmp;
    INT end; // the range starts at 0
    S32 shift; // of the colour byte the bar sets; -1 for hue, saturation and value
};
constexpr std::array<BarRow, PickerBarCount> Bars = {{
    {".R.bar", ".R.bmp", 255, 16},
    {".G.bar", ".G.bmp", 255, 8},
    {".B.bar", ".B.bmp", 255, 0},
    {".H.bar", ".H.bmp", 359, -1},
    {".S.bar", ".S.bmp", 999, -1},
    {".V.bar", ".V.bmp", 999, -1},
    {".A.bar", ".A.bmp", 255, 24},
}};

struct Hsv
{
    float h = 0, s = 0, v = 0;
};

Hsv ToHsv(U32 colour)
{
    Hsv c;
    rgb_to_hsv(S32(colour >> 16 & 0xFF), S32(colour >> 8 & 0xFF), S32(colour & 0xFF), &c.h, &c.s, &c.v);
    return c;
}

Sx<IQtmlTag> PickerTag(const char* suffix) { return CRavenGUI::FindTag(ColorPickerTagPath(suffix)); }

// Made by the start-up, all nine; without them no request can be served.
BIT Ready()
{
    return swatchBitmap && colorLayerBitmap &&
           std::all_of(pickerBarBitmaps.begin(), pickerBarBitmaps.end(), [](BITMAP* b) { return b != nullptr; });
}

BIT WindowShowing()
{
    const Sx<IQtmlTag> window = CRavenGUI::FindTag(pickerWindowName);
    return window && window->IsTwin() && window->windowIndex >= 0;
}

void GiveBitmap(const char* suffix, BITMAP* bitmap)
{
    if (const Sx<IQtmlTag> tag = PickerTag(suffix); tag && tag->IsTbmp())
        static_cast<Tbmp&>(*tag).SetBmp(bitmap);
}

// Column x of the strip's whole height in colours[x], for the first `count` columns: the pixels
// one-pixel lines down each column would draw, written a row at a time.
void FillColumns(BITMAP* strip, const U32* colours, S32 count)
{
    const S32 n = std::min(count, strip->w), rows = std::min(StripHeight, strip->h);
    for (S32 y = 0; y < rows; ++y) {
        const uintptr_t row = bmp_write_line(strip, y);
        for (S32 x = 0; x < n; ++x)
            bmp_write32(row + uintptr_t(x) * 4, colours[x]);
    }
    bmp_unwrite_line(strip);
}

// What the strips were last drawn from: they follow the colour (the six short ones) and the
// alpha tag's width (the alpha strip) alone, so a frame that changed neither leaves them as they
// are instead of writing the same pixels again. No bitmaps: nothing drawn yet (the start-up's
// strips may lie where the last ones did).
struct DrawnStrips
{
    std::array<BITMAP*, PickerBarCount> bitmaps{};
    U32 colour = 0;
    S64 alphaWidth = 0;
};
DrawnStrips drawn;

void Close(S64 outcome)
{
    CRavenGUI::CloseWindow(pickerWindowName);
    pickerOpen = false;
    pickerResult = outcome;
}
} // namespace

std::string ColorPickerTagPath(const std::string& suffix) { return pickerWindowName + suffix; }

void CreateColorPicker()
{
    // A second start-up replaces the bitmaps of the first.
    ShutdownColorPicker();
    const auto make = [](S32 w, S32 h) {
        BITMAP* bitmap = create_bitmap_ex(32, w, h);
        if (bitmap)
            clear_to_color(bitmap, S32(CreatedColour));
        return bitmap;
    };
    for (U32 i = 0; i < PickerBarCount; ++i)
        pickerBarBitmaps[i] = make(PickerBar(i) == PickerBar::A ? AlphaStripWidth : StripWidth, StripHeight);
    swatchBitmap = make(SwatchWidth, SwatchHeight);
    colorLayerBitmap = make(SwatchWidth, SwatchHeight);
}

void ShutdownColorPicker()
{
    drawn = {};
    for (BITMAP*& strip : pickerBarBitmaps)
        DestroyBitmapRef(strip);
    DestroyBitmapRef(swatchBitmap);
    DestroyBitmapRef(colorLayerBitmap);
}

S64 ShowColorPicker(U32 requestId, BIT openNow, const std::string& title, U32 defaultColour)
{
    if (openNow && !pickerOpen && pickerResult == NoOutcome) {
        pickerRequestId = requestId;
        if (Ready()) {
            PrepareColorPicker(title, defaultColour);
            CRavenGUI::OpenWindow(requestId, pickerWindowName);
            CRavenGUI::RequestGuiRefresh();
        }
        // A request the picker cannot show would never be answered: it is cancelled at once.
        if (!Ready() || !WindowShowing()) {
            pickerOpen = false;
            pickerResult = Cancelled;
        }
    }
    const S64 outcome = pickerResult;
    if (outcome == NoOutcome || requestId != pickerRequestId)
        return NoOutcome;
    pickerResult = NoOutcome;
    return outcome;
}

void PrepareColorPicker(const std::string& title, U32 defaultColour)
{
    if (pickerOpen)
        return;
    pickerOpen = true;
    pickerResult = NoOutcome;
    if (const Sx<IQtmlTag> caption = PickerTag(".caption.text"))
        (void)caption->SetTextProperty("text", QtmlText(title));
    for (const BarRow& row : Bars)
        if (const Sx<IQtmlTag> bar = PickerTag(row.bar)) {
            (void)bar->SetIntProperty("beg", 0);
            (void)bar->SetIntProperty("end", row.end);
        }
    for (U32 i = 0; i < PickerBarCount; ++i)
        GiveBitmap(Bars[i].bmp, pickerBarBitmaps[i]);
    GiveBitmap(".bmp", swatchBitmap);
    pickerColor = defaultColour;
    SyncColorPickerControls();
}

void SyncColorPickerControls()
{
    const U32 c = pickerColor;
    const Hsv hsv = ToHsv(c);
    const float s = hsv.s * HsvScale, v = hsv.v * HsvScale;
    const std::array<INT, PickerBarCount> positions = {
        INT(c >> 16 & 0xFF), INT(c >> 8 & 0xFF), INT(c & 0xFF), INT(hsv.h), INT(s), INT(v), INT(c >> 24)};
    for (U32 i = 0; i < PickerBarCount; ++i) {
        pickerBarPos[i] = positions[i];
        if (const Sx<IQtmlTag> bar = PickerTag(Bars[i].bar))
            (void)bar->SetIntProperty("pos", positions[i]);
    }
    if (const Sx<IQtmlTag> hex = PickerTag(".hex.text"))
        (void)hex->SetStringProperty("text", IntToHexText(c, 8));
    RefreshColorSwatch();
}

void RefreshColorSwatch()
{
    if (!swatchBitmap || !colorLayerBitmap)
        return;
    BITMAP* swatch = swatchBitmap;
    for (S32 y = 0; y < swatch->h; ++y) {
        const uintptr_t row = bmp_write_line(swatch, y);
        for (S32 x = 0; x < swatch->w; ++x)
            bmp_write32(row + uintptr_t(x) * 4, ((x / 8) ^ (y / 8)) & 1 ? CheckerLight : CheckerDark);
    }
    bmp_unwrite_line(swatch);
    clear_to_color(colorLayerBitmap, S32(pickerColor));
    CRender::DrawBitmapTo(colorLayerBitmap, swatch, 0, 0, 0, BlendOp, 0, 0, 0, 0, 0, 0);
    for (S32 y = 0; y < swatch->h; ++y) {
        const uintptr_t from = bmp_read_line(swatch, y), to = bmp_write_line(swatch, y);
        for (S32 x = 0; x < swatch->w; ++x)
            bmp_write32(to + uintptr_t(x) * 4, bmp_read32(from + uintptr_t(x) * 4) | Opaque);
    }
    bmp_unwrite_line(swatch);
    if (const Sx<IQtmlTag> tag = PickerTag(".bmp"))
        tag->redrawCountdown = 3;
}

U32 HsvToColorWord(float h, float s, float v)
{
    S32 r = 0, g = 0, b = 0;
    hsv_to_rgb(h, s, v, &r, &g, &b);
    return U32(r) << 16 | U32(g) << 8 | U32(b);
}

void DrawColorPickerBars()
{
    if (!Ready())
        return;
    const U32 c = pickerColor;
    const BIT same = drawn.bitmaps == pickerBarBitmaps;
    if (!same || drawn.colour != c) {
        const U32 r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
        const Hsv hsv = ToHsv(c);
        constexpr S32 Last = StripWidth - 1;
        std::array<std::array<U32, StripWidth>, 6> columns;
        for (S32 x = 0; x < StripWidth; ++x) {
            const U32 n = U32(255 * x / Last);
            const float hue = float(x * 359.0 / Last), fraction = float(double(x) / Last);
            columns[0][x] = Opaque | n << 16 | g << 8 | b;
            columns[1][x] = Opaque | r << 16 | n << 8 | b;
            columns[2][x] = Opaque | r << 16 | g << 8 | n;
            columns[3][x] = Opaque | HsvToColorWord(hue, hsv.s, hsv.v);
            columns[4][x] = Opaque | HsvToColorWord(hsv.h, fraction, hsv.v);
            columns[5][x] = Opaque | HsvToColorWord(hsv.h, hsv.s, fraction);
        }
        for (U32 k = 0; k < columns.size(); ++k)
            FillColumns(pickerBarBitmaps[k], columns[k].data(), StripWidth);
    }
    // The alpha strip follows its tag's laid-out width; the bitmap's columns beyond are unused.
    const Sx<IQtmlTag> alpha = PickerTag(".A.bmp");
    const S64 width = alpha ? S64(alpha->rect.right) - alpha->rect.left : 0;
    if (!same || drawn.alphaWidth != width) {
        std::array<U32, AlphaStripWidth> greys;
        const S32 shown = S32(std::clamp<S64>(width, 0, AlphaStripWidth));
        for (S32 x = 0; x < shown; ++x)
            greys[x] = Opaque | 0x010101u * U32(255 * S64(x) / width);
        FillColumns(pickerBarBitmaps[U32(PickerBar::A)], greys.data(), shown);
    }
    drawn = {pickerBarBitmaps, c, width};
}

void HandleColorPickerEvents()
{
    if (!pickerOpen)
        return;
    std::array<INT, PickerBarCount> positions = pickerBarPos;
    for (U32 i = 0; i < PickerBarCount; ++i)
        if (const Sx<IQtmlTag> bar = PickerTag(Bars[i].bar))
            positions[i] = bar->GetIntProperty("pos");
    const Hsv hsv = ToHsv(pickerColor);
    U32 typed = pickerColor;
    if (const Sx<IQtmlTag> hex = PickerTag(".hex.text"))
        typed = U32(HexTextToU64(hex->GetStringProperty("text")));

    const std::string hexPath = ColorPickerTagPath(".hex.text");
    BIT changed = true;
    const auto moved = std::mismatch(positions.begin(), positions.end(), pickerBarPos.begin()).first;
    if (typed != pickerColor && (CRavenGUI::IsGuiEvent(hexPath, "enter") || CRavenGUI::IsGuiEvent(hexPath, "leave"))) {
        pickerColor = typed;
    } else if (moved != positions.end()) {
        const BarRow& row = Bars[std::size_t(moved - positions.begin())];
        // A position outside its bar's range would spill into the neighbouring bytes.
        const INT at = std::clamp(*moved, 0, row.end);
        if (row.shift >= 0) {
            pickerColor = (pickerColor & ~(0xFFu << row.shift)) | U32(at) << row.shift;
        } else {
            std::array<float, 3> next = {hsv.h, hsv.s, hsv.v};
            const std::size_t k = std::size_t(moved - positions.begin()) - std::size_t(PickerBar::H);
            next[k] = k == 0 ? float(at) : float(at) / HsvScale;
            pickerColor = (pickerColor & Opaque) | HsvToColorWord(next[0], next[1], next[2]);
        }
    } else {
        changed = false;
    }
    if (changed)
        SyncColorPickerControls();

    if (CRavenGUI::IsGuiEvent(ColorPickerTagPath(".caption.close"), "click") ||
        CRavenGUI::IsGuiEvent(ColorPickerTagPath(".cancel"), "click"))
        Close(Cancelled);
    else if (CRavenGUI::IsGuiEvent(ColorPickerTagPath(".ok"), "click"))
        Close(S64(pickerColor));
}
