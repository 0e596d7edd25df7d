// Level paths: the path record read and written, the waypoint defaults and handle, and the step
// along every segment shape, degenerate segments included.
#include "_InstanceClasses/CLevelPath.h"

#include "Fwk/CFileIO.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>
#include <vector>

namespace
{
using Bytes = std::vector<U08>;
constexpr F64 Pi = std::numbers::pi;

// Appends the low n bytes of v to out, most significant byte first. With n = 4 the value 0x0102
// becomes 00 00 01 02. Any bits above the n bytes are dropped.
void Be(Bytes& out, U64 v, int n)
{
    // Counts down so that the highest byte goes out first; the shift reaches 0 on the last round.
    // The counter must stay signed, because it ends the loop by going to -1.
    for (int i = n - 1; i >= 0; --i)
        out.push_back(U08(v >> (8 * i)));
}

// One waypoint as a test writes it down: position, then kind, the same order in which Record puts
// the fields into the bytes.
struct Point
{
    F64 x, y;
    U32 kind;
};

// Builds the bytes of a path record: a 4-byte count, then 20 bytes per point (x and y as 8-byte
// bit patterns, kind as 4 bytes). The count is passed apart from the points and never checked
// against them, so a test can promise more waypoints than it supplies, or give a special count.
Bytes Record(U32 count, const std::vector<Point>& points)
{
    Bytes out;
    Be(out, count, 4);
    for (const Point& p : points) {
        // The bit pattern of the double is written, not its numeric value, so fractions, negatives
        // and large values survive exactly.
        Be(out, std::bit_cast<U64>(p.x), 8);
        Be(out, std::bit_cast<U64>(p.y), 8);
        Be(out, p.kind, 4);
    }
    return out;
}

// Loads the bytes into the path; the failure's message, or "".
std::string Load(BLevelPath& path, const Bytes& bytes, U32* readPos = nullptr)
{
    CFileIO io;
    io.SetBytes(bytes);
    std::string failure;
    try {
        // Path loading has to run inside this scope; the death tests of SaveWritesTheRecordItReads
        // show that it ends the process without one.
        CanThrowScope scope;
        (void)path.Load(io);
    } catch (exception& e) {
        failure = e.message;
    }
    // Taken after the catch, so the caller learns the position reached for a failed load as well
    // as for a good one.
    if (readPos)
        *readPos = io.GetReadPos();
    return failure;
}

TEST(LevelPath, RecordCountsAndFreshWaypoints)
{
    BLevelPath path;
    ASSERT_EQ(Load(path, Record(2, {{1.5, -2, PathLine}, {3, 4, PathPingPong}})), "");
    ASSERT_EQ(path.GetPoints().size(), 2u);
    const BLevelPathPoint& p = *path.GetPoints()[1];
    EXPECT_EQ(p.GetX(), 3.0);
    EXPECT_EQ(p.GetY(), 4.0);
    EXPECT_EQ(p.GetKind(), U32(PathPingPong));
    EXPECT_EQ(p.GetLastX(), 0.0); // a loaded waypoint does not remember its position
    EXPECT_EQ(p.GetLastY(), 0.0);
    EXPECT_EQ((std::array<U08, 4>{p.IsSelected(), p.IsHighlighted(), p.GetFlagA(), p.GetFlagB()}),
              (std::array<U08, 4>{0, 0, 0, 1}));
    EXPECT_FALSE(p.GetDirtPile());

    // 0xFFFFFFFF keeps the list and reads nothing more; 0 empties it.
    U32 pos = 0;
    // This extra reference keeps the waypoint alive through the next two loads. The pointer
    // comparison below therefore proves that the list was kept and not rebuilt with equal values.
    const Sx<BLevelPathPoint> first = path.GetPoints()[0];
    ASSERT_EQ(Load(path, Record(0xFFFFFFFF, {{9, 9, 0}}), &pos), "");
    EXPECT_EQ(pos, 4u);
    EXPECT_EQ(path.GetPoints().size(), 2u);
    EXPECT_EQ(path.GetPoints()[0].Get(), first.Get());
    ASSERT_EQ(Load(path, Record(0, {})), "");
    EXPECT_TRUE(path.GetPoints().empty());
    // The waypoint outlives the list while a copy holds it.
    EXPECT_EQ(first->GetX(), 1.5);
}

TEST(LevelPath, CutRecordKeepsWhatItRead)
{
    // Two full waypoints and 10 bytes of the third: x read, y not.
    Bytes bytes = Record(5, {{1, 1, 0}, {2, 2, 0}, {7, 8, 3}});
    // The record has 4 + 3 * 20 = 64 bytes and 54 remain: the count, 40 bytes of full waypoints,
    // the third x and only 2 of the 8 bytes of its y.
    bytes.resize(bytes.size() - 10);
    BLevelPath path;
    EXPECT_EQ(Load(path, bytes), "Trying to read past end of file!!");
    // The count promised five, yet the list ends at three: the waypoint whose read failed stays in
    // it, and its unread fields are 0.
    ASSERT_EQ(path.GetPoints().size(), 3u);
    EXPECT_EQ(path.GetPoints()[2]->GetX(), 7.0);
    EXPECT_EQ(path.GetPoints()[2]->GetY(), 0.0);
    EXPECT_EQ(path.GetPoints()[2]->GetKind(), 0u);
    // A huge count with no bytes behind it makes one waypoint and fails.
    BLevelPath huge;
    EXPECT_EQ(Load(huge, Record(0x7FFFFFFF, {})), "Trying to read past end of file!!");
    EXPECT_EQ(huge.GetPoints().size(), 1u);
}

TEST(LevelPath, SaveWritesTheRecordItReads)
{
    BLevelPath path;
    const Bytes record = Record(3, {{-1, 0.25, 4}, {1e10, -7, 6}, {0, 0, 7}});
    ASSERT_EQ(Load(path, record), "");
    CFileIO io;
    {
        // The inner braces end this scope before the death tests below, which need to run without
        // one.
        CanThrowScope scope;
        (void)path.Save(io);
    }
    // Comparing the bytes, not the loaded values, also pins down the field order, the widths and
    // the byte order.
    EXPECT_EQ(io.GetBuffer(), record);
    EXPECT_DEATH([&]() noexcept { CFileIO out; (void)path.Save(out); }(), "Unchecked can_throw_t function call!!");
    EXPECT_DEATH([&]() noexcept { CFileIO in; in.SetBytes(record); (void)path.Load(in); }(),
                 "Unchecked can_throw_tt function call!!");
}

TEST(LevelPath, DirtPileAndMarkerPhaseReachEveryWaypoint)
{
    BLevelPath path;
    ASSERT_EQ(Load(path, Record(2, {{0, 0, 0}, {1, 1, 0}})), "");
    Sx<DirtPile> pile(SITE_NEW DirtPile());
    path.SetDirtPile(pile);
    path.StepMarkerPhase();
    path.StepMarkerPhase();
    for (const Sx<BLevelPathPoint>& p : path.GetPoints()) {
        EXPECT_EQ(p->GetDirtPile().Get(), pile.Get());
        EXPECT_EQ(p->GetMarkerPhase(), 2u);
    }
    EXPECT_EQ(pile.Count(), 4); // the test's, the path's and one per waypoint
    path.SetDirtPile({});
    EXPECT_EQ(pile.Count(), 1);
}

TEST(LevelPathPoint, ConstructorsAndHandle)
{
    const BLevelPathPoint made(PathRay, 10.4, 7.6);
    EXPECT_EQ(made.GetKind(), U32(PathRay));
    EXPECT_EQ(made.GetLastX(), 10.4);
    EXPECT_EQ(made.GetLastY(), 7.6);
    // The corners are the position minus and plus 3, and the expected numbers fit adding 0.5 and
    // cutting towards zero: 7.6 - 3 = 4.6 gives 5, 10.4 + 3 = 13.4 gives 13.
    EXPECT_EQ(made.GetHandleRect(), (LayerRect{7, 5, 13, 11}));
    // Below zero the same rule differs from rounding to nearest: -13.4 + 0.5 = -12.9 is cut to
    // -12, not -13.
    EXPECT_EQ(BLevelPathPoint(0, -10.4, -0.2).GetHandleRect(), (LayerRect{-12, -2, -6, 3}));
    // Coordinates beyond 32 bits stop at the largest S32, and NaN gives 0 on both sides.
    EXPECT_EQ(BLevelPathPoint(0, 1e300, NAN).GetHandleRect(), (LayerRect{2147483647, 0, 2147483647, 0}));
    BLevelPathPoint p;
    // The flag is one byte wide, so 0x1FF keeps only its low byte.
    p.SetSelected(0x1FF);
    p.SetFlagB(0);
    EXPECT_EQ(p.IsSelected(), 0xFF);
    EXPECT_EQ(p.GetFlagB(), 0);
}

TEST(LevelPathPoint, CounterClockwiseShapes)
{
    const BLevelPathPoint s, line(PathLine, 1, 0), ccw(PathOrbitCCW, 1, 0), cw(PathOrbitCW, 1, 0),
        centre(PathArcCentre, 1, 0), endCcw(PathArcEndCCW, 2, 0), endCw(PathArcEndCW, 2, 0);
    EXPECT_FALSE(s.IsCounterClockwise(nullptr, nullptr));
    EXPECT_TRUE(s.IsCounterClockwise(&ccw, nullptr));
    // The direction of F counts only when T is an arc centre; an orbit takes its direction from
    // its own kind, and a line has none.
    EXPECT_FALSE(s.IsCounterClockwise(&cw, &endCcw));
    EXPECT_FALSE(s.IsCounterClockwise(&line, &endCcw));
    EXPECT_FALSE(s.IsCounterClockwise(&centre, nullptr));
    EXPECT_FALSE(s.IsCounterClockwise(&centre, &endCw));
    EXPECT_TRUE(s.IsCounterClockwise(&centre, &endCcw));
}

// One step: S at (sx, sy), T of kind tk at (tx, ty), F (kind fk) at (fx, fy) when fk >= 0.
struct StepRow
{
    const char* name;
    F64 sx, sy;
    U32 tk;
    F64 tx, ty;
    S32 fk;
    F64 fx, fy;
    F64 m; // distance in pixels: progress m / 60
    F64 result;
    F64 x, y;
    U32 span;
};

TEST(LevelPathPoint, AdvanceAlongEveryShape)
{
    const F64 r = 10.0;
    const F64 deg = Pi / 180.0;
    const F64 a170 = 170 * deg;
    // Distances convert at 60 pixels per unit of progress: 16 pixels on a 10-pixel line leave 6 /
    // 60. A 10-pixel ping-pong repeats every 20 pixels, so 25 gives 5 on the way out and 35 gives
    // 20 - 15 = 5 on the way back. The arcs run from 170 to -170 degrees, across the jump in the
    // angle: 20 degrees one way, 340 the other. Counter-clockwise movement uses negative progress,
    // and its remainder keeps the sign. While moving, the radius is that of S; a passed arc ends
    // exactly on F, even at twice that radius.
    const StepRow rows[] = {
        {"line halfway", 0, 0, PathLine, 10, 0, -1, 0, 0, 5, 0, 5, 0, 1},
        {"line exactly at its end", 0, 0, PathLine, 10, 0, -1, 0, 0, 10, 0, 10, 0, 1},
        {"line passed", 0, 0, PathLine, 0, 10, -1, 0, 0, 16, 6.0 / 60, 0, 10, 1},
        {"zero line passed at once", 3, 4, PathLine, 3, 4, -1, 0, 0, 6, 6.0 / 60, 3, 4, 1},
        {"zero line, negative progress", 3, 4, PathLine, 3, 4, -1, 0, 0, -6, 0, 3, 4, 1},
        {"ray past its target", 0, 0, PathRay, 3, 4, -1, 0, 0, 1e6, 0, 6e5, 8e5, 0},
        {"zero ray", 2, 2, PathRay, 2, 2, -1, 0, 0, 5, 0, 2, 2, 0},
        {"ping-pong out", 0, 0, PathPingPong, 10, 0, -1, 0, 0, 25, 0, 5, 0, 0},
        {"ping-pong back", 0, 0, PathPingPong, 10, 0, -1, 0, 0, 35, 0, 5, 0, 0},
        {"ping-pong backwards", 0, 0, PathPingPong, 10, 0, -1, 0, 0, -3, 0, 3, 0, 0},
        {"zero ping-pong", 1, 1, PathPingPong, 1, 1, -1, 0, 0, 5, 0, 1, 1, 0},
        {"ping-pong beyond 32 bits", 0, 0, PathPingPong, 10, 0, -1, 0, 0, 1e12, 0, 0, 0, 0},
        {"orbit at 0", 10, 0, PathOrbitCW, 0, 0, -1, 0, 0, 0, 0, 10, 0, 0},
        {"clockwise quarter", 10, 0, PathOrbitCW, 0, 0, -1, 0, 0, r * Pi / 2, 0, 0, 10, 0},
        {"counter-clockwise quarter", 10, 0, PathOrbitCCW, 0, 0, -1, 0, 0, -r * Pi / 2, 0, 0, -10, 0},
        {"zero orbit", 4, 4, PathOrbitCW, 4, 4, -1, 0, 0, 3, 0, 4, 4, 0},
        {"arc 20 degrees, not passed", r * std::cos(a170), r * std::sin(a170), PathArcCentre, 0, 0, PathArcEndCW,
         r * std::cos(-a170), r * std::sin(-a170), r * 10 * deg, 0, -r, 0, 2},
        {"arc 20 degrees, passed", r * std::cos(a170), r * std::sin(a170), PathArcCentre, 0, 0, PathArcEndCW,
         r * std::cos(-a170), r * std::sin(-a170), r * 20 * deg + 6, 0.1, r * std::cos(-a170), r * std::sin(-a170), 2},
        {"arc 340 degrees the other way, not passed at 300", r * std::cos(a170), r * std::sin(a170), PathArcCentre, 0,
         0, PathArcEndCCW, 2 * r * std::cos(-a170), 2 * r * std::sin(-a170), -r * 300 * deg, 0,
         r * std::cos(a170 - 300 * deg), r * std::sin(a170 - 300 * deg), 2},
        {"arc 340 degrees, passed onto F at its own radius", r * std::cos(a170), r * std::sin(a170), PathArcCentre, 0,
         0, PathArcEndCCW, 2 * r * std::cos(-a170), 2 * r * std::sin(-a170), -r * 340 * deg - 12, -0.2,
         2 * r * std::cos(-a170), 2 * r * std::sin(-a170), 2},
        {"zero arc, negative progress", 5, 5, PathArcCentre, 5, 5, PathArcEndCW, 9, 9, -4, 0, 5, 5, 2},
    };
    for (const StepRow& row : rows) {
        SCOPED_TRACE(row.name);
        const BLevelPathPoint s(PathLine, row.sx, row.sy), t(row.tk, row.tx, row.ty),
            f(row.fk < 0 ? 0 : U32(row.fk), row.fx, row.fy);
        // Start values that no row expects, so an output that Advance leaves unwritten fails the
        // row.
        F64 x = -99, y = -99;
        U32 span = 99;
        const F64 result = s.Advance(row.m / 60, x, y, span, &t, row.fk < 0 ? nullptr : &f);
        EXPECT_NEAR(result, row.result, 1e-12);
        EXPECT_NEAR(x, row.x, 1e-9);
        EXPECT_NEAR(y, row.y, 1e-9);
        EXPECT_EQ(span, row.span);
    }
}

TEST(LevelPathPoint, AdvanceWritesNothingWithoutAProperSegment)
{
    // Cases that form no segment: no target, an arc centre without F or with an F that is no arc
    // end, an arc end used directly as T, and a kind outside the known shapes.
    const BLevelPathPoint s(PathLine, 0, 0), centre(PathArcCentre, 5, 0), line(PathLine, 9, 0),
        lonelyEnd(PathArcEndCW, 1, 1), unknown(8, 1, 1);
    const struct
    {
        const BLevelPathPoint* t;
        const BLevelPathPoint* f;
    } rows[] = {{nullptr, nullptr}, {&centre, nullptr}, {&centre, &line}, {&lonelyEnd, nullptr}, {&unknown, nullptr}};
    for (const auto& row : rows) {
        F64 x = -1, y = -2;
        U32 span = 77;
        // Progress 100 would run far past any of these points, so the 0 returned comes from the
        // missing segment and not from a short step.
        EXPECT_EQ(s.Advance(100, x, y, span, row.t, row.f), 0.0);
        EXPECT_EQ(x, -1.0);
        EXPECT_EQ(y, -2.0);
        EXPECT_EQ(span, 77u);
    }
}

TEST(LevelPathPoint, EndlessShapesNeverPassAndStayFinite)
{
    const BLevelPathPoint s(PathLine, 1, 2);
    // Each kind runs with a distant target and with one lying on S itself, where the length or
    // radius is 0 and a plain division would give NaN.
    for (U32 kind : {U32(PathRay), U32(PathOrbitCW), U32(PathOrbitCCW), U32(PathPingPong)})
        for (const BLevelPathPoint& t : {BLevelPathPoint(kind, 4, 6), BLevelPathPoint(kind, 1, 2)})
            for (F64 progress : {0.0, 1.0, -1.0, 1e9, -1e300, 1e300, F64(NAN), F64(INFINITY)}) {
                SCOPED_TRACE(::testing::Message() << kind << " " << t.GetX() << " " << progress);
                F64 x = 0, y = 0;
                // Starts at a value other than 0, so the check below proves that the span is
                // written even for zero lengths and for NaN or infinite progress.
                U32 span = 5;
                EXPECT_EQ(s.Advance(progress, x, y, span, &t, nullptr), 0.0);
                EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
                EXPECT_EQ(span, 0u);
            }
}
} // namespace
