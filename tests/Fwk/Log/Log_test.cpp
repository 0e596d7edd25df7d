/*
 * Checks the log, the error log and the message boxes by comparing what they write to standard
 * error with the exact text expected. Written captures that output and Box builds what a headless
 * box leaves in it, so one string checks content and order together. The error log's modes and
 * recent texts belong to the whole process, so tests that change the modes end with SetModes(true,
 * 1). Tests that fill the log or open its file run in a child process through EXPECT_EXIT, which
 * keeps the redirected stream out of this one; the parent then reads the file.
 */
#include "Fwk/CErrorLog.h"
#include "Fwk/CanThrow.h"
#include "Fwk/FilePaths.h"
#include "Fwk/Log.h"
#include "Platform/PlatLastError.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <stdexcept>
#include <unistd.h>

#include "Support/TopLevelWindows.h"

namespace fs = std::filesystem;

namespace
{
// What the calls write to the standard error stream, which is where the log and headless boxes go.
std::string Written(const std::function<void()>& calls)
{
    ::testing::internal::CaptureStderr();
    // gtest allows one stderr capture at a time, so the calls must not start another, and an
    // exception leaving them would skip the line that ends this one.
    calls();
    return ::testing::internal::GetCapturedStderr();
}

std::string Box(const std::string& caption, const std::string& text)
{
    return "Message box: " + caption + "\n" + text + "\n";
}

std::string ReadAll(const fs::path& path)
{
    // Binary mode keeps the bytes as written, so a \r\n in the file still compares equal to the
    // expected text.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

const fs::path LogPath() { return GetModuleFolder() + "test_Fwk_Log.log"; }
} // namespace

TEST(Log, LogLineAndTheHeadlessBox)
{
    // The text goes out unchanged, its inner \r\n included, and a single \n is added at the end.
    EXPECT_EQ(Written([] { LogLine("one\r\ntwo"); }), "one\r\ntwo\n");
    EXPECT_EQ(Written([] { ErrorMessageBox("Text\r\nline", "Caption"); }), Box("Caption", "Text\r\nline"));
}

TEST(Log, QuotedTextsKeepTheirLine)
{
    struct Case
    {
        std::string text, quoted;
    };
    // Control bytes become \xNN, so a quoted text cannot start a log line of its own, while a
    // backslash stays single. C2 9B is the UTF-8 form of a control character (U+009B) and both its
    // bytes are escaped; the no-break space, the accented letter and the zero-width space pass. A
    // C2 cut off at the end also stays. The length 7 is needed because a plain literal would end
    // at its nul, and the split literals keep "31" out of the hex escape.
    const Case cases[] = {
        {"Games\\demo.qgs", "Games\\demo.qgs"},
        {"a\r\nEXIT SUCCESSFUL", "a\\x0D\\x0AEXIT SUCCESSFUL"},
        {"\x1B[2J\x07\t\x7F", "\\x1B[2J\\x07\\x09\\x7F"},
        {std::string("nul\0end", 7), "nul\\x00end"},
        {"\xC2\x9B" "31m \xC2\xA0 \xC3\xA9 \xE2\x80\x8B", "\\xC2\\x9B" "31m \xC2\xA0 \xC3\xA9 \xE2\x80\x8B"},
        {"cut\xC2", "cut\xC2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LogQuoted(c.text), c.quoted) << c.quoted;
}

TEST(Log, DebugBoxes)
{
    struct Case
    {
        std::function<void()> call;
        std::string caption, text;
    };
    // Numbers print as eight hex digits of their 32-bit pattern, so -1 gives 0xFFFFFFFF. A
    // trailing text after numbers is the caption, and two texts before a caption are joined by an
    // empty line.
    const Case cases[] = {
        {[] { DebugBox(); }, "Debug Message", "DebugBox was called without parameter."},
        {[] { DebugBox("hello"); }, "Debug Message", "hello"},
        {[] { DebugBox(-1); }, "Debug Message", "0xFFFFFFFF"},
        {[] { DebugBox(1, 0x7FFFFFFF); }, "Debug Message", "0x00000001, 0x7FFFFFFF"},
        {[] { DebugBox(0xAB, "Cap"); }, "Cap", "0x000000AB"},
        {[] { DebugBox(1, 2, "Cap"); }, "Cap", "0x00000001, 0x00000002"},
        {[] { DebugBox(1, 2, 3, "Cap"); }, "Cap", "0x00000001, 0x00000002, 0x00000003"},
        {[] { DebugBox(1, 2, 3, 4, "Cap"); }, "Cap", "0x00000001, 0x00000002, 0x00000003, 0x00000004"},
        {[] { DebugBox("a", "b", "Cap"); }, "Cap", "a\r\n\r\nb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Written(c.call), Box(c.caption, c.text)) << c.text;
}

TEST(Log, ErrorLogModes)
{
    struct Case
    {
        BIT log;
        U08 box;
        BIT logged, shown;
    };
    // The log switch alone decides whether the text is logged; of the box values tried, 1 and 5
    // show a box while 0, 2 and 3 do not. The first two cases share the text "error 1" and both
    // expect a box, so SetModes must let a text already shown appear again.
    for (const Case& c : {Case{true, 1, true, true}, Case{false, 1, false, true}, Case{true, 3, true, false},
                          Case{true, 0, true, false}, Case{false, 2, false, false}, Case{true, 5, true, true}}) {
        CErrorLog::SetModes(c.log, c.box);
        const std::string text = "error " + std::to_string(c.box);
        // The log line comes before the box, so swapping the two outputs in CErrorLog::Add would
        // fail here.
        const std::string expected = (c.logged ? text + "\n" : "") + (c.shown ? Box("QUILM Engine Error!!", text) : "");
        EXPECT_EQ(Written([&] { CErrorLog::Add(text); }), expected) << int(c.log) << "/" << int(c.box);
        // The last error is remembered in every mode, even when it was neither logged nor shown.
        EXPECT_EQ(CErrorLog::GetLast(), text);
    }

    CErrorLog::SetModes(false, 1);
    // The first toggle silences the box of mode 1 and the second brings it back. With the log off,
    // an empty capture proves that no box was written.
    CErrorLog::ToggleBox();
    EXPECT_EQ(Written([] { CErrorLog::Add("quiet"); }), "");
    CErrorLog::ToggleBox();
    EXPECT_EQ(Written([] { CErrorLog::Add("loud"); }), Box("QUILM Engine Error!!", "loud"));
    CErrorLog::SetModes(true, 1);
}

TEST(Log, ReportErrorAddsOneEntry)
{
    CErrorLog::SetModes(true, 3);
    // The place of the error is free text put in front of the message with ":\r\n" between them;
    // its own "::" and commas must come through unchanged.
    const std::string where = "static BIT CGameDataMaster::Save(QGEID, BIT)";
    EXPECT_EQ(Written([&] { ReportError(where, "Trying to read past end of file!!"); }),
              where + ":\r\nTrying to read past end of file!!\n");
    EXPECT_EQ(CErrorLog::GetLast(), where + ":\r\nTrying to read past end of file!!");

    // Starts at 0 so that the -1 below can only come from ReportError, which hands back the value
    // passed as its second argument.
    S32 neutral = 0;
    Written([&] { neutral = ReportError(where, S32(-1), "bad"); });
    EXPECT_EQ(neutral, -1);
    EXPECT_EQ(CErrorLog::GetLast(), where + ":\r\nbad");
    CErrorLog::SetModes(true, 1);
}

TEST(Log, ErrorLogKeepsOnlyTheNewestTexts)
{
    CErrorLog::SetModes(false, 0);
    // Earlier tests have added errors too and the count runs on, so the check below is relative to
    // this value.
    const U32 before = CErrorLog::Count();
    // Ten more texts than are kept push out "text 0" to "text 9" along with anything older, which
    // leaves "text 10" at the front and number KeptTexts + 9 at the back.
    for (std::size_t i = 0; i < CErrorLog::KeptTexts + 10; ++i)
        CErrorLog::Add("text " + std::to_string(i));
    EXPECT_EQ(CErrorLog::Count(), before + CErrorLog::KeptTexts + 10);
    const std::vector<std::string> kept = CErrorLog::Kept();
    // An ASSERT, since front() and back() on an empty vector would be undefined.
    ASSERT_EQ(kept.size(), CErrorLog::KeptTexts);
    EXPECT_EQ(kept.front(), "text 10");
    EXPECT_EQ(kept.back(), "text " + std::to_string(CErrorLog::KeptTexts + 9));
    EXPECT_EQ(CErrorLog::GetLast(), kept.back());
    CErrorLog::SetModes(true, 1);
}

TEST(Log, ARepeatedErrorIsWrittenAndShownOnceWithItsCount)
{
    // Two failures in one loop, as a script calling two missing things: each written once, then
    // counted until the run ends.
    CErrorLog::SetModes(true, 3);
    EXPECT_EQ(Written([] {
                  for (U32 i = 0; i < 1000; ++i) {
                      CErrorLog::Add("f:\r\nmissing music");
                      // The second error stops half-way: it is added 500 times, one written and
                      // 499 counted, against 1 and 999 for the first.
                      if (i < 500)
                          CErrorLog::Add("g:\r\nmissing sound");
                  }
                  // The pending counts come out here, in the order in which the texts first
                  // appeared.
                  CErrorLog::EndRun();
              }),
              "f:\r\nmissing music\ng:\r\nmissing sound\n"
              "f:\r\nmissing music (repeated 999 times)\ng:\r\nmissing sound (repeated 499 times)\n");
    // The last 500 rounds added the music error alone, and the last error is the bare text without
    // its repeat count.
    EXPECT_EQ(CErrorLog::GetLast(), "f:\r\nmissing music");

    // The log switch says what reaches the log, repeat counts included; a run of the same error
    // is one box either way.
    for (const BIT log : {false, true}) {
        CErrorLog::SetModes(log, 1);
        // 50 equal errors make one log line, one box and a count of 49. With the log off the count
        // is dropped and just the box remains.
        EXPECT_EQ(Written([] {
                      for (U32 i = 0; i < 50; ++i)
                          CErrorLog::Add("endless");
                      CErrorLog::EndRun();
                  }),
                  log ? "endless\n" + Box("QUILM Engine Error!!", "endless") + "endless (repeated 49 times)\n"
                      : Box("QUILM Engine Error!!", "endless"))
            << int(log);
    }

    // A text that has left the run (RunTexts others came after it) is written again; one that
    // was neither written nor shown leaves no count.
    CErrorLog::SetModes(true, 3);
    // Holds "e0\n" up to the line numbered RunTexts, the order in which the distinct texts are
    // first written.
    std::string expected;
    for (std::size_t i = 0; i <= CErrorLog::RunTexts; ++i)
        expected += "e" + std::to_string(i) + "\n";
    // The count of e0 is written when the last new text pushes it out, so it stands just before
    // that text. With RunTexts at 8 the output would be e0, e1 to e7, "e0 (repeated 1 time)", e8,
    // e0. The substr drops the first line and the last one, three characters each, which holds
    // while RunTexts has a single digit.
    EXPECT_EQ(Written([] {
                  CErrorLog::Add("e0");
                  CErrorLog::Add("e0");
                  for (std::size_t i = 1; i <= CErrorLog::RunTexts; ++i)
                      CErrorLog::Add("e" + std::to_string(i));
                  CErrorLog::Add("e0");
              }),
              "e0\n" + expected.substr(3, expected.size() - 3 - 3) + "e0 (repeated 1 time)\ne" +
                  std::to_string(CErrorLog::RunTexts) + "\ne0\n");
    CErrorLog::SetModes(false, 0);
    EXPECT_EQ(Written([] {
                  CErrorLog::Add("unseen");
                  CErrorLog::Add("unseen");
                  CErrorLog::EndRun();
              }),
              "");
    CErrorLog::SetModes(true, 1);
}

TEST(Log, ARunOfTheSameErrorShowsOneBoxOnTheDesktop)
{
    if (!std::getenv("DISPLAY") || !*std::getenv("DISPLAY"))
        GTEST_SKIP() << "no display";
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        GTEST_SKIP() << "display cannot be opened";
    // The boxes a person meets: the X11 ones, not the headless stand-in.
    const std::string headless = std::getenv("QUILM_HEADLESS") ? std::getenv("QUILM_HEADLESS") : "";
    // Changed before the thread below starts, because altering the environment while another
    // thread reads it is not safe.
    unsetenv("QUILM_HEADLESS");
    CErrorLog::SetModes(false, 1);
    // A desktop box holds up the thread that shows it until it is closed, so the errors come from
    // a second thread while this one answers the boxes.
    auto failing = std::async(std::launch::async, [] {
        for (U32 i = 0; i < 20; ++i)
            CErrorLog::Add("A game that fails at every tick.");
    });
    std::set<unsigned long> closed;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Looks for a box every 20 ms until the thread is done. A window can still be found after its
    // close request, so the set of ids makes sure each is asked and counted once.
    while (failing.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline)
        if (const unsigned long box = toplevel::FindNamed(display, CErrorLog::BoxCaption); box && !closed.count(box)) {
            toplevel::SendCloseRequest(display, box);
            closed.insert(box);
        }
    // Taken before the clean-up, so that the environment, the modes and the display are restored
    // even if the ASSERT below ends the test.
    const BIT ended = failing.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
    if (!headless.empty())
        setenv("QUILM_HEADLESS", headless.c_str(), 1);
    CErrorLog::SetModes(true, 1);
    XCloseDisplay(display);
    ASSERT_TRUE(ended) << "the error boxes kept coming for a minute";
    EXPECT_EQ(closed.size(), 1u);
}

// Different errors at every call, answered at once as headless boxes are: a few boxes, the last
// of them saying what becomes of the rest, which the log alone takes (while switched on) and counts.
// The next run shows its errors again.
TEST(Log, ErrorsFasterThanTheirAnswersEndTheRunsBoxes)
{
    for (const BIT log : {false, true}) {
        SCOPED_TRACE(int(log));
        CErrorLog::SetModes(log, 1);
        // The boxes expected in one run, the last of which carries the closing notice. Were
        // HurriedBoxes 3, "missing 0" to "missing 4" would get boxes and the other 95 texts would
        // be counted as not shown.
        constexpr std::size_t Boxes = CErrorLog::HurriedBoxes + 2;
        const std::string written = Written([] {
            for (U32 i = 0; i < 100; ++i) {
                CErrorLog::Add("missing " + std::to_string(i));
                CErrorLog::Add("missing " + std::to_string(i));
            }
            // Ending the run writes the outstanding counts and allows boxes again, which the box
            // for "next run" proves.
            CErrorLog::EndRun();
            CErrorLog::Add("next run");
        });
        // Each text repeated once: with the log on, its count is written as it leaves the run
        // (RunTexts later ones came) or as the run ends.
        const auto text = [](std::size_t i) { return "missing " + std::to_string(i); };
        std::string expected;
        for (std::size_t i = 0; i < 100; ++i) {
            // Adding text i pushes out text i - RunTexts, whose count is therefore written just
            // before text i itself.
            if (log && i >= CErrorLog::RunTexts)
                expected += text(i - CErrorLog::RunTexts) + " (repeated 1 time)\n";
            if (log)
                expected += text(i) + "\n";
            if (i + 1 < Boxes)
                expected += Box(CErrorLog::BoxCaption, text(i));
            else if (i + 1 == Boxes)
                expected += Box(CErrorLog::BoxCaption, text(i) + "\r\n\r\n" +
                                                           (log ? CErrorLog::BoxesEndLogged : CErrorLog::BoxesEndCounted));
        }
        if (log) {
            // The last RunTexts texts are still in the run when it ends, so their counts follow
            // together, oldest first.
            for (std::size_t i = 100 - CErrorLog::RunTexts; i < 100; ++i)
                expected += text(i) + " (repeated 1 time)\n";
            // Counts distinct texts without a box; the repeats are left to the counts above. The
            // line is written with the log on only.
            expected += "Errors of this run not shown, as they came faster than they could be answered: " +
                        std::to_string(100 - Boxes) + "\nnext run\n";
        }
        expected += Box(CErrorLog::BoxCaption, "next run");
        EXPECT_EQ(written, expected);
    }
    CErrorLog::SetModes(true, 1);
}

// The log stops short of its limit, counts what it leaves out (headless boxes too) and keeps
// room for the shut-down's lines and, past those, for the very last ones.
TEST(Log, TheLogStopsAtItsSizeLimitCountsWhatItLeftOutAndKeepsTheEnd)
{
    const fs::path path = GetModuleFolder() + "test_Fwk_Log.full";
    // The child sends its stderr to a file and overfills it with lines of 1000 bytes, 999
    // characters and the newline. LogEnding opens the first reserve, which a second flood uses up,
    // and LogEndLine writes from the last one. _Exit ends the child without running the exit
    // handlers inherited from the test program.
    EXPECT_EXIT(
        {
            if (!std::freopen(path.c_str(), "wb", stderr))
                std::_Exit(2);
            const std::string line(999, 'x');
            for (U64 i = 0; i < LogSizeLimit / 1000 + 100; ++i)
                LogLine(line);
            LogLine("after the limit");
            ErrorMessageBox("a box after the limit", "Caption");
            LogEnding();
            LogLine("a line of the shut-down");
            for (U64 i = 0; i < LogEndReserve / 1000 + 100; ++i)
                LogLine(line);
            LogEndLine("EXITING");
            LogEndLine("EXIT SUCCESSFUL");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string log = ReadAll(path);
    fs::remove(path);
    EXPECT_LE(log.size(), LogSizeLimit);
    EXPECT_GT(log.size(), LogSizeLimit - LogEndReserve);
    const std::string notice = "The log has reached its size limit of " + std::to_string(LogSizeLimit) +
                               " bytes; later lines are left out and counted, but for those of the program's end.\n";
    const std::size_t noticed = log.find(notice);
    ASSERT_NE(noticed, std::string::npos);
    // The notice itself has to fit before the part reserved for the program's end.
    EXPECT_LE(noticed, LogSizeLimit - LogEndReserve);
    EXPECT_EQ(log.find("The log has", noticed + 1), std::string::npos);
    // Neither "after the limit" nor the box text may reach the file; the notice says "later",
    // which does not match.
    EXPECT_EQ(log.find("after"), std::string::npos);
    // Left out before the end: the lines past the first limit, the line after them and the box.
    // (The file is the child's own; the lines of this process's earlier tests count towards the
    // limit all the same, so the lines written are read off the file.)
    const U64 firstLines = noticed / 1000;
    // Lines tried minus lines written, plus the short line and the box. With a limit of 1,000,000
    // and 900 lines written this gives 1100 - 900 + 2 = 202.
    const U64 left = LogSizeLimit / 1000 + 100 - firstLines + 2;
    // The 16 bytes are "after the limit" and its newline. For those 202 entries the sum is 200 *
    // 1000 + 16 + 43 = 200,059 bytes.
    const U64 leftBytes = (left - 2) * 1000 + 16 + std::string("Message box: Caption\na box after the limit\n").size();
    const std::string counted = notice + "Lines left out of the log past its size limit: " + std::to_string(left) + " (" +
                                std::to_string(leftBytes) + " bytes).\na line of the shut-down\n";
    // Compared from the notice onwards, so nothing may stand between the notice, the count and the
    // first line of the shut-down.
    EXPECT_EQ(log.substr(noticed, counted.size()), counted);
    // The shut-down's flood is left out at the last reserve, counted again before the last lines.
    const std::size_t shutDown = noticed + counted.size();
    const U64 shutDownLines = U64(log.find("Lines left out", shutDown) - shutDown) / 1000;
    // The flood gets the reserve less the part kept for the last lines; the 20 lines of slack
    // allow for the shorter lines that share the space.
    EXPECT_GT(shutDownLines, LogEndReserve / 1000 - LogEndLinesReserve / 1000 - 20);
    // The second count carries on from the first instead of starting again, so it adds the flood's
    // missing lines to those already left out.
    const U64 later = left + LogEndReserve / 1000 + 100 - shutDownLines;
    const std::string end = "Lines left out of the log past its size limit: " + std::to_string(later) + " (" +
                            std::to_string(leftBytes + (later - left) * 1000) + " bytes).\nEXITING\nEXIT SUCCESSFUL\n";
    // On failure the end of the log is printed; std::min keeps the start position from wrapping
    // below zero when the log is shorter than 300 bytes.
    EXPECT_TRUE(log.ends_with(end)) << log.substr(log.size() - std::min<std::size_t>(log.size(), 300));
}

TEST(Log, LastErrorText)
{
    PlatSetLastError(0);
    EXPECT_EQ(GetLastErrorText(), "No Error");
    // This failing lookup sets the last error that the next line turns into text.
    EXPECT_FALSE(FileExists("/nonexistent-quilm/x"));
    EXPECT_EQ(GetLastErrorText(), "No such file or directory");
    // A code the system has no message for gives an empty text, not a placeholder.
    PlatSetLastError(99'999);
    EXPECT_EQ(GetLastErrorText(), "");
    PlatSetLastError(0);
}

TEST(Log, ShowFailure)
{
    // The text includes the last system error, so it is cleared first to make that part a known
    // "No Error".
    PlatSetLastError(0);
    const std::string text = FailureText(0);
    EXPECT_EQ(text, "There was an error trying to perform some operation.\r\n"
                    "The following information should describe the problem:\r\n\r\n"
                    "ERROR:\tNo Error\r\nDescription:\r\nNo error was reported.\r\n\r\n"
                    "GetLastError():\r\nNo Error\r\n\r\nallegro_error:\r\n");
    // The log gets the text between pairs of newlines, and the box follows with the text alone.
    EXPECT_EQ(Written([] { ShowFailure(0); }), "\n\n" + text + "\n\n" + Box("Something went wrong!!", text));
    EXPECT_NE(FailureText(11).find("ERROR:\tRGUI_failed_to_load\r\nDescription:\r\nThere was a problem loading RavenGUI!!"),
              std::string::npos);
    EXPECT_NE(FailureText(12).find("LAST"), std::string::npos);
    // Code 12 still has a text and 13 throws. The call stays outside Written because the exception
    // would leave the capture open.
    EXPECT_THROW(ShowFailure(13), std::out_of_range);
}

TEST(Log, OpenLogReplacesTheLogBesideTheProgram)
{
    { std::ofstream(LogPath()) << "previous run\n"; }
    // The child moves to / first, so the log can be found beside the program only if its path does
    // not depend on the current folder. The line logged before ClaimLog still comes first in the
    // file, and the current folder is the program's own by then. The direct fprintf shows that
    // stderr itself leads to the log.
    EXPECT_EXIT(
        {
            if (chdir("/") != 0)
                std::_Exit(2);
            OpenLog();
            LogLine("first line");
            ClaimLog();
            LogLine(fs::current_path().string() + "/");
            // What the termination path writes lands in the log as well.
            std::fprintf(stderr, "CRITICAL ERROR: fatalexception: x\n");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_EQ(ReadAll(LogPath()), "first line\n" + GetModuleFolder() + "\nCRITICAL ERROR: fatalexception: x\n");
    fs::remove(LogPath());
}

TEST(Log, ASecondInstanceLeavesTheLogAsItWas)
{
    { std::ofstream(LogPath()) << "the running copy's log\n"; }
    // Until ClaimLog the existing file is left alone. LeaveLog gives up the claim, and both the
    // earlier line and the later one appear on the error stream, where the pattern looks for them.
    EXPECT_EXIT(
        {
            OpenLog();
            LogLine("second start");
            LeaveLog();
            LogLine("after");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "second start\nafter");
    EXPECT_EQ(ReadAll(LogPath()), "the running copy's log\n");
    fs::remove(LogPath());
}

TEST(Log, APlantedLinkAtTheLogIsReplacedNotWrittenThrough)
{
    const fs::path victim = GetModuleFolder() + "test_Fwk_Log.victim";
    { std::ofstream(victim) << "keep"; }
    // A log left by an earlier run would make create_symlink fail.
    fs::remove(LogPath());
    fs::create_symlink(victim, LogPath());
    EXPECT_EXIT(
        {
            OpenLog();
            ClaimLog();
            LogLine("mine");
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // The link's target keeps its content while the name itself becomes a regular file, so the
    // link must be replaced and not opened.
    EXPECT_EQ(ReadAll(victim), "keep");
    EXPECT_FALSE(fs::is_symlink(LogPath()));
    EXPECT_EQ(ReadAll(LogPath()), "mine\n");
    fs::remove(LogPath());
    fs::remove(victim);
}

TEST(Log, AnUncreatableLogFallsBackToTheErrorStream)
{
    // A folder with the log's name is what makes creating the file fail.
    fs::create_directory(LogPath());
    EXPECT_EXIT(
        {
            OpenLog();
            LogLine("still here");
            ClaimLog();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "still here\n(.|\n)*could not be created");
    fs::remove(LogPath());
}
