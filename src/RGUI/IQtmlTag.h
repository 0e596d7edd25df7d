#pragma once
// The base of every markup tag object: its place in the tag tree, its dotted path, its layout
// equations and laid-out rectangle, its tooltip, its typed property table, the state words of
// input and drawing, its list and popup bindings, and the snapshot that change detection compares
// against. Tags are made by the counted allocator and held through Sx; main thread only.
//
// Links that would keep a tree alive for ever do not count: the parent link, the template link
// (a markup-built tag's own, a clone's to its template) and the node-to-row links of UList are
// plain observers; children, the snapshot and the latest-clone link count. A snapshot holds no
// references at all.
//
// One name per virtual slot; other texts of the design call some of them otherwise:
//   HandleInput  - ProcessInput
//   AutoSizeX/Y  - AutoSizeWidth/AutoSizeHeight
//   DrawIn       - DrawAt
//   CopyItem     - Duplicate, CloneShell
//   FillItem     - CreateDeferred, Expand
//   TakeItemTemplates - CollectItems
//   operator=    - CopyBase

#include "RGUI/CQtmlVar.h"
#include "RGUI/QtmlExprNode.h"
#include "RGUI/QtmlNameTables.h"
#include "RGUI/QtmlPropertyIndex.h"
#include "RGUI/QtmlTagVec.h"
#include "RGUI/QtmlText.h"
#include "RGUI/QtmlThemeRef.h"
#include "RGUI/Sx/Sx.h"

#include <array>
#include <string>
#include <vector>

class IQtmlTag;
class QtmlPathMap;
class LQtmlTracker;
class UList;
class LQtmlTag;
class LQtmlTagPool;
template <class Store, class Record>
class LQtmlView;

// Notification of a list node: the node and an index (a position | 0x80000000 for removal).
using UListCallback = void (*)(Sx<UList>& node, U32 index);

// A rectangle in screen pixels; right and bottom exclusive.
// A markup-built tag's latest copy, which FindTag hands out. The path map keeps the handle's
// parts beside the tag's key, so that a look-up reads no tag: every change of the handle is
// passed on to the map the tag is registered in. A copy takes the handle only, never the
// registration.
class QtmlLatestCopy
{
public:
    QtmlLatestCopy() = default;
    QtmlLatestCopy(const QtmlLatestCopy& other) : copy_(other.copy_) {}
    ~QtmlLatestCopy() = default;
    QtmlLatestCopy& operator=(const QtmlLatestCopy& other) { return *this = other.copy_; }
    QtmlLatestCopy& operator=(const Sx<IQtmlTag>& copy)
    {
        copy_ = copy;
        Tell_();
        return *this;
    }
    QtmlLatestCopy& operator=(Sx<IQtmlTag>&& copy)
    {
        copy_ = std::move(copy);
        Tell_();
        return *this;
    }
    void Release()
    {
        copy_.Release();
        Tell_();
    }
    const Sx<IQtmlTag>& Handle() const { return copy_; }
    IQtmlTag* Get() const { return copy_.Get(); }
    IQtmlTag* operator->() const { return copy_.Get(); }
    explicit operator bool() const { return bool(copy_); }

private:
    friend class QtmlPathMap;
    void Tell_();

    Sx<IQtmlTag> copy_;
    QtmlPathMap* map_ = nullptr; // the map that registered the tag, or none
    U32 node_ = 0;               // the tag's entry there
};

struct QtmlRect
{
    S32 left = 0;
    S32 top = 0;
    S32 right = 0;
    S32 bottom = 0;
    BIT IsEmpty() const { return right <= left || bottom <= top; }
    BIT operator==(const QtmlRect&) const = default;
};

class IQtmlTag
{
public:
    IQtmlTag();
    // The base default constructor, then the base part of the source (operator=).
    IQtmlTag(const IQtmlTag& other);
    // Copies the base part field by field; class fields are not touched.
    IQtmlTag& operator=(const IQtmlTag& other);
    virtual ~IQtmlTag();

    // Keeps a copy of the base part, without children or references, for change detection.
    virtual void Snapshot() = 0;
    // A copy of the whole subtree under the new parent.
    virtual Sx<IQtmlTag> Clone(IQtmlTag* newParent) = 0;
    // A row copied from an item template, without children; empty for other classes.
    virtual Sx<IQtmlTag> CopyItem(IQtmlTag* newParent);
    // Builds a deferred row's content; empty for other classes.
    virtual Sx<IQtmlTag> FillItem(IQtmlTag* parent);
    virtual void Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                        const QtmlRect& window);
    virtual S32 AutoSizeX();
    virtual S32 AutoSizeY();
    virtual Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags);
    virtual void Update(BIT force);
    virtual BIT IsDirty(U32 deep);
    virtual void Draw(QtmlRect clip, BIT parentVisible);
    virtual void DrawIn(const QtmlRect& rect, BIT parentVisible);
    virtual BIT& Enabled() = 0;
    virtual BIT& Visible() = 0;

    // One type test per tag class (IsTwin, IsTtext, ...); a class answers its own.
#define QUILM_QTML_TYPE_TEST(cls, ...) \
    virtual BIT Is##cls() const { return false; }
    QUILM_QTML_TAG_CLASSES(QUILM_QTML_TYPE_TEST)
#undef QUILM_QTML_TYPE_TEST

    virtual void ScanExtentX(S32 rule, S32& extent, BIT& found, BIT relative, S32 outerSize);
    virtual void ScanExtentY(S32 rule, S32& extent, BIT& found, BIT relative, S32 outerSize);
    virtual S32 ContentWidth() { return 0; }
    virtual S32 ContentHeight() { return 0; }
    virtual void TakeItemTemplates() {}
    virtual const QtmlNameList& PropertyNames() const = 0;
    virtual const QtmlPropertyIndex& PropertyIndex() const = 0;

    // A change since the snapshot: enabled, visible, visual state, rectangle, child count or the
    // changed flag. A tag without a snapshot counts as changed.
    BIT DiffersFromSnapshot();
    // The same, but a passive tag reports none.
    BIT CheckChanged();
    // With force a snapshot first; then the non-window children's updates; clears `changed`.
    void UpdateChildren(BIT force);
    void UpdateChildrenIfLive(BIT force);
    // The first draw step: true when there is nothing to draw; else the clip narrowed to the
    // rectangle is the renderer's clip.
    BIT BeginDraw(QtmlRect& clip, BIT parentVisible);
    // The last draw step: the non-window children, the redraw countdown, the draw colour.
    void DrawChildren(const QtmlRect& clip);
    // Releases the registry slot: the first step of every class destructor (the base one runs
    // it again, to no effect).
    void Unregister();
    // Drops the borrowed links of this row and its cells to a list tag or holder that is going
    // away.
    void ForgetListTag(const IQtmlTag* tag);
    // Logs the tag's name and path, then its children's, depth first.
    void DumpTree() const;
    // On a tree made from markup once its copies are made: the texts, equations and property
    // table the copies took go, down the whole tree; each tag keeps its place in the tree, its
    // latest copy (which FindTag hands out), its switches, rectangle and visual state. Such a
    // tree is not copied again.
    void ReleaseCopiedContent();

    // The input step every class's input handling begins with: narrows the clip to the tag, turns
    // a tag clipped away (and not laid out anew this tick) passive, switches the input on for a
    // visible tag in an active window and off otherwise, keeps the input code and runs the
    // tooltip step. True when the tag takes no input this tick.
    BIT BeginInput(BIT& visible, QtmlRect& clip, S32& inputCode);
    // Hands the input to the children: the last child that answers with an event wins, else the
    // tag's own raised event. Window children open (code 3) as transient windows placed beside
    // the tag, and close again unless the code, the flags or a held button keep them.
    Sx<IQtmlTag> DispatchChildInput(BIT& visible, QtmlRect& clip, S32& inputCode, U32& flags);
    // Closes the window of every open window tag of the subtree, this one first.
    void CloseSubWindows();
    // Counts the ticks the cursor rests; on the 44th, over the tag, fills "tooltip.text" with the
    // tag's tooltip and opens the window "tooltip"; a move closes it and starts again.
    void UpdateTooltip(const QtmlRect& clip, BIT visible);

    // Typed properties by name. Setters set `changed` first; a name the class does not list is
    // the property table's out-of-range error, another type the variable's type error.
    std::string GetStringProperty(const std::string& name);
    QtmlText GetTextProperty(const std::string& name);
    S32 GetIntProperty(const std::string& name);
    std::string SetStringProperty(const std::string& name, std::string value);
    QtmlText SetTextProperty(const std::string& name, QtmlText value);
    BIT SetBoolProperty(const std::string& name, BIT value);
    S32 SetIntProperty(const std::string& name, S32 value);

    // Construction from markup, first step of every class constructor: parent, names, path,
    // source identity, the class's property table and the common attributes read through the
    // tracker. The class's two indexes are built with its first tag.
    void InitFromMarkup(const LQtmlView<LQtmlTagPool, LQtmlTag>& record, IQtmlTag* parentTag, LQtmlTracker& tracker,
                        const QtmlNameList& propertyNames, QtmlPropertyIndex& propertyIndex,
                        const QtmlNameList& creationNames, QtmlPropertyIndex& creationIndex, U32& instanceCounter);
    // Last step of every class constructor: the children from the records the tracker yields.
    void Instantiate(LQtmlTracker& tracker);

    // Attribute readers: each consumes one place of the tracker, given or not (the value text is
    // copied before the next read).
    static std::vector<QtmlExprNode> ParseExpressions(LQtmlTracker& tracker);
    // Fills the expression pool from the current place; how many it holds.
    static U32 ParseExprList(LQtmlTracker& tracker);
    // The next pooled expression; a not-set one once the pool is used up.
    static QtmlExprNode NextPooledExpr();
    static QtmlExprNode ParseExprNode(LQtmlTracker& tracker);
    static BIT ParseBoolAttr(LQtmlTracker& tracker, BIT fallback);
    static QtmlText ParseTextAttr(LQtmlTracker& tracker);
    static QtmlThemeRef ParseThemeRefAttr(LQtmlTracker& tracker, U32 kind);
    static std::string GetAttrString(LQtmlTracker& tracker);
    static BIT HasAttrValue(LQtmlTracker& tracker);

    // Layout: the rectangle from the ten equations against the parent rectangle. Flag 1 marks
    // the final pass (parent rectangle cached, auto-size extras kept and added); flag 2 makes no
    // deferred row content. EvalLayout answers true when it found nothing to recompute.
    BIT EvalLayout(const QtmlRect& clip, S32& parentLeft, S32& parentTop, S32& parentRight, S32& parentBottom,
                   U32& flags, BIT forced, BIT force);
    // The placement mode 0 to 10 of one axis from which of x, w, l, r and c are given.
    static S32 ClassifyLayout(const QtmlExprNode& x, const QtmlExprNode& w, const QtmlExprNode& l,
                              const QtmlExprNode& r, const QtmlExprNode& c);
    static void ResolveAxis(S32 mode, S32& nearEdge, S32& farEdge, S32 x, S32 w, S32 l, S32 r, S32 c, S32 parentNear,
                            S32 parentFar, U32 flags, S32& extra);
    // Both modes from the tag's equations.
    void ClassifyLayoutModes();
    // The open window that holds the tag: a window tag's own index (-1 while closed), else the
    // first window up the parent links, 0 (the main window) outside every window.
    S32 GetWindowIndex() const;
    // The extent of the first sized tag down the first-child chain.
    S32 GetInnerWidth() const;
    S32 GetInnerHeight() const;

    // Values and selection bits (bit i in word i / 32, bits 0 to 8191).
    S32 GetState() const { return state; }
    void SetState(S32 value) { state = value; }
    S32 GetAuxState() const { return auxState; }
    void SetAuxState(S32 value) { auxState = value; }
    U32 TestSelBit(S32 bit) const;
    void SetSelBit(U32 bit, U32 value);
    std::vector<U32>& ResizeSelBits(S32 count);
    void SetSelBits(const std::vector<U32>& words) { selectionBits = words; }

    // The content size of a resizer tag: its rectangle and the auto-size extra on each axis.
    S32 RszContentWidth() const { return rect.right - rect.left + extraWidth; }
    S32 RszContentHeight() const { return rect.bottom - rect.top + extraHeight; }

    // The property variable of a listed name (out-of-range error otherwise).
    CQtmlVar& Property(const std::string& name);

    // What the per-tick walks read of every tag comes first, on the object's first three cache
    // lines; the rest follows.
    IQtmlTag* parent = nullptr; // observer: the parent owns this tag
    Sx<IQtmlTag> snapshot;
    QtmlRect rect{QtmlExprNotSet, QtmlExprNotSet, QtmlExprNotSet, QtmlExprNotSet};
    QtmlTagVec children;
    std::vector<CQtmlVar> properties;
    S32 visualState = -1;
    S32 redrawCountdown = 3;
    S32 eventRaised = 0;
    S32 windowIndex = -1;
    S32 tooltipHoverFrames = 0;
    S32 snapshotChildCount = -1; // signed: the list binding writes -1
    S32 registrySlot = -1;
    U32 savedDrawColor = 0;
    BIT passive = false;
    BIT layoutForced = false;
    BIT changed = false;
    BIT hasTooltip = false;
    BIT hovered = false;
    BIT leaveRaised = false; // the raised event was "leave"
    BIT firstPassPending = true;
    BIT registerPending = true; // a class that joins the per-frame relayout registers once
private:
    std::array<BIT, 2> shotSwitches_{}; // a snapshot's "enabled" and "visible"
    // The snapshot's compared fields, kept beside the fields the walks read: change detection
    // compares them without reaching the snapshot object, a line further on cold caches.
    struct ShotFields
    {
        QtmlRect rect;
        S32 visualState = -1;
        std::array<BIT, 2> switches{};
        BIT operator==(const ShotFields&) const = default;
    };
    ShotFields shotFields_;

public:
    IQtmlTag* cloneSource = nullptr; // observer: this tag itself when built from markup
    QtmlLatestCopy lastClone;
    QtmlExprNode exprX, exprY, exprW, exprH, exprL, exprT, exprR, exprB, exprC, exprD;
    QtmlText tooltip;
    S32 layoutModeX = 0;
    S32 layoutModeY = 0;
    S32 extraWidth = 0;
    S32 extraHeight = 0;
    S32 tooltipMouseX = -1;
    S32 tooltipMouseY = -1;
    std::string tagName;
    std::string path;
    std::string tagId;
    QtmlTagVec popupChildren;
    S32 forcedVisualState = -1;
    std::string lastEvent;
    Sx<UList> listEntry;
    S32 rowIndent = 0;
    S32 rowDepth = 0;
    Sx<UList> listBinding;
    std::array<UListCallback, 7> listCallbacks{};
    S32 state = -1;
    S32 auxState = -1;
    std::vector<U32> selectionBits;
    S32 inputIndex = -1;
    QtmlRect cachedParentRect{-2, -2, -2, -2};
    S32 sourceLine = 0;
    U32 sourceHash = 0;
    Sx<IQtmlTag> popupWindow;
    BIT rowPending = false;
    BIT popupBuilt = false;
    BIT rowsSupplied = false; // the children are another list tag's shared rows
    Sx<IQtmlTag> rowTemplate;
    Sx<IQtmlTag> rowSource1; // a row's list tag: borrowed, the list tag holds its rows
    Sx<IQtmlTag> rowSource2; // the tag whose rows hold it: borrowed too
    Sx<UList> rowRoot;       // the node whose child the entry is
    Sx<UList> rowNode;       // the entry
    S32 rowNumber = 0;

protected:
    // The flag at a position of the property table, created false when still empty; a snapshot or
    // a released template, which holds no table, keeps the two switches apart.
    BIT& FlagAt_(U32 position)
    {
        return properties.empty() ? shotSwitches_.at(position) : properties.at(position).Access<BIT>();
    }
    // Leaves a copy of the base part fit to be a snapshot: no children, no references, no slot,
    // and of the base part only what change detection compares (the switches, the visual state
    // and the rectangle); every tag keeps a snapshot, so the rest would be a third copy of the
    // texts, equations and property tables of every tag.
    void StripForSnapshot_();
    // Takes a new snapshot's compared fields from the tag into this snapshot.
    void RefreshSnapshot_(IQtmlTag& tag);
    // Keeps the snapshot's compared fields beside the tag's own; after every change of them.
    void KeepShotFields_();
    static ShotFields ShotFieldsOf_(const IQtmlTag& snapshot);
    // Makes the deferred first snapshot: as the copy was when it was made.
    void TakeDeferredSnapshot_();
    // Puts off the first snapshot until change detection needs it, keeping what it compares as
    // the tag holds it now: most rows of a long list never come on screen.
    void DeferSnapshot_();
    // While one lives, the next base copy is a snapshot's: the fields StripForSnapshot_ keeps and
    // nothing else, so a snapshot never copies the texts, equations and table it would drop.
    struct ShotCopyScope
    {
        ShotCopyScope();
        ~ShotCopyScope();
        ShotCopyScope(const ShotCopyScope&) = delete;
        ShotCopyScope& operator=(const ShotCopyScope&) = delete;
    };
    // While one lives, the next base copy is a list row's: the whole base part but the children,
    // the snapshot and the latest clone, which a row copied from its template drops at once.
    struct RowCopyScope
    {
        RowCopyScope();
        ~RowCopyScope();
        RowCopyScope(const RowCopyScope&) = delete;
        RowCopyScope& operator=(const RowCopyScope&) = delete;
    };
    // The base fields a snapshot keeps; the copy a snapshot is made of.
    void CopyKept_(const IQtmlTag& other);
    void CopyForSnapshot_(const IQtmlTag& other);
    void CopyForRow_(const IQtmlTag& other);
    // The switches a snapshot of the tag takes, read without touching the tag's table.
    static std::array<BIT, 2> SwitchesFor_(const IQtmlTag& tag);
    // Empties the texts, equations, selection bits and property table, keeping the switches.
    void ReleaseBaseContent_();
    // The clone protocol after the class's own fields are copied: the new parent, clones of the
    // source's children, a fresh snapshot, the item templates and the template's latest clone.
    void FinishClone_(const IQtmlTag& source, IQtmlTag* newParent);

    // A copy of a markup-made tag made while templates are copied once takes its first snapshot
    // when change detection first needs it, from its template, which holds what the copy held
    // when it was made; a list row takes it from what it kept when it was made.
    enum class ShotDeferral : U08
    {
        None,
        FromSource,
        Kept,
    };
    ShotDeferral shotDeferred_ = ShotDeferral::None;
    struct KeptShot
    {
        std::array<BIT, 2> switches{};
        S32 visualState = -1;
        QtmlRect rect;
    };
    KeptShot keptShot_;

private:
    template <class T>
    T& Typed_(const std::string& name);

};

// The class side every tag class shares: snapshot, clone and the two switches, through the
// class's copy constructor (its own fields copied member by member) and two hooks a class may
// hide: OnSnapshot on a new snapshot object (to drop what a snapshot must not hold) and OnClone on
// a finished clone (to make what a clone holds afresh). Every property list starts with
// "enabled", "visible" and "gpudl", so the switches are read at positions 0 and 1.
template <class Derived>
class QtmlTagImpl : public IQtmlTag
{
public:
    void Snapshot() override
    {
        // Made once; later snapshots refresh only what change detection compares.
        shotDeferred_ = ShotDeferral::None;
        if (!snapshot || snapshot.Count() == 0) {
            Derived* shot;
            {
                const ShotCopyScope lightCopy;
                shot = new Derived(static_cast<const Derived&>(*this));
            }
            snapshot = Sx<IQtmlTag>(shot);
            static_cast<QtmlTagImpl&>(*snapshot).StripForSnapshot_();
            static_cast<Derived&>(*snapshot).OnSnapshot();
        } else {
            static_cast<QtmlTagImpl&>(*snapshot).RefreshSnapshot_(*this);
        }
        KeepShotFields_();
        snapshotChildCount = S32(children.Size());
    }
    // The copy constructor takes the source's fields; the protocol then gives the clone its parent,
    // clones of the children in order, its own snapshot and its template's latest-clone link.
    Sx<IQtmlTag> Clone(IQtmlTag* newParent) override
    {
        const Derived& source = static_cast<const Derived&>(*this);
        Sx<IQtmlTag> made(new Derived(source));
        Derived& clone = static_cast<Derived&>(*made);
        clone.FinishClone_(source, newParent);
        clone.OnClone();
        return made;
    }
    BIT& Enabled() override { return FlagAt_(0); }
    BIT& Visible() override { return FlagAt_(1); }

    // The hooks; a class that fills one declares it public.
    void OnSnapshot() {}
    void OnClone() {}

protected:
    QtmlTagImpl() = default;
    QtmlTagImpl(const QtmlTagImpl&) = default;
};

// Child-window switches of the input flags word.
constexpr U32 QtmlInputKeepWindows = 0x20;  // child windows neither open nor close
constexpr U32 QtmlInputHoldOpen = 0x80;     // open child windows stay open (unless 0x40)
constexpr U32 QtmlInputHoldCancel = 0x40;
constexpr U32 QtmlInputFarEdge = 0x100;     // placed against the tag's right edge
constexpr U32 QtmlInputAbove = 0x200;       // placed above the tag
// The input code that asks for child windows to open.
constexpr S32 QtmlInputOpenWindows = 3;
// Ticks the cursor rests before a tooltip shows.
constexpr S32 QtmlTooltipDelay = 44;

// Whether the layout of an open window's tags is evaluated in every pass (a transient window: a
// menu or a popup). The window registry installs its answer; until then every window counts as
// transient, which costs time but never leaves a stale rectangle.
using QtmlWindowIsTransient = BIT (*)(S32 windowIndex);
void SetWindowTransientQuery(QtmlWindowIsTransient query);

// While set (the program's own start-up), markup-made trees are copied once and never change
// afterwards: each window's tree gives up what its copy took from it as soon as the copy is made,
// and the copies take their first snapshots when first compared (most windows never open).
void SetQtmlTemplatesCopiedOnce(BIT on);
BIT QtmlTemplatesCopiedOnce();

// The draw pass's full-redraw flag: set while it redraws the regions over a window, so that tags
// draw their own content whatever their redraw countdown.
void SetQtmlFullRedraw(BIT on);
BIT IsQtmlFullRedraw();

// Whether change detection checks the compared fields it keeps beside a tag against the tag's
// snapshot object, and stops the program on a difference (a change of a snapshot nobody kept):
// on in a debug build, and the test programs turn it on.
void SetQtmlShotCheck(BIT on);

// Sets the draw colour back for the requests that follow, unless the last request queued already
// set that colour. Collapsing is on by default; tests compare against the request stream without it.
void RestoreDrawColor(U32 colour);
void SetQtmlColourRestoresCollapsed(BIT on);

// The part of [lo, hi) split into n parts that holds v; 0 when none does or n < 2.
S32 SplitIndex(S32 n, S32 lo, S32 hi, S32 v);
