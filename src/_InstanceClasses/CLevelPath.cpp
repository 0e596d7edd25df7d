/*
 * Works out where an object stands on every segment shape except the plain line, and loads, saves
 * and updates the waypoint lists those segments come from. The inline Advance handles PathLine
 * itself and passes the rest to AdvanceShape_, which picks the shape by the kind of the target
 * waypoint, not the start one. The sign of the progress gives the direction, so one formula serves
 * both turns of a circle. Load keeps the charge in memory_ in step with points_.
 */
#include "_InstanceClasses/CLevelPath.h"

#include "Fwk/CFileIO.h"
#include "Fwk/LoadingFrames.h"
#include "Platform/PlatWindow.h"
#include "Libs/Nvwa/debug_new.h"
#include "Main/Types/Saturate.h"

#include <cmath>
#include <numbers>

namespace
{
// Must equal TicksPerSecond_ in the class, or objects would change speed between straight and
// other segments.
constexpr F64 TicksPerSecond = 60.0;
constexpr F64 FullTurn = 2.0 * std::numbers::pi;

F64 Distance(F64 dx, F64 dy) { return std::sqrt(dx * dx + dy * dy); }
} // namespace

BLevelPathPoint::BLevelPathPoint(U32 kind, F64 x, F64 y) : x_(x), y_(y), lastX_(x), lastY_(y), kind_(kind) {}

LayerRect BLevelPathPoint::GetHandleRect() const
{
    // For x = 10.7 the edges are 8.2 and 14.2, so 8 and 14: seven pixels with both ends counted.
    return {TruncateS32(x_ + 0.5 - 3), TruncateS32(y_ + 0.5 - 3), TruncateS32(x_ + 0.5 + 3), TruncateS32(y_ + 0.5 + 3)};
}

can_throw_t BLevelPathPoint::Read(CFileIO& file)
{
    x_ = file.ReadF64();
    y_ = file.ReadF64();
    // The kind is stored unchecked; AdvanceShape_ ignores values it does not know.
    kind_ = U32(file.ReadUBE(4));
    return {};
}

can_throw_t BLevelPathPoint::Write(CFileIO& file) const
{
    CanThrowCheck("Unchecked can_throw_t function call!!");
    file.WriteF64(x_);
    file.WriteF64(y_);
    file.WriteUBE(kind_, 4);
    return {};
}

F64 BLevelPathPoint::AdvanceShape_(F64 progress, F64& x, F64& y, U32& span, const BLevelPathPoint* target,
                                   const BLevelPathPoint* following) const
{
    if (target == nullptr)
        return 0;
    const BLevelPathPoint& t = *target;
    const F64 m = TicksPerSecond * progress;
    const F64 dx = t.x_ - x_;
    const F64 dy = t.y_ - y_;
    const F64 d = Distance(dx, dy);
    // Where a shape cannot place the progress (a zero length or radius, a distance no double
    // holds), the object stays on the start point.
    const auto place = [&](F64 px, F64 py) {
        const BIT finite = std::isfinite(px) && std::isfinite(py);
        x = finite ? px : x_;
        y = finite ? py : y_;
    };
    const auto onCircle = [&](F64 angle, F64 radius) {
        place(t.x_ + radius * std::cos(angle), t.y_ + radius * std::sin(angle));
    };

    switch (t.kind_) {
    case PathRay:
        span = 0;
        place(x_ + dx * m / d, y_ + dy * m / d);
        return 0;
    case PathOrbitCW:
    case PathOrbitCCW: {
        span = 0;
        const F64 a0 = std::atan2(y_ - t.y_, x_ - t.x_);
        // Arc length over radius is the angle in radians: with d = 120 and progress 1, m = 60
        // turns the object by 0.5. A negative m turns it counter-clockwise.
        onCircle(a0 + m / d, d);
        return 0;
    }
    case PathArcCentre: {
        if (following == nullptr || (following->kind_ != PathArcEndCCW && following->kind_ != PathArcEndCW))
            return 0;
        const BLevelPathPoint& f = *following;
        // Passing the arc skips both the centre and the end waypoint.
        span = 2;
        const F64 a0 = std::atan2(y_ - t.y_, x_ - t.x_);
        const F64 a1 = std::atan2(f.y_ - t.y_, f.x_ - t.x_);
        const BIT clockwise = f.kind_ == PathArcEndCW;
        // From angle 0 to pi/2 a clockwise arc sweeps pi/2; the counter-clockwise one gets -pi/2,
        // which the full turn lifts to 3pi/2.
        F64 swept = clockwise ? a1 - a0 : a0 - a1;
        if (swept < 0)
            swept += FullTurn;
        const F64 length = swept * d;
        if (clockwise && m >= length) {
            x = f.x_;
            y = f.y_;
            return progress - length / TicksPerSecond;
        }
        if (!clockwise && -m >= length) {
            x = f.x_;
            y = f.y_;
            // Progress is negative here, so adding the arc's share leaves a remainder that is zero
            // or still negative.
            return progress + length / TicksPerSecond;
        }
        onCircle(a0 + m / d, d);
        return 0;
    }
    case PathPingPong: {
        span = 0;
        const F64 legs = std::floor(m / d);
        // The leg number decides the direction only while it is a 32-bit integer.
        if (!(d > 0) || !(legs >= -2147483648.0 && legs < 2147483648.0)) {
            place(x_, y_);
            return 0;
        }
        const S32 k = S32(legs);
        // Rounding down keeps the rest between 0 and d for negative progress too: with d = 100, m
        // = 150 gives leg 1 and 50 pixels back from the target, and m = -30 gives leg -1, rest 70,
        // which is 30 pixels from the start.
        const F64 rest = m - legs * d;
        const F64 ux = dx / d;
        const F64 uy = dy / d;
        if ((k & 1) == 0)
            place(x_ + ux * rest, y_ + uy * rest);
        else
            place(t.x_ - ux * rest, t.y_ - uy * rest);
        return 0;
    }
    default:
        return 0;
    }
}

can_throw_t BLevelPath::Load(CFileIO& file)
{
    // The path's own record (held through a pointer in the level's list), then each waypoint.
    constexpr U64 PathBytes = GameMemoryBudget::BlockCost(sizeof(BLevelPath)) + 2 * sizeof(void*);
    constexpr U64 PointBytes = GameMemoryBudget::SharedObjectCost(sizeof(BLevelPathPoint));
    constexpr U32 PointsBetweenPulses = 4096;
    const auto take = [this](U64 bytes) {
        if (!memory_.TakeQuietly(bytes))
            throw exception("The level's paths would take more than the " + std::to_string(GameMemoryBudget::Limit() >> 20) +
                            " MiB of the game's memory budget ([Limits] GameMemoryMiB).");
    };
    if (memory_.Bytes() == 0)
        take(PathBytes);
    const U32 count = U32(file.ReadUBE(4));
    if (count == KeepPoints)
        return {};
    points_.clear();
    // Only the path's own share stays reserved, so a repeated load does not count the old
    // waypoints twice.
    memory_.Give(memory_.Bytes() - PathBytes);
    // Each waypoint joins the list before it reads its record: a record cut short keeps what
    // it read. The reads bound the loop: every waypoint takes 20 bytes of the file.
    for (U32 i = 0; i < count; ++i) {
        if (i % PointsBetweenPulses == 0 && (!LoadingFrames::Pulse() || PlatWindow::CloseRequested()))
            throw exception("The program is closing.");
        // Reserved before the allocation, so a full budget throws without creating the waypoint.
        take(PointBytes);
        Sx<BLevelPathPoint> point(SITE_NEW BLevelPathPoint());
        points_.push_back(point);
        (void)point->Read(file);
    }
    return {};
}

can_throw_t BLevelPath::Save(CFileIO& file) const
{
    CanThrowCheck("Unchecked can_throw_t function call!!");
    file.WriteUBE(points_.size(), 4);
    for (const Sx<BLevelPathPoint>& point : points_)
        (void)point->Write(file);
    return {};
}

void BLevelPath::SetDirtPile(const Sx<DirtPile>& pile)
{
    // Waypoints that Load creates start without a pile, so this has to be called after loading for
    // them to be marked.
    dirtPile_ = pile;
    for (const Sx<BLevelPathPoint>& point : points_)
        point->SetDirtPile(pile);
}

void BLevelPath::StepMarkerPhase()
{
    for (const Sx<BLevelPathPoint>& point : points_)
        point->StepMarkerPhase();
}
