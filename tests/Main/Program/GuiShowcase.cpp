#include "GuiShowcase.h"

#include "Fwk/CanThrow.h"
#include "Fwk/LUCID.h"
#include "Fwk/PngImages.h"
#include "Fwk/PngStoredWriter.h"
#include "Main/Engine/Render/CRender.h"
#include "Support/AllegroTest.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>

#include <cstdlib>
#include <fstream>
#include <map>

namespace showcase
{
namespace
{
namespace fs = std::filesystem;

constexpr const char* FontLucid = "7uh3JO_hI98GJnJmVU9y-PHpvgtpwieX";
constexpr U32 OpNormal = 1, OpMagicPink = 2, OpText = 5;

struct Image
{
    const char* name;
    int w, h;
    U32 seed;
};
// The frame's parts (the corners plain, the edges stretched from their first column or row, as the
// shipped theme has them), the track's strip (one colour per row) and its thumb.
constexpr Image Images[] = {
    {"tl", 4, 24, 1},  {"top", 40, 24, 2},   {"tr", 4, 24, 3},  {"left", 4, 30, 4},  {"right", 4, 30, 5},
    {"bl", 4, 4, 6},   {"bottom", 40, 4, 7}, {"br", 4, 4, 8},   {"strip", 1, 8, 9},  {"thumb", 10, 16, 10},
};

// Opaque, never the transparent pink, different from part to part and from pixel to pixel.
U32 PixelOf(const Image& image, int x, int y)
{
    const U32 r = 40 + (U32(x) * 7 + image.seed * 23) % 90;
    const U32 g = 50 + (U32(y) * 5 + image.seed * 41) % 110;
    const U32 b = 90 + (U32(x + y) * 3 + image.seed * 13) % 120;
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// The window: a table of theme images with the caption over the top part, and in the middle a
// filled panel holding the strip of docked labels, an outline, a filled rectangle, an empty bitmap
// tag, a line and a horizontal track.
const char* const Markup = R"(<qtml>
<lang=English>
<write = app.title text="Showcase" />
</lang>
<theme=Carbon>
<font = N12 lucid = 7uh3JO_hI98GJnJmVU9y-PHpvgtpwieX default />
<color = c.img    bg = 0xFF000000 fg = 0xFFFFFFFF default />
<color = c.cap    bg = 0xFF202020 fg = 0xFFF0F0F0 />
<color = c.bg     bg = 0xFF2B2B30 fg = 0xFF2B2B30 />
<color = c.tab1   bg = 0xFF3D5A80 fg = 0xFF3D5A80 />
<color = c.tab2   bg = 0xFF4A6A90 fg = 0xFF4A6A90 />
<color = c.tab3   bg = 0xFF2F4A35 fg = 0xFF2F4A35 />
<color = c.label  bg = 0xFF000000 fg = 0xFFFFFFFF />
<color = c.edge   bg = 0xFFC0C0C0 fg = 0xFFC0C0C0 />
<color = c.fill   bg = 0xFF8A3030 fg = 0xFF8A3030 />
<image = f.tl     file = "img\\tl.png" />
<image = f.top    file = "img\\top.png" mode=hstretch />
<image = f.tr     file = "img\\tr.png" />
<image = f.left   file = "img\\left.png" mode=vstretch />
<image = f.right  file = "img\\right.png" mode=vstretch />
<image = f.bl     file = "img\\bl.png" />
<image = f.bottom file = "img\\bottom.png" mode=hstretch />
<image = f.br     file = "img\\br.png" />
<image = t.strip  file = "img\\strip.png" />
<image = t.thumb  file = "img\\thumb.png" />
</theme>
<win=$main dw=512 dh=512>
<table tw=4,auto,4 th=24,auto,4>
<img id=f.tl color=c.img l=0 r=0 t=0 b=0 />
<next/>
<div=caption l=0 r=0 t=0 b=0>
<img id=f.top color=c.img l=0 r=0 t=0 b=0 />
<text=title x=8 y=5 font=N12 color=c.cap text="QUILM tags on show" gpudl=1 />
</div>
<next/>
<img id=f.tr color=c.img l=0 r=0 t=0 b=0 />
<next/>
<img id=f.left color=c.img l=0 r=0 t=0 b=0 />
<next/>
<div=panel l=0 r=0 t=0 b=0>
<rectfill l=0 r=0 t=0 b=0 color=c.bg />
<div=strip x=8 y=8 w=360 h=20>
<dock left />
<div=one w=100>
<rectfill l=0 r=0 t=0 b=0 color=c.tab1 />
<text x=6 y=4 font=N12 color=c.label text="One" gpudl=1 />
</div>
<div=two w=120>
<rectfill l=0 r=0 t=0 b=0 color=c.tab2 />
<text x=6 y=4 font=N12 color=c.label text="Two" gpudl=1 />
</div>
<div=three w=90>
<rectfill l=0 r=0 t=0 b=0 color=c.tab3 />
<text x=6 y=4 font=N12 color=c.label text="Three" gpudl=1 />
</div>
</div>
<rect x=8 y=40 w=100 h=50 color=c.edge />
<rectfill x=120 y=40 w=60 h=50 color=c.fill />
<bmp=picture x=200 y=40 w=48 h=48 color=c.fill />
<line x=8 y=100 w=200 h=1 color=c.edge />
<track=slider bg=t.strip fg=t.thumb mode=x x=8 y=120 w=200 h=24 gpudl=1 />
</div>
<next/>
<img id=f.right color=c.img l=0 r=0 t=0 b=0 />
<next/>
<img id=f.bl color=c.img l=0 r=0 t=0 b=0 />
<next/>
<img id=f.bottom color=c.img l=0 r=0 t=0 b=0 />
<next/>
<img id=f.br color=c.img l=0 r=0 t=0 b=0 />
</table>
</win>
</qtml>
)";

fs::path ImagePath(const fs::path& folder, const char* name)
{
    return folder / "RavenGUI" / "img" / (std::string(name) + ".png");
}

// The picture drawn as the tags draw it, each request cut to the tag's clip (half-open).
class Canvas
{
public:
    explicit Canvas(BITMAP* target) : target_(target) {}
    void Clip(int x1, int y1, int x2, int y2) { CRender::SetImmediateClip(x1, y1, x2, y2); }
    void Bitmap(BITMAP* image, int x, int y, U32 colour, U32 op, U32 opFlags)
    {
        CRender::DrawBitmapTo(image, target_, x, y, 0, op, opFlags, colour, 0, 0, 0, 0);
    }
    // Both corners included, as the queued rectangles.
    void Fill(int x1, int y1, int x2, int y2, U32 colour, U32 op = OpNormal, U32 opFlags = 0)
    {
        CRender::FillRectTo(target_, x1, y1, x2, y2, op, opFlags, colour, 0, 0, 0, 0);
    }
    void Outline(int x1, int y1, int x2, int y2, U32 colour)
    {
        CRender::FillRectToEx(target_, x1, y1, x2, y2, OpNormal, 0, colour, 0, 0, 0, 0);
    }
    void Text(QGEID font, int x, int y, U32 colour, const char* text)
    {
        CRender::DrawTextTo(font, target_, x, y, OpText, 1, colour, text, 0, 0, 0, 0);
    }

private:
    BITMAP* target_;
};
} // namespace

void Write(const fs::path& folder)
{
    fs::create_directories(folder / "RavenGUI" / "img");
    std::ofstream(folder / "RavenGUI" / "rgui2.qtml", std::ios::binary) << Markup;
    for (const Image& image : Images) {
        std::vector<U32> pixels;
        for (int y = 0; y < image.h; ++y)
            for (int x = 0; x < image.w; ++x)
                pixels.push_back(PixelOf(image, x, y));
        const std::vector<U08> png = EncodeStoredPNG(pixels.data(), U32(image.w), U32(image.h), U32(image.w));
        std::ofstream(ImagePath(folder, image.name), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
}

std::vector<std::uint32_t> Compose(const fs::path& folder)
{
    EnsureAllegro();
    // The built-in fonts load through the data registry over an empty catalogue.
    const fs::path empty = folder.parent_path() / (folder.filename().string() + "-catalogue");
    fs::create_directories(empty);
    CGameDataMaster::Exit();
    CFileInfoManager::Clear();
    CFileInfoManager::ScanAll(empty.string() + "/");
    CRender::Init();

    std::vector<std::uint32_t> out;
    std::map<std::string, BITMAP*> images;
    BITMAP* target = create_bitmap_ex(32, Width, Height);
    try {
        CanThrowScope scope;
        for (const Image& image : Images)
            images[image.name] = LoadPNG(ImagePath(folder, image.name).string());
        const QGEID font = CGameDataMaster::Load(LUCIDFromText(FontLucid).Value(), 14, 0);
        BIT usable = target != nullptr && font != NoQGEID;
        for (const auto& [name, bitmap] : images)
            usable &= bitmap != nullptr;
        if (usable) {
            clear_to_color(target, 0);
            Canvas canvas(target);
            const auto part = [&](const char* name, int x1, int y1, int x2, int y2) {
                canvas.Clip(x1, y1, x2, y2);
                canvas.Bitmap(images[name], x1, y1, 0xFFFFFFFF, OpNormal, 0);
            };
            // An edge stretched across: each row's first pixel from x1 to x2; down: the first row
            // on every line from y1 to y2.
            const auto across = [&](const char* name, int x1, int y1, int x2, int y2, U32 op = OpNormal,
                                    U32 opFlags = 0) {
                canvas.Clip(x1, y1, x2, y2);
                BITMAP* edge = images[name];
                for (int j = 0; j < edge->h; ++j)
                    canvas.Fill(x1, y1 + j, x2 - 1, y1 + j, reinterpret_cast<U32*>(edge->line[j])[0], op, opFlags);
            };
            const auto down = [&](const char* name, int x1, int y1, int x2, int y2) {
                canvas.Clip(x1, y1, x2, y2);
                BITMAP* edge = images[name];
                BITMAP* row = create_sub_bitmap(edge, 0, 0, edge->w, 1);
                for (int y = y1; y < y2; ++y)
                    canvas.Bitmap(row, x1, y, 0, OpNormal, 0);
                destroy_bitmap(row);
            };
            // The table: columns 4, the rest, 4; rows 24, the rest, 4. Cells in source order.
            part("tl", 0, 0, 4, 24);
            across("top", 4, 0, 508, 24);
            canvas.Clip(4, 0, 508, 24);
            canvas.Text(font, 12, 5, 0xFFF0F0F0, "QUILM tags on show");
            part("tr", 508, 0, 512, 24);
            down("left", 0, 24, 4, 508);
            // The panel from (4, 24): its fill, the strip at (12, 32) with labels of 100, 120 and
            // 90 packed from the left, then the shapes and the track.
            canvas.Clip(4, 24, 508, 508);
            canvas.Fill(4, 24, 507, 507, 0xFF2B2B30);
            const struct
            {
                int left, right;
                U32 colour;
                const char* text;
            } labels[] = {{12, 112, 0xFF3D5A80, "One"}, {112, 232, 0xFF4A6A90, "Two"}, {232, 322, 0xFF2F4A35, "Three"}};
            for (const auto& label : labels) {
                canvas.Clip(label.left, 32, label.right, 52);
                canvas.Fill(label.left, 32, label.right - 1, 51, label.colour);
                canvas.Text(font, label.left + 6, 36, 0xFFFFFFFF, label.text);
            }
            canvas.Clip(12, 64, 112, 114);
            canvas.Outline(12, 64, 111, 113, 0xFFC0C0C0);
            canvas.Clip(124, 64, 184, 114);
            canvas.Fill(124, 64, 183, 113, 0xFF8A3030);
            canvas.Clip(12, 124, 212, 125);
            canvas.Fill(12, 124, 211, 124, 0xFFC0C0C0);
            // The track (12, 144)-(212, 168): the strip's rows across it, ticks for 0, 1 and 2
            // below the 16-pixel thumb, and the thumb half-way (189 pixels of travel).
            across("strip", 12, 144, 212, 168, OpMagicPink, 1);
            for (const int x : {17, 111, 206})
                canvas.Fill(x, 160, x, 164, 0xFFFFFFFF);
            canvas.Bitmap(images["thumb"], 12 + 94, 144, 0, OpMagicPink, 1);
            // The bitmap tag at (204, 64) shows nothing while no application code has handed it a
            // bitmap.
            down("right", 508, 24, 512, 508);
            part("bl", 0, 508, 4, 512);
            across("bottom", 4, 508, 508, 512);
            part("br", 508, 508, 512, 512);
            CRender::ResetImmediateClip();
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x)
                    out.push_back(reinterpret_cast<U32*>(target->line[y])[x] & 0xFFFFFF);
        }
    } catch (exception&) {
        out.clear();
    }
    for (const auto& [name, bitmap] : images)
        if (bitmap)
            destroy_bitmap(bitmap);
    if (target)
        destroy_bitmap(target);
    CRender::Exit();
    CGameDataMaster::Exit();
    CFileInfoManager::Clear();
    fs::remove_all(empty);
    return out;
}

bool NotDrawnByTheGui(int x, int y)
{
    if (y >= Height - 12 && y < Height - 4 && x >= 4 && x < Width - 4)
        return true;
    // Rows 0 to 3 lose 4, 2, 1 and 1 pixels at both ends; the bottom row its two end pixels.
    static constexpr int Top[] = {4, 2, 1, 1};
    if (y < 4)
        return x < Top[y] || x >= Width - Top[y];
    return y == Height - 1 && (x == 0 || x == Width - 1);
}

void SavePng(const std::vector<std::uint32_t>& rgb, int w, int h, const std::string& path)
{
    if (rgb.size() != std::size_t(w) * std::size_t(h))
        return;
    std::vector<U32> opaque(rgb.begin(), rgb.end());
    for (U32& p : opaque)
        p |= 0xFF000000u;
    const std::vector<U08> png = EncodeStoredPNG(opaque.data(), U32(w), U32(h), U32(w));
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
}
} // namespace showcase
