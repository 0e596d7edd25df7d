// The video mode through the dispatcher on a real X server (the test command starts Xvfb);
// skipped without a display.
#include "Support/DisplaySuite.h"
#include "Main/Engine/CMain.h"
#include "Main/Engine/CVideo.h"
#include "Main/Types/CValuePacket.h"
#include "Platform/PlatWindow.h"
#include "___Game/EngineFunctionTable.h"
#include "___Game/EngineFunctions_Video.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Each request as the first of a game: none is kept for later.
S64 SetMode(S64 mode)
{
    EndGameVideoMode();
    CValuePacket arguments, result;
    arguments.Init(4, 2).AppendInt64(mode);
    result.Clear();
    RunEngineFunction(arguments, result);
    EXPECT_TRUE(result.IsResult());
    return result.GetInt(0);
}

S64 IsFullscreen()
{
    CValuePacket arguments, result;
    arguments.Init(4, 1);
    RunEngineFunction(arguments, result);
    return result.GetInt(0);
}

class VideoModes : public DisplaySuite
{
};

} // namespace

TEST_F(VideoModes, OnlyTheLowestBitAsksAndMinusOneKeepsTheStoredMode)
{
    ASSERT_EQ(SetMode(0), 0);
    EXPECT_EQ(IsFullscreen(), 0);
    EXPECT_EQ(CMain::Settings().GetValue("Video", "Mode", -1), 0);
    // 3 asks for full screen: stored as 1 where the server gives it. Where it refuses, the
    // result is the mode change's code and the program goes on in its window, stored as 0.
    const S64 result = SetMode(3);
    const S64 stored = result == 0 ? 1 : 0;
    EXPECT_EQ(CMain::Settings().GetValue("Video", "Mode", -1), stored);
    EXPECT_EQ(IsFullscreen(), stored);
    ASSERT_EQ(SetMode(0), 0);
    EXPECT_EQ(SetMode(-1), 0);
    EXPECT_EQ(CMain::Settings().GetValue("Video", "Mode", -1), 0);
    EXPECT_EQ(IsFullscreen(), 0);
}
