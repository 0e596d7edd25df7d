// Copy All To Clipboard and Paste From Clipboard of the input configuration on the X server's
// CLIPBOARD selection, read and owned by a second X connection of the test as another program
// would. Skipped without a display.
#include "__ProgramClasses/GuiDialogHandlers/ConfigInputFixture.h"

#include "Fwk/Clipboard.h"
#include "Platform/PlatClipboard.h"

#include "SelectionPeer.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace ConfigInputTest;
using namespace SelectionPeer;

class ConfigClipboard : public ConfigInput
{
protected:
    static void SetUpTestSuite()
    {
        ConfigInput::SetUpTestSuite();
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            return;
        // The desktop services are chosen once: on the display, while boxes stay headless.
        unsetenv("QUILM_HEADLESS");
        PlatClipboardEmpty();
        setenv("QUILM_HEADLESS", "1", 1);
    }
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no DISPLAY";
        ConfigInput::SetUp();
    }
    void TearDown() override
    {
        if (!IsSkipped())
            ConfigInput::TearDown();
    }
};

TEST_F(ConfigClipboard, CopyPutsTheProfileWithItsKindOnTheSelection)
{
    GiveKeys(1, 60);
    Open();
    Page(1);
    Tick(Box(".P1.copy"));
    const std::vector<U08> block = ReadSelection(std::string(ClipboardBlobFormat));
    ASSERT_EQ(block.size(), 288u + 4);
    EXPECT_EQ(std::vector<U08>(block.begin(), block.begin() + 5), (std::vector<U08>{'Q', 'U', 'I', 'L', 'M'}));
    EXPECT_EQ(std::vector<U08>(block.end() - 4, block.end()), (std::vector<U08>{0xD2, 0x04, 0x00, 0x00}));
    // The block is the profile of the file layout: loaded into another player it gives the map.
    CFileIO image;
    image.GetBuffer().assign(block.begin(), block.end() - 4);
    {
        CanThrowScope scope;
        (void)CInput::LoadButtonProfile_(image, 6, true);
    }
    ExpectKeys(6, 60);

    // Pasted back from the selection onto P3.
    Page(3);
    Tick(Box(".P3.paste"));
    ExpectKeys(3, 60);
}

TEST_F(ConfigClipboard, APasteOfAnotherProgramsTextOrAShortBlockChangesNothing)
{
    Open();
    Page(3);
    const std::vector<std::pair<std::string, std::vector<U08>>> owners = {
        {"UTF8_STRING", {'k', 'e', 'y', 's'}}, {std::string(ClipboardBlobFormat), {0xD2, 0x04, 0x00}}};
    for (const auto& [target, bytes] : owners) {
        SCOPED_TRACE(target);
        const SelectionOwner owner(target, bytes);
        ASSERT_TRUE(owner.Owned());
        testing::internal::CaptureStderr();
        Tick(Box(".P3.paste"));
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        ExpectNoKeys(3);
    }
}
} // namespace
