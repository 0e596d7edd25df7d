// CRavenGUI: the window registry, the main platform window's shape and the window frame pass.

#include "RGUI/CRavenGUILocal.h"

#include "Fwk/SystemUtils.h"
#include "Libs/Nvwa/debug_new.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/Input/CInput.h"
#include "Platform/PlatRegion.h"
#include "Platform/PlatWindow.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/QtmlTagRegistry.h"
#include "RGUI/TQtmlTags.h"

#include <algorithm>

namespace CRavenGUI
{
namespace Local
{
// The single window registry, built on the first call, so code that runs early can already use it.
Windows& W()
{
    static Windows windows;
    return windows;
}

// Entries are about to be added or removed. The generation count rises even when no drag is
// running, so that a pass in progress notices the change.
void ListChanging()
{
    Windows& w = W();
    ++w.generation;
    // Only a drag that moves a window is ended here; a tracker busy with something else, where
    // dragged is null, keeps running.
    if (w.dragged != nullptr && w.tracker && w.tracker->IsActive())
        w.tracker->End();
    // Cleared in every case, because the entry it points to may be destroyed next.
    w.dragged = nullptr;
}
} // namespace Local

namespace
{
using Local::W;
const std::string WindowsSection = "$Windows";

// A window tag's layout is evaluated every pass unless it lies in an open normal window.
BIT WindowIsTransient(S32 index)
{
    // An index outside the list, such as the -1 of a tag bound to no open window, counts as
    // transient and so is evaluated every pass.
    const auto& entries = W().entries;
    return index < 0 || std::size_t(index) >= entries.size() || entries[std::size_t(index)]->transient;
}

// The screen as the video layer reports it. While that has no size yet, width and height keep the
// defaults of GuiScreen.
GuiScreen VideoScreen()
{
    GuiScreen screen;
    if (CVideo::ScreenWidth() > 0 && CVideo::ScreenHeight() > 0) {
        screen.width = CVideo::ScreenWidth();
        screen.height = CVideo::ScreenHeight();
    }
    screen.taskbar = TaskbarHeight();
    screen.fullScreen = CVideo::IsFullscreen() != 0;
    return screen;
}

// Answers null for an index past the end, which callers use as their range check. The pointer is
// borrowed: the list owns the entry, and closing the window destroys it.
SGuiWindow* EntryAt(U32 index)
{
    auto& entries = W().entries;
    return index < entries.size() ? entries[index].get() : nullptr;
}

BIT Live(const Sx<IQtmlTag>& tag) { return tag && tag.Count() != 0; }

// The live window tag registered under a path, or null.
Twin* WindowTag(std::string_view name, Sx<IQtmlTag>& held)
{
    // The caller's handle keeps the tag alive while the raw pointer is in use, so it has to
    // outlive the returned Twin.
    held = FindTag(name);
    if (!Live(held) || !held->IsTwin())
        return nullptr;
    return dynamic_cast<Twin*>(held.Get());
}

// Sizes and positions come from markup and from tag layouts: the arithmetic runs in 64 bits and
// stored values saturate to 32.
S32 Sat(S64 v) { return S32(v < INT32_MIN ? INT32_MIN : v > INT32_MAX ? INT32_MAX : v); }
// The shift rounds down, also for negative values: a window 2001 wide centred on a 1920 screen
// gives -81 >> 1 = -41, where a division would give -40.
S32 Half(S64 v) { return Sat(v >> 1); }
// Unlike Sat this wraps, keeping the low 16 bits: 70000 becomes 4464. Values from -32768 to 32767
// pass unchanged.
S16 Cut(S64 v) { return S16(U16(U64(v))); }
// A design size the markup left unset is 0.
S32 DesignSize(S32 v) { return v == QtmlExprNotSet ? 0 : v; }
} // namespace

// Has to run on an empty list and before LoadGui, which binds the "main" tag to index 0 and fails
// when no window exists. The entry made here is that main window, with owner number 0.
S32 InitGuiWindowing(S32 x, S32 y, S32 width, S32 height)
{
    Local::Windows& w = W();
    SetWindowTransientQuery(&WindowIsTransient);
    w.tracker = Sx<CDragTracker>(SITE_NEW CDragTracker());
    (void)AddWindowEntry(0, x, y, width, height, false, 0, false);
    return 0;
}

// Makes the tracker on demand, so it can be asked for before InitGuiWindowing; that call then puts
// a new tracker in its place.
CDragTracker& GetDragTracker()
{
    Local::Windows& w = W();
    if (!w.tracker)
        w.tracker = Sx<CDragTracker>(SITE_NEW CDragTracker());
    return *w.tracker;
}

void SetGuiScreenQuery(GuiScreenQuery query) { W().screen = query; }
// The query, when set, is asked again on each call; nothing is cached, so a changed screen size
// shows at once.
GuiScreen GetGuiScreen() { return W().screen ? W().screen() : VideoScreen(); }

// Adds an entry at the end of the list and answers its index; binding a tag to it is left to the
// caller. An x or y of -1 asks for centring on that axis.
U32 AddWindowEntry(U32 owner, S32 x, S32 y, S32 width, S32 height, BIT transient, U32 anchors, BIT tooltip)
{
    const GuiScreen screen = GetGuiScreen();
    const S32 sw = screen.width, sh = screen.height, tb = screen.taskbar;
    if (x == -1)
        x = Half(S64(sw) - width);
    if (y == -1)
        y = Half(S64(sh) - height);
    // Pulled up to end above the taskbar: on a 1080 screen with a taskbar of 40, y 800 and height
    // 400 reach 1200, so y becomes 1040 - 400 = 640. Nothing holds y at 0, so a window taller than
    // that space starts above the screen.
    if (S64(y) + height > S64(sh) - tb)
        y = Sat(S64(sh) - tb - height);
    if (S64(x) + width > sw)
        x = Sat(S64(sw) - width);
    S16 px = Cut(x), py = Cut(y), pw = Cut(width), ph = Cut(height);
    BIT maximised = false;
    // Ordinary windows take the placement kept under their owner number; transient windows and
    // tooltips stay where the caller asked.
    if (!transient && !tooltip)
        CMain::Settings().GetPlacement(WindowsSection, owner, px, py, pw, ph, maximised);

    auto entry = std::make_unique<SGuiWindow>();
    entry->owner = owner;
    // The edges are summed in 32 bits, since a position plus a size may exceed 16 bits even when
    // both fit.
    const S32 l = px, t = py, r = S32(px) + pw, b = S32(py) + ph;
    if (maximised) {
        // A maximised window fills the screen above the taskbar, and the placement read becomes
        // the rectangle it returns to.
        entry->left = 0, entry->top = 0, entry->right = sw, entry->bottom = sh - tb;
        entry->restoreLeft = l, entry->restoreTop = t, entry->restoreRight = r, entry->restoreBottom = b;
    } else {
        entry->left = l, entry->top = t, entry->right = r, entry->bottom = b;
    }
    entry->maximised = maximised;
    entry->fullScreen = owner == 0 && screen.fullScreen;
    entry->transient = transient;
    entry->tooltip = tooltip;
    entry->anchors = anchors;

    // Must come before the list is touched, as a running drag still refers to an entry.
    Local::ListChanging();
    Local::Windows& w = W();
    w.entries.push_back(std::move(entry));
    const U32 index = U32(w.entries.size() - 1);
    UpdateMainWindowRegion();
    SaveWindowPlacement(index);
    return index;
}

// Opens the named window centred at its design size. A window without a design size starts at 0 by
// 0 and is grown to its content by a refreshing pass of UpdateWindowFrames.
void OpenWindow(U32 owner, std::string_view name)
{
    Sx<IQtmlTag> held;
    Twin* win = WindowTag(name, held);
    // A second open of an open window would leave its first entry unreachable.
    if (win == nullptr || win->windowIndex != -1)
        return;
    const GuiScreen screen = GetGuiScreen();
    const S32 w = DesignSize(win->dw), h = DesignSize(win->dh);
    const U32 index =
        AddWindowEntry(owner, Half(S64(screen.width) - w), Half(S64(screen.height) - h), w, h, false, 0, false);
    BindWindowTag(held, index);
}

void OpenTooltipWindow(U32 owner, S32 px, S32 py)
{
    Sx<IQtmlTag> held;
    Twin* win = WindowTag("tooltip", held);
    if (win == nullptr || win->windowIndex != -1)
        return;
    const GuiScreen screen = GetGuiScreen();
    const S32 w = DesignSize(win->dw), h = DesignSize(win->dh);
    // The tooltip goes 16 pixels right of and below the given point. Near the right edge it slides
    // left; near the bottom its top moves to 16 above the point.
    S32 x = Sat(S64(px) + 16);
    if (S64(x) + w > screen.width)
        x = Sat(S64(screen.width) - w);
    S32 y = Sat(S64(py) + 16);
    if (S64(y) + h > screen.height)
        y = Sat(S64(py) - 16);
    // AddWindowEntry may move it once more for the taskbar: with a 1080 screen, a taskbar of 40,
    // py 1060 and height 50, y is first 1044 and ends as 1040 - 50 = 990.
    const U32 index = AddWindowEntry(owner, x, y, w, h, false, 0, true);
    BindWindowTag(held, index);
}

void CloseWindowAt(U32 index)
{
    Local::Windows& w = W();
    SGuiWindow* entry = EntryAt(index);
    if (entry == nullptr)
        return;
    // Copied now, because the entry is gone by the time the rectangle is recorded below.
    const SVacatedRect vacated{entry->left, entry->top, entry->right, entry->bottom, 4};
    // With its index back at -1 the tag can be opened again; OpenWindow refuses any other value.
    if (Live(entry->tag))
        entry->tag->windowIndex = -1;
    if (!entry->transient && !entry->tooltip)
        CInput::ResetAllStates();
    Local::ListChanging();
    // Taken out first: the tag's release may run destructors that look at the list.
    std::unique_ptr<SGuiWindow> gone = std::move(w.entries[index]);
    w.entries.erase(w.entries.begin() + std::ptrdiff_t(index));
    // Every later window moves down one place, so its tag must follow: closing 1 of 0 to 3 turns 2
    // and 3 into 1 and 2. This is done before the entry is released, so code run by the release
    // finds matching indices.
    for (std::size_t k = index; k < w.entries.size(); ++k)
        if (Live(w.entries[k]->tag))
            --w.entries[k]->tag->windowIndex;
    gone.reset();
    UpdateMainWindowRegion();
    w.vacated.push_back(vacated);
    CInput::ResetAllStates();
}

void CloseWindow(std::string_view name)
{
    Sx<IQtmlTag> held = FindTag(name);
    if (Live(held) && held->IsTwin() && held->windowIndex >= 0)
        CloseWindowAt(U32(held->windowIndex));
}

void CloseTooltipWindow() { CloseWindow("tooltip"); }

void CloseTransientWindows()
{
    Local::Windows& w = W();
    // Runs from the end, since closing shifts only the later entries. The size is tested again
    // because one close may take further windows with it.
    for (std::size_t k = w.entries.size(); k-- > 0;)
        if (k < w.entries.size() && w.entries[k]->transient)
            CloseWindowAt(U32(k));
    // Set even when no window was transient.
    w.closeCooldown = 2;
}

BIT IsCloseCooldown() { return W().closeCooldown != 0; }

// A width or height of -1 keeps the current size. The centre is that of the whole screen, taskbar
// included.
void CentreWindow(U32 index, S32 width, S32 height)
{
    SGuiWindow* e = EntryAt(index);
    if (e == nullptr)
        return;
    const GuiScreen screen = GetGuiScreen();
    if (width == -1)
        width = Sat(S64(e->right) - e->left);
    if (height == -1)
        height = Sat(S64(e->bottom) - e->top);
    e->left = Half(S64(screen.width) - width);
    e->top = Half(S64(screen.height) - height);
    e->right = Sat(S64(e->left) + width);
    e->bottom = Sat(S64(e->top) + height);
    UpdateMainWindowRegion();
    SaveWindowPlacement(index);
}

// Works in three steps: bring the old rectangle onto the screen, apply the new size, then push
// back what sticks out. With a 1920 screen, edges 1800 to 2000 and a new width of 300, the window
// moves to 1720..1920, grows to 1720..2020 and ends at 1620..1920.
void ResizeWindow(U32 index, S32 width, S32 height)
{
    SGuiWindow* e = EntryAt(index);
    if (e == nullptr)
        return;
    const GuiScreen screen = GetGuiScreen();
    const S32 sw = screen.width, sh = screen.height;
    // The far edge is moved first, as it needs the old left: -50..250 becomes 0..300 with the
    // width kept.
    if (e->left < 0)
        e->right = Sat(S64(e->right) - e->left), e->left = 0;
    if (e->top < 0)
        e->bottom = Sat(S64(e->bottom) - e->top), e->top = 0;
    if (e->right > sw) {
        const S64 old = S64(e->right) - e->left;
        e->right = sw, e->left = Sat(sw - old);
    }
    if (e->bottom > sh) {
        const S64 old = S64(e->bottom) - e->top;
        e->bottom = sh, e->top = Sat(sh - old);
    }
    // A right-anchored window keeps its right edge and grows leftwards. There is no such choice
    // for the height, which always grows downwards first.
    if (e->anchors & GuiAnchorRight)
        e->left = Sat(S64(e->right) - width);
    else
        e->right = Sat(S64(e->left) + width);
    e->bottom = Sat(S64(e->top) + height);
    // The size wins over the position: a width of 2000 on a 1920 screen starting at 0 ends with
    // left at -80.
    if (e->right > sw) {
        const S64 by = S64(e->right) - sw;
        e->left = Sat(e->left - by), e->right = sw;
    }
    if (e->bottom > sh) {
        const S64 by = S64(e->bottom) - sh;
        e->top = Sat(e->top - by), e->bottom = sh;
    }
    UpdateMainWindowRegion();
    SaveWindowPlacement(index);
}

void ToggleMaximizeWindow(U32 index)
{
    SGuiWindow* e = EntryAt(index);
    if (e == nullptr)
        return;
    // A full-screen main window leaves that mode instead of toggling, and its entry is not changed
    // here.
    if (index == 0 && e->fullScreen) {
        (void)CVideo::SetScreenMode(0);
        return;
    }
    if (e->maximised) {
        e->maximised = false;
        e->left = e->restoreLeft, e->top = e->restoreTop, e->right = e->restoreRight, e->bottom = e->restoreBottom;
    } else {
        const GuiScreen screen = GetGuiScreen();
        e->maximised = true;
        // The current edges have to be saved before the next line overwrites them.
        e->restoreLeft = e->left, e->restoreTop = e->top, e->restoreRight = e->right, e->restoreBottom = e->bottom;
        e->left = 0, e->top = 0, e->right = screen.width, e->bottom = screen.height - screen.taskbar;
    }
    UpdateMainWindowRegion();
    SaveWindowPlacement(index);
    // While this countdown is not zero, UpdateWindowFrames treats its passes as refreshing ones.
    SetRefreshCountdown(3);
}

void OnScreenModeChanged(BIT fullScreen)
{
    SGuiWindow* e = EntryAt(0);
    if (e == nullptr)
        return;
    const GuiScreen screen = GetGuiScreen();
    if (fullScreen) {
        // A window already maximised holds its normal rectangle in the restore fields; saving
        // again would replace it with the spread one.
        if (!e->maximised)
            e->restoreLeft = e->left, e->restoreTop = e->top, e->restoreRight = e->right, e->restoreBottom = e->bottom;
        e->maximised = e->fullScreen = true;
        e->left = 0, e->top = 0, e->right = screen.width, e->bottom = screen.height;
    } else {
        // The maximised flag stays set, so the window comes back filling the space above the
        // taskbar; ToggleMaximizeWindow then returns it to the restore rectangle.
        e->fullScreen = false;
        if (e->maximised)
            e->left = 0, e->top = 0, e->right = screen.width, e->bottom = screen.height - screen.taskbar;
    }
    UpdateMainWindowRegion();
    SaveWindowPlacement(0);
}

void SaveWindowPlacement(U32 index)
{
    const SGuiWindow* e = EntryAt(index);
    if (e == nullptr || e->transient || e->tooltip)
        return;
    // For a maximised window the restore rectangle is stored with the flag, which is how
    // AddWindowEntry reads it back; storing the spread edges would lose the normal size.
    if (e->maximised)
        CMain::Settings().SetPlacement(WindowsSection, e->owner, Cut(e->restoreLeft), Cut(e->restoreTop),
                                       Cut(S64(e->restoreRight) - e->restoreLeft),
                                       Cut(S64(e->restoreBottom) - e->restoreTop), true);
    else
        CMain::Settings().SetPlacement(WindowsSection, e->owner, Cut(e->left), Cut(e->top), Cut(e->Width()),
                                       Cut(e->Height()), false);
}

// The visible shape of the platform window: the union of all open windows, each clipped to the
// screen.
PlatRegion GetMainWindowRegion()
{
    const GuiScreen screen = GetGuiScreen();
    const S32 sw = screen.width, sh = screen.height;
    if (screen.fullScreen)
        return PlatRegion::Rect(0, 0, sw, sh);
    PlatRegion total;
    const auto& entries = W().entries;
    for (std::size_t k = entries.size(); k-- > 0;) {
        const SGuiWindow& e = *entries[k];
        const S32 l = std::max(e.left, 0), t = std::max(e.top, 0);
        // Past here every edge lies on the screen, so the cuts below cannot overflow.
        const S32 r = std::min(e.right, sw), b = std::min(e.bottom, sh);
        // A window wholly off the screen, or with no area, adds nothing.
        if (r <= l || b <= t)
            continue;
        PlatRegion window = PlatRegion::Rect(l, t, r, b);
        if (!e.maximised && !e.fullScreen && !e.transient && !e.tooltip) {
            // Rounded top corners (4, 2, 1 and 1 pixels off rows 0 to 3), one pixel off each
            // bottom corner; toggled in, as overlapping cuts of a tiny window cancel.
            const S32 cuts[8][4] = {
                {l, t, l + 4, t + 1},     {l, t + 1, l + 2, t + 2}, {l, t + 2, l + 1, t + 4},
                {r - 4, t, r, t + 1},     {r - 2, t + 1, r, t + 2}, {r - 1, t + 2, r, t + 4},
                {l, b - 1, l + 1, b},     {r - 1, b - 1, r, b},
            };
            for (const auto& c : cuts)
                window.Xor(PlatRegion::Rect(c[0], c[1], c[2], c[3]));
        }
        // Being a union, a corner cut from one window is still covered where another window lies
        // over it.
        total.Unite(window);
    }
    return total;
}

// The platform window spans the usable screen and its region narrows it to the GUI windows, so
// this has to follow every change to an entry's edges.
void UpdateMainWindowRegion()
{
    const GuiScreen screen = GetGuiScreen();
    PlatWindow::Place(0, 0, screen.width, screen.fullScreen ? screen.height : screen.height - screen.taskbar);
    PlatWindow::SetRegion(GetMainWindowRegion().Rects());
}

U32 CountWindows() { return U32(W().entries.size()); }
// Ends in std::out_of_range for a bad index, unlike EntryAt.
SGuiWindow& GetWindow(U32 index) { return *W().entries.at(index); }

// Compares addresses only and never reads through the pointer, so it can be asked about an entry
// that may already be closed.
S32 FindWindowIndex(const SGuiWindow* entry)
{
    const auto& entries = W().entries;
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (entries[k].get() == entry)
            return S32(k);
    return -1;
}

// The rectangles of closed windows pile up here until DropVacatedRects or ResetGuiWindows empties
// the list.
const std::vector<SVacatedRect>& GetVacatedRects() { return W().vacated; }
void DropVacatedRects() { W().vacated.clear(); }

// Lays out each bound window twice, with 0 and then 1 as the fifth argument, and grows the window
// to its content in between; afterwards it lays out the registered tags.
void UpdateWindowFrames(BIT force)
{
    const BIT refresh = force || GetRefreshCountdown() != 0;
    Local::Windows& w = W();
    for (std::size_t k = 0; k < w.entries.size(); ++k) {
        SGuiWindow* e = w.entries[k].get();
        if (!Live(e->tag))
            continue;
        // A handle of its own, so that the tag survives its layout closing the window.
        const Sx<IQtmlTag> tag = e->tag;
        Local::Guarded(*tag, [&] {
            const BIT spread = e->maximised || e->fullScreen;
            QtmlRect frame{e->left, e->top, e->right, e->bottom};
            if (spread) {
                // A spread window's frame reaches past its entry by the theme's border sizes: with
                // a left border of 4, a left edge of 0 becomes -4. The top stays.
                frame.left -= Local::ThemeValue("form.left.w");
                frame.right += Local::ThemeValue("form.right.w");
                frame.bottom += Local::ThemeValue("form.bottom.h");
            }
            tag->Layout(frame.left, frame.top, frame.right, frame.bottom, 0, refresh, frame);
            // A tag's layout may close windows: the entry is found again before it is read.
            if (FindWindowIndex(e) < 0)
                return;
            QtmlRect parent = frame;
            if (refresh || e->transient || e->tooltip) {
                // Grown to its content, but never beyond the screen.
                const GuiScreen screen = GetGuiScreen();
                const S32 needW = std::min(tag->AutoSizeX(), screen.width);
                const S32 needH = std::min(tag->AutoSizeY(), screen.height);
                if (!spread) {
                    // The entry may have moved in the list meanwhile: found again by identity.
                    S32 at = FindWindowIndex(e);
                    // The index is tested first, as e may be read only while its entry is in the
                    // list. The current height is passed along so that this call changes the width
                    // alone.
                    if (at >= 0 && needW > S64(e->right) - e->left)
                        ResizeWindow(U32(at), needW, Sat(S64(e->bottom) - e->top));
                    at = FindWindowIndex(e);
                    if (at >= 0 && needH > S64(e->bottom) - e->top)
                        ResizeWindow(U32(at), Sat(S64(e->right) - e->left), needH);
                    if (FindWindowIndex(e) < 0)
                        return;
                    // Read again, because ResizeWindow may have moved the window as well as grown
                    // it.
                    parent = {e->left, e->top, e->right, e->bottom};
                }
            }
            tag->Layout(parent.left, parent.top, parent.right, parent.bottom, 1, refresh, frame);
        });
    }
    for (U32 slot = 0; slot < CountTagSlots(); ++slot) {
        // Slots can be empty, and their count is asked anew each round, as a layout may change the
        // registry.
        IQtmlTag* raw = TagInSlot(slot);
        if (raw == nullptr)
            continue;
        const Sx<IQtmlTag> tag(raw);
        if (tag->GetWindowIndex() == -1)
            continue;
        // A copy, so that the layout works from a fixed rectangle even if it updates the cached
        // one.
        const QtmlRect r = tag->cachedParentRect;
        Local::Guarded(*tag, [&] { tag->Layout(r.left, r.top, r.right, r.bottom, 1, refresh, r); });
    }
}

void RegisterTag(const Sx<IQtmlTag>& tag)
{
    if (tag)
        (void)RegisterTagSlot(*tag);
}

void ResetGuiWindows()
{
    Local::Windows& w = W();
    Local::ListChanging();
    // ListChanging ends only the drag of a window; this ends any other use of the tracker too. The
    // tracker itself and the screen query are kept.
    if (w.tracker)
        w.tracker->End();
    // Swapped out first, so that destructors run by the clearing below see an empty list, and the
    // tags are unbound before their entries go.
    std::vector<std::unique_ptr<SGuiWindow>> entries;
    entries.swap(w.entries);
    for (auto& e : entries)
        if (Live(e->tag))
            e->tag->windowIndex = -1;
    entries.clear();
    w.vacated.clear();
    w.closeCooldown = 0;
    w.dragIndex = -1;
    w.pending.Release();
    w.closeTaken = false;
}
} // namespace CRavenGUI
