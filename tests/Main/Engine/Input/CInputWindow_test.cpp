// How the main window's procedure hands input to the manager: records unless the display is
// suspended, device changes, and the close command that must not read as a fresh Alt+F4.
#include "ManagerFixture.h"

#include "Main/Engine/CMain.h"
#include "Main/Engine/CVideoLocal.h"

#include <gtest/gtest.h>

using namespace InputTest;

namespace
{
class WindowProcedure : public Manager
{
protected:
    // Hands the waiting input messages to the procedure, as the pump does.
    static void Dispatch()
    {
        PlatMessage m;
        while (PlatWindow::PeekOnly(PlatMsg::Input, m))
            EXPECT_EQ(CMainWndProc(1, m.id, m.wParam, m.lParam), 0);
    }
};
} // namespace

TEST_F(WindowProcedure, InputWaitsOutASuspendedDisplay)
{
    const U32 kb = AddDevice(1, "kbd");
    CVideo::Local::S().suspendCount = 2;
    Key(kb, 'A', true);
    Dispatch();
    EXPECT_EQ(CInput::AttachedCount(), 0u);
    CVideo::Local::S().suspendCount = 0;
    Key(kb, 'A', true);
    Dispatch();
    EXPECT_EQ(CInput::AttachedCount(), 1u);

    source.RemoveDevice(kb);
    EXPECT_EQ(CMainWndProc(1, PlatMsg::DeviceChange, PlatRawInput::DeviceRemoveComplete, 0), 0);
    EXPECT_FALSE(CInput::FindDevice_(kb)->IsAttached());
}

TEST_F(WindowProcedure, CloseCommandHoldsPlayerZerosAltAndF4)
{
    const U32 kb = AddDevice(1, "kbd");
    Key(kb, 0x12, true); // Alt
    Key(kb, 0x73, true); // F4
    Dispatch();
    CInput::Update();
    ASSERT_EQ(CInput::KeyState(19, 0), CKeyState::Pressed);
    EXPECT_EQ(CMainWndProc(1, PlatMsg::SysCommand, U64(PlatSysCommand::Close), 0), 0);
    EXPECT_EQ(CInput::KeyState(47, 0), CKeyState::Held);
    EXPECT_EQ(CInput::KeyState(19, 0), CKeyState::Held);
    EXPECT_EQ(CInput::KeyTime(19, 0), CKeyState::NeverPressed);
    EXPECT_EQ(CInput::AnyKey(0), NoKey);
}
