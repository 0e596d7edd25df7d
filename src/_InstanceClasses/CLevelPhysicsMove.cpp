// Moves of objects against the level's physics map and platform objects: the first hit, the
// slide along the joined surfaces, the contact segment and the touch, stay and leave events.
#include "_InstanceClasses/CLevel.h"

#include "_InstanceClasses/CLevelObject.h"

#include <cmath>
#include <limits>

namespace
{
// Places the reached point just off the surface.
constexpr F64 Nudge = 0x1p-32;
constexpr U32 TouchEvent = 0, StayEvent = 1, LeaveEvent = 2;
constexpr S32 BlockingLink = 2;

U64 WalkStamp(const CollisionSegment& s) { return U64(s.Reserved1) << 32 | s.Reserved0; }
void SetWalkStamp(CollisionSegment& s, U64 stamp)
{
    s.Reserved0 = U32(stamp);
    s.Reserved1 = U32(stamp >> 32);
}

BIT Horizontal(U32 code) { return code != CSegment::Downwards && code != CSegment::Upwards; }
} // namespace

BLevelObject* BLevel::CurrentObject_() const
{
    if (currentObjectId < 0 || U32(currentObjectId) >= layers.size())
        return nullptr;
    const Sx<ILevelLayer>& layer = layers[U32(currentObjectId)];
    if (!layer || layer->GetLayerType() != LayerTypeObject)
        return nullptr;
    return dynamic_cast<BLevelObject*>(layer.Get());
}

void BLevel::RaiseCurrentObjectEvent(U32 n)
{
    if (n == 0xFFFFFFFFu || n / 32 >= BLevelObject::EventCount)
        return;
    BLevelObject* object = CurrentObject_();
    if (object == nullptr)
        return;
    object->SetEvent(object->GetEvent(n / 32) | 1u << (n % 32), n / 32);
}

std::array<F64, 4> BLevel::PhysicsMoveToPoint(Sx<BLevelObject> object, F64 x, F64 y)
{
    if (!physicsMap)
        return {x, y, x, y};
    F64 ox = object->GetX(), oy = object->GetY();
    if (!std::isfinite(x) || !std::isfinite(y))
        return {ox, oy, ox, oy};

    // Startup placement on the floor of the object's cell; the wanted y keeps its distance.
    const Sx<BLevelObject>& start = object->GetStartState();
    if (start && ox == start->GetX() && oy == start->GetY()) {
        const SegmentCrossing floor = physicsMap->FindFloor(ox, oy);
        if (floor.Segment) {
            y = y - oy + floor.HitY;
            oy = floor.HitY;
            object->SetY(floor.HitY);
        }
    }

    moveHits.clear();
    physicsMap->CollectCrossings(ox, oy, x, y, moveHits);
    // The platform ends as the first object in id order that reported a hit.
    Sx<BLevelObject> platform;
    for (std::size_t k = activeById_.size(); k-- > 0;) {
        BLevelObject* candidate = dynamic_cast<BLevelObject*>(activeById_[k].Get());
        if (candidate && candidate->GetSegmentCount() != 0 && (candidate->GetPropertyWord() & BLevelObject::PlatformBit) &&
            candidate->CollectCrossings(ox, oy, x, y, moveHits))
            platform = Sx<BLevelObject>(candidate);
    }

    BLevelObject* current = CurrentObject_();
    if (moveHits.empty()) {
        if (current == nullptr)
            return {0.0, 0.0, 0.0, 0.0};
        if (current->moveSegment)
            RaiseCurrentObjectEvent(current->moveSegment->Props[LeaveEvent]);
        current->moveSegment = {};
        return {x, y, x, y};
    }

    // The nearest hit; among equally near ones the latest in the list.
    std::size_t first = 0;
    F64 best = std::numeric_limits<F64>::infinity();
    for (std::size_t i = moveHits.size(); i-- > 0;) {
        const F64 dx = moveHits[i].HitX - ox, dy = moveHits[i].HitY - oy;
        if (dx * dx + dy * dy < best) {
            best = dx * dx + dy * dy;
            first = i;
        }
    }
    const SegmentCrossing hit = moveHits[first];

    CSegment move;
    if (!platform || hit.Segment->Owner != nullptr) {
        move.x1 = ox, move.y1 = oy, move.x2 = x, move.y2 = y;
        SSegmentHit reached{x, y, 0, 0};
        SlideAlongSurface(reached, move, hit);
        return {hit.HitX, hit.HitY, reached.x, reached.y};
    }
    // On a platform the slide runs in its frame at the start of the tick and the reached point
    // follows it to where it stands now.
    const F64 px = platform->GetFlo(BLevelObject::PrevXIndex), py = platform->GetFlo(BLevelObject::PrevYIndex);
    move.x1 = ox - px, move.y1 = oy - py, move.x2 = x - px, move.y2 = y - py;
    SegmentCrossing relative = hit;
    relative.HitX -= px, relative.HitY -= py;
    SSegmentHit reached{move.x2, move.y2, 0, 0};
    SlideAlongSurface(reached, move, relative);
    return {hit.HitX, hit.HitY, reached.x + platform->GetX(), reached.y + platform->GetY()};
}

void BLevel::SlideAlongSurface(SSegmentHit& reached, const CSegment& move, const SegmentCrossing& hit)
{
    ++walkCounter;
    BLevelObject* object = CurrentObject_();
    if (object == nullptr || !hit.Segment)
        return;
    CollisionSegment* current = hit.Segment.Get();
    const CollisionSegment* blocker = nullptr;
    const BIT hadContact = bool(object->moveSegment);

    // A hit in the band between a wall's end and its end link's join goes to the joined segment.
    const CollisionSegment& wall = *hit.Segment;
    const U32 wallCode = wall.Geometry.direction;
    if (wallCode == CSegment::Downwards || wallCode == CSegment::Upwards) {
        const BIT down = wallCode == CSegment::Downwards;
        const auto open = [&](const SegmentJunction& link) {
            return link.Other && (down ? link.Other->StartMark : link.Other->EndMark) == 0;
        };
        const F64 top = down ? wall.Geometry.y1 : wall.Geometry.y2;
        const F64 bottom = down ? wall.Geometry.y2 : wall.Geometry.y1;
        if (open(wall.FirstLink) && wall.FirstLink.Y >= hit.HitY && hit.HitY > top)
            current = wall.FirstLink.Other;
        else if (open(wall.SecondLink) && wall.SecondLink.Y <= hit.HitY && hit.HitY < bottom)
            current = wall.SecondLink.Other;
    }

    // The case and the sense stay those of the segment the walk starts on.
    const U32 code = current->Geometry.direction;
    const BIT horizontal = Horizontal(code);
    const BIT minus = horizontal ? move.x1 > move.x2 : move.y1 > move.y2;
    const F64 wanted = horizontal ? move.x2 : move.y2;
    const F64 from = horizontal ? hit.HitX : hit.HitY;
    const auto beyond = [&](F64 a, F64 b) { return minus ? a < b : a > b; }; // a past b in the sense
    S32 budget = 8;

    enum class Exit { Reached, Blocked, Left } exit = Exit::Reached;
    for (BIT moved = true; moved;) {
        moved = false;
        BIT taken = false;
        const JunctionList& links = minus ? current->StartJunctions : current->EndJunctions;
        for (const SegmentJunction& link : links) {
            const F64 join = horizontal ? link.X : link.Y;
            if (!link.Other || beyond(from, join))
                continue;
            if (WalkStamp(*link.Other) == walkCounter) {
                if (budget < 0)
                    continue;
                --budget;
            }
            taken = true;
            if (beyond(join, wanted)) {
                exit = Exit::Reached;
            } else if (link.Kind == BlockingLink || (minus ? link.Other->StartMark : link.Other->EndMark) != 0) {
                exit = Exit::Blocked;
                reached.x = link.X, reached.y = link.Y;
                blocker = link.Other;
            } else {
                current = link.Other;
                SetWalkStamp(*current, walkCounter);
                moved = true;
            }
            break;
        }
        if (moved || taken)
            continue;
        // No link ahead: the walk leaves the surface at its end unless the wanted point is on it.
        const CSegment& g = current->Geometry;
        const BIT firstEnd = (code == CSegment::Rightwards || code == CSegment::Downwards) == minus;
        const F64 endX = firstEnd ? g.x1 : g.x2, endY = firstEnd ? g.y1 : g.y2;
        const F64 end = horizontal ? endX : endY;
        if (minus ? end >= wanted : end <= wanted) {
            exit = Exit::Left;
            reached.x = horizontal ? wanted : endX;
            reached.y = horizontal ? endY : wanted;
        }
    }
    if (exit == Exit::Reached) {
        constexpr F64 inf = std::numeric_limits<F64>::infinity();
        CSegment line;
        if (horizontal)
            line.x1 = line.x2 = move.x2, line.y1 = -inf, line.y2 = inf;
        else
            line.y1 = line.y2 = move.y2, line.x1 = -inf, line.x2 = inf;
        // A segment of the other orientation has no crossing: the point stays as it was.
        SSegmentHit on;
        if (current->Geometry.Intersect(on, line, true))
            reached.x = on.x, reached.y = on.y;
    }

    // The contact names the segment without owning it, as the junctions do.
    const Sx<CollisionSegment> final = exit == Exit::Left ? Sx<CollisionSegment>() : Sx<CollisionSegment>::Borrowed(current);
    const U32 event = hadContact ? StayEvent : TouchEvent;
    RaiseCurrentObjectEvent(hit.Segment->Props[event]);
    object->moveSegment = final;
    if (final)
        RaiseCurrentObjectEvent(final->Props[event]);
    if (blocker)
        RaiseCurrentObjectEvent(blocker->Props[TouchEvent]);

    const F64 across = code == CSegment::Rightwards || code == CSegment::Upwards ? -Nudge : Nudge;
    const F64 against = minus ? Nudge : -Nudge;
    reached.x += horizontal ? against : across;
    reached.y += horizontal ? across : against;
}
