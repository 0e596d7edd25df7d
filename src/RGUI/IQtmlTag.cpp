/*
 * Implements the common base of a GUI tag tree: copying and cloning, layout, change detection,
 * clipped drawing and access to named properties. Layout turns each tag's equations into a
 * rectangle and hands that to the children as their parent area. Update compares a tag with the
 * fields kept from its snapshot and, on a difference, sets a countdown and takes a new snapshot;
 * drawing then narrows the clip on the way down and runs the countdown. Most walks skip twin
 * children, which also mark where the window index comes from. Copies come in three depths, chosen
 * by a per-thread mode that one copy uses up.
 */
#include "RGUI/IQtmlTag.h"

#include "Fwk/Log.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/QtmlTagRegistry.h"
#include "RGUI/UList.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace
{
// While this is on, FinishClone_ postpones the snapshot of a clone whose cloneSource is the tag
// being cloned; otherwise it takes the snapshot at once.
BIT TemplatesCopiedOnce = false;
#ifdef NDEBUG
BIT CheckShots = false;
#else
// With the check on, DiffersFromSnapshot rebuilds the compared fields from the snapshot and aborts
// if they disagree with shotFields_. Builds with NDEBUG start with it off.
BIT CheckShots = true;
#endif
} // namespace

IQtmlTag::IQtmlTag() = default;

namespace
{
// What the next base copy takes: everything, what a snapshot keeps (a snapshot about to be made),
// or everything but what a list row drops at once (a row about to be copied).
enum class BaseCopy : U08
{
    Full,
    Snapshot,
    Row,
};
// Kept per thread, so a scope open on one thread cannot change the depth of a copy made on
// another.
thread_local BaseCopy NextBaseCopy = BaseCopy::Full;
} // namespace

// The scopes do not nest: each destructor sets Full instead of the mode found on entry. That reset
// also covers a scope in which no tag was copied.
IQtmlTag::ShotCopyScope::ShotCopyScope() { NextBaseCopy = BaseCopy::Snapshot; }
IQtmlTag::ShotCopyScope::~ShotCopyScope() { NextBaseCopy = BaseCopy::Full; }
IQtmlTag::RowCopyScope::RowCopyScope() { NextBaseCopy = BaseCopy::Row; }
IQtmlTag::RowCopyScope::~RowCopyScope() { NextBaseCopy = BaseCopy::Full; }

IQtmlTag::IQtmlTag(const IQtmlTag& other) : IQtmlTag()
{
    // The mode is taken and reset in one step before any member is copied, so only the first tag
    // copied inside a scope is reduced. A further copy in the same scope is a full one.
    switch (std::exchange(NextBaseCopy, BaseCopy::Full)) {
    case BaseCopy::Snapshot:
        CopyForSnapshot_(other);
        break;
    case BaseCopy::Row:
        CopyForRow_(other);
        break;
    case BaseCopy::Full:
        *this = other;
        break;
    }
}

// A full copy is the row copy plus snapshot, compared fields, latest clone and children. A new
// member belongs either here or in one of the two helpers below, depending on whether rows and
// snapshots need it.
IQtmlTag& IQtmlTag::operator=(const IQtmlTag& other)
{
    if (&other == this)
        return *this;
    snapshot = other.snapshot;
    shotFields_ = other.shotFields_;
    lastClone = other.lastClone;
    children = other.children;
    CopyForRow_(other);
    return *this;
}

// Middle depth: everything CopyKept_ takes, plus equations, texts, links and the property table.
// Children, snapshot and lastClone stay as they were in the target.
void IQtmlTag::CopyForRow_(const IQtmlTag& other)
{
    CopyKept_(other);
    parent = other.parent;
    cloneSource = other.cloneSource;
    exprX = other.exprX;
    exprY = other.exprY;
    exprW = other.exprW;
    exprH = other.exprH;
    exprL = other.exprL;
    exprT = other.exprT;
    exprR = other.exprR;
    exprB = other.exprB;
    exprC = other.exprC;
    exprD = other.exprD;
    tooltip = other.tooltip;
    tagName = other.tagName;
    path = other.path;
    tagId = other.tagId;
    popupChildren = other.popupChildren;
    lastEvent = other.lastEvent;
    listEntry = other.listEntry;
    listBinding = other.listBinding;
    selectionBits = other.selectionBits;
    registrySlot = other.registrySlot;
    popupWindow = other.popupWindow;
    rowTemplate = other.rowTemplate;
    rowSource1 = other.rowSource1;
    rowSource2 = other.rowSource2;
    rowRoot = other.rowRoot;
    rowNode = other.rowNode;
    registerPending = other.registerPending;
    // Each variable by its own assignment: a table of the same class keeps its types.
    properties.resize(other.properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i)
        properties[i] = other.properties[i];
}

// Shared by all three copy depths, so a field added here also reaches every snapshot and every row
// copy.
void IQtmlTag::CopyKept_(const IQtmlTag& other)
{
    rect = other.rect;
    layoutModeX = other.layoutModeX;
    layoutModeY = other.layoutModeY;
    tooltipHoverFrames = other.tooltipHoverFrames;
    windowIndex = other.windowIndex;
    extraWidth = other.extraWidth;
    extraHeight = other.extraHeight;
    tooltipMouseX = other.tooltipMouseX;
    tooltipMouseY = other.tooltipMouseY;
    visualState = other.visualState;
    redrawCountdown = other.redrawCountdown;
    eventRaised = other.eventRaised;
    leaveRaised = other.leaveRaised;
    forcedVisualState = other.forcedVisualState;
    rowIndent = other.rowIndent;
    rowDepth = other.rowDepth;
    listCallbacks = other.listCallbacks;
    state = other.state;
    auxState = other.auxState;
    inputIndex = other.inputIndex;
    snapshotChildCount = other.snapshotChildCount;
    passive = other.passive;
    layoutForced = other.layoutForced;
    cachedParentRect = other.cachedParentRect;
    firstPassPending = other.firstPassPending;
    changed = other.changed;
    hasTooltip = other.hasTooltip;
    sourceLine = other.sourceLine;
    sourceHash = other.sourceHash;
    hovered = other.hovered;
    rowPending = other.rowPending;
    popupBuilt = other.popupBuilt;
    rowsSupplied = other.rowsSupplied;
    rowNumber = other.rowNumber;
    savedDrawColor = other.savedDrawColor;
}

void IQtmlTag::CopyForSnapshot_(const IQtmlTag& other)
{
    // What a full copy stripped for a snapshot holds: the kept fields, and the switches as the
    // copy's own table gave them (a copy without a table starts with both off).
    CopyKept_(other);
    if (!other.properties.empty())
        shotSwitches_ = SwitchesFor_(other);
    registrySlot = -1;
    registerPending = false;
}

// Returns the first two properties as flags, enabled then visible. An empty table gives both off;
// a table with a single entry makes at(1) throw.
std::array<BIT, 2> IQtmlTag::SwitchesFor_(const IQtmlTag& tag)
{
    if (tag.properties.empty())
        return {};
    // Read from copies: reading a variable of the table as a flag would give it that type.
    std::array<CQtmlVar, 2> flags;
    flags[0] = tag.properties.at(0);
    flags[1] = tag.properties.at(1);
    return {flags[0].Access<BIT>(), flags[1].Access<BIT>()};
}

IQtmlTag::~IQtmlTag()
{
    // Done first, while the members that describe the tag are still intact.
    Unregister();
    // The nodes that show this tag observe it without counting: they forget it now.
    if (listEntry)
        listEntry->ForgetTag(this);
    // The same node can be both listEntry and rowNode; the comparison keeps it from being told
    // twice.
    if (rowNode && rowNode.Get() != listEntry.Get())
        rowNode->ForgetTag(this);
    // A child may already have been given another parent, so the back pointer is cleared only
    // where it still names this tag.
    for (const Sx<IQtmlTag>& child : std::as_const(children).Items())
        if (child && child->parent == this)
            child->parent = nullptr;
    // Rows observe the list tag and the tag that holds them.
    for (const QtmlTagVec* rows : {&children, &popupChildren})
        if (!rows->IsShared())
            for (const Sx<IQtmlTag>& row : rows->Items())
                if (row)
                    row->ForgetListTag(this);
    // The lists are released last because the loops above still walk them.
    children.ReleaseOwned();
    popupChildren.ReleaseOwned();
}

// Clears both row sources that name the given tag, then repeats this for all descendants through
// children. Popup children of those descendants are not visited.
void IQtmlTag::ForgetListTag(const IQtmlTag* tag)
{
    if (rowSource1.Get() == tag)
        rowSource1.Release();
    if (rowSource2.Get() == tag)
        rowSource2.Release();
    for (const Sx<IQtmlTag>& child : std::as_const(children).Items())
        if (child)
            child->ForgetListTag(tag);
}

Sx<IQtmlTag> IQtmlTag::CopyItem(IQtmlTag*) { return {}; }
Sx<IQtmlTag> IQtmlTag::FillItem(IQtmlTag*) { return {}; }

namespace
{
// Null until SetWindowTransientQuery supplies a function. While it is null, EvalLayout never takes
// its shortcut and computes the rectangle on each call.
QtmlWindowIsTransient WindowIsTransient = nullptr;

// 32-bit wrap-around sums of markup values, without signed overflow.
S32 Sum(S32 a, S32 b) { return S32(U32(a) + U32(b)); }
S32 Difference(S32 a, S32 b) { return S32(U32(a) - U32(b)); }
} // namespace

void SetWindowTransientQuery(QtmlWindowIsTransient query) { WindowIsTransient = query; }

namespace
{
BIT FullRedraw = false;
} // namespace

void SetQtmlFullRedraw(BIT on) { FullRedraw = on; }
BIT IsQtmlFullRedraw() { return FullRedraw; }

// Resolves this tag's rectangle first, because the children receive it as their parent area. When
// EvalLayout reports that nothing needs doing, the whole subtree is skipped and keeps its
// rectangles.
void IQtmlTag::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                      const QtmlRect& window)
{
    layoutForced = false;
    if (EvalLayout(window, parentLeft, parentTop, parentRight, parentBottom, flags, false, force))
        return;
    // A pending row is filled only once its rectangle is non-empty and overlaps the screen, and
    // only in passes without flag bit 2. It happens before the loop below, so children added by
    // the filling are laid out in the same pass.
    if (rowPending && !(flags & 2) && rect.left < rect.right && rect.top < rect.bottom && rect.bottom > 0 &&
        rect.right > 0 && rect.top < CVideo::ScreenHeight() && rect.left < CVideo::ScreenWidth())
        (void)FillItem(parent);
    for (std::size_t i = 0; i < children.Size(); ++i) {
        const Sx<IQtmlTag> child = children.At(i);
        if (child && !child->IsTwin())
            child->Layout(rect.left, rect.top, rect.right, rect.bottom, flags, force, window);
    }
}

// Returns true when the old rectangle may stand, false after computing a new one. The shortcut
// needs an unchanged parent area, no forcing, a window index other than -1 and a query that calls
// the window not transient.
BIT IQtmlTag::EvalLayout(const QtmlRect&, S32& parentLeft, S32& parentTop, S32& parentRight, S32& parentBottom,
                         U32& flags, BIT forced, BIT force)
{
    layoutForced = forced || force;
    const QtmlRect given{parentLeft, parentTop, parentRight, parentBottom};
    if (given == cachedParentRect && !forced && !force) {
        const S32 window = GetWindowIndex();
        if (window != -1 && WindowIsTransient != nullptr && !WindowIsTransient(window))
            return true;
    }
    // Only passes with flag bit 1 record the parent area, so a pass without it cannot make a later
    // pass with it look already done.
    if (flags & 1)
        cachedParentRect = given;
    const S32 width = Difference(parentRight, parentLeft);
    const S32 height = Difference(parentBottom, parentTop);
    // Percent bases go in before any equation is evaluated below. Horizontal equations use the
    // parent's width, vertical ones its height; exprC and exprD get no base here.
    for (QtmlExprNode* node : {&exprX, &exprW, &exprL, &exprR})
        node->SetPercentBase(width);
    for (QtmlExprNode* node : {&exprY, &exprH, &exprT, &exprB})
        node->SetPercentBase(height);
    ResolveAxis(layoutModeX, rect.left, rect.right, exprX.EvalValueNode(), exprW.EvalValueNode(),
                exprL.EvalValueNode(), exprR.EvalValueNode(), exprC.EvalValueNode(), parentLeft, parentRight, flags,
                extraWidth);
    ResolveAxis(layoutModeY, rect.top, rect.bottom, exprY.EvalValueNode(), exprH.EvalValueNode(),
                exprT.EvalValueNode(), exprB.EvalValueNode(), exprD.EvalValueNode(), parentTop, parentBottom, flags,
                extraHeight);
    return false;
}

// Turns the set of given equations into the mode number that ResolveAxis switches on, so the two
// functions must change together. A given c wins over everything else. For example l and w alone
// make 0b0110, which is mode 6: near edge from l, far edge from w.
S32 IQtmlTag::ClassifyLayout(const QtmlExprNode& x, const QtmlExprNode& w, const QtmlExprNode& l,
                             const QtmlExprNode& r, const QtmlExprNode& c)
{
    // Given: the equation evaluates to a value ("-20" is an operator tree with no literal).
    const auto given = [](const QtmlExprNode& node) { return U32(node.EvalValueNode() != QtmlExprNotSet); };
    if (given(c))
        return 9;
    // Bits: x 8, w 4, l 2, r 1.
    const U32 set = given(x) << 3 | given(w) << 2 | given(l) << 1 | given(r);
    // Combinations not listed, such as x with r (0b1001), fall to mode 0 and fill the parent. With
    // l, w and r all given, x makes no difference.
    switch (set) {
    case 0b0000: return 0;
    case 0b0011: return 1;
    case 0b1000: return 2;
    case 0b0010: return 3;
    case 0b0001: return 4;
    case 0b1100: return 5;
    case 0b0110: return 6;
    case 0b0101: return 7;
    case 0b0100: return 8;
    case 0b0111:
    case 0b1111: return 10;
    default: return 0;
    }
}

// Computes both edges of one axis; the caller runs it once for x and once for y. Arguments that a
// mode does not name may hold QtmlExprNotSet and must not enter its sum. r is added to the
// parent's far edge, so a negative value insets: parent 0 to 100 with r = -10 ends at 90.
void IQtmlTag::ResolveAxis(S32 mode, S32& nearEdge, S32& farEdge, S32 x, S32 w, S32 l, S32 r, S32 c, S32 parentNear,
                           S32 parentFar, U32 flags, S32& extra)
{
    // Without flag bit 1 the extra size is cleared in the tag itself, since extra is a reference,
    // so that pass measures the tag without earlier growth.
    if (!(flags & 1))
        extra = 0;
    const S32 e = extra;
    switch (mode) {
    case 0: nearEdge = parentNear, farEdge = Sum(parentFar, e); break;
    case 1: nearEdge = Sum(parentNear, l), farEdge = Sum(Sum(parentFar, r), e); break;
    case 2: nearEdge = Sum(parentNear, x), farEdge = Sum(parentFar, e); break;
    case 3: nearEdge = Sum(parentNear, l), farEdge = Sum(parentFar, e); break;
    case 4: nearEdge = parentNear, farEdge = Sum(Sum(parentFar, r), e); break;
    // The comma order matters here and in mode 6: the far edge is built on the near edge just
    // assigned. Parent near 100, x = 10, w = 50 and e = 0 give 110 to 160.
    case 5: nearEdge = Sum(parentNear, x), farEdge = Sum(Sum(nearEdge, w), e); break;
    case 6: nearEdge = Sum(parentNear, l), farEdge = Sum(Sum(nearEdge, w), e); break;
    // Anchored at the far edge, so the extra size grows towards the near side. Parent 0 to 100, r
    // = -10, w = 30 and e = 5 give far 90 and near 90 - 35 = 55.
    case 7: farEdge = Sum(parentFar, r), nearEdge = Difference(farEdge, Sum(w, e)); break;
    case 8: nearEdge = parentNear, farEdge = Sum(Sum(parentNear, w), e); break;
    case 9: {
        // Centred; without w the extent is zero.
        const S32 middle = S32((S64(parentNear) + S64(parentFar)) >> 1);
        nearEdge = Sum(middle, c);
        farEdge = Sum(Sum(nearEdge, w == QtmlExprNotSet ? 0 : w), e);
        break;
    }
    // With flag bit 1 the tag stretches between l and r; without it the tag takes its own width w
    // from the parent's near edge. The extra size is not applied in either case.
    case 10:
        nearEdge = flags & 1 ? Sum(parentNear, l) : parentNear;
        farEdge = flags & 1 ? Sum(parentFar, r) : Sum(parentNear, w);
        break;
    default: break;
    }
}

void IQtmlTag::ClassifyLayoutModes()
{
    layoutModeX = ClassifyLayout(exprX, exprW, exprL, exprR, exprC);
    layoutModeY = ClassifyLayout(exprY, exprH, exprT, exprB, exprD);
}

// A twin answers with its own index; other tags take that of the nearest twin above them. Without
// such an ancestor the result is 0.
S32 IQtmlTag::GetWindowIndex() const
{
    if (IsTwin())
        return windowIndex;
    for (const IQtmlTag* up = parent; up != nullptr; up = up->parent)
        if (up->IsTwin())
            return up->windowIndex;
    return 0;
}

// A tag in mode 0 only mirrors its parent's width, so the walk follows first children until one
// has another mode, and measures that. It also stops at a tag with no children, or whose first
// child is null or a twin.
S32 IQtmlTag::GetInnerWidth() const
{
    const IQtmlTag* tag = this;
    while (tag->layoutModeX == 0 && tag->children.Size() > 0 && tag->children.At(0) && !tag->children.At(0)->IsTwin())
        tag = tag->children.At(0).Get();
    return Difference(tag->rect.right, tag->rect.left);
}

S32 IQtmlTag::GetInnerHeight() const
{
    const IQtmlTag* tag = this;
    while (tag->layoutModeY == 0 && tag->children.Size() > 0 && tag->children.At(0) && !tag->children.At(0)->IsTwin())
        tag = tag->children.At(0).Get();
    return Difference(tag->rect.bottom, tag->rect.top);
}

// Bits beyond the stored words read as 0. A negative index does too: -1 >> 5 stays -1, which as
// unsigned is larger than any word count.
U32 IQtmlTag::TestSelBit(S32 bit) const
{
    const U32 word = U32(bit >> 5);
    return word < selectionBits.size() ? selectionBits[word] >> (U32(bit) & 31) & 1 : 0;
}

// Indices above 8191 are ignored, which caps the growth here at 256 words. Only the lowest bit of
// value counts.
void IQtmlTag::SetSelBit(U32 bit, U32 value)
{
    if (bit > 8191)
        return;
    // Grows to the word that holds the bit, with new bits at 0: bit 40 needs (40 + 32) / 32 = 2
    // words.
    if (selectionBits.size() * 32 <= bit)
        selectionBits.resize((bit + 32) / 32, 0);
    U32& word = selectionBits[bit / 32];
    word = (word & ~(1u << (bit & 31))) | (value & 1) << (bit & 31);
}

// Ensures room for count bits and never shrinks. With one word stored, a count of 33 grows it to
// (33 + 31) / 32 = 2 words; zero or negative counts change nothing.
std::vector<U32>& IQtmlTag::ResizeSelBits(S32 count)
{
    if (count > 0 && U32(count - 1) >= selectionBits.size() * 32)
        selectionBits.resize((std::size_t(count) + 31) / 32, 0);
    return selectionBits;
}

S32 IQtmlTag::AutoSizeX()
{
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin())
            (void)child->AutoSizeX();
    return 0;
}

S32 IQtmlTag::AutoSizeY()
{
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin())
            (void)child->AutoSizeY();
    return 0;
}

Sx<IQtmlTag> IQtmlTag::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    // Stands in when the caller passes no flag word, so the dispatch below always has one to work
    // on.
    U32 none = 0;
    if (BeginInput(active, clip, stateWord))
        return {};
    return DispatchChildInput(active, clip, stateWord, inputFlags ? *inputFlags : none);
}

// Not a pure query: if the snapshot was deferred, the first call that gets past the changed flag
// builds it. A tag with neither a snapshot nor a deferred one counts as different.
BIT IQtmlTag::DiffersFromSnapshot()
{
    if (changed)
        return true;
    if (!snapshot) {
        if (shotDeferred_ == ShotDeferral::None)
            return true;
        TakeDeferredSnapshot_();
    }
    if (CheckShots && !(ShotFieldsOf_(*snapshot) == shotFields_)) {
        LogLine("GUI: the compared fields kept for " + path + " no longer match its snapshot");
        std::abort();
    }
    // Compares with the small copy of the fields, not the snapshot itself. Code that alters the
    // snapshot must therefore call KeepShotFields_ too.
    const ShotFields& was = shotFields_;
    return Enabled() != was.switches[0] || Visible() != was.switches[1] || visualState != was.visualState ||
           rect != was.rect || S32(children.Size()) != snapshotChildCount;
}

void SetQtmlShotCheck(BIT on) { CheckShots = on; }

IQtmlTag::ShotFields IQtmlTag::ShotFieldsOf_(const IQtmlTag& snapshot)
{
    // What Enabled() and Visible() answer for a snapshot, read without typing its table.
    return {snapshot.rect, snapshot.visualState,
            snapshot.properties.empty() ? snapshot.shotSwitches_ : SwitchesFor_(snapshot)};
}

void IQtmlTag::KeepShotFields_() { shotFields_ = ShotFieldsOf_(*snapshot); }

BIT IQtmlTag::CheckChanged() { return !passive && DiffersFromSnapshot(); }

// With force, the snapshot is taken before the changed flag is cleared, so the state that raised
// the flag becomes the new reference.
void IQtmlTag::UpdateChildren(BIT force)
{
    if (force)
        Snapshot();
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin())
            child->Update(force);
    changed = false;
}

void IQtmlTag::UpdateChildrenIfLive(BIT force)
{
    if (!passive)
        UpdateChildren(force);
}

// A difference here forces the whole non-passive subtree below, twins excepted, to take new
// snapshots and restart its countdowns. A passive tag stops the walk, so its children are not
// updated from here.
void IQtmlTag::Update(BIT force)
{
    if (passive)
        return;
    const BIT redo = force || DiffersFromSnapshot();
    if (redo)
        redrawCountdown = 3;
    UpdateChildren(redo);
}

BIT IQtmlTag::IsDirty(U32)
{
    BIT dirty = CheckChanged();
    // The child is asked before dirty is tested. With the operands swapped, one dirty tag would
    // stop the calls to all children after it.
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin())
            dirty = child->IsDirty(0) || dirty;
    return dirty;
}

// Returns true when there is nothing to draw. The colour is saved before the early return, and the
// clip is narrowed in the caller's variable for use by DrawChildren.
BIT IQtmlTag::BeginDraw(QtmlRect& clip, BIT parentVisible)
{
    savedDrawColor = CRender::GetDrawColor();
    layoutForced = false;
    if (!Visible() || !parentVisible)
        return true;
    // Intersects the inherited clip with the tag: a clip from 0 to 100 and a tag from 80 to 140
    // leave 80 to 100. Without overlap the result is empty and the tag is skipped.
    clip = {std::max(clip.left, rect.left), std::max(clip.top, rect.top), std::min(clip.right, rect.right),
            std::min(clip.bottom, rect.bottom)};
    CRender::SetClip(clip.left, clip.top, clip.right, clip.bottom);
    return clip.IsEmpty();
}

// Expects BeginDraw to have run, because it restores the colour saved there. The countdown drops
// once per call, so a tag skipped by Draw keeps its remaining count.
void IQtmlTag::DrawChildren(const QtmlRect& clip)
{
    const BIT visible = Visible();
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin())
            child->Draw(clip, visible);
    if (redrawCountdown > 0)
        --redrawCountdown;
    RestoreDrawColor(savedDrawColor);
}

namespace
{
BIT CollapseColourRestores = true;
} // namespace

void SetQtmlColourRestoresCollapsed(BIT on) { CollapseColourRestores = on; }

void RestoreDrawColor(U32 colour)
{
    // A tag that queued nothing leaves the colour as its last child restored it: a second request
    // of the same colour right behind the first changes nothing the renderer keeps. An idle
    // frame's walk would otherwise queue one such request for every tag it reaches.
    if (CollapseColourRestores) {
        // A zero count must be ruled out first, as count - 1 would wrap to a huge index.
        if (const U64 count = CRender::RequestCount(); count != 0) {
            const RenderRequest& last = CRender::Requests()[count - 1];
            if (last.kind == CRender::KindSetDrawColor && last.colour == colour)
                return;
        }
    }
    CRender::SetDrawColor(colour);
}

// The clip is taken by value, so narrowing it for one child does not affect its siblings.
void IQtmlTag::Draw(QtmlRect clip, BIT parentVisible)
{
    if (!BeginDraw(clip, parentVisible))
        DrawChildren(clip);
}

void IQtmlTag::Unregister() { ReleaseTagSlot(*this); }

void IQtmlTag::DumpTree() const
{
    LogLine(tagName + ":  " + path);
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i))
            child->DumpTree();
}

void IQtmlTag::DrawIn(const QtmlRect& area, BIT parentVisible) { Draw(area, parentVisible); }

void IQtmlTag::ScanExtentX(S32 rule, S32& extent, BIT& found, BIT relative, S32 outerSize)
{
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin() && child->Visible())
            child->ScanExtentX(rule, extent, found, relative, outerSize);
}

void IQtmlTag::ScanExtentY(S32 rule, S32& extent, BIT& found, BIT relative, S32 outerSize)
{
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin() && child->Visible())
            child->ScanExtentY(rule, extent, found, relative, outerSize);
}

// The returned reference points into the table and is no longer valid once the table is resized or
// released. An index outside the table makes at() throw.
CQtmlVar& IQtmlTag::Property(const std::string& name)
{
    return properties.at(FindPropertyIndex(name, PropertyNames(), PropertyIndex()));
}

// Access settles the variable's type as well as reading it, which is why even the getters below
// are not const and should be asked for the type the property is meant to have.
template <class T>
T& IQtmlTag::Typed_(const std::string& name)
{
    return Property(name).Access<T>();
}

std::string IQtmlTag::GetStringProperty(const std::string& name) { return Typed_<std::string>(name); }
QtmlText IQtmlTag::GetTextProperty(const std::string& name) { return Typed_<QtmlText>(name); }
S32 IQtmlTag::GetIntProperty(const std::string& name) { return Typed_<S32>(name); }

// Like the other setters, it raises the changed flag without comparing values, so writing the same
// value again still counts as a difference at the next Update.
std::string IQtmlTag::SetStringProperty(const std::string& name, std::string value)
{
    changed = true;
    return Typed_<std::string>(name) = std::move(value);
}

QtmlText IQtmlTag::SetTextProperty(const std::string& name, QtmlText value)
{
    changed = true;
    return Typed_<QtmlText>(name) = std::move(value);
}

BIT IQtmlTag::SetBoolProperty(const std::string& name, BIT value)
{
    changed = true;
    Typed_<BIT>(name) = value;
    return value;
}

S32 IQtmlTag::SetIntProperty(const std::string& name, S32 value)
{
    changed = true;
    Typed_<S32>(name) = value;
    return value;
}

// Swapping with empty temporaries gives the memory back, where clear() would keep the capacity.
// The two switches have to be read before the table goes.
void IQtmlTag::ReleaseBaseContent_()
{
    for (std::string* text : {&tagName, &path, &tagId, &lastEvent})
        std::string().swap(*text);
    for (QtmlExprNode* node : {&exprX, &exprY, &exprW, &exprH, &exprL, &exprT, &exprR, &exprB, &exprC, &exprD})
        *node = QtmlExprNode();
    tooltip = QtmlText();
    std::vector<U32>().swap(selectionBits);
    // "enabled" and "visible" lead every property list; without the table they are kept apart.
    shotSwitches_ = {FlagAt_(0), FlagAt_(1)};
    std::vector<CQtmlVar>().swap(properties);
}

void IQtmlTag::ReleaseCopiedContent()
{
    ReleaseBaseContent_();
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i))
            child->ReleaseCopiedContent();
}

void IQtmlTag::StripForSnapshot_()
{
    snapshot.Release();
    children.Discard();
    popupChildren.Discard();
    ReleaseBaseContent_();
    parent = nullptr;
    cloneSource = nullptr;
    lastClone.Release();
    listEntry.Release();
    listBinding.Release();
    popupWindow.Release();
    rowTemplate.Release();
    rowSource1.Release();
    rowSource2.Release();
    rowRoot.Release();
    rowNode.Release();
    // A snapshot is never laid out: it holds no slot and never registers.
    registrySlot = -1;
    registerPending = false;
}

// Runs on the snapshot, with tag as the live one. It renews only the switches, visual state and
// rectangle; the child count and the tag's own shotFields_ are left to the caller.
void IQtmlTag::RefreshSnapshot_(IQtmlTag& tag)
{
    shotSwitches_ = {tag.FlagAt_(0), tag.FlagAt_(1)};
    visualState = tag.visualState;
    rect = tag.rect;
}

// Completes a copied tag as an independent clone. Children are cloned before the snapshot step, so
// the child count recorded for a deferred snapshot is that of the finished clone.
void IQtmlTag::FinishClone_(const IQtmlTag& source, IQtmlTag* newParent)
{
    parent = newParent;
    // One registry slot belongs to one tag: a clone registers on its own first pass.
    registrySlot = -1;
    registerPending = true;
    // Only markup-built tags keep a latest clone; a clone holding one would chain every older one.
    lastClone.Release();
    // The list copied from the source is dropped first; otherwise the clones would be appended
    // behind the source's own children.
    children.ReleaseOwned();
    for (std::size_t i = 0; i < source.children.Size(); ++i)
        if (const Sx<IQtmlTag> child = source.children.At(i))
            children.Append(child->Clone(this));
    snapshot.Release();
    if (TemplatesCopiedOnce && cloneSource == &source) {
        shotDeferred_ = ShotDeferral::FromSource;
        snapshotChildCount = S32(children.Size());
    } else {
        Snapshot();
    }
    TakeItemTemplates();
    if (cloneSource != nullptr)
        cloneSource->lastClone = Sx<IQtmlTag>(this);
}

// Builds the postponed snapshot, then overwrites the compared fields with their values from the
// reference state, so changes made in between still show. For example, a kept rectangle starting
// at 0 and a current one at 10 are reported as different.
void IQtmlTag::TakeDeferredSnapshot_()
{
    const ShotDeferral from = shotDeferred_;
    const S32 childCount = snapshotChildCount;
    Snapshot();
    // Puts back the count recorded at deferral, so children added or removed since then are
    // noticed.
    snapshotChildCount = childCount;
    IQtmlTag& shot = *snapshot;
    if (from == ShotDeferral::Kept) {
        shot.shotSwitches_ = keptShot_.switches;
        shot.visualState = keptShot_.visualState;
        shot.rect = keptShot_.rect;
        KeepShotFields_();
        return;
    }
    // In this case the reference values are read only now, so the source must still exist and
    // still hold the state the clone started from.
    IQtmlTag& source = *cloneSource;
    shot.shotSwitches_ = {source.FlagAt_(0), source.FlagAt_(1)};
    shot.visualState = source.visualState;
    shot.rect = source.rect;
    KeepShotFields_();
}

// Keeps just the compared values instead of a whole copy of the tag. They are stored by value, so
// later changes to the tag do not touch them.
void IQtmlTag::DeferSnapshot_()
{
    snapshot.Release();
    keptShot_ = {SwitchesFor_(*this), visualState, rect};
    shotDeferred_ = ShotDeferral::Kept;
    snapshotChildCount = S32(children.Size());
}

void SetQtmlTemplatesCopiedOnce(BIT on) { TemplatesCopiedOnce = on; }
BIT QtmlTemplatesCopiedOnce() { return TemplatesCopiedOnce; }

// Finds which of n equal parts of the range lo to hi, hi excluded, contains v. Values outside the
// range give 0, as does n of 1 or less.
S32 SplitIndex(S32 n, S32 lo, S32 hi, S32 v)
{
    if (n <= 1)
        return 0;
    const S64 width = (S64(hi) - S64(lo)) / n;
    const S64 lastStart = S64(lo) + S64(n - 1) * width;
    // The last part also takes the remainder of the division. For n = 3 over 0 to 100 the width is
    // 33 and the last part starts at 66, so 99 gives 2, although 99 / 33 is 3.
    if (v >= lastStart && v < hi)
        return n - 1;
    // Also guards the division below: a range narrower than n has width 0, and an inverted one a
    // zero or negative width.
    if (width <= 0 || v < lo)
        return 0;
    const S64 part = (S64(v) - S64(lo)) / width;
    return part < n - 1 ? S32(part) : 0;
}
