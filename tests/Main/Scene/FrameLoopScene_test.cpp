// The renderer end to end: the program starts as far as its main loop, a scene is drawn through
// the renderer's front ends in the loop's game draw pass (in game space through the game viewport
// and in screen space), and the frame the X server shows must equal the same scene drawn by the
// reference painter. Skipped without a display.
#include "DemoScene.h"
#include "ReferenceCanvas.h"
#include "RenderCanvas.h"
#include "SceneAssets.h"

#include "Fwk/FilePaths.h"
#include "Fwk/Hash/MurmurHash2A.h"
#include "Main/Engine/CEngine.h"
#include "_DataClasses/DGameSettings.h"
#include "Libs/Nvwa/debug_new.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/CVideo.h"
#include "Main/Engine/Render/CPhazon.h"
#include "Main/Engine/Render/CRender.h"
#include "Platform/PlatWindow.h"
#include "Support/ScreenCapture.h"
#include "Support/ScreenshotPng.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace
{
namespace fs = std::filesystem;
using namespace scene;

// The frame end draws the timing strip into the rows from here to the bottom.
constexpr S32 StripRows = 12;
// Frames the loop may run before the shown frame must match; a loaded machine drops some.
constexpr S32 FrameLimit = 300;

U32 Hash(const std::vector<U32>& pixels)
{
    return MurmurHash2A(pixels.data(), S32(pixels.size() * sizeof(U32)), 0);
}

// What the game draw pass sees and does, per frame.
struct Run
{
    const SceneAssets* assets = nullptr;
    S32 w = 0, h = 0;
    U32 expected = 0;
    S32 frames = 0;
    F64 lowestT = 2.0, highestT = -1.0;
    std::vector<U32> shown;
    BIT closing = false;
};
Run Current;

std::vector<U32> CaptureComparedRows()
{
    return CaptureWindow(CMain::MainWindow(), 0, 0, Current.w, Current.h - StripRows);
}

// Draws the scene, and from the second frame on reads back what the previous frames showed;
// once it matches (or the frames run out) the main window is asked to close.
void DrawFrame(F64 t)
{
    ++Current.frames;
    // The dialog set-up turns the game view off until a game starts; the scene stands for one.
    if (!CRender::GetViewportActive()) {
        CRender::SetViewportActive(1);
        CRender::UpdateViewport();
    }
    Current.lowestT = std::min(Current.lowestT, t);
    Current.highestT = std::max(Current.highestT, t);
    // The pass starts in game space; the screen scene follows, with its area cut out of the
    // picture.
    RenderCanvas canvas(*Current.assets);
    DrawGameScene(canvas);
    CRender::SetScreenSpace(1);
    CRender::ExcludeRect(SceneArea[0], SceneArea[1], SceneArea[2], SceneArea[3]);
    DrawDemoScene(canvas, *Current.assets, Current.w, Current.h);
    if (Current.closing || Current.frames < 2)
        return;
    Current.shown = CaptureComparedRows();
    if (Hash(Current.shown) == Current.expected || Current.frames >= FrameLimit) {
        Current.closing = true;
        PlatWindow::Post(PlatMsg::Close); // as the window's close button does
    }
}

// The game picture magnified k times into the view, outside the area cut out of it.
void ShowPicture(std::vector<U32>& screen, S32 w, S32 h, const ReferenceCanvas& game, const ClipRect& view, S32 k)
{
    for (S32 y = std::max(view[1], 0); y < std::min(view[3], h); ++y)
        for (S32 x = std::max(view[0], 0); x < std::min(view[2], w); ++x)
            if (x >= SceneArea[2] || y >= SceneArea[3])
                screen[size_t(y) * size_t(w) + size_t(x)] =
                    game.Pixels()[size_t((y - view[1]) / k) * size_t(GameW) + size_t((x - view[0]) / k)];
}

TEST(FrameLoopScene, ShownFrameEqualsTheReferenceScene)
{
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
        GTEST_SKIP() << "no display";
    // Windowed, whatever a settings file left behind by an earlier run says, with the GUI's main
    // window maximised over the whole screen.
    const fs::path settings = GetModuleFolder() + GetFileTitle(GetModuleFilePath()) + ".ini";
    std::ofstream(settings) << "[Video]\nMode=0\nScaleMode=0\nCoverMenu=0\n[$Windows]\n00000000=0000000002000200M\n";

    const INT started = CMain::Init({GetModuleFilePath()});
    if (started == CMain::OtherInstanceRunning) {
        fs::remove(settings);
        GTEST_SKIP() << "another instance of the program is running";
    }
    ASSERT_EQ(started, 0);
    const S32 w = CVideo::ScreenWidth(), h = CVideo::ScreenHeight();
    ASSERT_GT(h, StripRows);

    // The game picture at the largest integer magnification that fits the view.
    CRender::SetGameResolution(GameW, GameH);
    CRender::SetViewportActive(1);
    CRender::UpdateViewport();
    const ClipRect view = CRender::CurrentMode()->GetViewRect();
    const S32 k = (view[2] - view[0]) / GameW;
    ASSERT_GE(k, 1);
    ASSERT_EQ(view[2] - view[0], k * GameW);
    ASSERT_EQ(view[3] - view[1], k * GameH);

    SceneAssets assets = MakeSceneAssets();
    ReferenceCanvas game(assets, GameW, GameH, false);
    DrawGameScene(game);
    ReferenceCanvas reference(assets, w, h, true);
    DrawDemoScene(reference, assets, w, h);
    EXPECT_EQ(game.Unsupported() + reference.Unsupported(), 0);
    std::vector<U32> expected(reference.Pixels().begin(), reference.Pixels().end() - size_t(StripRows) * size_t(w));
    ShowPicture(expected, w, h - StripRows, game, view, k);
    for (U32& p : expected)
        p &= 0xFFFFFF; // the screen has no alpha

    Current = {};
    Current.assets = &assets;
    Current.w = w;
    Current.h = h;
    Current.expected = Hash(expected);
    CEngine::SetFrameDrawHook_(DrawFrame);
    EXPECT_EQ(CEngine::GameSettings(), nullptr);
    CEngine::RunLoop();
    CEngine::SetFrameDrawHook_(nullptr);
    // The loop made the shared game settings object, and it outlives the loop.
    const DGameSettings* gameSettings = CEngine::GameSettings();
    ASSERT_NE(gameSettings, nullptr);
    EXPECT_TRUE(DebugNewIsCounted(gameSettings));
    EXPECT_EQ(gameSettings->gameWidth, 256);
    EXPECT_EQ(gameSettings->GetId(), -1);
    ReleaseSceneAssets(assets);
    CMain::Exit(0);
    fs::remove(settings);

    ASSERT_EQ(Current.shown.size(), expected.size()) << "the main window could not be read back";
    SaveScreenshotPng(Current.shown, w, h - StripRows, QUILM_SCENE_SCREENSHOT, "Screenshot of the shown frame");
    EXPECT_EQ(Hash(Current.shown), Current.expected) << "after " << Current.frames << " frames";
    // The first difference, and how many pixels differ, when the hashes do.
    size_t differing = 0, first = expected.size();
    for (size_t i = 0; i < expected.size(); ++i)
        if (Current.shown[i] != expected[i] && differing++ == 0)
            first = i;
    if (differing)
        ADD_FAILURE() << differing << " pixels differ; the first at (" << first % size_t(w) << ", "
                      << first / size_t(w) << "): shown " << std::hex << Current.shown[first] << ", expected "
                      << expected[first];
    // The game draw pass receives the interpolation fraction, in (0, 1].
    EXPECT_GT(Current.lowestT, 0.0);
    EXPECT_LE(Current.highestT, 1.0);
}
} // namespace
