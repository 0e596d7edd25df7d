/*
 * Turns refresh periods into 60 logic ticks a second and keeps the frame plan, slot timings and
 * shown-frame counts that the on-screen strip draws. ResetClock sets up the clock and the plan,
 * SetFrameRate the statistics; both fill one static state, which the drawing code reads.
 * FramesPerStep clears the frame's tick total, TicksDue adds to it, and AdvancePlan moves on to
 * the next plan entry. A slot's start and stop must come before EndFrame to count in that frame's
 * usage sample, while RecordFrame counts refresh periods separately for the frame rate.
 */
#include "Main/Engine/Pacetrue.h"

#include "Main/Engine/Render/CRender.h"
#include "Platform/PlatClock.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace Pacetrue
{
namespace
{
struct SlotTimes
{
    U64 start = 0;
    U64 stop = 0;
};

// The module's whole state.
struct State
{
    // Tick clock. Accumulator and boundary are 64-bit: at 1000 Hz they would need millions of
    // years to overflow, and only their difference matters to the tick sequence.
    S64 accumulator = 0;
    // After each count, boundary - refreshStep < accumulator <= boundary, which keeps the fraction
    // in (0, 1].
    S64 boundary = 0;
    INT logicIncrement = LogicRate;
    INT refreshStep = 60;
    INT ticksFrame = 0;
    F64 fraction = 1.0;

    std::vector<INT> plan;
    INT planIndex = 0;
    INT effectiveSkip = 0;
    INT configuredSkip = -1;

    SlotTimes slots[SlotCount];

    // 0 while the statistics are off: UpdateUsage and RecordFrame then return at once, so neither
    // wraps an index modulo 0.
    INT ringLength = 0; // L
    F64 framePeriod = 0.0;
    std::vector<F64> usageRing; // entry of slot s at position p: p + s * L
    F64 usageSum[SlotCount] = {};
    F64 usageAverage[SlotCount] = {};
    INT usagePosition = 0;
    std::vector<INT> rateRing; // 0: a frame was shown in that period, 1: it was skipped
    INT rateIndex = 0;
    INT shownCount = 0;
    U64 periods = 0;
    // Set by SetFrameRate. Slot starts and stops are ignored until the next UpdateUsage clears it,
    // so a frame whose earlier times were wiped gives no sample.
    BIT skipNext = false;

    INT singleStepOn = 0;
    INT stepAllowance = 1;
};

State& S()
{
    static State state;
    return state;
}

// A share of one refresh period, not of the frame: a frame lasting two periods gives 2.0. A slot
// started again but not yet stopped has its stop before its start and reads 0.
F64 Ratio(S64 counts)
{
    State& s = S();
    if (s.framePeriod <= 0.0 || counts <= 0)
        return 0.0;
    return F64(counts) / s.framePeriod;
}

// Colours are 0xAARRGGBB in every 32-bit bitmap of the engine.
constexpr int Argb(U32 a, U32 r, U32 g, U32 b) { return int(a << 24 | r << 16 | g << 8 | b); }

// Each period adds 60 and each tick costs refreshStep, so whole numbers keep the long-run rate
// exact. At 144 Hz the first three periods reach 60, 120 and 180 against boundaries 0, 144 and
// 144, giving 1, 0 and 1 ticks; at 30 Hz each period gives 2. The caller passes the pair, so
// ProjectedTicks can run it on copies.
INT CountTicks(S64& accumulator, S64& boundary)
{
    State& s = S();
    accumulator += s.logicIncrement;
    INT n = 0;
    while (accumulator > boundary) {
        boundary += s.refreshStep;
        ++n;
    }
    return n;
}
} // namespace

void ResetClock(INT refreshRate)
{
    State& s = S();
    // At least 1, so the plan has an entry 0 to set and refreshStep is never 0, which would keep
    // CountTicks looping forever.
    const INT rate = std::clamp(refreshRate, MinFrameRate, MaxFrameRate);
    s.accumulator = 0;
    s.boundary = 0;
    s.logicIncrement = LogicRate;
    s.refreshStep = rate;
    s.fraction = 1.0;
    s.plan.assign(size_t(rate), 0);
    s.planIndex = 0;
    s.plan[0] = 1;
}

INT FramesPerStep()
{
    State& s = S();
    s.ticksFrame = 0;
    const INT k = s.plan.empty() ? 1 : s.plan[size_t(s.planIndex)];
    s.effectiveSkip = k - 1;
    return k;
}

INT TicksDue()
{
    State& s = S();
    const INT n = CountTicks(s.accumulator, s.boundary);
    s.ticksFrame += n;
    // At 144 Hz the first period leaves 60 of 144, about 0.42; the second gives 0.83 and the
    // third, after its tick, 0.25.
    s.fraction = F64(s.accumulator + s.refreshStep - s.boundary) / F64(s.refreshStep);
    return n;
}

INT TicksThisFrame() { return S().ticksFrame; }

F64 Interpolation() { return S().singleStepOn ? 1.0 : S().fraction; }

INT ProjectedTicks(INT periods)
{
    State& s = S();
    S64 accumulator = s.accumulator, boundary = s.boundary;
    INT n = 0;
    for (INT i = 0; i < periods; ++i)
        n += CountTicks(accumulator, boundary);
    return n;
}

INT PlanLength() { return INT(S().plan.size()); }

INT PlanEntry(INT ahead)
{
    State& s = S();
    if (s.plan.empty())
        return 0;
    // The index wraps, so `ahead` = PlanLength() names the entry in use again. `ahead` must be 0
    // or more, since % keeps a negative sign.
    return s.plan[size_t((s.planIndex + ahead) % INT(s.plan.size()))];
}

void SetPlanEntry(INT ahead, INT periods)
{
    State& s = S();
    if (!s.plan.empty())
        s.plan[size_t((s.planIndex + ahead) % INT(s.plan.size()))] = periods;
}

void AdvancePlan()
{
    State& s = S();
    if (!s.plan.empty())
        s.planIndex = (s.planIndex + 1) % INT(s.plan.size());
}

INT EffectiveSkipLevel() { return S().effectiveSkip; }
INT ConfiguredSkipLevel() { return S().configuredSkip; }
void SetConfiguredSkipLevel(INT level) { S().configuredSkip = level; }

void BeginFrame()
{
    StartSlot(Slot::Frame);
    StartSlot(Slot::Ticks);
}

// The renderer's frame begins here too once the render queue exists.
void EndTicks()
{
    StopSlot(Slot::Ticks);
    StartSlot(Slot::Drawing);
    // Called after slot Drawing has started, so the renderer's own setup is timed as drawing.
    CRender::BeginFrame();
}

void EndFrame()
{
    StopSlot(Slot::Frame);
    UpdateUsage();
}

void RestartFrameClock()
{
    StartSlot(Slot::Frame);
    (void)TakeRetraces(0);
}

void StartSlot(INT slot)
{
    State& s = S();
    if (!s.skipNext)
        s.slots[slot].start = PlatClock::Now();
}

void StopSlot(INT slot)
{
    State& s = S();
    if (!s.skipNext)
        s.slots[slot].stop = PlatClock::Now();
}

F64 SlotFraction(INT slot)
{
    State& s = S();
    if (slot < 0 || slot >= SlotCount)
        return 0.0;
    return Ratio(S64(s.slots[slot].stop - s.slots[slot].start));
}

F64 SlotOffset(INT slot)
{
    State& s = S();
    if (slot < 0 || slot >= SlotCount)
        return 0.0;
    return Ratio(S64(s.slots[slot].start - s.slots[0].start));
}

F64 UsagePercent(INT slot)
{
    if (slot < 0 || slot >= SlotCount)
        return 0.0;
    return S().usageAverage[slot];
}

void UpdateUsage()
{
    State& s = S();
    if (s.skipNext) {
        s.skipNext = false;
        return;
    }
    if (s.ringLength == 0)
        return;
    for (INT k = 0; k < SlotCount; ++k) {
        const F64 x = Ratio(S64(s.slots[k].stop - s.slots[k].start)) * 100.0;
        F64& entry = s.usageRing[size_t(s.usagePosition + k * s.ringLength)];
        // A running sum: the new sample replaces the one from L samples ago. The rings start at
        // zero and the divisor is L from the first sample, so averages climb at first: six samples
        // of 50 at L = 60 give 5.
        s.usageSum[k] += x - entry;
        entry = x;
        s.usageAverage[k] = s.usageSum[k] / s.ringLength;
    }
    s.usagePosition = (s.usagePosition + 1) % s.ringLength;
}

// Keeps shownCount equal to L minus the sum of the marks in rateRing. `step` adds back the mark it
// overwrites, and 1 - periods takes off all the new marks of 1 at once. With L = 60 and 3 periods
// per frame, a full ring holds 40 skips and the rate reads 20. `periods` must be at least 1 for
// the two to agree.
void RecordFrame(INT periods)
{
    State& s = S();
    if (s.ringLength == 0)
        return;
    auto step = [&s](INT mark) {
        s.shownCount += s.rateRing[size_t(s.rateIndex)];
        s.rateRing[size_t(s.rateIndex)] = mark;
        s.rateIndex = (s.rateIndex + 1) % s.ringLength;
        ++s.periods;
    };
    step(0);
    s.shownCount += 1 - periods;
    for (INT i = 1; i < periods; ++i)
        step(1);
}

INT FrameRate() { return S().shownCount; }
U64 TotalPeriods() { return S().periods; }

void SetFrameRate(INT rate)
{
    State& s = S();
    const INT L = std::clamp(rate, MinFrameRate, MaxFrameRate);
    s.ringLength = L;
    s.framePeriod = F64(PlatClock::Frequency) / L;
    s.usageRing.assign(size_t(SlotCount) * size_t(L), 0.0);
    s.skipNext = true;
    s.rateRing.assign(size_t(L), 0);
    // A ring of zeros means that every period showed a frame, so the count has to start at L.
    s.shownCount = L;
    s.periods = 0;
    s.usagePosition = 0;
    s.rateIndex = 0;
    for (INT k = 0; k < SlotCount; ++k) {
        s.slots[k] = {};
        s.usageSum[k] = 0.0;
        s.usageAverage[k] = 0.0;
    }
}

// The averages and the shown count stay, so UsagePercent and FrameRate go on returning their last
// values; with framePeriod 0, SlotFraction and SlotOffset return 0.
void ResetStats()
{
    State& s = S();
    s.ringLength = 0;
    s.framePeriod = 0.0;
}

void SetSingleStep(INT value)
{
    State& s = S();
    s.singleStepOn = value == -1 ? !s.singleStepOn : value;
    s.stepAllowance = s.singleStepOn == 0 ? 1 : 0;
}

INT SingleStep() { return S().singleStepOn; }
void AllowStep() { S().stepAllowance = 1; }
// Works with the mode off too: TakeStep then returns 0, without counting down, until the allowance
// is set again.
void HoldSteps() { S().stepAllowance = 0; }

INT TakeStep()
{
    State& s = S();
    if (!s.singleStepOn)
        return s.stepAllowance;
    return s.stepAllowance--;
}

namespace
{
// v in decimal, padded on the left with `pad` to `width` characters (printf's "%0*llu" or
// "%*llu"): the strip's texts are made every frame.
void AppendNumber(std::string& out, U64 v, std::size_t width, char pad)
{
    // The largest 64-bit value has 20 digits. They are made last digit first and copied out
    // backwards; a number longer than `width` is not cut.
    char digits[20];
    std::size_t n = 0;
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (n < width)
        out.append(width - n, pad);
    while (n > 0)
        out.push_back(digits[--n]);
}
} // namespace

std::string FrameCounterText()
{
    State& s = S();
    // The 1 avoids a division by 0 while the statistics are off. At L = 60, 90007 periods read
    // "00001500:007"; L is at most 1000, so the remainder fits three digits.
    const U64 L = s.ringLength > 0 ? U64(s.ringLength) : 1;
    std::string text;
    AppendNumber(text, s.periods / L, 8, '0');
    text.push_back(':');
    AppendNumber(text, s.periods % L, 3, '0');
    return text;
}

std::string FrameRateText()
{
    State& s = S();
    std::string text;
    AppendNumber(text, unsigned(s.shownCount), 3, ' ');
    text.push_back('/');
    AppendNumber(text, unsigned(s.ringLength), 3, ' ');
    text.append(" FPS");
    return text;
}

void DrawFrameRate(BITMAP* bmp, INT x, INT y, INT w)
{
    DrawFrameRate(bmp, x, y, w, FrameCounterText().c_str(), FrameRateText().c_str());
}

void DrawFrameRate(BITMAP* bmp, INT x, INT y, INT w, const char* counter, const char* rate)
{
    // INT32_MAX stands for a text of unknown width: it is skipped only when it starts at or beyond
    // the clip's right edge.
    DrawFrameRateClipped(bmp, x, y, w, counter, INT32_MAX, rate, INT32_MAX);
}

namespace
{
constexpr int StripFore = Argb(255, 255, 255, 255), StripTextBack = Argb(255, 34, 34, 34),
              StripBack = Argb(255, 48, 48, 48);
constexpr INT StripRows = 8;

// One glyph's cell of the counter as the strip shows it: `width` columns of StripRows rows, the
// strip's background below a glyph shorter than the strip.
struct GlyphCell
{
    INT width = -1; // -1: not rendered yet
    std::vector<U32> pixels; // row by row
};

// Renders a glyph once and keeps it until the global font pointer changes, which empties the
// table; returned cells hold only until then. `c` must be below 128. When no bitmap can be made
// the result is nullptr and the width stays -1, so the next call tries again.
const GlyphCell* CellOf(U08 c)
{
    static const FONT* rendered = nullptr;
    static std::array<GlyphCell, 128> cells;
    if (rendered != font) {
        cells.fill(GlyphCell{});
        rendered = font;
    }
    GlyphCell& cell = cells[c];
    if (cell.width >= 0)
        return &cell;
    const char text[2] = {char(c), 0};
    const INT width = std::max(text_length(font, text), 0);
    std::vector<U32> pixels(std::size_t(width) * StripRows);
    if (width > 0) {
        BITMAP* drawn = create_bitmap_ex(32, width, StripRows);
        if (!drawn)
            return nullptr;
        // A new bitmap's contents are undefined, and a short glyph leaves the lower rows
        // uncovered.
        rectfill(drawn, 0, 0, width - 1, StripRows - 1, StripBack);
        textout_ex(drawn, font, text, 0, 0, StripFore, StripTextBack);
        for (INT y = 0; y < StripRows; ++y)
            std::copy_n(reinterpret_cast<const U32*>(drawn->line[y]), width, pixels.begin() + std::ptrdiff_t(y) * width);
        destroy_bitmap(drawn);
    }
    cell.pixels = std::move(pixels);
    cell.width = width;
    return &cell;
}
} // namespace

// Whatever can fail, glyph rendering included, comes before the first pixel is written, so false
// leaves the strip as it was. The rows are written as U32 through their line pointers, hence the
// demand for a 32-bit memory bitmap.
BIT DrawCounterColumns(BITMAP* strip, INT w, INT x1, INT x2, const char* counter, std::size_t bytes)
{
    // Left of the graph only the background and the counter's cells lie (the graph reaches left
    // only when it has no columns).
    if (!strip || !is_memory_bitmap(strip) || bitmap_color_depth(strip) != 32 || strip->h < StripRows ||
        StripGraphWidth(w) <= 0 || x1 < 0 || x1 >= x2 || x2 > StripGraphLeft || x2 > strip->w)
        return false;
    std::array<const GlyphCell*, StripGraphLeft + 1> cells{};
    std::size_t used = 0;
    // Gathers glyphs just until they cover x2. As x2 is at most 104, glyphs at least one column
    // wide need no more than 104 entries; only zero-width ones can use up all 105.
    for (S64 at = 0; used < bytes && at < x2; ++used) {
        const U08 c = U08(counter[used]);
        if (c == 0 || c >= 0x80 || used == cells.size())
            return false;
        cells[used] = CellOf(c);
        if (!cells[used])
            return false;
        at += cells[used]->width;
    }
    for (INT y = 0; y < StripRows; ++y) {
        U32* row = reinterpret_cast<U32*>(strip->line[y]);
        std::fill(row + x1, row + x2, U32(StripBack));
        INT at = 0;
        for (std::size_t k = 0; k < used; ++k) {
            const GlyphCell& cell = *cells[k];
            // The overlap of cell and range: a cell 8 wide at column 8, with the range [10, 14),
            // copies its own columns 2 to 5.
            const INT from = std::max(at, x1), to = std::min(at + cell.width, x2);
            if (from < to)
                std::copy(cell.pixels.begin() + std::ptrdiff_t(y) * cell.width + (from - at),
                          cell.pixels.begin() + std::ptrdiff_t(y) * cell.width + (to - at), row + from);
            at += cell.width;
        }
    }
    return true;
}

void DrawFrameRateClipped(BITMAP* bmp, INT x, INT y, INT w, const char* counter, INT counterWidth, const char* rate,
                          INT rateWidth)
{
    // Columns [left, right) that drawing can reach; each part is drawn in the same order as ever.
    const S64 left = bmp->clip ? bmp->cl : 0, right = bmp->clip ? bmp->cr : bmp->w;
    // Computed in 64 bits, because a start plus a width of INT32_MAX would overflow 32.
    const auto meets = [&](S64 from, S64 width) { return width > 0 && from < right && from + width > left; };
    const int fore = StripFore, back = StripTextBack;
    rectfill(bmp, x, y, x + w - 1, y + 7, StripBack);
    if (meets(x, counterWidth))
        textout_ex(bmp, font, counter, x, y, fore, back);
    // A graph too narrow to have columns is drawn as ever (its fill then reaches left).
    if (StripGraphWidth(w) <= 0 || meets(S64(x) + StripGraphLeft, StripGraphWidth(w)))
        DrawTimingGraph(bmp, x + StripGraphLeft, y, StripGraphWidth(w), 8);
    if (meets(S64(x) + StripRateLeft(w), rateWidth))
        textout_ex(bmp, font, rate, x + StripRateLeft(w), y, fore, back);
}

namespace
{
struct Bar
{
    Slot slot;
    U32 r, g, b;
};
// In order from left to right. TimingBarCount must match the list: a missing entry would be
// zero-filled and so name slot Frame, which is the scale and not a bar.
constexpr Bar Bars[TimingBarCount] = {{Slot::Ticks, 0, 0, 255},      {Slot::Drawing, 0, 127, 0},
                                      {Slot::AcquirePage, 255, 255, 0}, {Slot::CopyRows, 255, 0, 0},
                                      {Slot::ReleasePage, 255, 255, 0}, {Slot::Pacing, 120, 0, 255},
                                      {Slot::Show, 255, 0, 110}};
} // namespace

void TimingGraphEnds(INT w, INT (&ends)[TimingBarCount])
{
    State& s = S();
    std::fill(std::begin(ends), std::end(ends), 0);
    // The whole graph is slot 0, the whole frame: without a measured frame there is no scale.
    const F64 scale = s.usageAverage[0] / 100.0;
    if (!(scale > 0.0))
        return;
    INT a = 0;
    for (INT k = 0; k < TimingBarCount; ++k) {
        // The percentages cancel out to w * slot / frame: with w = 120, a frame average of 50 and
        // a slot average of 10, the bar gets 24 columns.
        const F64 width = (F64(w) * s.usageAverage[INT(Bars[k].slot)] / 100.0) / scale;
        // Each bar loses its fraction of a column, so the last can end a few columns short of w
        // even when the slots fill the frame.
        a += INT(std::clamp(width, 0.0, F64(w)));
        // Slots that add up to more than the frame stop at w, which leaves the later bars empty.
        ends[k] = std::min(a, w);
    }
}

void DrawTimingGraph(BITMAP* bmp, INT x, INT y, INT w, INT h)
{
    rectfill(bmp, x, y, x + w - 1, y + h - 1, Argb(255, 0, 0, 0));
    INT ends[TimingBarCount];
    TimingGraphEnds(w, ends);
    INT a = 0;
    for (INT k = 0; k < TimingBarCount; ++k) {
        // rectfill takes inclusive corners and swaps reversed ones, so an empty bar, from x + a to
        // x + a - 1, would paint two columns.
        if (ends[k] > a)
            rectfill(bmp, x + a, y, x + ends[k] - 1, y + h - 1, Argb(255, Bars[k].r, Bars[k].g, Bars[k].b));
        a = std::max(a, ends[k]);
    }
}
} // namespace Pacetrue
