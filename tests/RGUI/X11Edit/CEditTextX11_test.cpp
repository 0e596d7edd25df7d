// The edit box's clipboard on a real X server (the test command starts Xvfb) against another
// client, xclip: a paste of its UTF-8 text with a NUL inside, and a copy it reads back. Skipped
// without a display or without xclip.
#include "Fwk/Clipboard.h"
#include "Platform/PlatClipboard.h"
#include "RGUI/CEditText.h"

#include <gtest/gtest.h>

#include "Support/ClipboardPeer.h"

#include <string>

namespace
{
class EditClipboardX11 : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // No message boxes here: the clipboard may use the display.
        unsetenv("QUILM_HEADLESS");
    }
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no DISPLAY";
        if (!ClipboardPeer::HaveXclip())
            GTEST_SKIP() << "xclip is not installed";
    }
};

using ClipboardPeer::ReadWhileServing;

TEST_F(EditClipboardX11, PastesAnotherClientsTextUpToItsNul)
{
    PlatClipboardSet({{"QUILM_BLOB", {1}}});
    const Window ours = ClipboardPeer::Owner();
    ASSERT_EQ(std::system("printf 'caf\\303\\251 au\\000lait' | xclip -selection clipboard -i -loops 1 >/dev/null 2>&1"),
              0);
    ASSERT_TRUE(ClipboardPeer::OwnerChangedFrom(ours));
    std::string pasted = "untouched";
    ASSERT_TRUE(CEditText::PasteFromClipboard(pasted));
    EXPECT_EQ(pasted, "caf\xC3\xA9 au");
}

TEST_F(EditClipboardX11, AnotherClientReadsACopy)
{
    CEditText model;
    model.text = "copy me, not me";
    model.selStart = 7, model.selEnd = 0;
    CEditText::CopyToClipboard(model.GetSelectedText());
    EXPECT_EQ(ReadWhileServing("xclip -selection clipboard -o"), "copy me");
    // A text with a NUL inside travels up to it.
    CEditText::CopyToClipboard(std::string("ab\0cd", 5));
    EXPECT_EQ(ReadWhileServing("xclip -selection clipboard -o"), "ab");
}

TEST_F(EditClipboardX11, AClipboardWithoutTextPastesNothing)
{
    PlatClipboardSet({{std::string(PlatClipPng), {0x89, 'P', 'N', 'G'}}});
    std::string pasted = "untouched";
    EXPECT_FALSE(CEditText::PasteFromClipboard(pasted));
    EXPECT_EQ(pasted, "untouched");
}
} // namespace
