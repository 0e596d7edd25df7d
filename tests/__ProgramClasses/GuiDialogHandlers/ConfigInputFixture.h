#pragma once
// The input configuration window on the headless GUI with the program's own markup and the file
// dialogs, over the input's scripted source with one keyboard: ticks as the main loop runs them,
// with clicks raised as the tags' input raises them.

#include "__ProgramClasses/GuiDialogHandlers/FileDialogFixture.h"

#include "Fwk/StringUtils.h"
#include "__ProgramClasses/GuiDialogHandlers/HConfigInput.h"

#include <string>

namespace ConfigInputTest
{
namespace H = HConfigInput;
using DialogTest::Dialogs;

inline constexpr U32 InputRequest = 0xD1F3A980;
inline constexpr U16 VkA = 0x41, VkF4 = 0x73;

inline std::string TextOf(const Sx<IQtmlTag>& tag) { return tag->GetTextProperty("text").GetString(); }

class ConfigInput : public Dialogs
{
protected:
    void SetUp() override
    {
        Dialogs::SetUp();
        if (HasFatalFailure())
            return;
        kb = AddDevice(1, "\\\\?\\HID#VID_0003&PID_0003#3&3&0000#{linux}", {}, "Test Keyboard");
        H::HConfigInput();
    }
    void TearDown() override
    {
        H::Shutdown();
        H::IsOpen = false;
        H::DeviceCaptureTag.Release();
        H::ButtonCaptureTag.Release();
        H::SysKeyCaptureTag.Release();
        H::DeviceCaptureTicks = H::ButtonCaptureTicks = H::SysKeyCaptureTicks = 0;
        H::ButtonCapturePlayer = 0;
        H::ConfigureAllStep = H::ConfigureAllStarted = -1;
        H::SaveProfilePending = H::LoadProfilePending = false;
        H::SavedConfig.Close();
        H::SetSnapshotWriter_(nullptr);
        CRavenGUI::ReleaseGuiRegisters();
        Dialogs::TearDown();
    }

    // One logic tick as the main loop runs it: input latched, the GUI's pass (taking the event
    // raised on the tag of that path), input enabled, then the router's calls of this window.
    void Tick(const std::string& path = "", const char* event = "click")
    {
        if (!path.empty()) {
            const Sx<IQtmlTag> tag = CRavenGUI::FindTag(path);
            ASSERT_TRUE(tag) << path;
            tag->lastEvent = event;
            tag->eventRaised = 1;
        }
        CInput::Update();
        CRavenGUI::UpdateWindowFrames(false);
        CRavenGUI::HandleGuiInput();
        CInput::SetEnabled(true);
        (void)H::Show(InputRequest, CRavenGUI::IsGuiEvent("main.menu.config.input", "click"));
        HOpenFile::OnEvent();
        HSaveFile::OnEvent();
        H::OnEvent();
    }
    void Open()
    {
        EXPECT_FALSE(H::Show(InputRequest, true));
        Tick();
    }
    void Page(S32 page)
    {
        H::TabsListTag->SetState(page);
        Tick();
    }
    static std::string Box(const std::string& suffix) { return "config_input" + suffix; }
    static Sx<IQtmlTag> BoxText(const std::string& suffix) { return CRavenGUI::FindTag(Box(suffix) + ".text"); }
    // A key pressed and let go on the keyboard in one tick.
    void TapIn(U32 device, U16 vk, const std::string& path = "", const char* event = "click")
    {
        Tap(device, vk);
        Tick(path, event);
    }

    // Keys first, first + 1, ... on the player's 32 buttons; whether the player has them, or none.
    static void GiveKeys(U32 player, U32 first)
    {
        for (U32 b = 0; b < H::ButtonCount; ++b)
            CInput::SetButtonKey(player, b, first + b);
    }
    static void ExpectKeys(U32 player, U32 first)
    {
        for (U32 b = 0; b < H::ButtonCount; ++b)
            EXPECT_EQ(CInput::ButtonKey(b, player), first + b) << "player " << player << ", button " << b;
    }
    static void ExpectNoKeys(U32 player)
    {
        for (U32 b = 0; b < H::ButtonCount; ++b)
            EXPECT_EQ(CInput::ButtonKey(b, player), 255u) << "player " << player << ", button " << b;
    }

    U32 kb = 0;
};
} // namespace ConfigInputTest
