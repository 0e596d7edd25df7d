/*
 * Gathers changed rectangles in the newest of four queues and turns them into a linked list of
 * merged records. The Add calls reduce a shape to its bounding box and reach only queues_[0];
 * Flush then rebuilds the list from all four queues and turns the ring. Offset, ClipTo and Clear
 * work on the list alone, so the next Flush brings queued rectangles back as they were added.
 * Rectangles are half-open throughout, and empty ones are dropped on the way in.
 */
#include "Main/Types/DirtPile.h"

#include "Libs/Nvwa/debug_new.h"

#include <allegro.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{
// Bounding box of the rasteriser's pixels for the shape operations; main thread only.
S32 boundLeft = 0, boundTop = 0, boundRight = 0, boundBottom = 0;

void ResetBounds()
{
    // An inverted box: the first pixel replaces every side, and if no pixel comes AddRect sees x1
    // >= x2 and drops it.
    boundLeft = boundTop = 0x7FFFFFFF;
    boundRight = boundBottom = -0x7FFFFFFF;
}

void ExtendBounds_(BITMAP*, int x, int y, int)
{
    boundLeft = std::min(boundLeft, x);
    boundTop = std::min(boundTop, y);
    boundRight = std::max(boundRight, x + 1);
    boundBottom = std::max(boundBottom, y + 1);
}

// Beyond this extent the rasterisers would walk for seconds; the box is taken from the shape.
constexpr S64 WalkLimit = 1 << 16;

S64 Width(const DirtRect& r) { return S64(r.x2) - r.x1; }
S64 Height(const DirtRect& r) { return S64(r.y2) - r.y1; }
} // namespace

DirtPile::DirtPile(const DirtPile& other) : queues_(other.queues_)
{
    // Records are copied one by one because each names its owner and the destructor frees the
    // list.
    for (const DirtRect* r = other.first_; r; r = r->next) {
        DirtRect* copy = SITE_NEW DirtRect{this, last_, nullptr, r->x1, r->y1, r->x2, r->y2, r->empty};
        (last_ ? last_->next : first_) = copy;
        last_ = copy;
        ++count_;
    }
}

DirtPile::DirtPile(DirtPile&& other) noexcept { Swap_(other); }

DirtPile& DirtPile::operator=(DirtPile other) noexcept
{
    Swap_(other);
    return *this;
}

DirtPile::~DirtPile() { Clear(); }

void DirtPile::Swap_(DirtPile& other) noexcept
{
    std::swap(queues_, other.queues_);
    std::swap(first_, other.first_);
    std::swap(last_, other.last_);
    std::swap(count_, other.count_);
    // The records changed hands, and Remove_ refuses a record whose owner is another pile.
    for (DirtRect* r = first_; r; r = r->next)
        r->owner = this;
    for (DirtRect* r = other.first_; r; r = r->next)
        r->owner = &other;
}

void DirtPile::AddRect(S32 x1, S32 y1, S32 x2, S32 y2)
{
    if (x1 >= x2 || y1 >= y2)
        return;
    std::vector<DirtRect>& queue = queues_[0];
    // A full queue shrinks to one box and the new rectangle follows it, leaving two entries.
    if (queue.size() >= QueueLimit) {
        DirtRect box = queue.front();
        for (const DirtRect& r : queue) {
            box.x1 = std::min(box.x1, r.x1);
            box.y1 = std::min(box.y1, r.y1);
            box.x2 = std::max(box.x2, r.x2);
            box.y2 = std::max(box.y2, r.y2);
        }
        queue.assign(1, box);
    }
    queue.push_back(DirtRect{nullptr, nullptr, nullptr, x1, y1, x2, y2, false});
}

void DirtPile::AddAll() { AddRect(-8388607, -8388607, 8388607, 8388607); }

void DirtPile::AddLine(S32 x1, S32 y1, S32 x2, S32 y2)
{
    if (std::abs(S64(x2) - x1) > WalkLimit || std::abs(S64(y2) - y1) > WalkLimit) {
        // The end point is itself a pixel, hence the added one: (0,0) to (100000,5) gives 0, 0,
        // 100001, 6.
        AddRect(std::min(x1, x2), std::min(y1, y2), S32(std::min<S64>(std::max(x1, x2) + S64(1), 0x7FFFFFFF)),
                S32(std::min<S64>(std::max(y1, y2) + S64(1), 0x7FFFFFFF)));
        return;
    }
    ResetBounds();
    do_line(nullptr, x1, y1, x2, y2, 0, ExtendBounds_);
    AddRect(boundLeft, boundTop, boundRight, boundBottom);
}

void DirtPile::AddRoundBox_(S32 x, S32 y, S32 radius)
{
    const S64 r = std::abs(S64(radius));
    const auto clamp = [](S64 v) { return S32(std::clamp<S64>(v, -0x7FFFFFFF, 0x7FFFFFFF)); };
    AddRect(clamp(x - r), clamp(y - r), clamp(x + r + 1), clamp(y + r + 1));
}

void DirtPile::AddArc(S32 x, S32 y, S32 startAngle, S32 endAngle, S32 radius)
{
    // A huge arc takes the box of its whole circle, whatever the angles.
    if (std::abs(S64(radius)) > WalkLimit)
        return AddRoundBox_(x, y, radius);
    ResetBounds();
    do_arc(nullptr, x, y, startAngle, endAngle, radius, 0, ExtendBounds_);
    AddRect(boundLeft, boundTop, boundRight, boundBottom);
}

void DirtPile::AddCircle(S32 x, S32 y, S32 radius)
{
    if (std::abs(S64(radius)) > WalkLimit)
        return AddRoundBox_(x, y, radius);
    ResetBounds();
    do_circle(nullptr, x, y, radius, 0, ExtendBounds_);
    AddRect(boundLeft, boundTop, boundRight, boundBottom);
}

void DirtPile::Flush()
{
    Clear();
    for (const std::vector<DirtRect>& queue : queues_)
        for (const DirtRect& r : queue)
            Insert_(r.x1, r.y1, r.x2, r.y2);
    // The oldest queue comes to the front and is emptied for the next frame, so a rectangle takes
    // part in four successive flushes.
    std::rotate(queues_.rbegin(), queues_.rbegin() + 1, queues_.rend());
    queues_[0].clear();
}

void DirtPile::Offset(S32 dx, S32 dy)
{
    for (DirtRect* r = first_; r; r = r->next) {
        r->x1 += dx;
        r->x2 += dx;
        r->y1 += dy;
        r->y2 += dy;
    }
}

void DirtPile::ClipTo(S32 x1, S32 y1, S32 x2, S32 y2)
{
    for (DirtRect* r = first_; r;) {
        r->x1 = std::max(r->x1, x1);
        r->y1 = std::max(r->y1, y1);
        r->x2 = std::min(r->x2, x2);
        r->y2 = std::min(r->y2, y2);
        r->empty = r->x1 >= r->x2 || r->y1 >= r->y2;
        r = r->empty ? Remove_(r) : r->next;
    }
}

void DirtPile::Clear()
{
    while (first_)
        Remove_(first_);
}

DirtRect* DirtPile::Remove_(DirtRect* r)
{
    if (!r || r->owner != this || !first_)
        return nullptr;
    // Read before the delete, so that ClipTo can carry on from the returned record.
    DirtRect* following = r->next;
    (r->previous ? r->previous->next : first_) = following;
    (following ? following->previous : last_) = r->previous;
    delete r;
    --count_;
    return following;
}

DirtRect* DirtPile::Insert_(S32 x1, S32 y1, S32 x2, S32 y2)
{
    if (x1 >= x2 || y1 >= y2)
        return nullptr;
    DirtRect* n = SITE_NEW DirtRect{this, nullptr, nullptr, x1, y1, x2, y2, false};
    // Absorbing comes before linking: n must not meet itself in the list, and the removals may
    // change last_.
    Absorb_(*n);
    n->previous = last_;
    (last_ ? last_->next : first_) = n;
    last_ = n;
    ++count_;
    return n;
}

void DirtPile::Absorb_(DirtRect& n)
{
    for (DirtRect* r = first_; r;) {
        const DirtRect box{nullptr, nullptr, nullptr, std::min(n.x1, r->x1), std::min(n.y1, r->y1),
                           std::max(n.x2, r->x2), std::max(n.y2, r->y2), false};
        // The shared length on each axis: positive for overlap, 0 for touching, negative for a
        // gap. Spans 0..10 and 5..20 give 10 + 15 - 20 = 5.
        const S64 ox = Width(n) + Width(*r) - Width(box);
        const S64 oy = Height(n) + Height(*r) - Height(box);
        // Rectangles that meet only at a corner, or lie apart, stay separate.
        const BIT candidate = (ox > 0 && oy >= 0) || (ox == 0 && oy > 0);
        if (candidate) {
            const S64 boxArea = Width(box) * Height(box);
            const S64 areaN = Width(n) * Height(n);
            const S64 areaR = Width(*r) * Height(*r);
            const S64 overlap = std::max<S64>(ox, 0) * std::max<S64>(oy, 0);
            // The first test finds a pair that fills its box exactly, which matters for edge
            // neighbours, where the box equals the sum. The second accepts a box smaller than both
            // areas together: 10x10 squares shifted by (2,2) give 144 < 200 and merge, while a
            // shift of (5,5) gives 225 and leaves two overlapping records.
            if (boxArea + overlap - areaN - areaR == 0 || boxArea < areaN + areaR) {
                n.x1 = box.x1;
                n.y1 = box.y1;
                n.x2 = box.x2;
                n.y2 = box.y2;
                Remove_(r);
                // The grown n may now reach records already passed over, so the walk starts again;
                // each restart has removed one record, so it ends.
                r = first_;
                continue;
            }
        }
        r = r->next;
    }
}
