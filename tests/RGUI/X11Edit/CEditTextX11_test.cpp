// The edit box's clipboard on a real X server (the test command starts Xvfb) against another
// client, xclip: a paste of its UTF-8 text with a NUL inside, and a copy it reads back. Skipped
// without a display or without xclip.
#include "Fwk/Clipboard.h"
#include "Platform/PlatClipboard.h"
#include "RGUI/CEditText.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
        if (std::system("command -v xclip >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "xclip is not installed";
    }
};

Window ClipboardOwner()
{
    Display* display = XOpenDisplay(nullptr);
    const Window owner = XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False));
    XCloseDisplay(display);
    return owner;
}

// Runs a command that reads the clipboard while this process answers its requests.
std::string ReadWhileServing(const std::string& command)
{
    FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r");
    if (!pipe)
        return "<no pipe>";
    std::string out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        PlatClipboardServe(0);
        pollfd fd{fileno(pipe), POLLIN, 0};
        if (poll(&fd, 1, 5) > 0) {
            char buffer[4096];
            const ssize_t n = read(fd.fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            out.append(buffer, static_cast<std::size_t>(n));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            out += "<timeout>";
            break;
        }
    }
    pclose(pipe);
    return out;
}

TEST_F(EditClipboardX11, PastesAnotherClientsTextUpToItsNul)
{
    PlatClipboardSet({{"QUILM_BLOB", {1}}});
    const Window ours = ClipboardOwner();
    ASSERT_EQ(std::system("printf 'caf\\303\\251 au\\000lait' | xclip -selection clipboard -i -loops 1 >/dev/null 2>&1"),
              0);
    // xclip takes the clipboard after forking into the background.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ClipboardOwner() == ours && std::chrono::steady_clock::now() < deadline)
        PlatClipboardServe(10);
    ASSERT_NE(ClipboardOwner(), ours);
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
