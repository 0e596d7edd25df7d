#include "resgen/ResImages.h"

#include "Fwk/PngStoredWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>

namespace
{
// A 32-bit ARGB canvas.
struct Canvas
{
    U32 w, h;
    std::vector<U32> px;

    Canvas(U32 width, U32 height, U32 fill = 0) : w(width), h(height), px(std::size_t(width) * height, fill) {}

    void Set(S32 x, S32 y, U32 c)
    {
        if (x >= 0 && y >= 0 && U32(x) < w && U32(y) < h)
            px[std::size_t(y) * w + U32(x)] = c;
    }
    void Fill(S32 x0, S32 y0, S32 x1, S32 y1, U32 c) // inclusive corners
    {
        for (S32 y = y0; y <= y1; ++y)
            for (S32 x = x0; x <= x1; ++x)
                Set(x, y, c);
    }
    void Frame(S32 x0, S32 y0, S32 x1, S32 y1, U32 c)
    {
        Fill(x0, y0, x1, y0, c);
        Fill(x0, y1, x1, y1, c);
        Fill(x0, y0, x0, y1, c);
        Fill(x1, y0, x1, y1, c);
    }
    // Rows y0..y1 blend from colour a to colour b.
    void VGradient(S32 x0, S32 y0, S32 x1, S32 y1, U32 a, U32 b);
    void Line(S32 x0, S32 y0, S32 x1, S32 y1, U32 c)
    {
        const S32 n = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
        for (S32 i = 0; i <= n; ++i)
            Set(x0 + (n ? (x1 - x0) * i / n : 0), y0 + (n ? (y1 - y0) * i / n : 0), c);
    }
    // The shape laid over the canvas in the colour, antialiased: each pixel covered by the share
    // of its 4 x 4 samples that lie inside, in the box x0..x1, y0..y1 (inclusive).
    void Paint(S32 x0, S32 y0, S32 x1, S32 y1, const std::function<BIT(double, double)>& inside, U32 c);
    ResBytes Png() const { return EncodeStoredPNG(px.data(), w, h, w); }
};

// Colour a laid over b with a's alpha scaled by cover / 16, both straight (not premultiplied).
U32 OverCover(U32 a, U32 b, U32 cover)
{
    const U32 aa = (a >> 24) * cover / 16, ba = b >> 24;
    const U32 outA = aa + ba * (255 - aa) / 255;
    if (outA == 0)
        return 0;
    U32 out = outA << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const U32 ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
        out |= ((ca * aa + cb * ba * (255 - aa) / 255 + outA / 2) / outA & 0xFF) << shift;
    }
    return out;
}

void Canvas::Paint(S32 x0, S32 y0, S32 x1, S32 y1, const std::function<BIT(double, double)>& inside, U32 c)
{
    for (S32 y = std::max(y0, 0); y <= y1 && y < S32(h); ++y)
        for (S32 x = std::max(x0, 0); x <= x1 && x < S32(w); ++x) {
            U32 cover = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    cover += inside(x + (i + 0.5) / 4, y + (j + 0.5) / 4) ? 1 : 0;
            if (cover != 0) {
                U32& p = px[std::size_t(y) * w + U32(x)];
                p = OverCover(c, p, cover);
            }
        }
}

// Shapes for Paint, in pixel units (a pixel's centre at +0.5).
std::function<BIT(double, double)> Disc(double cx, double cy, double r)
{
    return [=](double x, double y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r; };
}
// A stroke of radius r along the segment from (ax, ay) to (bx, by), with round ends.
std::function<BIT(double, double)> Capsule(double ax, double ay, double bx, double by, double r)
{
    return [=](double x, double y) {
        const double dx = bx - ax, dy = by - ay, len = dx * dx + dy * dy;
        const double t = len == 0 ? 0 : std::clamp(((x - ax) * dx + (y - ay) * dy) / len, 0.0, 1.0);
        const double ex = x - (ax + t * dx), ey = y - (ay + t * dy);
        return ex * ex + ey * ey <= r * r;
    };
}
// A triangle grown by r, its corners rounded.
std::function<BIT(double, double)> Triangle(const double (&v)[6], double r)
{
    return [=](double x, double y) {
        const auto side = [&](int k) {
            const double ax = v[2 * k], ay = v[2 * k + 1], bx = v[(2 * k + 2) % 6], by = v[(2 * k + 3) % 6];
            return (bx - ax) * (y - ay) - (by - ay) * (x - ax);
        };
        const double a = side(0), b = side(1), c = side(2);
        if ((a >= 0 && b >= 0 && c >= 0) || (a <= 0 && b <= 0 && c <= 0))
            return true;
        for (int k = 0; k < 3; ++k)
            if (Capsule(v[2 * k], v[2 * k + 1], v[(2 * k + 2) % 6], v[(2 * k + 3) % 6], r)(x, y))
                return true;
        return false;
    };
}
std::function<BIT(double, double)> RoundRect(double x0, double y0, double x1, double y1, double r)
{
    return [=](double x, double y) {
        const double cx = std::clamp(x, x0 + r, x1 - r), cy = std::clamp(y, y0 + r, y1 - r);
        return x >= x0 && x <= x1 && y >= y0 && y <= y1 && (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
    };
}
// Part of a ring of radius rr and half width hw around (cx, cy), from angle a0 to a1 (radians,
// clockwise from the right, y down).
std::function<BIT(double, double)> Arc(double cx, double cy, double rr, double hw, double a0, double a1)
{
    return [=](double x, double y) {
        const double d = std::hypot(x - cx, y - cy);
        if (std::abs(d - rr) > hw)
            return false;
        double a = std::atan2(y - cy, x - cx);
        while (a < a0)
            a += 2 * std::numbers::pi;
        return a <= a1;
    };
}

U32 Mix(U32 a, U32 b, U32 t, U32 range) // t of range towards b
{
    U32 out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const U32 ca = a >> shift & 0xFF, cb = b >> shift & 0xFF;
        out |= ((ca * (range - t) + cb * t) / range & 0xFF) << shift;
    }
    return out;
}

void Canvas::VGradient(S32 x0, S32 y0, S32 x1, S32 y1, U32 a, U32 b)
{
    const U32 range = U32(std::max(1, y1 - y0));
    for (S32 y = y0; y <= y1; ++y)
        Fill(x0, y, x1, y, Mix(a, b, U32(y - y0), range));
}

// Carbon's colours.
constexpr U32 Clear = 0x00000000;
constexpr U32 Edge = 0xFF151515;
constexpr U32 TopLight = 0xFF505050;
constexpr U32 TopDark = 0xFF303030;
constexpr U32 Side = 0xFF3A3A3A;
constexpr U32 Ink = 0xFFE0E0E0;
constexpr U32 Surface = 0xFF2B2B2B; // the dialogs' background (form.bg)

// The bodies of frames 1 to 7 of the message box's icons: information, question, exclamation,
// error, confirmation, deletion, cut or copy.
constexpr U32 DialogIconColours[7] = {0xFF3D72B8, 0xFF2F8794, 0xFFE0B020, 0xFFC83A3A,
                                      0xFF3A8A50, 0xFFC83A3A, 0xFFE08030};

// Look of the four button states: disabled, normal, hot, down.
constexpr U32 StateTop[4] = {0xFF2C2C2C, 0xFF4C4C4C, 0xFF5E6E82, 0xFF242424};
constexpr U32 StateBottom[4] = {0xFF262626, 0xFF343434, 0xFF3E4E62, 0xFF3A3A3A};
constexpr U32 StateInk[4] = {0xFF6A6A6A, 0xFFE0E0E0, 0xFFFFFFFF, 0xFFC8C8C8};

// n strips of w x h stacked top to bottom, strip s drawn by draw(canvas, y0, s).
Canvas Strips(U32 w, U32 h, U32 n, const std::function<void(Canvas&, S32, U32)>& draw)
{
    Canvas c(w, h * n);
    for (U32 s = 0; s < n; ++s)
        draw(c, S32(s * h), s);
    return c;
}

// A bevelled button face in state s (0 to 3) at rows y0.. of a w x h strip.
void Face(Canvas& c, S32 y0, U32 w, U32 h, U32 s)
{
    c.VGradient(0, y0, S32(w) - 1, y0 + S32(h) - 1, StateTop[s & 3], StateBottom[s & 3]);
    c.Frame(0, y0, S32(w) - 1, y0 + S32(h) - 1, Edge);
}

// Four button-state strips w x h, each with a glyph drawn in its ink colour.
Canvas StateButton(U32 w, U32 h, const std::function<void(Canvas&, S32, U32)>& glyph)
{
    return Strips(w, h, 4, [&](Canvas& c, S32 y0, U32 s) {
        Face(c, y0, w, h, s);
        glyph(c, y0, StateInk[s]);
    });
}

void Arrow(Canvas& c, S32 cx, S32 cy, int dx, int dy, U32 ink) // a small filled triangle
{
    for (S32 i = 0; i < 4; ++i)
        for (S32 j = -i; j <= i; ++j) {
            const S32 along = 1 - i; // the tip first, one pixel beyond the centre
            if (dx == 0)
                c.Set(cx + j, cy + along * dy, ink);
            else
                c.Set(cx + along * dx, cy + j, ink);
        }
}

// A check box (12 frames: unchecked, checked and mixed, each in the four states) or a radio box
// (8 frames: off and on in the four states), size x size each, stacked.
Canvas ToggleBoxes(U32 size, BIT radio)
{
    const U32 kinds = radio ? 2 : 3;
    return Strips(size, size, kinds * 4, [&](Canvas& c, S32 y0, U32 frame) {
        const U32 kind = frame / 4, s = frame % 4;
        const S32 m = S32(size) - 1;
        const double r = size / 2.0;
        for (S32 y = 0; y <= m; ++y)
            for (S32 x = 0; x <= m; ++x) {
                BIT inside = true, edge = x == 0 || y == 0 || x == m || y == m;
                if (radio) {
                    const double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
                    inside = d <= r;
                    edge = d > r - 1.2;
                }
                if (inside)
                    c.Set(x, y0 + y, edge ? Edge : Mix(StateTop[s], StateBottom[s], U32(y), size));
            }
        const U32 ink = StateInk[s];
        if (kind == 1 && radio)
            c.Fill(S32(size) / 2 - 2, y0 + S32(size) / 2 - 2, S32(size) / 2 + 1, y0 + S32(size) / 2 + 1, ink);
        else if (kind == 1) {
            c.Line(3, y0 + S32(size) / 2, S32(size) / 2 - 1, y0 + m - 3, ink);
            c.Line(S32(size) / 2 - 1, y0 + m - 3, m - 3, y0 + 3, ink);
        } else if (kind == 2)
            c.Fill(3, y0 + S32(size) / 2 - 1, m - 3, y0 + S32(size) / 2, ink);
    });
}

constexpr U32 Paper = 0xFFF0F0F0, PaperEdge = 0xFF6A6A6A, PaperLine = 0xFFB8B8B8;

// A page of paper with its top right corner folded over, in the box (x0, y0)-(x1, y1) of pixel
// edges: its outline, its body and the fold, antialiased.
void Page(Canvas& c, double x0, double y0, double x1, double y1)
{
    const double fold = (x1 - x0) * 0.32, e = std::max(1.0, (x1 - x0) / 16);
    const auto body = [=](double inset) {
        return [=](double x, double y) {
            return x >= x0 + inset && x <= x1 - inset && y >= y0 + inset && y <= y1 - inset &&
                   (x - (x1 - fold)) - (y - y0) <= -inset * 1.41;
        };
    };
    const S32 bx0 = S32(x0), by0 = S32(y0), bx1 = S32(x1), by1 = S32(y1);
    c.Paint(bx0, by0, bx1, by1, body(0), PaperEdge);
    c.Paint(bx0, by0, bx1, by1, body(e), Paper);
    const double v[6] = {x1 - fold, y0, x1 - fold, y0 + fold, x1, y0 + fold};
    c.Paint(bx0, by0, bx1, by1, Triangle(v, 0), PaperEdge);
    const double inner[6] = {x1 - fold + e, y0 + 2.4 * e, x1 - fold + e, y0 + fold - e, x1 - 2.4 * e, y0 + fold - e};
    c.Paint(bx0, by0, bx1, by1, Triangle(inner, 0), 0xFFD0D0D0);
}

// A file-type icon of n x n: a page with a folded corner and a band of the accent colour, or a
// program window with its caption in the accent colour.
Canvas FileIcon(U32 n, BIT application, U32 accent)
{
    Canvas c(n, n);
    const double s = n / 16.0;
    if (application) {
        c.Paint(0, 0, S32(n) - 1, S32(n) - 1, RoundRect(0.5 * s, 2 * s, 15.5 * s, 14 * s, 1.2 * s), PaperEdge);
        c.Paint(0, 0, S32(n) - 1, S32(n) - 1, RoundRect(1.5 * s, 3 * s, 14.5 * s, 13 * s, 0.6 * s), 0xFFD8D8D8);
        c.Paint(0, 0, S32(n) - 1, S32(n) - 1, RoundRect(1.5 * s, 3 * s, 14.5 * s, 5.5 * s, 0.6 * s), accent);
    } else {
        Page(c, 2 * s, 0.5 * s, 14 * s, 15.5 * s);
        c.Paint(0, 0, S32(n) - 1, S32(n) - 1, RoundRect(4 * s, 9 * s, 12 * s, 13 * s, 0.8 * s), accent);
    }
    return c;
}

// A folder: its tab and back in the darker shade, its front in the lighter one (lighter still
// when open), outlined.
Canvas Folder(U32 n, BIT open)
{
    Canvas c(n, n);
    const double s = n / 16.0;
    const S32 m = S32(n) - 1;
    constexpr U32 Back = 0xFFC89A30, Front = 0xFFE0B040, Outline = 0xFF805A10;
    c.Paint(0, 0, m, m, RoundRect(0.5 * s, 2 * s, 7 * s, 6 * s, 1 * s), Outline);
    c.Paint(0, 0, m, m, RoundRect(1.5 * s, 3 * s, 6 * s, 6 * s, 0.6 * s), Back);
    c.Paint(0, 0, m, m, RoundRect(0.5 * s, 4 * s, 15.5 * s, 14.5 * s, 1.2 * s), Outline);
    c.Paint(0, 0, m, m, RoundRect(1.5 * s, 5 * s, 14.5 * s, 13.5 * s, 0.6 * s), open ? 0xFFF0D070 : Front);
    return c;
}

// The message box's icons, 48 x 48 each: information, question (a speech bubble), exclamation
// (a warning triangle), error, confirmation, deletion of a file, and cut or copy. Bodies in
// the theme's colours, symbols in white (dark on the amber triangle).
void DialogIcon(Canvas& c, S32 y0, U32 frame)
{
    const S32 y1 = y0 + 47;
    const double top = y0;
    const auto paint = [&](const std::function<BIT(double, double)>& shape, U32 colour) {
        c.Paint(0, y0, 47, y1, [&](double x, double y) { return shape(x, y - top); }, colour);
    };
    constexpr U32 White = 0xFFFFFFFF, Dark = 0xFF202020;
    // An "i", a "!" and a "?" centred on x = 24 between rows a and b of the frame.
    const auto info = [&](double a, double b, U32 ink) {
        paint(Disc(24, a + 3, 3.4), ink);
        paint(Capsule(24, a + 11, 24, b, 3), ink);
    };
    const auto bang = [&](double a, double b, U32 ink) {
        paint(Capsule(24, a + 2, 24, b - 9, 3), ink);
        paint(Disc(24, b - 1.5, 3.2), ink);
    };
    const auto question = [&](double cy, U32 ink) {
        paint(Arc(24, cy - 6, 7, 2.9, -std::numbers::pi * 1.05, std::numbers::pi * 0.5), ink);
        paint(Capsule(24, cy + 1, 24, cy + 4, 2.9), ink);
        paint(Disc(24, cy + 11, 3.1), ink);
    };
    const auto cross = [&](double cx, double cy, double r, double w, U32 ink) {
        paint(Capsule(cx - r, cy - r, cx + r, cy + r, w), ink);
        paint(Capsule(cx - r, cy + r, cx + r, cy - r, w), ink);
    };
    switch (frame) {
    case 1: // information
        paint(Disc(24, 24, 22), DialogIconColours[0]);
        info(9, 36, White);
        break;
    case 2: { // question: a speech bubble with its tail at the bottom left
        paint(RoundRect(2, 4, 46, 36, 9), DialogIconColours[1]);
        const double tail[6] = {10, 32, 22, 34, 8, 44};
        paint(Triangle(tail, 0.8), DialogIconColours[1]);
        question(19, White);
        break;
    }
    case 3: { // exclamation: a warning triangle
        const double v[6] = {24, 5, 44, 42, 4, 42};
        paint(Triangle(v, 2.5), DialogIconColours[2]);
        bang(16, 39, Dark);
        break;
    }
    case 4: // error
        paint(Disc(24, 24, 22), DialogIconColours[3]);
        cross(24, 24, 9, 3.2, White);
        break;
    case 5: // confirmation: a question mark in a circle
        paint(Disc(24, 24, 22), DialogIconColours[4]);
        question(23, White);
        break;
    case 6: // deletion of a file: a page and a red cross over its lower right
        {
            Canvas page(48, 48);
            Page(page, 7, 2, 37, 44);
            for (S32 y = 0; y < 48; ++y)
                for (S32 x = 0; x < 48; ++x)
                    c.Set(x, y0 + y, page.px[std::size_t(y) * 48 + std::size_t(x)]);
        }
        paint(Capsule(13, 20, 27, 20, 1.1), PaperLine);
        paint(Capsule(13, 26, 25, 26, 1.1), PaperLine);
        paint(Disc(34, 34, 13), DialogIconColours[5]);
        cross(34, 34, 5.5, 2.4, White);
        break;
    case 7: { // cut or copy: two pages, the front one with an orange arrow
        Canvas pages(48, 48);
        Page(pages, 4, 2, 30, 36);
        Page(pages, 16, 10, 42, 46);
        for (S32 y = 0; y < 48; ++y)
            for (S32 x = 0; x < 48; ++x)
                c.Set(x, y0 + y, pages.px[std::size_t(y) * 48 + std::size_t(x)]);
        paint(Capsule(22, 30, 34, 30, 2.2), DialogIconColours[6]);
        const double head[6] = {33, 24, 40, 30, 33, 36};
        paint(Triangle(head, 0.6), DialogIconColours[6]);
        break;
    }
    default: // 0: nothing
        break;
    }
}
} // namespace

std::map<std::string, ResBytes> GuiImages()
{
    std::map<std::string, Canvas> images;
    const auto add = [&](const std::string& name, Canvas canvas) { images.emplace("RavenGUI\\img\\" + name, std::move(canvas)); };

    // Window frame: 24-pixel caption band, 4-pixel sides and bottom. The top corners are rounded
    // the way the main window's shape cuts them.
    Canvas top(8, 24);
    top.VGradient(0, 0, 7, 23, TopLight, TopDark);
    top.Fill(0, 0, 7, 0, Edge);
    add("win_top.png", top);
    for (BIT right : {false, true}) {
        Canvas corner(4, 24);
        corner.VGradient(0, 0, 3, 23, TopLight, TopDark);
        const auto x = [&](S32 v) { return right ? 3 - v : v; };
        corner.Fill(x(0), 0, x(0), 23, Edge);
        // The rounded corner the main window's shape cuts: 4, 2, 1 and 1 pixels of rows 0 to 3,
        // with the edge along the cut.
        const S32 cut[4] = {4, 2, 1, 1};
        for (S32 y = 0; y < 4; ++y) {
            for (S32 i = 0; i < cut[y]; ++i)
                corner.Set(x(i), y, Clear);
            if (cut[y] < 4)
                corner.Set(x(cut[y]), y, Edge);
        }
        corner.Fill(0, 0, 3, 0, Clear);
        corner.Fill(std::min(x(2), x(3)), 1, std::max(x(2), x(3)), 1, Edge);
        add(right ? "win_topright.png" : "win_topleft.png", corner);
    }
    for (BIT right : {false, true}) {
        Canvas side(4, 8, Side);
        side.Fill(right ? 3 : 0, 0, right ? 3 : 0, 7, Edge);
        add(right ? "win_right.png" : "win_left.png", side);
        Canvas corner(4, 4, Side);
        corner.Fill(0, 3, 3, 3, Edge);
        corner.Fill(right ? 3 : 0, 0, right ? 3 : 0, 3, Edge);
        add(right ? "win_bottomright.png" : "win_bottomleft.png", corner);
    }
    Canvas bottom(8, 4, Side);
    bottom.Fill(0, 3, 7, 3, Edge);
    add("win_bottom.png", bottom);

    // Caption buttons, 20 x 18 in four states.
    add("caption_minimize.png", StateButton(20, 18, [](Canvas& c, S32 y0, U32 ink) { c.Fill(6, y0 + 12, 13, y0 + 13, ink); }));
    add("caption_maximize.png", StateButton(20, 18, [](Canvas& c, S32 y0, U32 ink) {
        c.Frame(5, y0 + 4, 14, y0 + 13, ink);
        c.Fill(5, y0 + 5, 14, y0 + 5, ink);
    }));
    add("caption_restore.png", StateButton(20, 18, [](Canvas& c, S32 y0, U32 ink) {
        c.Frame(8, y0 + 3, 15, y0 + 10, ink);
        c.Fill(4, y0 + 7, 11, y0 + 14, StateTop[1]);
        c.Frame(4, y0 + 7, 11, y0 + 14, ink);
    }));
    add("caption_close.png", StateButton(20, 18, [](Canvas& c, S32 y0, U32 ink) {
        c.Line(6, y0 + 5, 13, y0 + 12, ink);
        c.Line(7, y0 + 5, 14, y0 + 12, ink);
        c.Line(13, y0 + 5, 6, y0 + 12, ink);
        c.Line(14, y0 + 5, 7, y0 + 12, ink);
    }));

    // Push buttons and tool-strip buttons: faces stretched across the middle.
    add("button.png", StateButton(16, 22, [](Canvas&, S32, U32) {}));
    // The strip stretches its buttons without transparency: at rest and under the pointer a
    // button shows the dialog's own colour, so it sits flat on the surface around it.
    add("toolstrip_button.png", Strips(16, 16, 4, [](Canvas& c, S32 y0, U32 s) {
        if (s >= 2)
            Face(c, y0, 16, 16, s);
        else
            c.Fill(0, y0, 15, y0 + 15, Surface);
    }));
    add("dropdown.png", StateButton(16, 16, [](Canvas& c, S32 y0, U32 ink) { Arrow(c, 8, y0 + 8, 0, 1, ink); }));

    // Icons: one 16 x 16 cell each, from which the theme derives the four states.
    Canvas exit(16, 16);
    exit.Fill(3, 1, 11, 14, 0xFF8A3A2A);
    exit.Frame(3, 1, 11, 14, Edge);
    exit.Fill(9, 7, 10, 8, 0xFFE0C040);
    exit.Line(8, 4, 14, 4, 0xFFE04030);
    exit.Line(12, 2, 14, 4, 0xFFE04030);
    exit.Line(12, 6, 14, 4, 0xFFE04030);
    add("exit.png", exit);
    Canvas app(16, 16);
    app.VGradient(1, 1, 14, 14, 0xFF5A7FB0, 0xFF2A3F70);
    app.Frame(1, 1, 14, 14, Edge);
    app.Frame(4, 4, 11, 11, Ink);
    app.Line(9, 9, 12, 12, Ink);
    add("app_icon.png", app);
    Canvas speaker(16, 16);
    speaker.Fill(2, 6, 4, 9, Ink);
    for (S32 k = 0; k < 4; ++k)
        speaker.Fill(5 + k, 5 - k, 5 + k, 10 + k, Ink);
    speaker.Line(11, 5, 12, 7, Ink);
    speaker.Line(12, 8, 11, 10, Ink);
    speaker.Line(13, 3, 15, 7, Ink);
    speaker.Line(15, 8, 13, 12, Ink);
    add("audio.png", speaker);
    Canvas menuIcon(16, 16);
    menuIcon.Fill(6, 6, 9, 9, 0xFF808080);
    add("menu_default.png", menuIcon);

    add("checkbox.png", ToggleBoxes(13, false));
    add("radiobox.png", ToggleBoxes(13, true));

    // Scroll bars (16 pixels thick): arrows, thumbs, tracks and the corner.
    const int dirs[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    const char* arrows[4] = {"scroll_up.png", "scroll_down.png", "scroll_left.png", "scroll_right.png"};
    for (int i = 0; i < 4; ++i)
        add(arrows[i], StateButton(16, 16, [&](Canvas& c, S32 y0, U32 ink) { Arrow(c, 8, y0 + 8, dirs[i][0], dirs[i][1], ink); }));
    add("scroll_thumb_x.png", StateButton(16, 16, [](Canvas& c, S32 y0, U32 ink) {
        for (S32 x : {5, 8, 11})
            c.Fill(x, y0 + 5, x, y0 + 10, ink);
    }));
    add("scroll_thumb_y.png", StateButton(16, 16, [](Canvas& c, S32 y0, U32 ink) {
        for (S32 y : {5, 8, 11})
            c.Fill(5, y0 + y, 10, y0 + y, ink);
    }));
    Canvas trackX(8, 16, 0xFF1E1E1E), trackY(16, 8, 0xFF1E1E1E);
    trackX.Fill(0, 0, 7, 0, Edge);
    trackY.Fill(0, 0, 0, 7, Edge);
    add("scroll_track_x.png", trackX);
    add("scroll_track_y.png", trackY);
    add("scroll_corner.png", Canvas(16, 16, 0xFF2A2A2A));

    // Track bars: a groove and a thumb in four states.
    Canvas grooveX(8, 6, Clear), grooveY(6, 8, Clear);
    grooveX.Fill(0, 2, 7, 3, 0xFF111111);
    grooveY.Fill(2, 0, 3, 7, 0xFF111111);
    add("track_x.png", grooveX);
    add("track_y.png", grooveY);
    add("track_thumb_x.png", StateButton(10, 16, [](Canvas&, S32, U32) {}));
    add("track_thumb_y.png", StateButton(16, 10, [](Canvas&, S32, U32) {}));

    // The colour picker's bars: the ramp stands in the top 11 rows, clear in the groove; the
    // thumb outlines the ramp's column and points at it from below.
    Canvas rampGroove(8, 15, Clear);
    rampGroove.Fill(0, 12, 7, 13, 0xFF111111);
    add("colorbar_bg.png", rampGroove);
    add("colorbar_thumb.png", Strips(7, 15, 4, [](Canvas& c, S32 y0, U32 s) {
        c.Frame(1, y0, 5, y0 + 10, Edge);
        c.Frame(2, y0 + 1, 4, y0 + 9, StateInk[s]);
        c.Fill(1, y0 + 11, 5, y0 + 12, StateInk[s]);
        c.Fill(2, y0 + 13, 4, y0 + 13, StateInk[s]);
        c.Fill(3, y0 + 14, 3, y0 + 14, StateInk[s]);
    }));
    // The volume bars: a groove down the middle of the form's background and a wide thumb.
    Canvas volumeGroove(24, 8, 0xFF2B2B2B);
    volumeGroove.Fill(10, 0, 13, 7, 0xFF111111);
    add("trackbar_y.png", volumeGroove);
    add("trackbar_y_thumb.png", StateButton(24, 10, [](Canvas& c, S32 y0, U32 ink) { c.Fill(5, y0 + 4, 18, y0 + 5, ink); }));

    Canvas progress(8, 16);
    progress.VGradient(0, 0, 7, 15, 0xFF6A9AD0, 0xFF2A5A90);
    add("progress.png", progress);

    // The file-type images of the catalogue: placeholders while an icon loads, and defaults.
    for (U32 n : {16u, 32u, 48u}) {
        const std::string size = std::to_string(n) + "x" + std::to_string(n) + ".png";
        add("DelayLoadFileIcon" + size, FileIcon(n, false, 0xFFB0B0B0));
        add("DelayLoadApplication" + size, FileIcon(n, true, 0xFFB0B0B0));
        add("DefaultFileIcon" + size, FileIcon(n, false, 0xFF5A7FB0));
        add("DefaultApplication" + size, FileIcon(n, true, 0xFF5A7FB0));
    }
    add("AllFilesRGUI.png", Folder(16, false));
    // The message box's icons: eight 48 x 48 frames, the first fully transparent (no icon).
    add("dialogicons.png", Strips(48, 48, 8, DialogIcon));

    // The file dialogs: the folder and volume rows' icons, the window icon and the tool buttons'
    // glyphs (16 x 16 each).
    add("DialogFolder.png", Folder(16, false));
    Canvas drive(16, 16);
    drive.VGradient(1, 4, 14, 11, 0xFFB8B8B8, 0xFF707070);
    drive.Frame(1, 4, 14, 11, Edge);
    drive.Fill(10, 8, 12, 9, 0xFF40D040);
    add("DialogFolderDiskDrive.png", drive);
    Canvas form(16, 16);
    form.Fill(1, 2, 14, 13, 0xFFD8D8D8);
    form.Fill(1, 2, 14, 4, 0xFF3D5A80);
    form.Frame(1, 2, 14, 13, Edge);
    add("form_default.png", form);
    const auto glyph = [&](const char* name, const std::function<void(Canvas&)>& draw) {
        Canvas c(16, 16);
        draw(c);
        add(name, c);
    };
    glyph("ibtn_back.png", [](Canvas& c) {
        Arrow(c, 5, 8, -1, 0, Ink);
        c.Fill(6, 7, 13, 8, Ink);
    });
    glyph("ibtn_fwd.png", [](Canvas& c) {
        Arrow(c, 10, 8, 1, 0, Ink);
        c.Fill(2, 7, 9, 8, Ink);
    });
    glyph("ibtn_up.png", [](Canvas& c) {
        Arrow(c, 8, 4, 0, -1, Ink);
        c.Fill(7, 5, 8, 13, Ink);
    });
    glyph("ibtn_computer.png", [](Canvas& c) {
        c.Fill(2, 2, 13, 10, 0xFF5A7FB0);
        c.Frame(2, 2, 13, 10, Ink);
        c.Fill(5, 12, 10, 13, Ink);
    });
    glyph("ibtn_new.png", [](Canvas& c) {
        c.Fill(1, 5, 12, 13, 0xFFE0B040);
        c.Frame(1, 5, 12, 13, 0xFF805A10);
        c.Fill(11, 1, 12, 6, 0xFF40D040);
        c.Fill(9, 3, 14, 4, 0xFF40D040);
    });
    glyph("ibtn_rename.png", [](Canvas& c) {
        c.Fill(1, 5, 14, 11, 0xFF1A1A1A);
        c.Frame(1, 5, 14, 11, Ink);
        c.Fill(4, 7, 4, 9, Ink);
    });
    glyph("ibtn_delete.png", [](Canvas& c) {
        c.Line(3, 3, 12, 12, 0xFFE04030);
        c.Line(4, 3, 13, 12, 0xFFE04030);
        c.Line(12, 3, 3, 12, 0xFFE04030);
        c.Line(13, 3, 4, 12, 0xFFE04030);
    });

    // The debugger's run controls, five 16 x 16 cells side by side: play, stop, pause, frame by
    // frame (a bar and a step) and advance (a step and a bar).
    {
        constexpr U32 Go = 0xFF40C040, Halt = 0xFFD04030, Hold = 0xFFE0C040, Step = 0xFF60A0E0;
        Canvas icons(80, 16);
        const auto triangle = [&](S32 x0, S32 x1, U32 c) { // pointing right, rows 3 to 12
            for (S32 x = x0; x <= x1; ++x) {
                const S32 half = (x1 - x) * 5 / std::max(1, x1 - x0);
                icons.Fill(x, 8 - half - 1, x, 7 + half + 1, c);
            }
        };
        triangle(4, 12, Go);
        icons.Fill(16 + 3, 3, 16 + 12, 12, Halt);
        icons.Fill(32 + 3, 3, 32 + 6, 12, Hold);
        icons.Fill(32 + 9, 3, 32 + 12, 12, Hold);
        icons.Fill(48 + 2, 3, 48 + 4, 12, Step);
        triangle(48 + 7, 48 + 13, Step);
        triangle(64 + 2, 64 + 9, Step);
        icons.Fill(64 + 11, 3, 64 + 13, 12, Step);
        add("dbg_icons.png", icons);
    }

    std::map<std::string, ResBytes> out;
    for (const auto& [name, canvas] : images)
        out.emplace(name, canvas.Png());
    return out;
}

ResBytes TreeviewFolderPng(BIT open) { return Folder(16, open).Png(); }

ResBytes SplashPng()
{
    Canvas c(320, 200);
    c.VGradient(0, 0, 319, 199, 0xFF2A3F70, 0xFF101820);
    c.Frame(0, 0, 319, 199, Edge);
    c.Fill(40, 96, 279, 103, 0xFF5A7FB0);
    return c.Png();
}
