// The X11 message box: a small modal dialog of our own on a connection of its own, with an error
// icon, the text and one OK button. Return, Enter, Escape and space press the button; closing
// the box's window does the same, and so does a close request to the program (a close signal or
// the main window's close), which stays queued so the program then shuts down. A question has a
// question icon and the buttons Yes and No: Return and Enter press the focused one (No at first,
// Tab and the arrow keys move the focus), Escape, closing and a close request answer No. Text is drawn
// with Xft, each character from the first font that holds it; the core "fixed" font serves only
// when no Xft font opens. The box belongs to the main window once there is one.

#include "Platform/PlatEnvironment.h"
#include "Platform/PlatMessageBoxBackend.h"
#include "Platform/PlatUtf8.h"
#include "Platform/PlatWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/Xft/Xft.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <vector>

#include <poll.h>
#include <unistd.h>

namespace
{
constexpr int Margin = 16;
constexpr int IconSize = 32;
constexpr int ButtonWidth = 80;
constexpr int ButtonHeight = 26;
constexpr int TabWidth = 4;

// Lines of the text as code points; tabs become blanks.
std::vector<std::u32string> Lines(const std::string& text)
{
    std::vector<std::u32string> lines(1);
    for (std::size_t pos = 0; pos < text.size();) {
        const char32_t c = PlatDecodeUtf8(text, pos);
        if (c == 0)
            break; // the text ends at its first NUL, as the framework's conversions do
        if (c == U'\r')
            continue;
        if (c == U'\n') {
            lines.emplace_back();
            continue;
        }
        if (c == U'\t')
            lines.back().append(TabWidth, U' ');
        else
            lines.back().push_back(c);
    }
    return lines;
}

// Text in Xft fonts: a primary face and, per character it lacks, a face fontconfig matches for
// that character. Without any Xft face, the core font.
class TextFaces
{
public:
    TextFaces(Display* display, int screen) : display_(display), screen_(screen)
    {
        // Closed fonts go at once, while the connection still stands: Xft's cache would free
        // them as the connection closes, through a render state already gone, and leave that
        // state behind for the next connection at the same address.
        if (FcPattern* defaults = FcPatternCreate()) {
            FcPatternAddInteger(defaults, XFT_MAX_UNREF_FONTS, 0);
            XftDefaultSet(display_, defaults);
        }
        for (const char* name : {"DejaVu Sans:pixelsize=13", "sans-serif:pixelsize=13"}) {
            if (XftFont* font = XftFontOpenName(display_, screen_, name)) {
                faces_.push_back(font);
                break;
            }
        }
        if (faces_.empty()) {
            core_ = XLoadQueryFont(display_, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1");
            if (!core_)
                core_ = XLoadQueryFont(display_, "fixed");
        }
    }
    ~TextFaces() { Release(); }
    // Frees the fonts; runs before the connection closes.
    void Release()
    {
        for (XftFont* font : faces_)
            XftFontClose(display_, font);
        faces_.clear();
        if (core_)
            XFreeFont(display_, core_);
        core_ = nullptr;
    }
    TextFaces(const TextFaces&) = delete;
    TextFaces& operator=(const TextFaces&) = delete;

    BIT Ready() const { return !faces_.empty() || core_ != nullptr; }
    const XFontStruct* Core() const { return core_; }
    int Ascent() const { return faces_.empty() ? core_->ascent : faces_[0]->ascent; }
    int Descent() const { return faces_.empty() ? core_->descent : faces_[0]->descent; }

    int Width(const std::u32string& line)
    {
        int width = 0;
        ForRuns(line, [&](XftFont* font, const std::u32string& run) {
            width += Advance(font, run);
        }, [&](const std::vector<XChar2b>& run) { width += XTextWidth16(core_, run.data(), int(run.size())); });
        return width;
    }

    void Draw(XftDraw* draw, const XftColor* colour, Window window, GC gc, int x, int y, const std::u32string& line)
    {
        ForRuns(line, [&](XftFont* font, const std::u32string& run) {
            if (draw)
                XftDrawString32(draw, colour, font, x, y, reinterpret_cast<const FcChar32*>(run.data()), int(run.size()));
            x += Advance(font, run);
        }, [&](const std::vector<XChar2b>& run) {
            XDrawString16(display_, window, gc, x, y, run.data(), int(run.size()));
        });
    }

private:
    int Advance(XftFont* font, const std::u32string& run)
    {
        XGlyphInfo extents{};
        XftTextExtents32(display_, font, reinterpret_cast<const FcChar32*>(run.data()), int(run.size()), &extents);
        return extents.xOff;
    }

    // The face for a character: the first opened one that holds it, else one matched for it,
    // else the primary face (which draws its missing-glyph box).
    XftFont* FaceFor(char32_t c)
    {
        for (XftFont* font : faces_)
            if (XftCharExists(display_, font, FcChar32(c)))
                return font;
        if (tried_.find(c) != std::u32string::npos)
            return faces_[0];
        tried_.push_back(c);
        FcCharSet* set = FcCharSetCreate();
        FcCharSetAddChar(set, FcChar32(c));
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddCharSet(pattern, FC_CHARSET, set);
        FcPatternAddDouble(pattern, FC_PIXEL_SIZE, 13.0);
        FcResult result;
        XftFont* found = nullptr;
        if (FcPattern* match = XftFontMatch(display_, screen_, pattern, &result)) {
            found = XftFontOpenPattern(display_, match);   // owns the match when it opens
            if (!found)
                FcPatternDestroy(match);
            else if (!XftCharExists(display_, found, FcChar32(c))) {
                XftFontClose(display_, found);
                found = nullptr;
            }
        }
        FcPatternDestroy(pattern);
        FcCharSetDestroy(set);
        if (found) {
            faces_.push_back(found);
            return found;
        }
        return faces_[0];
    }

    template <class XftRun, class CoreRun>
    void ForRuns(const std::u32string& line, XftRun onXft, CoreRun onCore)
    {
        if (faces_.empty()) {
            const BIT wide = core_->min_byte1 != 0 || core_->max_byte1 != 0;
            std::vector<XChar2b> run;
            for (char32_t c : line) {
                if (c > (wide ? 0xFFFFu : 0xFFu))
                    c = U'?';
                run.push_back(XChar2b{U08(c >> 8), U08(c & 0xFF)});
            }
            onCore(run);
            return;
        }
        std::u32string run;
        XftFont* runFont = nullptr;
        for (char32_t c : line) {
            XftFont* font = FaceFor(c);
            if (font != runFont && !run.empty()) {
                onXft(runFont, run);
                run.clear();
            }
            runFont = font;
            run.push_back(c);
        }
        if (!run.empty())
            onXft(runFont, run);
    }

    Display* display_;
    int screen_;
    std::vector<XftFont*> faces_;
    XFontStruct* core_ = nullptr;
    std::u32string tried_;
};

class Dialog
{
public:
    Dialog(Display* display, const std::string& text, const std::string& caption, BIT question)
        : display_(display), screen_(DefaultScreen(display)), faces_(display, screen_), question_(question)
    {
        buttons_ = question ? std::vector<std::u32string>{U"Yes", U"No"} : std::vector<std::u32string>{U"OK"};
        focus_ = int(buttons_.size()) - 1;
        if (!faces_.Ready())
            return; // not Ready(): the box is left to the next backend
        lines_ = Lines(text);
        lineHeight_ = faces_.Ascent() + faces_.Descent() + 2;

        int textWidth = 0;
        for (auto& line : lines_)
            textWidth = std::max(textWidth, faces_.Width(line));
        const int textHeight = lineHeight_ * int(lines_.size());
        const int buttonsWidth = int(buttons_.size()) * ButtonWidth + (int(buttons_.size()) - 1) * Margin;
        width_ = std::max(Margin * 3 + IconSize + textWidth, buttonsWidth + 2 * Margin);
        width_ = std::max(width_, 240);
        const int bodyHeight = std::max(IconSize, textHeight);
        height_ = Margin * 3 + bodyHeight + ButtonHeight;
        buttonX_ = (width_ - buttonsWidth) / 2;
        buttonY_ = height_ - Margin - ButtonHeight;

        const int x = std::max(0, (DisplayWidth(display_, screen_) - width_) / 2);
        const int y = std::max(0, (DisplayHeight(display_, screen_) - height_) / 2);
        const Window root = RootWindow(display_, screen_);
        window_ = XCreateSimpleWindow(display_, root, x, y, U32(width_), U32(height_), 1,
                                      BlackPixel(display_, screen_), Colour(0xF0, 0xF0, 0xF0));
        XSelectInput(display_, window_,
                     ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);
        Describe(caption);
        gc_ = XCreateGC(display_, window_, 0, nullptr);
        if (faces_.Core())
            XSetFont(display_, gc_, faces_.Core()->fid);
        const Visual* visual = DefaultVisual(display_, screen_);
        draw_ = XftDrawCreate(display_, window_, const_cast<Visual*>(visual), DefaultColormap(display_, screen_));
        const XRenderColor black{0, 0, 0, 0xFFFF};
        ink_ = draw_ && XftColorAllocValue(display_, const_cast<Visual*>(visual), DefaultColormap(display_, screen_),
                                           &black, &black_);
        XMapRaised(display_, window_);
    }

    ~Dialog()
    {
        if (faces_.Ready()) {
            if (ink_)
                XftColorFree(display_, DefaultVisual(display_, screen_), DefaultColormap(display_, screen_), &black_);
            if (draw_)
                XftDrawDestroy(draw_);
            XFreeGC(display_, gc_);
            if (window_)
                XDestroyWindow(display_, window_);
        }
        faces_.Release();
        XCloseDisplay(display_);
    }

    BIT Ready() const { return faces_.Ready(); }

    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs until a button is pressed, the window is closed or the program is asked to close; the
    // index of the pressed button, or -1.
    int Run()
    {
        int pressed = -1;
        for (;;) {
            if (!WaitForEvent())
                return -1;
            XEvent event;
            XNextEvent(display_, &event);
            switch (event.type) {
            case Expose:
                if (event.xexpose.count == 0)
                    Draw(pressed);
                break;
            case KeyPress: {
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                if (!question_ && (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space))
                    return 0;
                if (question_ && (key == XK_Return || key == XK_KP_Enter || key == XK_space))
                    return focus_;
                if (question_ && key == XK_Escape)
                    return -1;
                if (key == XK_Tab || key == XK_Left || key == XK_Right) {
                    focus_ = (focus_ + 1) % int(buttons_.size());
                    Draw(pressed);
                }
                break;
            }
            case ButtonPress:
                pressed = event.xbutton.button == Button1 ? ButtonAt(event.xbutton.x, event.xbutton.y) : -1;
                Draw(pressed);
                break;
            case ButtonRelease:
                if (pressed >= 0 && ButtonAt(event.xbutton.x, event.xbutton.y) == pressed)
                    return pressed;
                pressed = -1;
                Draw(pressed);
                break;
            case ClientMessage:
                if (Atom(event.xclient.data.l[0]) == deleteWindow_)
                    return -1;
                break;
            case DestroyNotify:
                if (event.xdestroywindow.window == window_) {
                    window_ = 0; // destroyed from outside
                    return -1;
                }
                break;
            default:
                break;
            }
        }
    }

private:
    // True when an event is waiting; false when a close request came first.
    BIT WaitForEvent()
    {
        const int wake = PlatWindow::CloseRequestWakeFd();
        for (;;) {
            if (PlatWindow::CloseRequested())
                return false;
            if (XPending(display_) > 0)
                return true;
            pollfd fds[2] = {{ConnectionNumber(display_), POLLIN, 0}, {wake, POLLIN, 0}};
            if (::poll(fds, wake >= 0 ? 2 : 1, -1) < 0 && errno != EINTR)
                return true;   // let XNextEvent report a broken connection
            if (wake >= 0 && (fds[1].revents & POLLIN)) {
                char drain[64];
                while (::read(wake, drain, sizeof drain) > 0) {
                }
            }
        }
    }

    unsigned long Colour(U16 r, U16 g, U16 b)
    {
        XColor colour{};
        colour.red = U16(r * 257), colour.green = U16(g * 257), colour.blue = U16(b * 257);
        colour.flags = DoRed | DoGreen | DoBlue;
        if (!XAllocColor(display_, DefaultColormap(display_, screen_), &colour))
            return WhitePixel(display_, screen_);
        return colour.pixel;
    }

    // Title, dialog type, modal state, a fixed size and the close protocol.
    void Describe(const std::string& caption)
    {
        XStoreName(display_, window_, caption.c_str());
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(caption.data()), int(caption.size()));
        Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&type), 1);
        Atom modal = XInternAtom(display_, "_NET_WM_STATE_MODAL", False);
        XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_STATE", False), XA_ATOM, 32,
                        PropModeReplace, reinterpret_cast<unsigned char*>(&modal), 1);
        XSizeHints* hints = XAllocSizeHints();
        hints->flags = PMinSize | PMaxSize;
        hints->min_width = hints->max_width = width_;
        hints->min_height = hints->max_height = height_;
        XSetWMNormalHints(display_, window_, hints);
        XFree(hints);
        deleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
        XSetWMProtocols(display_, window_, &deleteWindow_, 1);
        // Owned by the main window once there is one: kept above it and grouped with it.
        if (const U64 owner = PlatWindow::Handle())
            XSetTransientForHint(display_, window_, Window(owner));
    }

    int ButtonX(int index) const { return buttonX_ + index * (ButtonWidth + Margin); }

    // The button under a point, or -1.
    int ButtonAt(int x, int y) const
    {
        for (int i = 0; i < int(buttons_.size()); ++i)
            if (x >= ButtonX(i) && x < ButtonX(i) + ButtonWidth && y >= buttonY_ && y < buttonY_ + ButtonHeight)
                return i;
        return -1;
    }

    void Draw(int pressed)
    {
        XClearWindow(display_, window_);
        if (question_) {
            // The question icon: a blue disc with a white question mark.
            XSetForeground(display_, gc_, Colour(0x20, 0x50, 0xC0));
            XFillArc(display_, window_, gc_, Margin, Margin, IconSize, IconSize, 0, 360 * 64);
            XSetForeground(display_, gc_, WhitePixel(display_, screen_));
            XSetLineAttributes(display_, gc_, 3, LineSolid, CapRound, JoinRound);
            XDrawArc(display_, window_, gc_, Margin + 11, Margin + 7, 10, 10, -90 * 64, 270 * 64);
            XDrawLine(display_, window_, gc_, Margin + 16, Margin + 17, Margin + 16, Margin + 20);
            XFillArc(display_, window_, gc_, Margin + 14, Margin + 23, 4, 4, 0, 360 * 64);
        } else {
            // The error icon: a red disc with a white cross.
            XSetForeground(display_, gc_, Colour(0xD0, 0x20, 0x20));
            XFillArc(display_, window_, gc_, Margin, Margin, IconSize, IconSize, 0, 360 * 64);
            XSetForeground(display_, gc_, WhitePixel(display_, screen_));
            XSetLineAttributes(display_, gc_, 3, LineSolid, CapRound, JoinRound);
            const int a = Margin + 10, b = Margin + IconSize - 10;
            XDrawLine(display_, window_, gc_, a, a, b, b);
            XDrawLine(display_, window_, gc_, a, b, b, a);
        }
        XSetLineAttributes(display_, gc_, 1, LineSolid, CapButt, JoinMiter);

        XSetForeground(display_, gc_, BlackPixel(display_, screen_));
        const int textX = Margin * 2 + IconSize;
        int y = Margin + faces_.Ascent();
        for (auto& line : lines_) {
            faces_.Draw(draw_, &black_, window_, gc_, textX, y, line);
            y += lineHeight_;
        }

        for (int i = 0; i < int(buttons_.size()); ++i) {
            const U16 grey = i == pressed ? 0xC0 : 0xE0;
            const int x = ButtonX(i);
            XSetForeground(display_, gc_, Colour(grey, grey, grey));
            XFillRectangle(display_, window_, gc_, x, buttonY_, ButtonWidth, ButtonHeight);
            XSetForeground(display_, gc_, BlackPixel(display_, screen_));
            XDrawRectangle(display_, window_, gc_, x, buttonY_, ButtonWidth - 1, ButtonHeight - 1);
            if (question_ && i == focus_)
                XDrawRectangle(display_, window_, gc_, x + 3, buttonY_ + 3, ButtonWidth - 7, ButtonHeight - 7);
            faces_.Draw(draw_, &black_, window_, gc_, x + (ButtonWidth - faces_.Width(buttons_[i])) / 2,
                        buttonY_ + (ButtonHeight + faces_.Ascent() - faces_.Descent()) / 2, buttons_[i]);
        }
        XFlush(display_);
    }

    Display* display_;
    int screen_;
    TextFaces faces_;
    std::vector<std::u32string> lines_;
    XftDraw* draw_ = nullptr;
    XftColor black_{};
    BIT ink_ = false;
    int lineHeight_ = 0;
    int width_ = 0, height_ = 0, buttonX_ = 0, buttonY_ = 0;
    Window window_ = 0;
    GC gc_ = nullptr;
    Atom deleteWindow_ = 0;
    BIT question_ = false;
    std::vector<std::u32string> buttons_;
    int focus_ = 0;
};

BIT Show(const std::string& text, const std::string& caption)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Dialog dialog(display, text, caption, false);
    if (!dialog.Ready())
        return false;
    dialog.Run();
    PlatMessageBoxAnswered();
    return true;
}

S32 Ask(const std::string& text, const std::string& caption)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return -1;
    Dialog dialog(display, text, caption, true);
    if (!dialog.Ready())
        return -1;
    const int pressed = dialog.Run();
    PlatMessageBoxAnswered();
    return pressed == 0 ? 1 : 0;
}

constexpr PlatMessageBoxBackend X11 = {Show, Ask};
} // namespace

BIT PlatX11MessageBoxAvailable() { return !PlatHeadless(); }

const PlatMessageBoxBackend* PlatCreateX11MessageBox() { return &X11; }
