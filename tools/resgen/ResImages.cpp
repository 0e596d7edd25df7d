#include "resgen/ResImages.h"

#include "Fwk/PngStoredWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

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
    ResBytes Png() const { return EncodeStoredPNG(px.data(), w, h, w); }
};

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

// Frames 1 to 7 of the message box's icons: information, question, exclamation, error,
// confirmation, deletion, cut or copy.
constexpr U32 DialogIconColours[7] = {0xFF3070D0, 0xFF30A0A0, 0xFFE0C020, 0xFFD03030,
                                      0xFF40A040, 0xFFA040C0, 0xFFE08030};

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

// A file-type icon of n x n: a page with a folded corner, or a program window.
Canvas FileIcon(U32 n, BIT application, U32 accent)
{
    Canvas c(n, n);
    const S32 m = S32(n) - 1, fold = S32(n) / 4;
    if (application) {
        c.Fill(1, 2, m - 1, m - 2, 0xFFD8D8D8);
        c.Fill(1, 2, m - 1, 2 + S32(n) / 6, accent);
        c.Frame(1, 2, m - 1, m - 2, Edge);
    } else {
        c.Fill(2, 0, m - 2, m, 0xFFF0F0F0);
        c.Fill(m - 1 - fold, 0, m - 2, fold, Clear);
        c.Line(m - 1 - fold, 0, m - 2, fold + 1, Edge);
        c.Fill(4, m - 1 - S32(n) / 3, m - 4, m - 3, accent);
        c.Frame(2, 0, m - 2, m, Edge);
    }
    return c;
}

Canvas Folder(U32 n, BIT open)
{
    Canvas c(n, n);
    const S32 m = S32(n) - 1;
    c.Fill(1, 3, m / 2, 4, 0xFFC89A30);
    c.Fill(1, 5, m - 1, m - 2, open ? 0xFFF0D070 : 0xFFE0B040);
    c.Frame(1, 5, m - 1, m - 2, 0xFF805A10);
    return c;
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
    add("dialogicons.png", Strips(48, 48, 8, [](Canvas& c, S32 y0, U32 frame) {
        if (frame > 0)
            c.Fill(0, y0, 47, y0 + 47, DialogIconColours[frame - 1]);
    }));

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
