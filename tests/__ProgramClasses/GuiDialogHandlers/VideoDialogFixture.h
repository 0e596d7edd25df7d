#pragma once
// The video configuration dialog on the headless GUI with the program's markup, over the display
// modes of a window backend of the test's own and an empty [Video] section.

#include "FileDialogFixture.h"

#include "Main/Engine/CVideo.h"
#include "Platform/PlatWindowBackend.h"
#include "__ProgramClasses/GuiDialogHandlers/HConfigVideo.h"

#include <vector>

namespace VideoTest
{
// What the test backend's display offers.
inline std::vector<PlatDisplayMode> Offered;

inline const PlatWindowBackend& ModesBackend()
{
    static const PlatWindowBackend backend = [] {
        PlatWindowBackend b = HeadlessWindowBackend;
        b.name = "test modes";
        b.listModes = [](std::vector<PlatDisplayMode>& modes) { modes = Offered; };
        return b;
    }();
    return backend;
}

constexpr U32 MenuId = 0xD1F3A982;

class VideoDialog : public DialogTest::Dialogs
{
protected:
    void SetUp() override
    {
        DialogTest::Dialogs::SetUp();
        Offered = {{640, 480, 60}, {800, 600, 60}, {1024, 768, 60}, {1024, 768, 75}};
        PlatWindow::UseBackend_(&ModesBackend());
        CMain::Settings().DeleteSection("Video");
        CVideo::SetSkipLevel(-1);
        CMain::Settings().DeleteSection("Video");
        HConfigVideo::Setup();
    }
    void TearDown() override
    {
        HConfigVideo::Shutdown();
        HConfigVideo::IsOpen = false;
        PlatWindow::UseBackend_(nullptr);
        CMain::Settings().DeleteSection("Video");
        DialogTest::Dialogs::TearDown();
    }

    static BIT Open() { return WindowOpen("config_video"); }
    // One tick with a click on the dialog's tag: the GUI's pass, then the dialog's events.
    static void Click(const std::string& suffix)
    {
        Raise("config_video" + suffix, "click");
        HConfigVideo::OnEvent();
    }
    static void OpenDialog()
    {
        EXPECT_FALSE(HConfigVideo::Show(MenuId, true));
        ASSERT_TRUE(Open());
    }
    static std::vector<std::string> Items(const Sx<UList>& list) { return Names(list); }
    static U32 KeyCount()
    {
        const Sx<CConfigEntry>* first = nullptr;
        return CMain::Settings().GetKeyList("Video", first);
    }
    static S32 Key(const char* key, S32 absent = -999) { return CMain::Settings().GetValue("Video", key, absent); }
};
} // namespace VideoTest
