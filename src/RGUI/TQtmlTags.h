#pragma once
// The markup tag classes over their class layer (QtmlTagClass.h): the structural classes built
// from markup (windows, expanders, groups, state buttons, items, check boxes, radios,
// conditionals, tools, images, icons, sub and next markers, resizers, regions and the uses of
// custom tags); then the classes that lay out and draw: tables, texts, shapes, bitmaps, docks and
// tracks (their draws in TQtmlTagsDraw.cpp), scrolling canvases, list views and dock areas. Main
// thread only.

#include "Fwk/Geometry/Geometry.h"
#include "Main/Engine/CSpriteInstance.h"
#include "RGUI/CDragTracker.h"
#include "RGUI/IQtmlTag.h"
#include "RGUI/QtmlTagClass.h"
#include "RGUI/Lexer/QtmlTagFactory.h"
#include "RGUI/QtmlTagRegistry.h"
#include "RGUI/UList.h"
#include "_FileTypeClasses/QGEID.h"

#include <array>
#include <string_view>
#include <vector>

// A region written with a leading "$" inside a table or dock.
class Tfolder : public QtmlPlainTag<Tfolder, QtmlClassKind::Tfolder>
{
    using QtmlPlainTag::QtmlPlainTag;
};
// The use of a custom tag: the children its definition yields.
class Tcustom : public QtmlPlainTag<Tcustom, QtmlClassKind::Tcustom>
{
public:
    using QtmlPlainTag::QtmlPlainTag;
    // Redraws when a child would; never dirty itself.
    void Update(BIT force) override;
    BIT IsDirty(U32 deep) override;
};
class Tdiv : public QtmlPlainTag<Tdiv, QtmlClassKind::Tdiv>
{
    using QtmlPlainTag::QtmlPlainTag;
};
class Tsub : public QtmlPlainTag<Tsub, QtmlClassKind::Tsub>
{
    using QtmlPlainTag::QtmlPlainTag;
};
class Tnext : public QtmlPlainTag<Tnext, QtmlClassKind::Tnext>
{
public:
    using QtmlPlainTag::QtmlPlainTag;
    void Update(BIT force) override;
    // Answers only for a deep test; a table child is asked deeply when it has siblings.
    BIT IsDirty(U32 deep) override;

private:
    BIT AnyChildDirty_();
};

// Window modes.
constexpr S32 QtmlWinMenu = 1;
constexpr S32 QtmlWinSubmenu = 2;

class Twin : public QtmlTagClass<Twin, QtmlClassKind::Twin>
{
public:
    Twin(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Twin(const Twin&) = default;

    // The window manager placed the window: its rectangle is the one given.
    void Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                const QtmlRect& window) override;
    // What the expanders inside need beyond the window's own size; 0 without one.
    S32 AutoSizeX() override;
    S32 AutoSizeY() override;
    // Marks the children's pass for popups of a window anchored at its right edge (0x100) or its
    // bottom edge (0x200); a window that is not open takes no input.
    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;

    S32 dw = QtmlExprNotSet;
    S32 dh = QtmlExprNotSet;
    S32 dmode = QtmlExprNotSet;
    S32 mode = 0; // 1 "menu", 2 "submenu"
};

class Texp : public QtmlTagClass<Texp, QtmlClassKind::Texp>
{
public:
    Texp(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Texp(const Texp&) = default;

    // Folds the first child's content extent into the scan; not passed further down.
    void ScanExtentX(S32 rule, S32& extent, BIT& found, BIT relative, S32 outerSize) override;
    void ScanExtentY(S32 rule, S32& extent, BIT& found, BIT relative, S32 outerSize) override;

    BIT xonly = false;
    BIT yonly = false;
};

class Tstate : public QtmlTagClass<Tstate, QtmlClassKind::Tstate>
{
public:
    Tstate(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tstate(const Tstate&) = default;

    // The button in its mode: push buttons, the row-value cycler and the four menu roles.
    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;

    // The smallest all-ones mask that covers states - 1; -1 for 0 states or none given.
    static S32 MaskFor(S32 states);
    // The state's bit field of a word: shifted right by `bit` and masked. A bit not given counts as
    // 0, one beyond the word as 31, so the shift is always defined.
    S32 FieldOf(S32 word) const;

    S32 mode = 0; // 1 "menustrip" ... 7 "easy"
    S32 isMenuStrip = 0;
    S32 states = 1;
    S32 bit = 0;
    S32 stateMask = 1;
};

class Titem : public QtmlTagClass<Titem, QtmlClassKind::Titem>
{
public:
    Titem(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Titem(const Titem&) = default;

    // While one lives, the blocks of items let go are kept and the next items made take them, in
    // the order they went: a list view that makes its rows again neither frees nor allocates a
    // block for each row, which after much else was freed means a long walk of the heap each time.
    // What is left goes when the last one ends.
    class BlockReuse
    {
    public:
        BlockReuse();
        ~BlockReuse();
        BlockReuse(const BlockReuse&) = delete;
        BlockReuse& operator=(const BlockReuse&) = delete;
    };
    static void* operator new(std::size_t size);
    static void operator delete(void* block, std::size_t size) noexcept;

    // A row of the list view under the list tag: this template's settings without children,
    // waiting for its content.
    Sx<IQtmlTag> CopyItem(IQtmlTag* newParent) override;
    // The waiting row's content: clones of its template's children, filled from its entry.
    Sx<IQtmlTag> FillItem(IQtmlTag* parent) override;
    // An item that stands for no entry redraws at every update; never dirty.
    void Update(BIT force) override;
    BIT IsDirty(U32 deep) override;
    // Selection of list rows, tabs and menu entries in the owner's mode (bits 10 and 11 of the
    // flags): single, multiple with Ctrl and Shift ranges, or toggled.
    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;

    S32 mode = 0; // 1 "lines" ... 7 "folder"
    S32 itemIndex = 0; // -2: the row stands for no entry
    BIT held = false;
    BIT dragEnabled = false;
    QtmlRect pressRect{-1, -1, -1, -1};
    BIT clickArmed = false;
    S32 pressX = -1;
    S32 pressY = -1;
};

// The nearest item among the tag and its ancestors, null for none: the row whose values the
// buttons, check boxes, radios and cells inside it show and edit.
Titem* FindEnclosingItem(IQtmlTag& tag);

class Tcheck : public QtmlTagClass<Tcheck, QtmlClassKind::Tcheck>
{
public:
    Tcheck(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tcheck(const Tcheck&) = default;

    void Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                const QtmlRect& window) override;
    void Draw(QtmlRect clip, BIT parentVisible) override;
    // Shows and toggles its bit; a check box with bit -1 is the master of the ones inside it.
    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;

    S32 mode = 0; // 1 "menu"
    S32 actRegister = 0; // a GUI bit register
    S32 actBit = 0;
};

class Tradio : public QtmlTagClass<Tradio, QtmlClassKind::Tradio>
{
public:
    Tradio(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tradio(const Tradio&) = default;

    void Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                const QtmlRect& window) override;
    void Draw(QtmlRect clip, BIT parentVisible) override;
    // Selected while its integer holds its value; stores the value when clicked.
    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;

    S32 mode = 0; // 1 "menu"
    S32 actRegister = 0; // a GUI state register
    S32 actValue = 0;
};

class Tif : public QtmlTagClass<Tif, QtmlClassKind::Tif>
{
public:
    Tif(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tif(const Tif&) = default;

    // A condition that does not hold moves the children off the screen.
    void Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                const QtmlRect& window) override;
    void Update(BIT force) override;
    BIT IsDirty(U32 deep) override;
    // Whether the condition holds now.
    BIT Matches() const;
    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;

    S32 stateRegister = 0;
    S32 stateBit = -1; // -1: compare the whole state register
    S32 stateValue = 0;
    BIT layoutMismatch = false;
    S32 lastMatch = -4; // -4: no update has run
};

class Ttool : public QtmlTagClass<Ttool, QtmlClassKind::Ttool>
{
public:
    Ttool(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Ttool(const Ttool&) = default;

    S32 docking = 0;
    QtmlThemeRef color;
    S32 areaSlot = -1; // the docked side, -1 floating
    S32 areaSplit = -1; // the dock area's record, -1 none
};

class Timg : public QtmlTagClass<Timg, QtmlClassKind::Timg>
{
public:
    Timg(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Timg(const Timg&) = default;

    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;

    // The frame of the state, plain or stretched by the image entry's mode.
    void Draw(QtmlRect clip, BIT parentVisible) override;

    QtmlThemeRef id;
    QtmlThemeRef color;
};

class Ticon : public QtmlTagClass<Ticon, QtmlClassKind::Ticon>
{
public:
    Ticon(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Ticon(const Ticon&) = default;

    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;
    // The cell's frame of the state; nothing without frames or colours.
    void Draw(QtmlRect clip, BIT parentVisible) override;

    QtmlThemeRef id;
    QtmlThemeRef color;
    S32 indexX = 0;
    S32 indexY = 0;
    S32 state = -1; // -1: follow the pointer state
};

class Trsz : public QtmlTagClass<Trsz, QtmlClassKind::Trsz>
{
public:
    Trsz(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Trsz(const Trsz&) = default;

    // The extents the expanders inside report, by the rules, become the extras.
    S32 AutoSizeX() override;
    S32 AutoSizeY() override;
    S32 ContentWidth() override { return RszContentWidth(); }
    S32 ContentHeight() override { return RszContentHeight(); }
    // A resizer answers no scan: an enclosing expander reports its content instead.
    void ScanExtentX(S32, S32&, BIT&, BIT, S32) override {}
    void ScanExtentY(S32, S32&, BIT&, BIT, S32) override {}

    S32 xrule = 0;
    S32 yrule = 0;
};

// ---- Tables, texts, shapes, bitmaps, docks and tracks ---------------------------------------

// Which entry of a theme list (colours or frames) a state value picks.
enum class QtmlStatePick
{
    Clamped,  // images and texts: -1 counts as 0, then the state as an unsigned number
    Unsigned, // rectangles: the state as an unsigned number (-1 picks entry 2^32 - 1 modulo n)
    First,    // lines: entry 0 whatever the state
};

// The entry a state picks (modulo the list's length); null for an empty list, which draws nothing.
template <class T>
const T* PickByState(const std::vector<T>& list, S32 state, QtmlStatePick rule)
{
    if (list.empty())
        return nullptr;
    const U32 s = rule == QtmlStatePick::First || (rule == QtmlStatePick::Clamped && state == -1) ? 0 : U32(state);
    return &list[s % list.size()];
}

// 32-bit wrap-around sums of screen values, without signed overflow.
inline S32 QtmlPlus(S32 a, S32 b) { return S32(U32(a) + U32(b)); }
inline S32 QtmlMinus(S32 a, S32 b) { return S32(U32(a) - U32(b)); }

// The entry a theme-reference property of the tag resolves to in the current theme.
const QtmlThemeEntry& QtmlEntryOf(IQtmlTag& tag, const char* property);

// Whether a tag queues its own requests in this draw: its redraw countdown runs or the draw pass
// redraws everything.
inline BIT OwnDrawDue(const IQtmlTag& tag) { return tag.redrawCountdown != 0 || IsQtmlFullRedraw(); }

// A grid of cells (its children, row by row) whose columns and rows are sized by "tw" and "th":
// pixels, "auto" (what the sized ones leave) or "rsz" (measured from the cells' content).
class Ttable : public QtmlTagClass<Ttable, QtmlClassKind::Ttable>
{
public:
    Ttable(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Ttable(const Ttable&) = default;
    BIT IsDirty(U32 deep) override;

    void Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                const QtmlRect& window) override;
    S32 AutoSizeX() override;
    S32 AutoSizeY() override;

    // One column's or row's laid-out extent.
    struct Span
    {
        S32 from = 0;
        S32 to = 0;
        BIT operator==(const Span&) const = default;
    };
    // The spans of a size list between lo and hi: sized entries anchored at the near or far side,
    // "auto" ones (and whatever lies between the first and the last) sharing the rest. `measured`
    // gives the sizes of "rsz" entries; a missing entry counts 0.
    static std::vector<Span> PlaceSpans(const std::vector<S32>& sizes, const std::vector<S32>& measured, S32 lo,
                                        S32 hi);

private:
    // The "rsz" columns (or rows) take the extents their cells report.
    void Measure_(BIT columns);
};

class Ttext : public QtmlTagClass<Ttext, QtmlClassKind::Ttext>
{
public:
    Ttext(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Ttext(const Ttext&) = default;

    void Draw(QtmlRect clip, BIT parentVisible) override;
    // Follows the drop-down list of a text named "selection", then the children's input.
    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;
    S32 ContentWidth() override;
    S32 ContentHeight() override;
    // The text as drawn: with "wrap", broken into lines that fit the tag's width.
    std::string ShownText();
    // Always a literal, whatever the text looks like; requests no redraw.
    void SetText(const std::string& text);
    // The colour the "contrast" rule measures (the list view's colour cells set it).
    void SetContrastColor(U32 colour) { contrastColour = colour; }

    // A clone looks its drop-down list up again (sharing the source's until then); a snapshot
    // holds none.
    void OnClone() { bindingPending = true; }
    void OnSnapshot() { boundList.Release(); }

    S32 align = 0; // 0 left, 1 right, 2 centre
    BIT hasKey = false;
    BIT ellipsis = false;
    BIT contrast = false;
    BIT wrap = false; // broken into lines at spaces to the tag's width
    U32 contrastColour = 0xFF000000;
    BIT bindingPending = true;
    Sx<IQtmlTag> boundList;
    BIT borrowedItems = false;

private:
    QGEID Font_();
};

// The colour of rectangle tags that takes the theme's place; this value means none.
constexpr U32 QtmlNoColourOverride = 0xFF00FF;

// The three shapes: a line along the top or left edge, an outline and a filled rectangle, in the
// theme colour "color" by state.
template <class Derived, QtmlClassKind Kind>
class QtmlShapeTag : public QtmlTagClass<Derived, Kind>
{
public:
    QtmlShapeTag(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
    {
        this->InitClass(record, parentTag, tracker);
        this->Property("color").template Set<QtmlThemeRef>(IQtmlTag::ParseThemeRefAttr(tracker, QtmlRefColour));
        this->Instantiate(tracker);
    }
    QtmlShapeTag(const QtmlShapeTag&) = default;
};

class Tline : public QtmlShapeTag<Tline, QtmlClassKind::Tline>
{
public:
    using QtmlShapeTag::QtmlShapeTag;
    Tline(const Tline&) = default;
    void Draw(QtmlRect clip, BIT parentVisible) override;
};

class Trect : public QtmlShapeTag<Trect, QtmlClassKind::Trect>
{
public:
    using QtmlShapeTag::QtmlShapeTag;
    Trect(const Trect&) = default;
    void Draw(QtmlRect clip, BIT parentVisible) override;
    void SetColor(U32 colour) { colorOverride = colour; }

    U32 colorOverride = QtmlNoColourOverride;
};

class Trectfill : public QtmlShapeTag<Trectfill, QtmlClassKind::Trectfill>
{
public:
    using QtmlShapeTag::QtmlShapeTag;
    Trectfill(const Trectfill&) = default;
    void Draw(QtmlRect clip, BIT parentVisible) override;
    void SetColor(U32 colour) { colorOverride = colour; }
    void SetColorValue(U64 value) { colorValue = value; }

    U32 colorOverride = QtmlNoColourOverride;
    U64 colorValue = ~U64(0); // the colour cell's value; all bits set: none
};

// A bitmap that application code hands over ("bmp", or the entry of "vec" that has the tag's size),
// or an animated sprite instance, drawn at the tag's top-left corner.
class Tbmp : public QtmlTagClass<Tbmp, QtmlClassKind::Tbmp>
{
public:
    Tbmp(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tbmp(const Tbmp&) = default;

    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;
    void Update(BIT force) override;
    void Draw(QtmlRect clip, BIT parentVisible) override;
    // Each stores its value and empties the other; the caller keeps owning the bitmaps.
    void SetBmp(BITMAP* bitmap);
    void SetVec(const QtmlBitmapList* list);
    // Shows the instance (an empty handle shows none) and makes the tag its owner.
    void SetSprite(const Sx<CSpriteInstance>& instance);
    // The bitmap this draw shows: the "vec" entry of the tag's size, else its first; else "bmp".
    BITMAP* ChooseBitmap();
    BIT SpriteIsLive() const { return sprite && sprite.Count() != 0; }

    void OnSnapshot() { sprite.Release(); }
    ~Tbmp() override;

    QtmlThemeRef colour;
    BIT bitmapChanged = true; // the shown bitmap changed or a sprite runs: three more redraws
    BITMAP* lastBitmap = nullptr;
    S32 lastClipBound = 0;
    Sx<CSpriteInstance> sprite;
    DirtPile dirt; // read by the update of animated bitmaps; nothing fills it yet
};

// Packs the tags that follow it along one side, or lays them out as equal tabs.
class Tdock : public QtmlTagClass<Tdock, QtmlClassKind::Tdock>
{
public:
    Tdock(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tdock(const Tdock&) = default;

    void Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                const QtmlRect& window) override;
    // Marks the children's pass for popups that open from the right (0x100) or the bottom (0x200).
    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;

    S32 mode = 0; // 0 none, 1 left, 2 top, 3 right, 4 bottom, 5 xtabs, 6 ytabs
};

// A slider: a thumb image dragged along a background image; "pos" runs from "beg" to "end".
class Ttrack : public QtmlTagClass<Ttrack, QtmlClassKind::Ttrack>
{
public:
    Ttrack(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Ttrack(const Ttrack&) = default;

    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;
    void Update(BIT force) override;
    void Draw(QtmlRect clip, BIT parentVisible) override;

    // The thumb along the axis: its half size, the usable track length and its near edge.
    struct Geometry
    {
        S32 half = 0;
        S64 length = 0;
        S32 thumb = 0;
    };
    // For a thumb of w x h and the values; a zero range puts the thumb at the start.
    Geometry Place(S32 w, S32 h, S32 beg, S32 end, S32 pos) const;
    // One input step after the prologue: the pointer, the left button's edge state (0 idle,
    // 1 pressed, 2 held, 3 released) and the clip; updates the state and, while dragging, "pos".
    void Drive(S32 x, S32 y, S32 button, const QtmlRect& clip);

    S32 mode = 2; // 1 horizontal, 2 vertical
    QtmlThemeRef background;
    QtmlThemeRef thumb;
    S32 cachedBeg = -1;
    S32 cachedEnd = -1;
    S32 cachedPos = -1;
};

// A scroll bar ("x", "y") or a progress bar ("xp", "yp") over "beg", "end", "pos" and "range": the
// scroll bars move "pos" by thumb drags, by their parent's arrow buttons and corner button.
class Tbar : public QtmlTagClass<Tbar, QtmlClassKind::Tbar>
{
public:
    Tbar(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tbar(const Tbar&) = default;

    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;
    void Update(BIT force) override;
    void Draw(QtmlRect clip, BIT parentVisible) override;

    // The thumb along the axis, from the near edge; an empty span gives a thumb over the whole bar.
    struct Thumb
    {
        S32 offset = 0;
        S32 length = 0;
    };
    Thumb PlaceThumb(S32 beg, S32 end, S32 pos, S32 range) const;
    // One input step after the prologue, from the pointer, the left button's edge state (0 idle,
    // 1 pressed, 2 held, 3 released) and the clip: buttons, repeat, corner, clamp and drag.
    void Drive(S32 x, S32 y, S32 button, const QtmlRect& clip);
    void StorePos(S32 pos);
    // Neither a snapshot nor a copy keeps the buttons of another copy; a copy finds its own.
    void OnSnapshot() { ReleaseButtons(); }
    void OnClone()
    {
        ReleaseButtons();
        firstInput = true;
        dragging = 0;
        repeatTarget = -1;
    }
    void ReleaseButtons()
    {
        for (Sx<IQtmlTag>* button : {&leftArrow, &rightArrow, &upArrow, &downArrow, &corner})
            button->Release();
    }

    S32 mode = 0; // 0 none, 1 "x", 2 "y", 3 "xp", 4 "yp"
    QtmlThemeRef background;
    QtmlThemeRef foreground;
    S32 dragging = 0;
    S32 dragAnchor = 0;
    S32 cachedBeg = -1;
    S32 cachedEnd = -1;
    S32 cachedPos = -1;
    S32 cachedRange = -1;
    BIT firstInput = true;
    Sx<IQtmlTag> leftArrow;
    Sx<IQtmlTag> rightArrow;
    Sx<IQtmlTag> upArrow;
    Sx<IQtmlTag> downArrow;
    Sx<IQtmlTag> corner;
    S32 repeatTarget = -1; // -1: no repeat runs
    F64 repeatStep = 4.0;
    S32 repeatButton = 0; // 1 left, 2 right, 3 up, 4 down
};

// Moves current a sixteenth of the way to target after target runs ahead by speed, which grows
// by a half away from zero; at least one unit while they differ.
S32 SmoothScrollStep(S32 current, S32& target, F64& speed);

// A view over content larger than itself, scrolled by the bars at its parent's path + ".scroll.xs"
// and ".scroll.ys": the bars, the content's extent, the offsets and the values of the last update.
struct QtmlScrollView
{
    // The offsets from the live bars; true when the content or an offset differs from the last
    // update's value.
    BIT ReadScrollBars();
    // On the first call the bars are looked up beside the view (a tag there that is no bar counts
    // as none); then both live bars are told the content's extent and the view's.
    void FeedScrollBars(const IQtmlTag& view);
    void ReleaseBars()
    {
        xBar.Release();
        yBar.Release();
    }

    BIT barsPending = true; // looked up by the first input pass
    Sx<IQtmlTag> xBar; // at the parent's path + ".scroll.xs"
    Sx<IQtmlTag> yBar; // at the parent's path + ".scroll.ys"
    S32 contentWidth = 1;
    S32 contentHeight = 1;
    S32 scrollX = 0;
    S32 scrollY = 0;
    S32 lastContentWidth = -1;
    S32 lastContentHeight = -1;
    S32 lastScrollX = -1;
    S32 lastScrollY = -1;
};

// A scrolling canvas: its content (its children, or those of a custom tag's insertion point) is
// laid out shifted by the positions of the bars at its parent's path + ".scroll.xs" and
// ".scroll.ys", which it tells the content's size and its own.
class Tbig : public QtmlTagClass<Tbig, QtmlClassKind::Tbig>, public QtmlScrollView
{
public:
    Tbig(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tbig(const Tbig&) = default;
    ~Tbig() override;

    void Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                const QtmlRect& window) override;
    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;

    // Neither a snapshot nor a copy keeps the bars of another copy; a copy finds its own.
    void OnSnapshot() { ReleaseBars(); }
    void OnClone()
    {
        ReleaseBars();
        barsPending = true;
    }
};

// Tells a scroll bar the content's extent and the view's: "beg" 0, "end" the content, "range" the
// view, and "pos" 0 while the content is smaller than the view, which then raises it to the view.
// A value is stored only when it differs, so a resting bar does not count as changed.
void FeedScrollBar(IQtmlTag& bar, S32& content, S32 view);

// ---- List views: multi-column lists and trees --------------------------------------------------

// The rows of a list view: its own children, or those of the innermost custom-tag insertion point
// when each level holds nothing else.
const QtmlTagVec& QtmlRowHolder(const IQtmlTag& list);

// What multi-column lists and trees share: the two scroll bars found beside them, the scrolled
// content, the values of the last update and the insertion marker, the clipboard of a pending
// copy or cut. The rows are the children; the templates they are copied from are kept apart.
template <class Derived, QtmlClassKind Kind>
class QtmlListTag : public QtmlTagClass<Derived, Kind>, public QtmlScrollView
{
public:
    QtmlListTag() = default;
    QtmlListTag(const QtmlListTag&) = default;

    // The marked entries go: from the shown list (the clipboard source) through the fourth
    // callback when that is a list of its own, else from the bound list at once.
    void RemoveMarkedRows()
    {
        if (!clipboardSource || clipboardSource.Count() == 0) {
            if (this->listBinding)
                this->listBinding->RemoveMarked(nullptr);
            return;
        }
        const Sx<UList> bound = this->listBinding;
        const Sx<UList> shown = clipboardSource;
        shown->RemoveMarked(shown.Get() != bound.Get() ? this->listCallbacks[3] : nullptr);
    }
    // A change of the layout values since the last update redraws; so does the base change.
    void Update(BIT force) override;
    BIT IsDirty(U32 deep) override;
    // The insertion marker over the rows, and the two places it was drawn before erased.
    void Draw(QtmlRect clip, BIT parentVisible) override;
    // The item callback of the view on every item that is not a branch.
    void ReportItems(const std::vector<Sx<UList>>& items);
    // Inserts the items into the list from the position on; reported when asked and a callback is set.
    void InsertItems(const std::vector<Sx<UList>>& items, const Sx<UList>& list, U32 position, BIT report);

    // A snapshot holds no references.
    void OnSnapshot()
    {
        Derived& self = static_cast<Derived&>(*this);
        self.ReleaseTemplates_();
        xBar.Release();
        yBar.Release();
        dropParent.Release();
        clipboard.clear();
        clipboardSource.Release();
    }

    S32 markerX = -1; // -1: no marker; -2: none, and the next layout runs
    S32 markerY = -1;
    S32 markerTicks = 0;
    std::array<S32, 2> drawnMarkerX{-1, -1};
    std::array<S32, 2> drawnMarkerY{-1, -1};
    U32 markerEraseColour = 0xFF202020;
    U32 markerFlags = 0; // 8: a white marker
    BIT dropShown = false;
    BIT copyPending = false;
    BIT cutPending = false;
    BIT clipboardTaken = false;
    Sx<UList> dropParent;
    S32 dropIndex = 0;
    std::vector<Sx<UList>> clipboard;
    Sx<UList> clipboardSource;

protected:
    // Whether a layout value differs from its copy of the last update (for a list also the view).
    BIT LayoutValuesMoved_() const;
    // The layout's first steps: registration, the scroll offsets from live bars and the base
    // evaluation. Null when nothing needs laying out; else the rows, after the direct children
    // were laid out against the list with the layout flags plus 2.
    const QtmlTagVec* BeginListLayout_(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags,
                                       BIT force, const QtmlRect& window);
};

// One shown entry of a list whose rows are made as they come into view: the node whose entry it
// is, the entry and its index among the node's entries.
struct QtmlRowEntry
{
    Sx<UList> node;
    Sx<UList> entry;
    S32 itemIndex = 0;
};

// Up to this many shown entries (16,384) a multi tag keeps one row per entry; beyond, rows only
// for a window of entries around the view, made and dropped as it scrolls. Tests may set another.
U32 WindowedRowLimit();
void SetWindowedRowLimit_(U32 limit);

// The tag "multi": rows of item copies as lines, columns under a pinned header, tiles or tabs,
// with single, multiple or toggled selection.
class Tmulti : public QtmlListTag<Tmulti, QtmlClassKind::Tmulti>
{
public:
    Tmulti(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tmulti(const Tmulti&) = default;

    void Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                const QtmlRect& window) override;
    // The markup's items become templates: a first one named "columns" the header, the rest the
    // row templates.
    void TakeItemTemplates() override;
    // The scroll bars' ranges, the rows' input with the list's mode, the rubber band and the
    // clipboard keys; edit mode adds the insertion marker, paste, drop and delete.
    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;
    // The entries of the selected rows, without those below a selected row taken before.
    std::vector<Sx<UList>> GetSelectedItems();
    // Deep copies of the items in order; a move marks the items and is refused (nothing copied)
    // when the target lies in one of them.
    static std::vector<Sx<UList>> CopyItems(const Sx<UList>& into, const std::vector<Sx<UList>>& items, BIT copy);

    S32 mode = 0; // 0 select, 1 multi (also edit), 2 toggle
    std::vector<Sx<IQtmlTag>> itemTemplates;
    Sx<IQtmlTag> headerTemplate;
    S32 templateIndex = 0;
    S32 lastTemplateIndex = -1;
    BIT edit = false; // also the gap between tiles
    U32 dragArmed = 0;

    void ReleaseTemplates_()
    {
        itemTemplates.clear();
        headerTemplate.Release();
        windowEntries.clear(); // neither does a snapshot keep the window's entries
    }

    // Every shown entry in row order while the rows are a window (empty otherwise), and the
    // position of the entry the first row stands for.
    std::vector<QtmlRowEntry> windowEntries;
    std::size_t windowFirst = 0;
    BIT Windowed() const { return !windowEntries.empty(); }
    // Back to one row per entry: the window's entries are dropped (the rows stay until rebuilt).
    void ReleaseRowWindow()
    {
        windowEntries.clear();
        windowFirst = 0;
    }
    // The number of rows, the column header (kept as the last child) not counted.
    std::size_t RowCount() const;
    // The entry of the row at a position among all shown entries; empty beyond them.
    Sx<UList> EntryAt(std::size_t position) const;
    std::size_t EntryCount() const { return Windowed() ? windowEntries.size() : RowCount(); }
    // The position among all shown entries of the child row at k.
    std::size_t PositionOf(std::size_t k) const { return Windowed() ? windowFirst + k : k; }

private:
    void LayWindow_(U32 flags, BIT force, const QtmlRect& window);
    // Makes the rows of positions first to last (exclusive), keeping those that exist.
    void MoveWindow_(std::size_t first, std::size_t last);
    void LayLines_(const QtmlTagVec& rows, U32 flags, BIT force, const QtmlRect& window, BIT header);
    void LayTiles_(const QtmlTagVec& rows, U32 flags, BIT force, const QtmlRect& window);
    void LayTabs_(const QtmlTagVec& rows, U32 flags, BIT force, const QtmlRect& window, BIT limited);
    // The row under the cursor: the marker beside it and the drop parent and index; false when
    // there is no row to stand on.
    BIT FindDropPlace_(S32 cursorX, S32 cursorY);
    void InsertDropped_(const std::vector<Sx<UList>>& copies);
    void EditStep_(BIT pressInside, BIT rowDragged, S32 button, S32 cursorX, S32 cursorY, const SIntRect& area);
    void CallChange_(const Sx<UList>& list);
};

// The tag "tree": one row per shown entry, indented by its depth, each followed by a 1-pixel gap.
class Ttree : public QtmlListTag<Ttree, QtmlClassKind::Ttree>
{
public:
    Ttree(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Ttree(const Ttree&) = default;

    void Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                const QtmlRect& window) override;
    // The markup's items become templates: a first "columns", then a first "folder", then rows.
    void TakeItemTemplates() override;

    // The scroll bars' ranges, the rows' input, expanding and collapsing, the re-read after a
    // rename, and copy, cut, paste, drag and drop and delete on the bound item tree (music mode
    // keeps only the drag, the marker, the autoscroll and delete).
    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;
    // The entries of the selected rows, without those below a selected row taken before.
    std::vector<Sx<UList>> CollectSelectedItems();
    // Deep copies of the items in order; a move marks the items and is refused (nothing copied)
    // when the target is one of them or lies below one.
    static std::vector<Sx<UList>> CopyItemsInto(const Sx<UList>& target, const std::vector<Sx<UList>>& items,
                                                BIT copy);

    std::vector<Sx<IQtmlTag>> rowTemplates;
    Sx<IQtmlTag> columnTemplate;
    Sx<IQtmlTag> folderTemplate;
    S32 indent = 16; // pixels per depth level
    BIT music = false;
    S32 viewValue = 0; // kept for the list view's owner
    Sx<IQtmlTag> dropRow; // the row under the insertion point in the current input pass

    void ReleaseTemplates_()
    {
        rowTemplates.clear();
        columnTemplate.Release();
        folderTemplate.Release();
        dropRow.Release();
    }

private:
    void TakeClipboardKeys_(BIT pressInside);
    // The autoscroll and the insertion marker for the cursor: false when there is no row to
    // stand on, else the row (dropRow) and whether the point lies after it.
    BIT TrackDropPlace_(S32 cursorY, BIT& after);
    // Where items dropped before or after the row go: into an expanded folder after it at 0.
    static BIT DropTarget_(const Sx<IQtmlTag>& row, BIT after, Sx<UList>& into, S32& index);
    static void Insert_(const Sx<UList>& into, S32 index, const std::vector<Sx<UList>>& copies);
    void CallChange_(const Sx<UList>& list);
    void PasteClipboard_();
    void DropItems_(const Sx<UList>& into, S32 index, const std::vector<Sx<UList>>& items);
    void DeleteSelected_();
    // The rows again from the bound list.
    void RefreshRows_();
};

template <class Derived, QtmlClassKind Kind>
const QtmlTagVec* QtmlListTag<Derived, Kind>::BeginListLayout_(S32 parentLeft, S32 parentTop, S32 parentRight,
                                                               S32 parentBottom, U32 flags, BIT force,
                                                               const QtmlRect& window)
{
    if (this->registerPending) {
        (void)RegisterTagSlot(*this);
        this->registerPending = false;
    }
    this->layoutForced = false;
    const BIT changed = this->ReadScrollBars() || markerX != -1 || markerY != -1;
    if (this->EvalLayout(window, parentLeft, parentTop, parentRight, parentBottom, flags, changed, force))
        return nullptr;
    const QtmlRect box = this->rect;
    for (std::size_t i = 0; i < this->children.Size(); ++i)
        if (const Sx<IQtmlTag> child = this->children.At(i); child && !child->IsTwin())
            child->Layout(box.left, box.top, box.right, box.bottom, flags | 2, force, window);
    return &QtmlRowHolder(*this);
}

// ---- Dock areas ------------------------------------------------------------------------------

// One docked tool of an area: its number in the area's tool list, its band, its side (0 left,
// 1 top, 2 right, 3 bottom) and its size when the current drag began.
struct ToolSplit
{
    U32 tool = 0;
    S32 size = 0;
    S32 side = 0;
    S32 startSize = 0;
    BIT operator==(const ToolSplit&) const = default;
};

// The tag "area": its tool children dock on its four sides in bands the user sizes by dragging
// the 3-pixel strips between bands and content; the other children fill what is left. The
// docking is kept in the main settings store, section "ToolAreas", under the area's source key.
class Tarea : public QtmlTagClass<Tarea, QtmlClassKind::Tarea>
{
public:
    static constexpr const char* Section = "ToolAreas";

    Tarea(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tarea(const Tarea&) = default;

    void Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                const QtmlRect& window) override;
    Sx<IQtmlTag> HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags) override;
    void Update(BIT force) override;
    BIT IsDirty(U32 deep) override;
    void Draw(QtmlRect clip, BIT parentVisible) override;

    // The source hash and line as 16 upper-case hexadecimal digits.
    std::string StoreKey() const;
    // Records from the store: one with a tool number outside the tool list, a side outside 0 to 3,
    // a negative size or an already docked tool is skipped.
    void LoadToolAreas();
    void SaveToolAreas() const;
    // The tool child of a tool number; null for a number outside the list.
    Ttool* ToolAt(U32 number) const;

    // Three lines across a band: colour 0, the colour, colour 0.
    static void DrawSplitterH(U32 colour, S32 x1, S32 y, S32 x2);
    static void DrawSplitterV(U32 colour, S32 x, S32 y1, S32 y2);
    // The same with the middle line in equal parts, one per colour.
    static void DrawHandleStrip(const std::vector<U32>& colours, S32 x1, S32 y1, S32 x2, S32 y2, BIT horizontal);

    // A snapshot holds no tracker; a clone makes its own, idle.
    void OnSnapshot();
    void OnClone();

    std::vector<U32> tools;
    std::vector<ToolSplit> splits;
    std::array<S32, 4> clientRect{};
    std::array<S32, 4> dragMove{};
    Sx<CDragTracker> dragTracker;
    S32 dragSplit = -1;

private:
    // Outside a drag: tools with an empty band float again.
    void UndockEmpty_();
    // The free tools in tool order.
    std::vector<U32> FreeTools_() const;
    // The record docked on a side, -1 for none.
    S32 SplitOnSide_(S32 side) const;
    // The pointer's grab strips as CDragTracker edge flags.
    U32 GrabMask_(S32 x, S32 y, const QtmlRect& clip, BIT anyFree) const;
    // A press on a free side docks the free tool under the pointer with an empty band.
    void DockFreeTool_(S32 side, S32 x, S32 y);
};
