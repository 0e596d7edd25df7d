#pragma once
// The colour picker: the window "color_picker", where the user sets one colour word 0xAARRGGBB
// with seven bars over gradient strips, an eight-digit hexadecimal box and a swatch over a
// checkerboard. Polled: a requester asks on every tick under an id of its own, the first call
// that asks to open fills and opens the window, and OK (the colour) or a cancel (-2) goes once to
// the request that opened it. The colour word is the one truth: hue, saturation and value are
// always derived from it again. State at file scope; main thread only.

#include "Main/Types/QTypes.h"
#include "__ProgramClasses/GuiDialogHandlers/DialogOpenFlag.h"

#include <array>
#include <string>

struct BITMAP;

// The bars and strips in their order.
enum class PickerBar : U32
{
    R = 0,
    G,
    B,
    H,
    S,
    V,
    A,
};
inline constexpr U32 PickerBarCount = 7;

// The state the two halves of the handler share; the tests read it.
extern U32 pickerColor;
// -1 nothing to report, -2 cancelled, else the colour zero-extended.
extern S64 pickerResult;
extern DialogOpenFlag pickerOpen;
extern U32 pickerRequestId;
// The position last written into each bar.
extern std::array<INT, PickerBarCount> pickerBarPos;
extern std::array<BITMAP*, PickerBarCount> pickerBarBitmaps;
extern BITMAP* swatchBitmap;
extern BITMAP* colorLayerBitmap;
extern const std::string pickerWindowName;

// Start-up: the nine bitmaps, each cleared to opaque green. A bitmap that cannot be made leaves
// the picker unusable: every request is answered -2 at once and nothing is drawn.
void CreateColorPicker();
// Destroys the nine bitmaps.
void ShutdownColorPicker();
// The polled request: -1 while there is no outcome for this id, else the outcome, once.
S64 ShowColorPicker(U32 requestId, BIT openNow, const std::string& title, U32 defaultColour);
// Fills the window for a new request; nothing while the picker is open.
void PrepareColorPicker(const std::string& title, U32 defaultColour);
// The bars, their slots, the hex text and the swatch from pickerColor.
void SyncColorPickerControls();
// The swatch: the colour blended over the checkerboard, made opaque.
void RefreshColorSwatch();
// hsv_to_rgb's bytes as 0x00RRGGBB.
U32 HsvToColorWord(float h, float s, float v);
// The seven gradient strips from pickerColor, every frame, open or not; pixels are written only
// where the colour, the alpha tag's width or the bitmaps changed since the last call.
void DrawColorPickerBars();
// Once per logic tick: the first change of a bar or of the typed value, then OK, cancel or close.
void HandleColorPickerEvents();
// The window's name followed by the suffix (".R.bar").
std::string ColorPickerTagPath(const std::string& suffix);
