#pragma once
// A collector of the rectangles of a picture that changed, with the rectangles of the last four
// frames kept in a ring of queues. Owners add during a frame, flush, walk the merged list, redraw
// and clear it. Main thread only.

#include "Main/Types/QTypes.h"

#include <array>
#include <cstddef>
#include <vector>

class DirtPile;

// One rectangle, half-open. Queue entries keep their links null; list records are linked.
struct DirtRect
{
    DirtPile* owner = nullptr;
    DirtRect* previous = nullptr;
    DirtRect* next = nullptr;
    S32 x1 = 0;
    S32 y1 = 0;
    S32 x2 = 0;
    S32 y2 = 0;
    BIT empty = true;
};

class DirtPile
{
public:
    // Queue 0 never holds more than this many rectangles: beyond it, the queue folds into its
    // bounding box, so a pile that is never flushed stays bounded.
    static constexpr std::size_t QueueLimit = 4096;

    DirtPile() = default;
    DirtPile(const DirtPile& other);
    DirtPile(DirtPile&& other) noexcept;
    DirtPile& operator=(DirtPile other) noexcept;
    ~DirtPile();

    void AddRect(S32 x1, S32 y1, S32 x2, S32 y2);
    void AddAll();
    // The bounding box of the pixels the graphics library's rasterisers visit for the shape;
    // arc angles are in the library's fixed-point format (256 << 16 is a full turn).
    void AddLine(S32 x1, S32 y1, S32 x2, S32 y2);
    void AddArc(S32 x, S32 y, S32 startAngle, S32 endAngle, S32 radius);
    void AddCircle(S32 x, S32 y, S32 radius);

    // Rebuilds the merged list from the four queues and moves the ring on by one frame.
    void Flush();

    DirtRect* First() const { return first_; }
    S32 Count() const { return count_; }
    void Offset(S32 dx, S32 dy);
    void ClipTo(S32 x1, S32 y1, S32 x2, S32 y2);
    void Clear();

    // Unlinks and frees r when it belongs to this pile; returns the record that followed it.
    DirtRect* Remove_(DirtRect* r);
    // Merges the rectangle into the list and appends it; null for an empty rectangle.
    DirtRect* Insert_(S32 x1, S32 y1, S32 x2, S32 y2);

private:
    void Absorb_(DirtRect& n);
    // The shape's square box, for shapes too large to walk.
    void AddRoundBox_(S32 x, S32 y, S32 radius);
    void Swap_(DirtPile& other) noexcept;

    std::array<std::vector<DirtRect>, 4> queues_;
    DirtRect* first_ = nullptr;
    DirtRect* last_ = nullptr;
    S32 count_ = 0;
};
