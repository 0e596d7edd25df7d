/*
 * Computes points, angles and distances from object positions, and draws random numbers. The
 * object functions first copy positions into optional Points and return zeros if one they need is
 * missing, so the arithmetic works on plain values. The keep-angle functions end in Intersect, and
 * the random functions take their numbers from Draw, whose replaceable source is the only state
 * kept here.
 */
#include "___Game/EngineFunctions_Math.h"

#include "Fwk/Hash/Random64.h"
#include "___Game/EngineFunctionLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include <cmath>
#include <numbers>
#include <optional>

namespace {

// Kept non-null by SetRandomSource, which is why Draw calls it unchecked.
RandomSource randomSource = &Random64;

// The largest possible draw, so draw / DrawSpan runs from 0.0 to 1.0 with both ends included.
constexpr F64 DrawSpan = 4294967295.0;

U32 Draw() { return static_cast<U32>(randomSource()); }

struct Point
{
    F64 x, y;
};

std::optional<Point> Position(U32 id)
{
    const BLevelObject* object = EngineLevel::Object(id);
    if (!object)
        return std::nullopt;
    return Point{object->GetX(), object->GetY()};
}

// The position of the object's startup copy; an object without one is where it stands.
std::optional<Point> StartPosition(U32 id)
{
    const BLevelObject* object = EngineLevel::Object(id);
    if (!object)
        return std::nullopt;
    const Sx<BLevelObject>& start = object->GetStartState();
    const BLevelObject& from = start ? *start : *object;
    return Point{from.GetX(), from.GetY()};
}

// Where the line through p1 and p2 meets the line through p3 and p4; p3 for parallel lines.
EnginePoint Intersect(Point p1, Point p2, Point p3, Point p4)
{
    // The cross product of the two directions, 0 when they are parallel or when a line is given by
    // two equal points. For (0,0)-(1,1) and (-1,2)-(1,2), d = -2, e = 0 and f = -4, which gives
    // the point (2, 2).
    const F64 d = (p1.x - p2.x) * (p3.y - p4.y) - (p1.y - p2.y) * (p3.x - p4.x);
    if (d == 0.0)
        return {p3.x, p3.y};
    const F64 e = p1.x * p2.y - p1.y * p2.x;
    const F64 f = p3.x * p4.y - p3.y * p4.x;
    return {(e * (p3.x - p4.x) - (p1.x - p2.x) * f) / d, (e * (p3.y - p4.y) - (p1.y - p2.y) * f) / d};
}

// Line 1 of the keep-angle functions: through the start and one step along the angle.
EnginePoint IntersectFrom(Point s, F64 angle, Point p3, Point p4)
{
    return Intersect(s, {s.x + std::cos(angle), s.y + std::sin(angle)}, p3, p4);
}

} // namespace

void SetRandomSource(RandomSource source) { randomSource = source ? source : &Random64; }

EnginePoint math_blend_positions(U32 target, U32 node0, U32 node1, S64 rotate)
{
    const auto t0 = StartPosition(target), a0 = StartPosition(node0), b0 = StartPosition(node1);
    const auto a = Position(node0), b = Position(node1);
    if (!t0 || !a0 || !b0 || !a || !b)
        return {0.0, 0.0};
    const Point m0{(a0->x + b0->x) * 0.5, (a0->y + b0->y) * 0.5};
    const Point m{(a->x + b->x) * 0.5, (a->y + b->y) * 0.5};
    // The target's startup offset from the nodes' midpoint is scaled on each axis by how much the
    // nodes have spread. Nodes starting at x 0 and 10 with the target at 7, now at 0 and 20, give
    // 10 + (2 * -10) / -5 = 14.
    if (rotate == 0)
        return {m.x + ((t0->x - m0.x) * (a->x - m.x)) / (a0->x - m0.x),
                m.y + ((t0->y - m0.y) * (a->y - m.y)) / (a0->y - m0.y)};
    const F64 dx = t0->x - m0.x, dy = t0->y - m0.y;
    // On this path the distance r from the startup midpoint is kept and only the direction turns,
    // by the change in angle of the line from node0 to node1. A quarter turn takes the offset (2,
    // 0) to (0, 2).
    const F64 r = std::sqrt(dx * dx + dy * dy);
    const F64 before = std::atan2(b0->y - a0->y, b0->x - a0->x);
    const F64 after = std::atan2(b->y - a->y, b->x - a->x);
    const F64 phi = std::atan2(dy, dx) + std::fmod(after - before, std::numbers::pi);
    return {m0.x + r * std::cos(phi), m0.y + r * std::sin(phi)};
}

EnginePoint math_compute_centroid(const std::vector<U32>& nodes)
{
    if (nodes.empty())
        return {0.0, 0.0};
    F64 x = 0.0, y = 0.0;
    for (U32 id : nodes) {
        const auto p = Position(id);
        // One missing node voids the whole result instead of being left out of the mean. A node
        // listed twice counts twice.
        if (!p)
            return {0.0, 0.0};
        x += p->x;
        y += p->y;
    }
    const F64 count = static_cast<F64>(nodes.size());
    return {x / count, y / count};
}

S64 math_random_integer(S64 beg, S64 end)
{
    // The count wraps as 64-bit two's complement; the product needs up to 96 bits.
    const S64 count = static_cast<S64>(static_cast<U64>(end) + 1 - static_cast<U64>(beg));
    // For 1 to 6 the count is 6: draw 0 gives 1, draw 2147483648 gives q = 3 and so 4, and the top
    // draw gives q = 6, lowered to 5, and so 6.
    __int128 q = (static_cast<__int128>(Draw()) * count) / 4294967295;
    // The top draw alone reaches the count: it gives end, which keeps every result in the span.
    if (count > 0 && q == count)
        --q;
    // Added as unsigned, because a signed sum could overflow on the way.
    return static_cast<S64>(static_cast<U64>(beg) + static_cast<U64>(static_cast<S64>(q)));
}

F64 math_random_float(F64 beg, F64 end) { return beg + (Draw() * (end - beg)) / DrawSpan; }

EnginePoint math_random_position(F64 x_beg, F64 y_beg, F64 x_end, F64 y_end)
{
    // x takes the first draw and y the second, so a source with a fixed sequence gives repeatable
    // points.
    const F64 x = math_random_float(x_beg, x_end);
    return {x, math_random_float(y_beg, y_end)};
}

F64 math_compute_angle_between(U32 start, U32 target)
{
    const auto s = Position(start), t = Position(target);
    if (!s || !t)
        return 0.0;
    // The direction from the target to the start, in radians: start (0, 0) and target (1, 0) give
    // pi, not 0.
    return std::atan2(s->y - t->y, s->x - t->x);
}

F64 math_compute_distance_between(U32 start, U32 target)
{
    const auto s = Position(start), t = Position(target);
    if (!s || !t)
        return 0.0;
    const F64 dx = s->x - t->x, dy = s->y - t->y;
    return std::sqrt(dx * dx + dy * dy);
}

EnginePoint math_compute_distance_each_axis(U32 start, U32 target)
{
    const auto s = Position(start), t = Position(target);
    if (!s || !t)
        return {0.0, 0.0};
    // Signed, start minus target: (5, 1) and (2, 3) give (3, -2).
    return {s->x - t->x, s->y - t->y};
}

EnginePoint math_keep_angle_towards_x_axis(U32 start, U32 target, F64 angle)
{
    const auto s = Position(start), t = Position(target);
    if (!s || !t)
        return {0.0, 0.0};
    // The level line through the target; its two points need only differ in x. From (0, 0) at pi/4
    // with the target at y = 5 the result is about (5, 5). An angle of exactly 0 runs parallel and
    // gives (-1, target y).
    return IntersectFrom(*s, angle, {-1.0, t->y}, {1.0, t->y});
}

EnginePoint math_keep_angle_towards_y_axis(U32 start, U32 target, F64 angle)
{
    const auto s = Position(start), t = Position(target);
    if (!s || !t)
        return {0.0, 0.0};
    return IntersectFrom(*s, angle, {t->x, -1.0}, {t->x, 1.0});
}

EnginePoint math_keep_angle_between_points(U32 start, U32, F64 angle, F64 one_x, F64 one_y, F64 two_x, F64 two_y)
{
    // The target is read and has no effect.
    const auto s = Position(start);
    if (!s)
        return {0.0, 0.0};
    return IntersectFrom(*s, angle, {one_x, one_y}, {two_x, two_y});
}

EnginePoint math_smoothing_algorithm(F64 start_x, F64 start_y, F64 target_x, F64 target_y, F64 amount)
{
    // Each call covers 1/d of the way: from 0 to 10 with amount 4 the steps are 2.5, then 4.375.
    // An amount of 1 or less goes the whole way at once, and NaN is let through into the result.
    const F64 d = std::isnan(amount) || amount > 1.0 ? amount : 1.0;
    return {start_x + (target_x - start_x) / d, start_y + (target_y - start_y) / d};
}
