// The background, base backing and composition layers: their queued requests (read back through
// CRender::Requests()), previews, copies and start states.
#include "_InstanceClasses/CLevelBackground.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/CLevelComposition.h"

#include "Main/Engine/Render/CRender.h"
#include "Support/AllegroTest.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Checks layers built in memory by what their calls leave behind: requests in the render queue,
// pixels in a bitmap, or state read back. A drawing check starts from an empty queue, which the
// fixture or CRender::BeginFrame() provides, calls Draw, and then compares a copy of the queue.
// The queue grows until the next BeginFrame, so a second Draw without one would be counted
// together with the first. Expected counts and coordinates follow from the resolution set before
// drawing.
std::vector<RenderRequest> Queued() { return {CRender::Requests(), CRender::Requests() + CRender::RequestCount()}; }

// Keeps the queue order, so one comparison with an expected list checks the number, kind and order
// of the requests. An empty queue gives an empty list.
std::vector<U32> Kinds()
{
    std::vector<U32> kinds;
    for (const RenderRequest& r : Queued())
        kinds.push_back(r.kind);
    return kinds;
}

// Gives each test a fresh renderer and data master. Layers local to a test body are destroyed
// before TearDown runs, so they go while both are still up.
class SimpleLayers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CGameDataMaster::Init();
        CRender::Init();
        CRender::BeginFrame();
        // The tests rely on this size: full-screen fills end at 799 and 599, and the tile counts
        // follow from 800 and 600.
        CRender::SetGameResolution(800, 600);
    }
    void TearDown() override
    {
        // Shuts down in the reverse order of SetUp.
        CRender::Exit();
        CGameDataMaster::Exit();
    }

    // A background showing a w x h picture whose hotspot is its centre, so that a cell at (x, y)
    // draws its bitmap at (x, y).
    Sx<BLevelBackground> Background(S32 w, S32 h, U32 colour = 0xFF336699)
    {
        // The halves are whole-number divisions, so a picture one pixel wide or high gets hotspot
        // 0 on that axis.
        const QGEID image = testsprites::Register(
            testsprites::Sprite({testsprites::Animation({testsprites::Frame(w, h, colour, w / 2, h / 2)})}));
        Sx<BLevelBackground> layer(SITE_NEW BLevelBackground());
        layer->SetImage(image);
        return layer;
    }
};

TEST_F(SimpleLayers, BackgroundDefaultsAndImage)
{
    BLevelBackground layer;
    EXPECT_EQ(layer.GetName(), "Background");
    EXPECT_EQ(layer.GetLayerType(), LayerTypeBackground);
    EXPECT_EQ(layer.GetSortKey(0), LargestSortKey);
    EXPECT_EQ(layer.GetSortKeyByte(2, 5), 0xFF);
    // The first pair lies far above the last pair: the rectangle is inside out, not an empty one
    // at the origin.
    EXPECT_EQ(layer.GetBounds(), (LayerRect{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF}));
    EXPECT_EQ(layer.GetAnimationSpeed(), 1.0);
    EXPECT_EQ(layer.GetImageWidth(), 1);
    EXPECT_FALSE(layer.HasPalette());

    const Sx<BLevelBackground> bg = Background(64, 48);
    EXPECT_EQ(bg->GetImageWidth(), 64);
    EXPECT_EQ(bg->GetImageHeight(), 48);
    EXPECT_TRUE(bg->GetAnimation());

    // Without a sprite, with a sprite without animations, or with an animation without frames
    // the layer keeps no picture and draws nothing.
    const QGEID noAnimation = testsprites::Register(testsprites::Sprite({}));
    const QGEID noFrame = testsprites::Register(testsprites::Sprite({testsprites::Animation({})}));
    // The first pass starts with the 64 x 48 picture still set, so it also shows that a failed
    // SetImage drops the old one. X is set to 5 beforehand so that reading 0 proves SetImage
    // resets the position.
    for (QGEID image : {NoQGEID, noAnimation, noFrame}) {
        SCOPED_TRACE(image);
        bg->SetX(5);
        bg->SetImage(image);
        EXPECT_FALSE(bg->GetAnimation());
        EXPECT_EQ(bg->GetX(), 0.0);
        EXPECT_FALSE(bg->HasPalette());
        CRender::BeginFrame();
        bg->Draw(nullptr, 0, 0, 1.0);
        EXPECT_EQ(CRender::RequestCount(), 0u);
        BITMAP* preview = bg->RenderPreview(nullptr);
        EXPECT_EQ(Pixel32(preview, 64, 48), 0xFF101010u);
    }
}

TEST_F(SimpleLayers, BackgroundScrollsAndTiles)
{
    const Sx<BLevelBackground> bg = Background(64, 48);
    bg->SetFirstRate(0.5);
    bg->SetSecondRate(0.5);
    bg->SetDrawParam1(3);
    bg->SetDrawParamHigh(1);
    bg->SetDrawParamLow(2);
    // The second SavePrevious stores the position reached in the first tick. Previous and current
    // are then both (50, 20), and the blend factor 0.3 below cannot shift the picture.
    for (int tick = 0; tick < 2; ++tick) {
        bg->SavePrevious();
        bg->UpdatePass1(100, 40);
    }
    EXPECT_EQ(bg->GetX(), 50.0);
    EXPECT_EQ(bg->GetY(), 20.0);
    bg->Draw(nullptr, 100, 40, 0.3);
    const std::vector<RenderRequest> cells = Queued();
    ASSERT_EQ(cells.size(), 169u); // 13 columns x 13 rows
    // Camera and position add up: 100 + 50 = 150, which is 22 past a multiple of 64, so the first
    // column starts at -22. Vertically 40 + 20 = 60 is 12 past 48, giving -12. The thirteenth
    // column starts at 746 and a fourteenth would start at 810, off the screen; the thirteenth row
    // starts at 564 and the next would start at 612.
    EXPECT_EQ(cells[0].x1, -22);
    EXPECT_EQ(cells[0].y1, -12);
    EXPECT_EQ(cells[1].x1, -22); // each column top to bottom
    EXPECT_EQ(cells[1].y1, 36);
    EXPECT_EQ(cells[13].x1, 42);
    EXPECT_EQ(cells.back().x1, -22 + 12 * 64);
    EXPECT_EQ(cells[0].op, 3u);
    // The high parameter lands at bit 13 and the low one in the bottom bits; the op travels in its
    // own field.
    EXPECT_EQ(cells[0].opFlags, (1u << 13) | 2u);
    EXPECT_EQ(cells[0].colour, 0xFFFFFFFFu); // the draw colour as the palette word

    struct Row
    {
        F64 cameraX;
        S32 firstX;
    };
    // With rate 0 the layer stays at x 0, and saving again after the update makes the previous
    // position 0 too. The first column then depends on the camera alone.
    bg->SetFirstRate(0);
    bg->SavePrevious();
    bg->UpdatePass1(0, 0);
    bg->SavePrevious();
    // The first column must start at or left of 0, so camera -1 gives -63 rather than 1. Camera
    // -64.5 gives -63.5, which is cut toward zero to -63.
    for (const Row& r : {Row{0, 0}, Row{-1, -63}, Row{64, 0}, Row{65, -1}, Row{-64.5, -63}}) {
        SCOPED_TRACE(r.cameraX);
        CRender::BeginFrame();
        bg->Draw(nullptr, r.cameraX, 0, 1.0);
        ASSERT_GT(CRender::RequestCount(), 0u);
        EXPECT_EQ(Queued()[0].x1, r.firstX);
    }

    // A camera a script put far away or at no number draws a bounded grid or nothing.
    const F64 far[] = {1e300, -1e300, 1e18 + 0.5, std::numeric_limits<F64>::max()};
    for (F64 camera : far) {
        SCOPED_TRACE(camera);
        CRender::BeginFrame();
        bg->Draw(nullptr, camera, camera, 1.0);
        EXPECT_GT(CRender::RequestCount(), 0u);
        // A start just right of -64 needs 14 columns to reach 800, and one just right of -48 needs
        // 14 rows to reach 600. No camera needs more.
        EXPECT_LE(CRender::RequestCount(), 14u * 14u);
    }
    // Neither value has a remainder by the tile size. One such axis is enough to stop the whole
    // draw, since y is 0 here.
    for (F64 camera : {std::nan(""), std::numeric_limits<F64>::infinity()}) {
        CRender::BeginFrame();
        bg->Draw(nullptr, camera, 0, 1.0);
        EXPECT_EQ(CRender::RequestCount(), 0u);
    }

    // An op beyond the table from a file leaves the layer undrawn.
    bg->SetDrawParam1(163);
    CRender::BeginFrame();
    bg->Draw(nullptr, 0, 0, 1.0);
    EXPECT_EQ(CRender::RequestCount(), 0u);
}

TEST_F(SimpleLayers, SmallPicturesCoverTheScreen)
{
    CRender::SetGameResolution(40, 30);
    // Column 21 starts at 39.5 and row 16 at 29.75, both still inside 40 x 30; one more of either
    // would start outside.
    Background(2, 2)->Draw(nullptr, 0.5, 0.25, 1.0);
    EXPECT_EQ(CRender::RequestCount(), 21u * 16u); // from -0.5 and -0.25 in steps of 2
    // A frame of one pixel has empty bounds: nothing to tile.
    CRender::BeginFrame();
    Background(1, 1)->Draw(nullptr, 0.5, 0.25, 1.0);
    EXPECT_EQ(CRender::RequestCount(), 0u);
}

TEST_F(SimpleLayers, BackgroundPreviewAndBitmap)
{
    struct Row
    {
        S32 w, h;
        std::array<S32, 2> work;
    };
    // The result is the largest part of the picture with the preview's proportions. For 320 x 200
    // the height limits it: 200 * 128 / 96 is 266 after cutting. For 100 x 400 the width does: 100
    // * 96 / 128 = 75. A side of zero, in picture or preview, gives {0, 0}.
    for (const Row& r : {Row{320, 200, {266, 200}}, Row{100, 400, {100, 75}}, Row{128, 96, {128, 96}}, Row{0, 5, {0, 0}}})
        EXPECT_EQ(BLevelBackground::PreviewWorkSize(128, 96, r.w, r.h), r.work) << r.w << "x" << r.h;
    EXPECT_EQ(BLevelBackground::PreviewWorkSize(0, 96, 10, 10), (std::array<S32, 2>{0, 0}));

    // Frame pixels of one colour: the preview shows it all over.
    const Sx<BLevelBackground> bg = Background(320, 200, 0xFF00FF00 | 0x80);
    BITMAP* preview = bg->RenderPreview(nullptr);
    ASSERT_EQ(preview, bg->GetPreview());
    EXPECT_EQ(Pixel32(preview, 64, 48), 0xFF00FF80u);
    // The far corner shows that the scaled picture reaches the last column and row.
    EXPECT_EQ(Pixel32(preview, 127, 95), 0xFF00FF80u);

    // One copy into a bitmap at the position less the offset: here the picture's centre at (10, 5).
    const Sx<BLevelBackground> small = Background(4, 2, 0xFFAA0000);
    BitmapPtr target = MakeBitmap32(20, 10);
    small->SetX(12);
    small->SavePrevious();
    // Position 12 less offset 4 puts the 4 x 2 picture on x 8 to 11 and y 0 to 1. The checks take
    // its first and last pixel and the one just right of it.
    small->DrawToBitmap(target.get(), 4, 0, 1.0, nullptr);
    EXPECT_EQ(Pixel32(target.get(), 8, 0), 0xFFAA0000u);
    EXPECT_EQ(Pixel32(target.get(), 11, 1), 0xFFAA0000u);
    EXPECT_EQ(Pixel32(target.get(), 12, 1), 0u);
}

TEST_F(SimpleLayers, CopiesAndStartStates)
{
    const Sx<BLevelBackground> bg = Background(8, 8);
    bg->SetFirstRate(0.25);
    bg->SetOrderKey(4);
    bg->SaveStartState();
    bg->SetFirstRate(3);
    bg->UpdatePass1(100, 0);
    bg->SetDrawColour(7);
    // Cleared here because the setters may already have raised the flag; only then does the later
    // check prove that the restore raises it.
    bg->ClearChanged();
    bg->RestoreStartState(0);
    EXPECT_EQ(bg->GetFirstRate(), 0.25);
    EXPECT_EQ(bg->GetX(), 0.0);
    EXPECT_EQ(bg->GetDrawColour(), 0xFFFFFFFFu);
    EXPECT_TRUE(bg->IsChanged());
    // The restored rate 0.25 gives 25; the rate 3 set after the save would have given 300.
    bg->UpdatePass1(100, 0); // the next tick recomputes the position
    EXPECT_EQ(bg->GetX(), 25.0);

    const Sx<ILevelLayer> clone = bg->Clone();
    auto& copy = static_cast<BLevelBackground&>(*clone);
    EXPECT_EQ(copy.GetOrderKey(), 4);
    EXPECT_EQ(copy.GetAnimation().Get(), bg->GetAnimation().Get()); // shared, not duplicated
    EXPECT_NE(copy.GetPreview(), bg->GetPreview());

    // Without a start state a restore changes nothing.
    BLevelBaseBacking backing;
    backing.SetDrawColour(5);
    backing.RestoreStartState(0);
    EXPECT_EQ(backing.GetDrawColour(), 5u);
    EXPECT_FALSE(backing.IsChanged());
    backing.Grid().columns = 3;
    backing.SaveStartState();
    // Grid() hands out the live record, and the start state has its own copy, so this write does
    // not reach the saved 3.
    backing.Grid().columns = 9;
    backing.RestoreStartState(0);
    EXPECT_EQ(backing.Grid().columns, 3);

    BLevelComposition composition;
    composition.SetDrawParam1(143);
    const Sx<ILevelLayer> compositionClone = composition.Clone();
    EXPECT_EQ(compositionClone->GetDrawParam1(), 143);
    EXPECT_EQ(compositionClone->GetLayerType(), LayerTypeComposition);
}

TEST_F(SimpleLayers, BaseBacking)
{
    BLevelBaseBacking layer;
    EXPECT_EQ(layer.GetName(), "Base Backing Layer");
    EXPECT_EQ(layer.GetDrawColour(), 0xFF000000u);
    EXPECT_EQ(layer.GetBounds(), (LayerRect{0, 0, 256, 256}));
    // The backing has no position of its own: a set X is dropped.
    layer.SetX(100);
    EXPECT_EQ(layer.GetX(), 0.0);
    struct Row
    {
        U32 colour, drawn;
    };
    // The alpha byte is forced to FF and the colour bits stay, so even a fully transparent colour
    // fills opaquely.
    for (const Row& r : {Row{0, 0xFF000000}, Row{0x80FF0000, 0xFFFF0000}, Row{0x00123456, 0xFF123456}}) {
        layer.SetDrawColour(r.colour);
        layer.SetDrawParam1(143); // the layer's op is not used
        CRender::BeginFrame();
        layer.Draw(nullptr, 5, 5, 0.5);
        ASSERT_EQ(Kinds(), std::vector<U32>{CRender::KindRectFill});
        const RenderRequest fill = Queued()[0];
        EXPECT_EQ(fill.colour, r.drawn);
        EXPECT_EQ(fill.op, 1u);
        EXPECT_EQ(fill.opFlags, 0u);
        // Corners are inclusive, and neither the camera at (5, 5) nor the blend factor moves the
        // fill.
        EXPECT_EQ((std::array<S32, 4>{fill.x1, fill.y1, fill.x2, fill.y2}), (std::array<S32, 4>{0, 0, 799, 599}));
        EXPECT_EQ(Pixel32(layer.RenderPreview(nullptr), 3, 3), r.drawn);
    }
    BitmapPtr target = MakeBitmap32(6, 4);
    layer.DrawToBitmap(target.get(), 0, 0, 0, nullptr);
    // The colour is still that of the last table row, and a null rectangle does not keep the fill
    // from reaching the last pixel.
    EXPECT_EQ(Pixel32(target.get(), 5, 3), 0xFF123456u);

    struct Cell
    {
        S32 column, row;
        BIT inside;
    };
    for (const Cell& c : {Cell{15, 15, true}, Cell{16, 0, false}, Cell{0, -1, false}, Cell{0, 0, true}})
        EXPECT_EQ(layer.IsCellInside(c.column, c.row), c.inside) << c.column << "," << c.row;
    const BLevelBaseBacking levelDefault(32, 32, 512, 16);
    EXPECT_TRUE(levelDefault.IsCellInside(511, 15));
    EXPECT_EQ(levelDefault.Grid().pixelWidth, 32 * 512);
    // The bounds do not follow the grid: 512 columns of 32 pixels still report 256 x 256.
    EXPECT_EQ(levelDefault.GetBounds(), (LayerRect{0, 0, 256, 256}));
}

TEST_F(SimpleLayers, Composition)
{
    BLevelComposition layer;
    EXPECT_EQ(layer.GetName(), "Composition Layer");
    // Needs no BeginFrame, since SetUp has just started a frame.
    layer.Draw(nullptr, 0, 0, 0);
    ASSERT_EQ(Kinds(), std::vector<U32>{CRender::KindRectFill});
    EXPECT_EQ(Queued()[0].op, 2u);
    EXPECT_EQ(Queued()[0].colour, 0x00FF00FFu);
    EXPECT_EQ(Queued()[0].x2, 799);

    layer.SetClipRect(1, 2, 3, 4);
    struct Row
    {
        S32 op;
        std::vector<U32> kinds;
    };
    // Op 143 takes the clip rectangle as extra parameters, set before the fill and cleared after
    // it so they do not carry over to later requests. Ops 142 and 151 fill without them; 163 and
    // -1 are out of range and queue nothing.
    const Row rows[] = {
        {143, {CRender::KindSetExtraParams, CRender::KindRectFill, CRender::KindClearExtraParams}},
        {142, {CRender::KindRectFill}},
        {151, {CRender::KindRectFill}},
        {163, {}},
        {-1, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.op);
        layer.SetDrawParam1(r.op);
        CRender::BeginFrame();
        layer.Draw(nullptr, 0, 0, 0);
        EXPECT_EQ(Kinds(), r.kinds);
    }
    // The table ended on op -1, which draws nothing, so 143 is set again before the parameters are
    // read.
    layer.SetDrawParam1(143);
    CRender::BeginFrame();
    layer.Draw(nullptr, 0, 0, 0);
    EXPECT_EQ(Queued()[0].extra, (std::array<U32, 4>{1, 2, 3, 4}));
    EXPECT_EQ(Queued()[1].op, 143u);

    // The card's text: 56 pixels wide on 128 x 96 stands at (36, 38); a text wider than the
    // target starts left of it.
    EXPECT_EQ(BLevelComposition::PreviewTextPosition(128, 96, 56), (std::array<S32, 2>{36, 38}));
    EXPECT_EQ(BLevelComposition::PreviewTextPosition(128, 96, 200), (std::array<S32, 2>{-36, 38}));
    // Without a font the text has no width; the card is cleared all the same.
    EXPECT_EQ(CRender::TextWidth(BLevelComposition::GetPreviewFont(), BLevelComposition::PreviewText), 0);
    EXPECT_EQ(Pixel32(layer.RenderPreview(nullptr), 0, 0), 0xFF202020u);
    EXPECT_EQ(layer.GetBounds(), (LayerRect{0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF}));
    layer.SetY(3);
    EXPECT_EQ(layer.GetY(), 0.0);
}

} // namespace
