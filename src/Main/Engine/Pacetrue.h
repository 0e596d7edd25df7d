#pragma once
// Pacetrue frame timing: 60 logic ticks per second at any refresh rate, the frames-per-step
// plan, the ten profiling slots with their one-second usage rings, the frame-rate counter,
// single-step mode and the timing strip. Main thread only, except the retrace count, which the
// retrace thread shares under its own lock.

#include "Main/Types/QTypes.h"

#include <cstddef>
#include <string>

struct BITMAP;

namespace Pacetrue
{
constexpr INT SlotCount = 10;
// The profiling slots: what each one times. The numbers are the slots' indices, which the timing
// strip's bars and the game's usage query (stats_get_usage_percent) name.
enum class Slot : INT
{
    Frame = 0,       // the whole frame, from BeginFrame to EndFrame
    Ticks = 1,       // the frame's logic ticks
    Drawing = 2,     // queueing and composing the frame, up to the page
    CopyRows = 3,    // copying the changed rows to the page
    Show = 4,        // showing the page, or waiting for the retrace of a dropped frame
    Audio = 5,       // the audio update of a tick
    GuiInput = 6,    // the GUI's window frames and input of a tick
    AcquirePage = 7, // waiting for the page to write to
    ReleasePage = 8, // handing the page back
    Pacing = 9,      // waiting for the frame's planned retraces
};
static_assert(INT(Slot::Pacing) + 1 == SlotCount);
constexpr INT LogicRate = 60;
// Bounds of the statistics' rate: a rate outside them would size the rings absurdly.
constexpr INT MinFrameRate = 1;
constexpr INT MaxFrameRate = 1000;

// Tick clock and plan -------------------------------------------------------------------------

// The video buffers were made for `refreshRate`: accumulator and boundary 0, logic increment 60,
// refresh step = rate, fraction 1.0, plan of `refreshRate` entries all 0 but entry 0 = 1.
void ResetClock(INT refreshRate);
// Refresh periods the coming displayed frame stands for; clears the ticks of this frame.
INT FramesPerStep();
// Advances the clock by one refresh period; returns the logic ticks that fell due.
INT TicksDue();
INT TicksThisFrame();
// 1.0 in single-step mode, otherwise the position between the last two ticks, in (0, 1].
F64 Interpolation();
// Ticks that `periods` further refresh periods would produce, leaving the clock as it is.
INT ProjectedTicks(INT periods);

INT PlanLength();
// The plan entry `ahead` places after the plan index (0 is the entry in use).
INT PlanEntry(INT ahead);
void SetPlanEntry(INT ahead, INT periods);
void AdvancePlan();

// k - 1 of the plan entry in use.
INT EffectiveSkipLevel();
// The configured floor ([Video] "SkipLevel"); -1 until configured.
INT ConfiguredSkipLevel();
void SetConfiguredSkipLevel(INT level);

// Frame brackets ------------------------------------------------------------------------------

void BeginFrame();        // starts slots Frame and Ticks
void EndTicks();          // stops slot Ticks, starts slot Drawing
void EndFrame();          // stops slot Frame, then one usage sample
void RestartFrameClock(); // slot Frame starts anew and the retrace count is reset (after frame 1)

// Profiling and statistics --------------------------------------------------------------------

void StartSlot(INT slot);
void StopSlot(INT slot);
inline void StartSlot(Slot slot) { StartSlot(INT(slot)); }
inline void StopSlot(Slot slot) { StopSlot(INT(slot)); }
F64 SlotFraction(INT slot);
inline F64 SlotFraction(Slot slot) { return SlotFraction(INT(slot)); }
F64 SlotOffset(INT slot);
F64 UsagePercent(INT slot);
void UpdateUsage();
// A shown frame that stood for `periods` refresh periods.
void RecordFrame(INT periods);
// Frames shown during the last L refresh periods.
INT FrameRate();
// Refresh periods recorded since the last SetFrameRate.
U64 TotalPeriods();
// (Re)builds the statistics for rate L, clamped to MinFrameRate..MaxFrameRate.
void SetFrameRate(INT rate);
// L := 0 before the video buffers go; statistics calls do nothing until the next SetFrameRate.
void ResetStats();

// Single step (the in-game debugger) ----------------------------------------------------------

// -1 toggles. The step allowance becomes 1 when the mode is off and 0 when it is on.
void SetSingleStep(INT value);
INT SingleStep();
void AllowStep();
void HoldSteps();
// Off: the allowance. On: the allowance, which then drops by one.
INT TakeStep();

// Timing strip, drawn straight into a 32-bit bitmap ------------------------------------------

// "00001500:000": whole seconds and the period within the second.
std::string FrameCounterText();
// " 20/ 60 FPS": frames shown during the last L periods and L.
std::string FrameRateText();
void DrawFrameRate(BITMAP* bmp, INT x, INT y, INT w);
// The same with the two texts made already.
void DrawFrameRate(BITMAP* bmp, INT x, INT y, INT w, const char* counter, const char* rate);
// The same under the bitmap's clip, the texts `counterWidth` and `rateWidth` wide: a part that
// lies wholly outside the clip is not drawn at all, so a narrow clip costs only what it meets.
void DrawFrameRateClipped(BITMAP* bmp, INT x, INT y, INT w, const char* counter, INT counterWidth, const char* rate,
                          INT rateWidth);
// Columns [x1, x2) of a strip `w` wide drawn at the left edge of the 32-bit memory bitmap `strip`
// (8 rows), when they lie left of the graph: set as DrawFrameRate sets them, from the counter's glyph cells
// rendered once. False, with nothing drawn, where that cannot be done (columns reaching the graph,
// a text past ASCII, another kind of bitmap).
BIT DrawCounterColumns(BITMAP* strip, INT w, INT x1, INT x2, const char* counter, std::size_t bytes);
void DrawTimingGraph(BITMAP* bmp, INT x, INT y, INT w, INT h);
// Where DrawFrameRate puts its parts across a strip `w` wide: the counter text at 0, the graph
// from StripGraphLeft, StripGraphWidth(w) wide, and the rate text from StripRateLeft(w).
constexpr INT StripGraphLeft = 104;
constexpr INT StripGraphWidth(INT w) { return w - 200; }
constexpr INT StripRateLeft(INT w) { return StripGraphLeft + StripGraphWidth(w) + 8; }
// The graph's bars, `w` wide: bar k covers the columns from ends[k - 1] (0 for the first) up to
// ends[k]; black lies beyond the last. All 0 while no frame was measured.
constexpr INT TimingBarCount = 7;
void TimingGraphEnds(INT w, INT (&ends)[TimingBarCount]);

// Retrace count, shared with the retrace thread -----------------------------------------------

// Returns the published count and sets the counter to `value`.
INT TakeRetraces(INT value);
INT PeekRetraces();
// Returns the published count and, when it is not 0, sets the counter to 0.
INT ConsumeRetraces();
// One retrace seen: published := counter, counter += 1. Called by whoever watches the retrace.
void CountRetrace();
// Waits until the next retrace has been counted, or `timeout` counts of the clock passed.
void WaitForCount(U64 timeout);
// While on, the retraces are the emulated grid's points (PlatRetrace::Emulated), counted from the
// clock whenever the count is read, as if each had been counted the moment it passed. Turning it
// off keeps what was counted up to then.
void CountFromGrid(BIT on);
BIT CountingFromGrid();
} // namespace Pacetrue
