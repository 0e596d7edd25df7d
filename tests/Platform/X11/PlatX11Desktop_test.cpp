// The desktop services on a real X server (Xvfb under the test command); skipped without one.
#include "Fwk/Clipboard.h"
#include "Platform/PlatClipboard.h"
#include "Platform/PlatDesktop.h"
#include "Platform/PlatWindow.h"

#include <gtest/gtest.h>

#include "Support/ClipboardPeer.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
// Drives the clipboard, main-window and queue functions against a live X server and checks what
// other clients see. The clipboard tests put data through the program's own calls and read it back
// in process or through xclip, and in the other direction let xclip take the selection over. The
// tests share one server-wide clipboard, so they put or empty its contents before relying on them.
// The close test watches its own window over a second Xlib connection.
class X11Desktop : public ::testing::Test
{
protected:
    // Runs once, before the first test of the suite. The variable is not put back, so suites that
    // run later in the same process see it unset too.
    static void SetUpTestSuite()
    {
        // This binary shows no message boxes: let the services use the display.
        unsetenv("QUILM_HEADLESS");
    }
    void SetUp() override
    {
        // An unset and an empty DISPLAY both skip, and a skip in SetUp also keeps the test body
        // from running.
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display)
            GTEST_SKIP() << "no DISPLAY";
    }
};

std::vector<U08> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

using ClipboardPeer::HaveXclip;
using ClipboardPeer::OwnerChangedFrom;
using ClipboardPeer::ReadWhileServing;
Window ClipboardOwner() { return ClipboardPeer::Owner(); }
} // namespace

TEST_F(X11Desktop, ClipboardHoldsSeveralFormatsTogether)
{
    // Both formats go in one call, because a second call would replace the first set.
    PlatClipboardSet({{std::string(PlatClipText), Bytes("text \xF0\x9F\x98\x80")}, {"QUILM_BLOB", {1, 2, 3}}});
    std::vector<U08> got;
    ASSERT_TRUE(PlatClipboardGet(PlatClipText, got));
    EXPECT_EQ(got, Bytes("text \xF0\x9F\x98\x80"));
    ASSERT_TRUE(PlatClipboardGet("QUILM_BLOB", got));
    EXPECT_EQ(got, (std::vector<U08>{1, 2, 3}));
    // The text was put under PlatClipText and must also be found under this MIME name.
    EXPECT_TRUE(PlatClipboardHas("text/plain;charset=utf-8"));
    EXPECT_FALSE(PlatClipboardHas(PlatClipPng));
    PlatClipboardEmpty();
    EXPECT_FALSE(PlatClipboardHas(PlatClipText));
    EXPECT_FALSE(PlatClipboardGet("QUILM_BLOB", got));
}

TEST_F(X11Desktop, AnotherProgramReadsWhatWePut)
{
    if (!HaveXclip())
        GTEST_SKIP() << "xclip is not installed";
    // Large enough to travel in pieces.
    std::string big(600 * 1024, 'q');
    // One odd byte makes a misplaced or repeated piece visible, which a run of equal bytes would
    // hide.
    big[12345] = 'Z';
    PlatClipboardSet({{std::string(PlatClipText), Bytes("h\xC3\xA9llo")},
                      {"QUILM_BLOB", Bytes(big)},
                      {std::string(PlatClipUriList), Bytes("file:///tmp/a%20b\r\n")}});
    EXPECT_EQ(ReadWhileServing("xclip -selection clipboard -o"), "h\xC3\xA9llo");
    const std::string targets = ReadWhileServing("xclip -selection clipboard -o -t TARGETS");
    EXPECT_NE(targets.find("QUILM_BLOB"), std::string::npos) << targets;
    EXPECT_NE(targets.find("text/uri-list"), std::string::npos) << targets;
    EXPECT_EQ(ReadWhileServing("xclip -selection clipboard -o -t text/uri-list"), "file:///tmp/a%20b\r\n");
    const std::string blob = ReadWhileServing("xclip -selection clipboard -o -t QUILM_BLOB");
    EXPECT_EQ(blob.size(), big.size());
    // Compared inside EXPECT_TRUE so that a failure does not print 600 KB of text.
    EXPECT_TRUE(blob == big);
}

TEST_F(X11Desktop, WeReadWhatAnotherProgramPut)
{
    if (!HaveXclip())
        GTEST_SKIP() << "xclip is not installed";
    // xclip owns the clipboard in the background and leaves after serving one transfer.
    PlatClipboardSet({{"QUILM_BLOB", {1}}});
    // Noted while this program owns the selection. A later owner that differs shows that xclip has
    // taken over, so the reads below do not answer from our own data.
    Window ours = ClipboardOwner();
    // The octal escapes are the bytes F0 9F 98 80, the character expected below.
    ASSERT_EQ(std::system("printf 'from xclip \\360\\237\\230\\200' | "
                          "xclip -selection clipboard -i -loops 1 >/dev/null 2>&1"),
              0);
    ASSERT_TRUE(OwnerChangedFrom(ours));
    EXPECT_TRUE(PlatClipboardHas(PlatClipText));
    EXPECT_FALSE(PlatClipboardHas("QUILM_BLOB"));
    std::vector<U08> got;
    ASSERT_TRUE(PlatClipboardGet(PlatClipText, got));
    EXPECT_EQ(got, Bytes("from xclip \xF0\x9F\x98\x80"));

    std::string big(300 * 1024, 'x');
    PlatClipboardEmpty();
    // Read again after the emptying, since the owner has changed since the first note.
    ours = ClipboardOwner();
    FILE* in = popen("xclip -selection clipboard -i -loops 1 -t QUILM_BLOB >/dev/null 2>&1", "w");
    ASSERT_NE(in, nullptr);
    fwrite(big.data(), 1, big.size(), in);
    // pclose ends xclip's input and waits for its foreground process. xclip claims the selection
    // after reading to the end, so this must come before the wait for a new owner.
    ASSERT_EQ(pclose(in), 0);
    ASSERT_TRUE(OwnerChangedFrom(ours));
    ASSERT_TRUE(PlatClipboardGet("QUILM_BLOB", got));
    EXPECT_EQ(got.size(), big.size());
    // Taking the clipboard back ends a leftover xclip.
    PlatClipboardEmpty();
}

TEST_F(X11Desktop, ProgramClipboardTravelsThroughTheSelection)
{
    if (!HaveXclip())
        GTEST_SKIP() << "xclip is not installed";
    ClipboardPutText("tab\there \xF0\x9F\x98\x80");
    EXPECT_EQ(ReadWhileServing("xclip -selection clipboard -o"), "tab\there \xF0\x9F\x98\x80");
    // Another program gets the tab, while the program's own read drops it: "tab\there" comes back
    // as "tabhere".
    EXPECT_EQ(ClipboardGetText(), "tabhere \xF0\x9F\x98\x80");

    ClipboardPutBlob({'p', 'r', 'o'}, ClipboardKindButtonProfile);
    // The payload comes first and four more bytes follow it. The explicit length 7 keeps the two
    // trailing NULs, which a plain C string would lose.
    EXPECT_EQ(ReadWhileServing("xclip -selection clipboard -o -t " + std::string(ClipboardBlobFormat)),
              std::string("pro\xD2\x04\0\0", 7));
    EXPECT_EQ(ClipboardGetBlob(ClipboardKindButtonProfile), (std::vector<U08>{'p', 'r', 'o'}));

    // The flag true becomes the first line "cut". The space is escaped as %20, and no newline
    // follows the last path.
    ClipboardPutFiles({"/tmp/one two", "/tmp/x"}, true);
    EXPECT_EQ(ReadWhileServing("xclip -selection clipboard -o -t x-special/gnome-copied-files"),
              "cut\nfile:///tmp/one%20two\nfile:///tmp/x");
    EXPECT_TRUE(ClipboardFilesCut());

    // A file list put by another program.
    const Window ours = ClipboardOwner();
    // The shell's printf turns %% into one percent sign, so xclip receives from%20xclip and a CR
    // LF. The read must undo the escape and drop the scheme and line end.
    ASSERT_EQ(std::system("printf 'file:///tmp/from%%20xclip\\r\\n' | "
                          "xclip -selection clipboard -i -loops 1 -t text/uri-list >/dev/null 2>&1"),
              0);
    ASSERT_TRUE(OwnerChangedFrom(ours));
    std::vector<std::string> files;
    ClipboardGetFiles(files);
    EXPECT_EQ(files, (std::vector<std::string>{"/tmp/from xclip"}));
    PlatClipboardEmpty();
}

// The main window's close goes to the program's own queue, as without a display: sent to the X
// window, it would come back through the close button as a new request. The raise that follows
// on the same connection maps the window, so a message sent before it would arrive first.
TEST_F(X11Desktop, CloseRequestGoesToTheProgramsOwnQueueNotToTheXWindow)
{
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 64, 64, 0, 0, 0);
    // Selected before the raise, or the MapNotify that ends the loop below would not be delivered.
    XSelectInput(display, window, StructureNotifyMask);
    XFlush(display);
    PlatSetMainWindow(window);
    PlatMessage drained;
    // Empties the queue, so that the next Peek can find nothing but the close.
    while (PlatWindow::Peek(drained)) {
    }
    EXPECT_TRUE(PlatPostCloseToMainWindow());
    PlatMessage posted;
    ASSERT_TRUE(PlatWindow::Peek(posted));
    EXPECT_EQ(posted.id, PlatMsg::Close);
    PlatRaiseMainWindow();
    XEvent event{};
    for (;;) {
        // XPending comes first because Xlib may already have read events into its own queue, and
        // poll on the socket would then wait for nothing.
        pollfd fd{ConnectionNumber(display), POLLIN, 0};
        ASSERT_TRUE(XPending(display) || poll(&fd, 1, 5000) > 0) << "the raised window was never mapped";
        XNextEvent(display, &event);
        ASSERT_NE(event.type, ClientMessage) << "the close was sent to the X window";
        if (event.type == MapNotify)
            break;
    }
    EXPECT_GE(PlatTaskbarHeight(), 0);
    PlatBell();
    // Cleared before the window is destroyed, so the program keeps no handle to a dead window.
    // With no main window the post reports false.
    PlatSetMainWindow(0);
    EXPECT_FALSE(PlatPostCloseToMainWindow());
    XDestroyWindow(display, window);
    XCloseDisplay(display);
}
