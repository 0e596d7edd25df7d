// CRavenGUI: the per-tick input pass (window drags, then the windows' tag trees), the pending
// event and the ways to reach a tag by path.

#include "RGUI/CRavenGUILocal.h"

#include "Fwk/SystemUtils.h"
#include "Main/Engine/Input/CInput.h"
#include "Platform/PlatWindow.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/QtmlWalkHints.h"

namespace CRavenGUI
{
namespace
{
using Local::ThemeValue;
using Local::W;

BIT Live(const Sx<IQtmlTag>& tag) { return tag && tag.Count() != 0; }

// The windows open at the start of a pass, and the window tag they showed.
struct Open
{
    SGuiWindow* entry;
    Sx<IQtmlTag> tag;
};
// The pass's list, kept empty between passes so that a tick allocates nothing (a nested pass
// makes its own).
std::vector<Open> SpareOpen;
// The path of a tag looked up in a window, built in place from call to call.
std::string WindowPath;

// Edges less theme values: in 64 bits, as both come from outside.
BIT Inside(S64 x, S64 y, S64 l, S64 t, S64 r, S64 b) { return x >= l && x < r && y >= t && y < b; }

// The topmost window that is not the tooltip, -1 for none.
S32 ActiveWindow()
{
    const auto& entries = W().entries;
    for (std::size_t k = entries.size(); k-- > 0;)
        if (!entries[k]->tooltip)
            return S32(k);
    return -1;
}

// The part of a path behind its first ".", empty without one.
std::string_view BehindFirstDot(std::string_view path)
{
    const std::size_t dot = path.find('.');
    return dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
}

BIT IsCloseBox(const Sx<IQtmlTag>& tag)
{
    return Live(tag) && tag->GetWindowIndex() == 0 && BehindFirstDot(tag->path) == "caption.close";
}

// The main window's close box, when a click on it is complete in the input read already though
// the tick shows only its press: pressed and let go there, the window on top. A slow tick (a
// game's heavy frame) then quits one tick sooner; the release's own tick gives no second click.
Sx<IQtmlTag> CloseClickReadAhead()
{
    if (ActiveWindow() != 0 || CountWindows() == 0)
        return {};
    Sx<IQtmlTag> box = FindTagInWindow(0, "caption.close");
    if (!Live(box) || !box->Visible() || !box->Enabled())
        return {};
    const S32 edge = CInput::KeyState(1, 0);
    if ((edge != 1 && edge != 2) || !CInput::LeftReleaseRead())
        return {};
    const SGuiWindow& window = GetWindow(0);
    const QtmlRect& r = box->rect;
    const auto inside = [&](S64 x, S64 y) {
        return Inside(x, y, std::max(r.left, window.left), std::max(r.top, window.top), std::min(r.right, window.right),
                      std::min(r.bottom, window.bottom));
    };
    if (!inside(CInput::PositionX(0), CInput::PositionY(0)) || !inside(CInput::Key(128, 0), CInput::Key(129, 0)))
        return {};
    box->lastEvent = "click";
    return box;
}

// A window's caption buttons as they must show: restore while it fills the screen, else maximise.
void ShowCaptionButtons()
{
    const auto& entries = W().entries;
    for (std::size_t k = entries.size(); k-- > 0;) {
        if (k >= entries.size() || entries[k]->tooltip)
            continue;
        const Sx<IQtmlTag> maximize = FindTagInWindow(S32(k), "caption.maximize");
        const Sx<IQtmlTag> restore = FindTagInWindow(S32(k), "caption.restore");
        if (!maximize || !restore)
            continue;
        const BIT filling = entries[k]->maximised || entries[k]->fullScreen;
        restore->Visible() = filling;
        maximize->Visible() = !filling;
    }
}
} // namespace

void HandleGuiInput()
{
    Local::Windows& w = W();
    QtmlWalkHints::Warm();
    CInput::SetEnabled(true);
    HandleWindowInput();

    // A window's input may open or close windows (menus, dialogs): the pass walks the windows
    // open at its start and finds each again by identity, with the active window re-read after
    // every change of the list.
    std::vector<Open> open;
    open.swap(SpareOpen);
    open.reserve(w.entries.size());
    for (const auto& e : w.entries)
        if (Live(e->tag))
            open.push_back({e.get(), e->tag});
    U64 generation = w.generation;
    S32 active = ActiveWindow();
    Sx<IQtmlTag> winner;
    for (const Open& o : open) {
        if (w.generation != generation) {
            generation = w.generation;
            active = ActiveWindow();
        }
        if (FindWindowIndex(o.entry) < 0 || o.entry->tag.Get() != o.tag.Get() || !Live(o.tag))
            continue;
        QtmlRect clip{o.entry->left, o.entry->top, o.entry->right, o.entry->bottom};
        QtmlWalkHints::Note(o.tag);
        U32 flags = 0;
        Local::Guarded(*o.tag, [&] {
            Sx<IQtmlTag> got = o.tag->HandleInput(o.tag->windowIndex == active, clip, -1, &flags);
            if (Live(got))
                winner = std::move(got);
        });
    }

    CInput::SetEnabled(true);
    if (w.closeTaken) {
        if (IsCloseBox(winner) && winner->lastEvent == "click")
            winner.Release();
        w.closeTaken = CInput::KeyState(1, 0) == 2;
    }
    if (!winner && !w.closeTaken) {
        winner = CloseClickReadAhead();
        w.closeTaken = Live(winner);
    }
    if (winner) {
        const S32 window = winner->GetWindowIndex();
        const std::string_view button = BehindFirstDot(winner->path);
        if (button == "caption.minimize") {
            if (window == 0)
                PlatWindow::Minimise();
        } else if (button == "caption.maximize" || button == "caption.restore") {
            if (window >= 0 && U32(window) < CountWindows())
                ToggleMaximizeWindow(U32(window));
        } else if (button == "caption.close") {
            if (window == 0)
                SetQuitFlag();
        }
        w.pending = std::move(winner);
    }

    ShowCaptionButtons();
    if (w.closeCooldown > 0)
        --w.closeCooldown;
    CInput::SetEnabled(true);
    open.clear();
    SpareOpen.swap(open);
}

void HandleWindowInput()
{
    Local::Windows& w = W();
    CInput::SetEnabled(true);
    const S32 x = CInput::Key(128, 0), y = CInput::Key(129, 0);
    CDragTracker& tracker = GetDragTracker();

    if (tracker.Update()) {
        SetRefreshCountdown(3);
        UpdateWindowFrames(true);
        UpdateMainWindowRegion();
        if (const S32 at = FindWindowIndex(w.dragged); at >= 0)
            SaveWindowPlacement(U32(at));
        UpdateWindowFrames(true);
        return;
    }

    for (std::size_t k = w.entries.size(); k-- > 0;) {
        SGuiWindow& e = *w.entries[k];
        if (e.transient || e.tooltip || !Inside(x, y, e.left, e.top, e.right, e.bottom))
            continue;
        if (e.maximised)
            break;
        const S32 L = ThemeValue("form.left.w"), R = ThemeValue("form.right.w");
        const S32 T = ThemeValue("form.top.h"), B = ThemeValue("form.bottom.h");
        const S32 BW = ThemeValue("form.caption.button.w"), BP = ThemeValue("form.caption.button.p");
        const S32 BRP = ThemeValue("form.caption.button.rp");
        const BIT debug = e.tag && e.tag->tagId == "gamedebug";
        const S64 buttons = debug ? 0 : 3 * S64(BW) + 2 * S64(BP) + BRP + R;
        U32 flags = 0;
        const S64 l = e.left, t = e.top, r = e.right, b = e.bottom;
        if (Inside(x, y, l, t, r - buttons, t + T))
            flags |= CDragTracker::Move;
        if (Inside(x, y, l, t + T, l + L, b))
            flags |= CDragTracker::Left;
        if (Inside(x, y, r - R, t + T, r, b))
            flags |= CDragTracker::Right;
        if (Inside(x, y, l, b - B, r, b))
            flags |= CDragTracker::Bottom;
        // No resize crosses the side frames with the caption buttons, or the top and bottom frames:
        // a window without area would leave the main window's shape, where nothing could grab it.
        const S64 least = debug ? S64(L) + R : S64(L) + buttons;
        const S64 lowest = S64(T) + B;
        const auto limit = [](S64 v) { return S32(v < 0 ? 0 : v > INT32_MAX ? INT32_MAX : v); };
        if (tracker.Begin(&e.left, &e.top, &e.right, &e.bottom, flags, limit(least), limit(lowest))) {
            w.dragged = &e;
            w.dragIndex = S32(k);
            UpdateWindowFrames(true);
        }
        break;
    }
}

BIT IsGuiEvent(std::string_view path, std::string_view event)
{
    Sx<IQtmlTag> unused;
    return IsGuiEvent(path, event, unused);
}

BIT IsGuiEvent(std::string_view path, std::string_view event, Sx<IQtmlTag>& tag)
{
    Sx<IQtmlTag>& pending = W().pending;
    if (!Live(pending) || pending->path != path || pending->lastEvent != event)
        return false;
    tag = pending;
    pending.Release();
    return true;
}

Sx<IQtmlTag> GetPendingEvent() { return W().pending; }

BIT IsGuiEventWaiting() { return Live(W().pending); }

void RequestGuiRefresh() { SetRefreshCountdown(3); }

Sx<IQtmlTag> FindTag(std::string_view path) { return PathMapLatest(path); }

Sx<IQtmlTag> FindTag(const std::string& path) { return FindTag(std::string_view(path)); }
Sx<IQtmlTag> FindTag(const char* path) { return FindTag(std::string_view(path ? path : "")); }

Sx<IQtmlTag> FindTagInWindow(S32 index, std::string_view path)
{
    const auto& entries = W().entries;
    if (index < 0 || std::size_t(index) >= entries.size() || !entries[std::size_t(index)]->tag)
        return {};
    WindowPath.assign(entries[std::size_t(index)]->tag->path);
    WindowPath += '.';
    WindowPath += path;
    return FindTag(std::string_view(WindowPath));
}

void BindWindowTag(const Sx<IQtmlTag>& tag, U32 index)
{
    SGuiWindow& e = GetWindow(index);
    e.tag = tag;
    if (tag)
        tag->windowIndex = S32(index);
}

Sx<IQtmlTag> GetWindowTag(S32 index)
{
    const auto& entries = W().entries;
    if (index < 0 || std::size_t(index) >= entries.size())
        return {};
    return entries[std::size_t(index)]->tag;
}

S32 GetDragWindowIndex() { return W().dragIndex; }
} // namespace CRavenGUI
