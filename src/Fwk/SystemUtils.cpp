/*
 * Holds the quit request, the current cursor shape and the sound recorder, and passes the other
 * services to the platform layer. A cursor request shows its shape at once and restarts a hold
 * count; the tick runs that count down and returns to the arrow. A shape therefore lasts only
 * while requests keep renewing it.
 */
#include "Fwk/SystemUtils.h"

#include "Platform/PlatClock.h"
#include "Platform/PlatCursor.h"
#include "Platform/PlatDesktop.h"
#include "Platform/PlatInstance.h"
#include "Platform/PlatStack.h"

#include <algorithm>
#include <array>
#include <limits>

namespace
{
// Indexed by shape number, so the order must match the header's list and the shape constants
// below. Shapes 9 and 10 both show the hand, but only 9 holds off the I-beam.
constexpr std::array<PlatCursorKind, CursorShapeCount> CursorTable = {
    PlatCursorKind::Arrow,    PlatCursorKind::Wait,     PlatCursorKind::AppStarting, PlatCursorKind::IBeam,
    PlatCursorKind::SizeAll,  PlatCursorKind::SizeNS,   PlatCursorKind::SizeWE,      PlatCursorKind::SizeNESW,
    PlatCursorKind::SizeNWSE, PlatCursorKind::Hand,     PlatCursorKind::Hand,        PlatCursorKind::Cross,
    PlatCursorKind::NotAllowed,
};
constexpr S32 ArrowShape = 0;
constexpr S32 HandShape = 9;
constexpr S32 IBeamShape = 3;
constexpr S32 HoldTicks = 2;

U32 QuitFlag = 0;
S32 CurrentShape = ArrowShape;
S32 Hold = HoldTicks;
SystemSoundRecorder SoundRecorder = nullptr;
} // namespace

void SetQuitFlag() { QuitFlag = 1; }

BIT QuitFlagSet() { return QuitFlag != 0; }

BIT TakeQuitFlag()
{
    const BIT was = QuitFlag != 0;
    QuitFlag = 0;
    return was;
}

BIT PostCloseToMainWindow() { return PlatPostCloseToMainWindow(); }

S64 PerfFrequency() { return PlatPerfFrequency(); }
S64 PerfCounter() { return PlatPerfCounter(); }

U32 StackBytesLeft()
{
    // The address of this local marks how deep the stack is at the call.
    volatile U08 local = 0;
    const U64 left = PlatStackBytesBelow(const_cast<const U08*>(&local));
    // Limited before the cast, which would otherwise wrap a remainder of 4 GiB or more to a small
    // number.
    return static_cast<U32>(std::min<U64>(left, std::numeric_limits<U32>::max()));
}

BIT CheckSingleInstance() { return PlatClaimSingleInstance(MainWindowClassName); }

S32 TaskbarHeight() { return PlatTaskbarHeight(); }

void LoadSystemCursors()
{
    PlatCursorLoadAll();
    CurrentShape = ArrowShape;
}

S32 SetCursorShape(S32 shape)
{
    if (shape == -1) {
        if (CurrentShape != ArrowShape)
            Hold = HoldTicks;
        return CurrentShape;
    }
    // Refused before the shape can index the table.
    if (shape < 0 || shape >= CursorShapeCount)
        return CurrentShape;
    // The hand stays in place of a requested I-beam (a link over editable text), unrenewed.
    if (CurrentShape == HandShape && shape == IBeamShape)
        return shape;
    CurrentShape = shape;
    Hold = HoldTicks;
    PlatCursorShow(CursorTable[static_cast<std::size_t>(shape)]);
    return shape;
}

void CursorTick()
{
    // After a request the hold is 2: two ticks lower it to 0 and the third shows the arrow. It
    // then stays 0, so later ticks show the arrow again until a new request.
    if (Hold < 1) {
        CurrentShape = ArrowShape;
        PlatCursorShow(CursorTable[ArrowShape]);
    } else {
        --Hold;
    }
}

void PlaySystemSound(std::string_view application, std::string_view event)
{
    if (application == ".Default" && event == ".Default")
        PlatBell();
}

void PlaySystemSoundAlias(std::string_view alias)
{
    if (SoundRecorder)
        SoundRecorder(alias);
    // No sound scheme defines an alias here, and no default sound stands in for one.
}

void SetSystemSoundRecorder_(SystemSoundRecorder recorder) { SoundRecorder = recorder; }
