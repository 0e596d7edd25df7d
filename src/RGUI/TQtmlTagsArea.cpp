// The dock area: its tools' bands along the four sides, the strips that dock, size and undock
// them by dragging, and the records it keeps in the settings store.

#include "RGUI/TQtmlTags.h"

#include "Fwk/Geometry/Geometry.h"
#include "Fwk/StringUtils.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlThemeEntry.h"

#include <algorithm>

namespace
{
// These numbers index Mask and the used flags in Draw, and the settings store keeps them as they
// are, so renumbering a side would misread saved records.
constexpr S32 Left = 0, Top = 1, Right = 2, Bottom = 3;
// The width of the frame between the bands and the content.
constexpr S32 Frame = 3;
// The entries stand in the order of the side numbers, because GrabMask_ looks them up by side.
constexpr U32 Mask[4] = {CDragTracker::Left, CDragTracker::Top, CDragTracker::Right, CDragTracker::Bottom};

void QueueLine(S32 x1, S32 y1, S32 x2, S32 y2, U32 colour) { CRender::Line(x1, y1, x2, y2, colour, 1, 0); }

// The pointer leads into the vector itself, so it holds only while the vector is unchanged; an
// empty list gives null, which callers test.
const U32* FirstOf(const std::vector<U32>& colours) { return colours.empty() ? nullptr : &colours.front(); }
} // namespace

Tarea::Tarea(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    dragTracker = Sx<CDragTracker>(new CDragTracker());
    dragSplit = -1;
    Instantiate(tracker);
    // A tool's number is its position in tools, not its child index: with tools at children 1 and
    // 3, number 1 means child 3. LoadToolAreas has to follow this loop, since it finds its tools
    // by number.
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && child->IsTtool())
            tools.push_back(U32(i));
    clientRect = {};
    dragMove = {};
    LoadToolAreas();
}

// HandleInput makes a new tracker when it finds none, so dropping it here is enough.
void Tarea::OnSnapshot() { dragTracker.Release(); }

// A drag is tied to the tracker and the dragMove it was begun with, so the tag gets a fresh
// tracker, no split being dragged and no movement.
void Tarea::OnClone()
{
    dragTracker = Sx<CDragTracker>(new CDragTracker());
    dragSplit = -1;
    dragMove = {};
}

// Null means the number is out of range, or the child behind it is gone or is no tool. The pointer
// is borrowed from the children.
Ttool* Tarea::ToolAt(U32 number) const
{
    if (number >= tools.size() || tools[number] >= children.Size())
        return nullptr;
    const Sx<IQtmlTag> child = children.At(tools[number]);
    return child && child->IsTtool() ? static_cast<Ttool*>(child.Get()) : nullptr;
}

std::string Tarea::StoreKey() const { return IntToHexText((U64(sourceHash) << 32) | U32(sourceLine), 16); }

// A record is four values: 0, the tool's number, the side and the size. A first value other than 0
// ends the list.
void Tarea::LoadToolAreas()
{
    const CConfigManager& store = CMain::Settings();
    const std::string key = StoreKey();
    splits.clear();
    // A list long enough to wrap the index ends there.
    for (U32 i = 0; i <= UINT32_MAX - 4 && store.GetS32(Section, key, 1, i) == 0; i += 4) {
        const U32 number = U32(store.GetS32(Section, key, 0, i + 1));
        const S32 side = store.GetS32(Section, key, 0, i + 2);
        const S32 size = store.GetS32(Section, key, 0, i + 3);
        Ttool* tool = ToolAt(number);
        // A record is passed over when its tool is missing, its side or size is out of range, or
        // an earlier record has docked the tool. It takes no place in splits, so areaSplit always
        // matches the position pushed: records for tools 0, 9 and 1, with no tool 9, give
        // positions 0 and 1.
        if (tool == nullptr || side < Left || side > Bottom || size < 0 || tool->areaSlot != -1)
            continue;
        tool->areaSlot = side;
        tool->areaSplit = S32(splits.size());
        splits.push_back({number, size, side, 0});
    }
}

// The closing 1 ends the list, so values left from a longer one behind it are not read. Two splits
// fill entries 0 to 7 and put the 1 at entry 8.
void Tarea::SaveToolAreas() const
{
    CConfigManager& store = CMain::Settings();
    const std::string key = StoreKey();
    U32 at = 0;
    for (const ToolSplit& split : splits) {
        (void)store.SetS32(Section, key, 0, at);
        (void)store.SetS32(Section, key, S32(split.tool), at + 1);
        (void)store.SetS32(Section, key, split.side, at + 2);
        (void)store.SetS32(Section, key, split.size, at + 3);
        at += 4;
    }
    (void)store.SetS32(Section, key, 1, at);
}

void Tarea::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                   const QtmlRect& window)
{
    layoutForced = false;
    // A drag is passed in as a change of its own, because it alters band sizes while the parent's
    // rectangle stays put.
    if (EvalLayout(window, parentLeft, parentTop, parentRight, parentBottom, flags, dragSplit != -1, force))
        return;
    // The bands are cut from this rectangle in the order of splits, so an earlier one keeps the
    // corner. In 800 by 600, a left band of 100 takes {0, 0, 100, 600}, and a top band of 50 after
    // it takes {100, 0, 800, 50}.
    QtmlRect free = rect;
    for (const ToolSplit& split : splits) {
        Ttool* tool = ToolAt(split.tool);
        if (tool == nullptr)
            continue;
        QtmlRect band;
        switch (split.side) {
        case Left:
            free.left = QtmlPlus(free.left, split.size);
            band = {rect.left, free.top, free.left, free.bottom};
            break;
        case Top:
            free.top = QtmlPlus(free.top, split.size);
            band = {free.left, rect.top, free.right, free.top};
            break;
        case Right:
            free.right = QtmlMinus(free.right, split.size);
            band = {free.right, free.top, rect.right, free.bottom};
            break;
        case Bottom:
            free.bottom = QtmlMinus(free.bottom, split.size);
            band = {free.left, free.bottom, free.right, rect.bottom};
            break;
        default: continue;
        }
        tool->Layout(band.left, band.top, band.right, band.bottom, flags, force, window);
    }
    // The frame is taken off all four sides, with or without a band, which leaves room for the
    // strips that Draw paints and GrabMask_ tests. From {100, 50, 800, 600} the content gets {103,
    // 53, 797, 597}.
    free = {QtmlPlus(free.left, Frame), QtmlPlus(free.top, Frame), QtmlMinus(free.right, Frame),
            QtmlMinus(free.bottom, Frame)};
    // Docked tools have been laid out in their bands above, and undocked ones get no layout here.
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin() && !child->IsTtool())
            child->Layout(free.left, free.top, free.right, free.bottom, flags, force, window);
    clientRect = {free.left, free.top, free.right, free.bottom};
}

// Frees the tools whose band has been dragged down to nothing, and those whose areaSplit points at
// no split.
void Tarea::UndockEmpty_()
{
    for (U32 number = 0; number < tools.size(); ++number) {
        Ttool* tool = ToolAt(number);
        if (tool == nullptr || tool->areaSlot == -1)
            continue;
        const S32 at = tool->areaSplit;
        if (at >= 0 && std::size_t(at) < splits.size() && splits[std::size_t(at)].size > 0)
            continue;
        // Erasing moves the later splits down by one, so the tools that refer to them must follow:
        // with splits 0, 1 and 2, removing 1 turns an areaSplit of 2 into 1.
        if (at >= 0 && std::size_t(at) < splits.size()) {
            splits.erase(splits.begin() + at);
            for (U32 other = 0; other < tools.size(); ++other)
                if (Ttool* later = ToolAt(other); later != nullptr && later->areaSplit > at)
                    --later->areaSplit;
        }
        tool->areaSlot = -1;
        tool->areaSplit = -1;
    }
}

std::vector<U32> Tarea::FreeTools_() const
{
    std::vector<U32> free;
    for (U32 number = 0; number < tools.size(); ++number)
        if (const Ttool* tool = ToolAt(number); tool != nullptr && tool->areaSlot == -1)
            free.push_back(number);
    return free;
}

// Searches from the end, so the split added last on the side wins; -1 means the side has none.
S32 Tarea::SplitOnSide_(S32 side) const
{
    for (std::size_t k = splits.size(); k-- > 0;)
        if (splits[k].side == side)
            return S32(k);
    return -1;
}

namespace
{
// The grab strip of a side around the client rectangle {left, top, right, bottom}.
QtmlRect StripOf(S32 side, const std::array<S32, 4>& c)
{
    // The strips lie just outside the client rectangle and leave out the frame's corners. For
    // {103, 53, 797, 597} the left strip is {100, 53, 103, 597} and the right one {797, 53, 800,
    // 597}.
    switch (side) {
    case Left: return {QtmlMinus(c[0], Frame), c[1], c[0], c[3]};
    case Top: return {c[0], QtmlMinus(c[1], Frame), c[2], c[1]};
    case Right: return {c[2], c[1], QtmlPlus(c[2], Frame), c[3]};
    default: return {c[0], c[3], c[2], QtmlPlus(c[3], Frame)};
    }
}
} // namespace

U32 Tarea::GrabMask_(S32 x, S32 y, const QtmlRect& clip, BIT anyFree) const
{
    U32 mask = 0;
    for (S32 side = Left; side <= Bottom; ++side) {
        // A side without a band can be grabbed only while there is a free tool to dock on it.
        if (!anyFree && SplitOnSide_(side) < 0)
            continue;
        const QtmlRect s = StripOf(side, clientRect);
        if (PointInRectClipped(x, y, s.left, s.top, s.right, s.bottom,
                               SIntRect{clip.left, clip.top, clip.right, clip.bottom}))
            mask |= Mask[side];
    }
    return mask;
}

void Tarea::DockFreeTool_(S32 side, S32 x, S32 y)
{
    const std::vector<U32> free = FreeTools_();
    if (free.empty()) {
        // The caller has already begun the drag, so it is ended when there is nothing to dock.
        dragTracker->End();
        return;
    }
    const BIT across = side == Top || side == Bottom;
    // The grab's place along the strip picks among the free tools: x counts on the top and bottom,
    // y on the left and right.
    const S32 pick = across ? SplitIndex(S32(free.size()), clientRect[0], clientRect[2], x)
                            : SplitIndex(S32(free.size()), clientRect[1], clientRect[3], y);
    const U32 number = free[std::size_t(pick)];
    Ttool* tool = ToolAt(number);
    tool->areaSlot = side;
    // Both indices are taken before the push, so they name the new split. It starts at size 0 and
    // grows with the drag; if it is still 0 when the drag ends, UndockEmpty_ frees the tool again.
    tool->areaSplit = S32(splits.size());
    dragSplit = S32(splits.size());
    splits.push_back({number, 0, side, 0});
}

// While a drag runs, the split's size follows dragMove and is saved. Otherwise empty bands are
// undocked and a new grab is looked for. In both cases the children get their input afterwards.
Sx<IQtmlTag> Tarea::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    if (registerPending) {
        (void)RegisterTagSlot(*this);
        registerPending = false;
    }
    if (BeginInput(active, clip, stateWord))
        return {};
    if (!dragTracker)
        dragTracker = Sx<CDragTracker>(new CDragTracker());
    CDragTracker& drag = *dragTracker;
    if (drag.Update()) {
        if (dragSplit >= 0 && std::size_t(dragSplit) < splits.size()) {
            ToolSplit& split = splits[std::size_t(dragSplit)];
            // The size is worked out from startSize, not from the last size, so dragMove counts as
            // the whole movement since the grab. Right and bottom bands grow as their edge moves
            // back: 100 with a move of -30 becomes 130. The 64-bit sum cannot overflow before the
            // clamp.
            S64 size = split.startSize;
            switch (split.side) {
            case Left: size += dragMove[0]; break;
            case Top: size += dragMove[1]; break;
            case Right: size -= dragMove[2]; break;
            case Bottom: size -= dragMove[3]; break;
            default: break;
            }
            split.size = S32(std::clamp<S64>(size, 0, INT32_MAX));
        }
        SaveToolAreas();
    } else {
        // This has to come before UndockEmpty_, which may erase splits and so shift what the index
        // means.
        dragSplit = -1;
        UndockEmpty_();
        const S32 x = CInput::Key(128, 0), y = CInput::Key(129, 0);
        const U32 mask = GrabMask_(x, y, clip, !FreeTools_().empty());
        // The movement and the start sizes are set before Begin, which is given pointers into
        // dragMove; the drag branch reads both on later calls.
        dragMove = {};
        for (ToolSplit& split : splits)
            split.startSize = split.size;
        if (drag.Begin(&dragMove[0], &dragMove[1], &dragMove[2], &dragMove[3], mask)) {
            const S32 side = (mask & CDragTracker::Left)  ? Left
                             : (mask & CDragTracker::Top) ? Top
                             : (mask & CDragTracker::Right) ? Right
                                                            : Bottom;
            // A band already on the side is resized; only a side without one takes a free tool.
            if (const S32 used = SplitOnSide_(side); used >= 0)
                dragSplit = used;
            else
                DockFreeTool_(side, x, y);
        }
    }
    U32 none = 0;
    U32& flags = inputFlags ? *inputFlags : none;
    const U32 before = flags;
    Sx<IQtmlTag> result = DispatchChildInput(active, clip, stateWord, flags);
    // Whatever the children change in the flags is undone, so the caller finds its word as it was.
    flags = before;
    return result;
}

void Tarea::Update(BIT force)
{
    (void)QtmlUpdateFrame(*this, force, [this] { return dragSplit != -1; }, false);
}

// The -1 keeps the children from being asked. A drag alone makes the area dirty, unless the tag is
// passive.
BIT Tarea::IsDirty(U32) { return QtmlDirtyFrame(*this, (dragSplit != -1 || CheckChanged()) && !passive, -1); }

void Tarea::DrawSplitterH(U32 colour, S32 x1, S32 y, S32 x2)
{
    const S32 end = QtmlMinus(x2, 1);
    QueueLine(x1, y, end, y, 0);
    QueueLine(x1, QtmlPlus(y, 1), end, QtmlPlus(y, 1), colour);
    QueueLine(x1, QtmlPlus(y, 2), end, QtmlPlus(y, 2), 0);
}

void Tarea::DrawSplitterV(U32 colour, S32 x, S32 y1, S32 y2)
{
    const S32 end = QtmlMinus(y2, 1);
    QueueLine(x, y1, x, end, 0);
    QueueLine(QtmlPlus(x, 1), y1, QtmlPlus(x, 1), end, colour);
    QueueLine(QtmlPlus(x, 2), y1, QtmlPlus(x, 2), end, 0);
}

void Tarea::DrawHandleStrip(const std::vector<U32>& colours, S32 x1, S32 y1, S32 x2, S32 y2, BIT horizontal)
{
    if (colours.empty())
        return;
    const S32 from = horizontal ? x1 : y1;
    const S32 to = horizontal ? x2 : y2;
    const S32 across = horizontal ? y1 : x1;
    const auto line = [horizontal](S32 a, S32 b, S32 at, U32 colour) {
        if (horizontal)
            QueueLine(a, at, b, at, colour);
        else
            QueueLine(at, a, at, b, colour);
    };
    // The far edge is exclusive, so the lines stop one short of it.
    const S32 end = QtmlMinus(to, 1);
    line(from, end, across, 0);
    line(from, end, QtmlPlus(across, 2), 0);
    const U32 n = U32(colours.size());
    const U32 part = U32(QtmlMinus(to, from)) / n;
    S32 start = from;
    for (U32 k = 0; k < n; ++k) {
        // The last part runs to the end and takes up what the division leaves over: three colours
        // from 0 to 100 have parts of 33, drawn 0 to 33, 33 to 66 and 66 to 99.
        const S32 stop = k + 1 == n ? end : QtmlPlus(start, S32(part));
        line(start, stop, QtmlPlus(across, 1), colours[k]);
        start = stop;
    }
}

void Tarea::Draw(QtmlRect clip, BIT parentVisible)
{
    if (BeginDraw(clip, parentVisible))
        return;
    if (OwnDrawDue(*this)) {
        const std::array<S32, 4>& c = clientRect;
        std::array<BIT, 4> used{};
        std::vector<U32> handles;
        for (U32 number = 0; number < tools.size(); ++number) {
            Ttool* tool = ToolAt(number);
            if (tool == nullptr)
                continue;
            const QtmlThemeEntry& colours = tool->color.Resolve();
            // An undocked tool lends its first fore colour to the handles on the sides without a
            // band.
            if (tool->areaSlot == -1) {
                if (const U32* fore = FirstOf(colours.foreColours))
                    handles.push_back(*fore);
                continue;
            }
            if (tool->areaSlot < Left || tool->areaSlot > Bottom)
                continue;
            // The side is marked before the colour is looked up, so a docked tool without a back
            // colour still keeps the handles off its side.
            used[std::size_t(tool->areaSlot)] = true;
            const U32* back = FirstOf(colours.backColours);
            if (back == nullptr)
                continue;
            switch (tool->areaSlot) {
            case Left: DrawSplitterV(*back, QtmlMinus(c[0], Frame), c[1], c[3]); break;
            case Top: DrawSplitterH(*back, c[0], QtmlMinus(c[1], Frame), c[2]); break;
            case Right: DrawSplitterV(*back, c[2], c[1], c[3]); break;
            default: DrawSplitterH(*back, c[0], c[3], c[2]); break;
            }
        }
        // DrawHandleStrip draws nothing for an empty list, so one colour is put in to keep the
        // unused sides visible.
        if (handles.empty())
            handles.push_back(0xFFFFFFFF);
        for (S32 side = Left; side <= Bottom; ++side) {
            if (used[std::size_t(side)])
                continue;
            const QtmlRect s = StripOf(side, c);
            const BIT horizontal = side == Top || side == Bottom;
            DrawHandleStrip(handles, s.left, s.top, horizontal ? s.right : s.left, horizontal ? s.top : s.bottom,
                            horizontal);
        }
    }
    DrawChildren(clip);
}
