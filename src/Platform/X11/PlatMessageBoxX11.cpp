// The X11 message box: a small modal dialog of our own on a connection of its own, with an error
// icon, the text and one OK button. Return, Enter, Escape and space press the button; closing
// the box's window does the same, and so does a close request to the program (a close signal or
// the main window's close), which stays queued so the program then shuts down.

#include "Fwk/StringUtils.h"
#include "Platform/PlatEnvironment.h"
#include "Platform/PlatMessageBoxBackend.h"
#include "Platform/PlatWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cerrno>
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

// Lines of the text as the 16-bit characters of the font; tabs become blanks.
std::vector<std::vector<XChar2b>> Lines(const std::string& text, const XFontStruct* font)
{
    const BIT wide = font->min_byte1 != 0 || font->max_byte1 != 0;
    std::vector<std::vector<XChar2b>> lines(1);
    for (char16_t c : Utf8ToWide(text)) {
        if (c == u'\r')
            continue;
        if (c == u'\n') {
            lines.emplace_back();
            continue;
        }
        const int count = c == u'\t' ? TabWidth : 1;
        if (c == u'\t')
            c = u' ';
        if (!wide && c > 0xFF)
            c = u'?';
        for (int i = 0; i < count; ++i)
            lines.back().push_back(XChar2b{U08(c >> 8), U08(c & 0xFF)});
    }
    return lines;
}

class Dialog
{
public:
    Dialog(Display* display, const std::string& text, const std::string& caption)
        : display_(display), screen_(DefaultScreen(display))
    {
        font_ = XLoadQueryFont(display_, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-iso10646-1");
        if (!font_)
            font_ = XLoadQueryFont(display_, "fixed");
        if (!font_)
            return; // not Ready(): the box is left to the next backend
        lines_ = Lines(text, font_);
        lineHeight_ = font_->ascent + font_->descent + 2;

        int textWidth = 0;
        for (auto& line : lines_)
            textWidth = std::max(textWidth, XTextWidth16(font_, line.data(), int(line.size())));
        const int textHeight = lineHeight_ * int(lines_.size());
        width_ = std::max(Margin * 3 + IconSize + textWidth, ButtonWidth + 2 * Margin);
        width_ = std::max(width_, 240);
        const int bodyHeight = std::max(IconSize, textHeight);
        height_ = Margin * 3 + bodyHeight + ButtonHeight;
        buttonX_ = (width_ - ButtonWidth) / 2;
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
        XSetFont(display_, gc_, font_->fid);
        XMapRaised(display_, window_);
    }

    ~Dialog()
    {
        if (font_) {
            XFreeGC(display_, gc_);
            if (window_)
                XDestroyWindow(display_, window_);
            XFreeFont(display_, font_);
        }
        XCloseDisplay(display_);
    }

    BIT Ready() const { return font_ != nullptr; }

    Dialog(const Dialog&) = delete;
    Dialog& operator=(const Dialog&) = delete;

    // Runs until the button is pressed, the window is closed or the program is asked to close.
    void Run()
    {
        BIT pressed = false;
        for (;;) {
            if (!WaitForEvent())
                return;
            XEvent event;
            XNextEvent(display_, &event);
            switch (event.type) {
            case Expose:
                if (event.xexpose.count == 0)
                    Draw(pressed);
                break;
            case KeyPress: {
                const KeySym key = XLookupKeysym(&event.xkey, 0);
                if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space)
                    return;
                break;
            }
            case ButtonPress:
                pressed = event.xbutton.button == Button1 && OnButton(event.xbutton.x, event.xbutton.y);
                Draw(pressed);
                break;
            case ButtonRelease:
                if (pressed && OnButton(event.xbutton.x, event.xbutton.y))
                    return;
                pressed = false;
                Draw(pressed);
                break;
            case ClientMessage:
                if (Atom(event.xclient.data.l[0]) == deleteWindow_)
                    return;
                break;
            case DestroyNotify:
                if (event.xdestroywindow.window == window_) {
                    window_ = 0; // destroyed from outside
                    return;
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
    }

    BIT OnButton(int x, int y) const
    {
        return x >= buttonX_ && x < buttonX_ + ButtonWidth && y >= buttonY_ && y < buttonY_ + ButtonHeight;
    }

    void Draw(BIT pressed)
    {
        XClearWindow(display_, window_);
        // The error icon: a red disc with a white cross.
        XSetForeground(display_, gc_, Colour(0xD0, 0x20, 0x20));
        XFillArc(display_, window_, gc_, Margin, Margin, IconSize, IconSize, 0, 360 * 64);
        XSetForeground(display_, gc_, WhitePixel(display_, screen_));
        XSetLineAttributes(display_, gc_, 3, LineSolid, CapRound, JoinRound);
        const int a = Margin + 10, b = Margin + IconSize - 10;
        XDrawLine(display_, window_, gc_, a, a, b, b);
        XDrawLine(display_, window_, gc_, a, b, b, a);
        XSetLineAttributes(display_, gc_, 1, LineSolid, CapButt, JoinMiter);

        XSetForeground(display_, gc_, BlackPixel(display_, screen_));
        const int textX = Margin * 2 + IconSize;
        int y = Margin + font_->ascent;
        for (auto& line : lines_) {
            XDrawString16(display_, window_, gc_, textX, y, line.data(), int(line.size()));
            y += lineHeight_;
        }

        XSetForeground(display_, gc_, Colour(pressed ? 0xC0 : 0xE0, pressed ? 0xC0 : 0xE0, pressed ? 0xC0 : 0xE0));
        XFillRectangle(display_, window_, gc_, buttonX_, buttonY_, ButtonWidth, ButtonHeight);
        XSetForeground(display_, gc_, BlackPixel(display_, screen_));
        XDrawRectangle(display_, window_, gc_, buttonX_, buttonY_, ButtonWidth - 1, ButtonHeight - 1);
        const char* ok = "OK";
        const int okWidth = XTextWidth(font_, ok, 2);
        XDrawString(display_, window_, gc_, buttonX_ + (ButtonWidth - okWidth) / 2,
                    buttonY_ + (ButtonHeight + font_->ascent - font_->descent) / 2, ok, 2);
        XFlush(display_);
    }

    Display* display_;
    int screen_;
    XFontStruct* font_ = nullptr;
    std::vector<std::vector<XChar2b>> lines_;
    int lineHeight_ = 0;
    int width_ = 0, height_ = 0, buttonX_ = 0, buttonY_ = 0;
    Window window_ = 0;
    GC gc_ = nullptr;
    Atom deleteWindow_ = 0;
};

BIT Show(const std::string& text, const std::string& caption)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    Dialog dialog(display, text, caption);
    if (!dialog.Ready())
        return false;
    dialog.Run();
    return true;
}

constexpr PlatMessageBoxBackend X11 = {Show};
} // namespace

BIT PlatX11MessageBoxAvailable() { return !PlatHeadless(); }

const PlatMessageBoxBackend* PlatCreateX11MessageBox() { return &X11; }
