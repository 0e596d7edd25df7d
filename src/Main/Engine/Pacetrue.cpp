#include "Main/Engine/Pacetrue.h"

#include "Main/Engine/Render/CRender.h"
#include "Platform/PlatClock.h"

#include <allegro.h>

#include <algorithm>
#include <vector>

namespace Pacetrue
{
namespace
{
// Tick clock. Accumulator and boundary are 64-bit: at 1000 Hz they would need millions of
// years to overflow, and only their difference matters to the tick sequence.
S64 Accumulator = 0;
S64 Boundary = 0;
INT LogicIncrement = LogicRate;
INT RefreshStep = 60;
INT TicksFrame = 0;
F64 Fraction = 1.0;

std::vector<INT> Plan;
INT PlanIndex = 0;
INT EffectiveSkip = 0;
INT ConfiguredSkip = -1;

struct Slot
{
    U64 start = 0;
    U64 stop = 0;
};
Slot Slots[SlotCount];

INT RingLength = 0; // L
F64 FramePeriod = 0.0;
std::vector<F64> UsageRing; // entry of slot s at position p: p + s * L
F64 UsageSum[SlotCount] = {};
F64 UsageAverage[SlotCount] = {};
INT UsagePosition = 0;
std::vector<INT> RateRing; // 0: a frame was shown in that period, 1: it was skipped
INT RateIndex = 0;
INT ShownCount = 0;
U64 Periods = 0;
BIT SkipNext = false;

INT SingleStepOn = 0;
INT StepAllowance = 1;

F64 Ratio(S64 counts)
{
    if (FramePeriod <= 0.0 || counts <= 0)
        return 0.0;
    return F64(counts) / FramePeriod;
}

// Colours are 0xAARRGGBB in every 32-bit bitmap of the engine.
constexpr int Argb(U32 a, U32 r, U32 g, U32 b) { return int(a << 24 | r << 16 | g << 8 | b); }

INT CountTicks(S64& accumulator, S64& boundary)
{
    accumulator += LogicIncrement;
    INT n = 0;
    while (accumulator > boundary) {
        boundary += RefreshStep;
        ++n;
    }
    return n;
}
} // namespace

void ResetClock(INT refreshRate)
{
    const INT rate = std::clamp(refreshRate, MinFrameRate, MaxFrameRate);
    Accumulator = 0;
    Boundary = 0;
    LogicIncrement = LogicRate;
    RefreshStep = rate;
    Fraction = 1.0;
    Plan.assign(size_t(rate), 0);
    PlanIndex = 0;
    Plan[0] = 1;
}

INT FramesPerStep()
{
    TicksFrame = 0;
    const INT k = Plan.empty() ? 1 : Plan[size_t(PlanIndex)];
    EffectiveSkip = k - 1;
    return k;
}

INT TicksDue()
{
    const INT n = CountTicks(Accumulator, Boundary);
    TicksFrame += n;
    Fraction = F64(Accumulator + RefreshStep - Boundary) / F64(RefreshStep);
    return n;
}

INT TicksThisFrame() { return TicksFrame; }

F64 Interpolation() { return SingleStepOn ? 1.0 : Fraction; }

INT ProjectedTicks(INT periods)
{
    S64 accumulator = Accumulator, boundary = Boundary;
    INT n = 0;
    for (INT i = 0; i < periods; ++i)
        n += CountTicks(accumulator, boundary);
    return n;
}

INT PlanLength() { return INT(Plan.size()); }

INT PlanEntry(INT ahead)
{
    if (Plan.empty())
        return 0;
    return Plan[size_t((PlanIndex + ahead) % INT(Plan.size()))];
}

void SetPlanEntry(INT ahead, INT periods)
{
    if (!Plan.empty())
        Plan[size_t((PlanIndex + ahead) % INT(Plan.size()))] = periods;
}

void AdvancePlan()
{
    if (!Plan.empty())
        PlanIndex = (PlanIndex + 1) % INT(Plan.size());
}

INT EffectiveSkipLevel() { return EffectiveSkip; }
INT ConfiguredSkipLevel() { return ConfiguredSkip; }
void SetConfiguredSkipLevel(INT level) { ConfiguredSkip = level; }

void BeginFrame()
{
    StartSlot(0);
    StartSlot(1);
}

// The renderer's frame begins here too once the render queue exists.
void EndTicks()
{
    StopSlot(1);
    StartSlot(2);
    CRender::BeginFrame();
}

void EndFrame()
{
    StopSlot(0);
    UpdateUsage();
}

void RestartFrameClock()
{
    StartSlot(0);
    (void)TakeRetraces(0);
}

void StartSlot(INT slot)
{
    if (!SkipNext)
        Slots[slot].start = PlatClock::Now();
}

void StopSlot(INT slot)
{
    if (!SkipNext)
        Slots[slot].stop = PlatClock::Now();
}

F64 SlotFraction(INT slot)
{
    if (slot < 0 || slot >= SlotCount)
        return 0.0;
    return Ratio(S64(Slots[slot].stop - Slots[slot].start));
}

F64 SlotOffset(INT slot)
{
    if (slot < 0 || slot >= SlotCount)
        return 0.0;
    return Ratio(S64(Slots[slot].start - Slots[0].start));
}

F64 UsagePercent(INT slot)
{
    if (slot < 0 || slot >= SlotCount)
        return 0.0;
    return UsageAverage[slot];
}

void UpdateUsage()
{
    if (SkipNext) {
        SkipNext = false;
        return;
    }
    if (RingLength == 0)
        return;
    for (INT s = 0; s < SlotCount; ++s) {
        const F64 x = Ratio(S64(Slots[s].stop - Slots[s].start)) * 100.0;
        F64& entry = UsageRing[size_t(UsagePosition + s * RingLength)];
        UsageSum[s] += x - entry;
        entry = x;
        UsageAverage[s] = UsageSum[s] / RingLength;
    }
    UsagePosition = (UsagePosition + 1) % RingLength;
}

void RecordFrame(INT periods)
{
    if (RingLength == 0)
        return;
    auto step = [](INT mark) {
        ShownCount += RateRing[size_t(RateIndex)];
        RateRing[size_t(RateIndex)] = mark;
        RateIndex = (RateIndex + 1) % RingLength;
        ++Periods;
    };
    step(0);
    ShownCount += 1 - periods;
    for (INT i = 1; i < periods; ++i)
        step(1);
}

INT FrameRate() { return ShownCount; }
U64 TotalPeriods() { return Periods; }

void SetFrameRate(INT rate)
{
    const INT L = std::clamp(rate, MinFrameRate, MaxFrameRate);
    RingLength = L;
    FramePeriod = F64(PlatClock::Frequency) / L;
    UsageRing.assign(size_t(SlotCount) * size_t(L), 0.0);
    SkipNext = true;
    RateRing.assign(size_t(L), 0);
    ShownCount = L;
    Periods = 0;
    UsagePosition = 0;
    RateIndex = 0;
    for (INT s = 0; s < SlotCount; ++s) {
        Slots[s] = {};
        UsageSum[s] = 0.0;
        UsageAverage[s] = 0.0;
    }
}

void ResetStats()
{
    RingLength = 0;
    FramePeriod = 0.0;
}

void SetSingleStep(INT value)
{
    SingleStepOn = value == -1 ? !SingleStepOn : value;
    StepAllowance = SingleStepOn == 0 ? 1 : 0;
}

INT SingleStep() { return SingleStepOn; }
void AllowStep() { StepAllowance = 1; }
void HoldSteps() { StepAllowance = 0; }

INT TakeStep()
{
    if (!SingleStepOn)
        return StepAllowance;
    return StepAllowance--;
}

namespace
{
// v in decimal, padded on the left with `pad` to `width` characters (printf's "%0*llu" or
// "%*llu"): the strip's texts are made every frame.
void AppendNumber(std::string& out, U64 v, std::size_t width, char pad)
{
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
    const U64 L = RingLength > 0 ? U64(RingLength) : 1;
    std::string text;
    AppendNumber(text, Periods / L, 8, '0');
    text.push_back(':');
    AppendNumber(text, Periods % L, 3, '0');
    return text;
}

std::string FrameRateText()
{
    std::string text;
    AppendNumber(text, unsigned(ShownCount), 3, ' ');
    text.push_back('/');
    AppendNumber(text, unsigned(RingLength), 3, ' ');
    text.append(" FPS");
    return text;
}

void DrawFrameRate(BITMAP* bmp, INT x, INT y, INT w)
{
    DrawFrameRate(bmp, x, y, w, FrameCounterText().c_str(), FrameRateText().c_str());
}

void DrawFrameRate(BITMAP* bmp, INT x, INT y, INT w, const char* counter, const char* rate)
{
    const int fore = Argb(255, 255, 255, 255), back = Argb(255, 34, 34, 34);
    rectfill(bmp, x, y, x + w - 1, y + 7, Argb(255, 48, 48, 48));
    textout_ex(bmp, font, counter, x, y, fore, back);
    DrawTimingGraph(bmp, x + StripGraphLeft, y, StripGraphWidth(w), 8);
    textout_ex(bmp, font, rate, x + StripRateLeft(w), y, fore, back);
}

namespace
{
struct Bar
{
    INT slot;
    U32 r, g, b;
};
constexpr Bar Bars[TimingBarCount] = {{1, 0, 0, 255},   {2, 0, 127, 0},   {7, 255, 255, 0}, {3, 255, 0, 0},
                                      {8, 255, 255, 0}, {9, 120, 0, 255}, {4, 255, 0, 110}};
} // namespace

void TimingGraphEnds(INT w, INT (&ends)[TimingBarCount])
{
    std::fill(std::begin(ends), std::end(ends), 0);
    // The whole graph is slot 0, the whole frame: without a measured frame there is no scale.
    const F64 scale = UsageAverage[0] / 100.0;
    if (!(scale > 0.0))
        return;
    INT a = 0;
    for (INT k = 0; k < TimingBarCount; ++k) {
        const F64 width = (F64(w) * UsageAverage[Bars[k].slot] / 100.0) / scale;
        a += INT(std::clamp(width, 0.0, F64(w)));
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
        if (ends[k] > a)
            rectfill(bmp, x + a, y, x + ends[k] - 1, y + h - 1, Argb(255, Bars[k].r, Bars[k].g, Bars[k].b));
        a = std::max(a, ends[k]);
    }
}
} // namespace Pacetrue
