// The script interpreter pass by pass: control operations, waits, simultaneous threads, object
// loops, dialogs, constants, and hostile scripts that must neither hang nor overrun.
#include "ContainerWriter/ScriptAssembler.h"
#include "Support/ScriptFunctions.h"
#include "Fwk/LoadingFrames.h"
#include "RGUI/Sx/Sx.h"
#include "_InstanceClasses/CEasyScriptRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace {

// A loaded script whose test_record calls are collected pass by pass.
class ScriptRun
{
public:
    explicit ScriptRun(std::string_view source)
    {
        const AssembledScript script = AssembleScript(source, TestScriptFunctions());
        loaded_ = runner.Load(script.words, script.literals);
        seen_ = TestScriptRecorder().calls.size();
    }

    // One pass; the first argument of each test_record call made in it (-999 for none).
    std::vector<S64> Pass()
    {
        runner.Run();
        std::vector<S64> values;
        const auto& calls = TestScriptRecorder().calls;
        for (; seen_ < calls.size(); ++seen_)
            if (calls[seen_].id == TestFunctionId::Record)
                values.push_back(calls[seen_].ints.empty() ? -999 : calls[seen_].ints[0]);
        return values;
    }

    // Passes until the script ends, at most `limit`; the number run.
    U32 RunToEnd(U32 limit)
    {
        U32 passes = 0;
        while (runner.GetThreadCount() && passes < limit)
            Pass(), ++passes;
        return passes;
    }

    BIT loaded_ = false;
    CEasyScriptRunner runner;

private:
    std::size_t seen_ = 0;
};

using Values = std::vector<S64>;

struct PassRow
{
    const char* name;
    const char* source;
    std::vector<Values> passes; // what test_record receives in each pass
    BIT endsAfter;              // the script has ended after the last pass listed
};

TEST(CEasyScriptRunner, ControlOperationsPassByPass)
{
    const std::vector<PassRow> rows = {
        {"wait 1 does not pause", "(program_sequential (test_record 1) (program_wait 1) (test_record 2))", {{1, 2}}, true},
        {"wait 0 does not pause", "(program_sequential (program_wait 0) (test_record 2))", {{2}}, true},
        {"wait 3 goes on in the third pass", "(program_sequential (test_record 1) (program_wait 3) (test_record 2))",
         {{1}, {}, {2}}, true},
        {"repeat 3 runs three times in one pass", "(program_repeat 3 (test_record 7))", {{7, 7, 7}}, true},
        {"repeat -3 never runs", "(program_sequential (program_repeat -3 (test_record 7)) (test_record 1))", {{1}}, true},
        {"repeat 0 runs for ever", "(program_repeat 0 (test_record 7))", {{}, {7, 7}, {7}, {7}}, false},
        {"repeat reads only the low 32 bits", "(program_repeat 0x100000002 (test_record 7))", {{7, 7}}, true},
        {"while with a 0 condition", "(program_sequential (program_while (test_get) (test_record 7)) (test_record 1))",
         {{1}}, true},
        {"while counts to 5",
         "(program_sequential (program_while (test_less (test_get) 5) (test_set (program_add (test_get) 1)))"
         " (test_record (test_get)))",
         {{5}}, true},
        {"do-while runs its code once", "(program_do_while (test_record 7) (test_get))", {{7}}, true},
        {"do-while loops while its condition holds",
         "(program_sequential (program_do_while (test_set (program_add (test_get) 1)) (test_less (test_get) 3))"
         " (test_record (test_get)))",
         {{3}}, true},
        {"if without else", "(program_sequential (program_if 0 (test_record 7)) (program_if 2 (test_record 8)))", {{8}},
         true},
        {"wait until a condition", "(program_sequential (program_wait_until_condition (test_less 5 (test_counted))) (test_record 1))",
         {{}, {}, {}, {}, {}, {1}}, true},
        {"unknown functions, END and global calls run nothing",
         "(program_sequential (0x0777 (test_record 1)) (END (test_record 2)) (#2A (test_record 3)) (test_record 4))",
         {{4}}, true},
        {"a control node without its child ends",
         "(program_sequential (program_while 1) (program_repeat 0) (program_wait) (program_if 1) (test_record 4))",
         {{4}}, true},
        {"sequential children in order", "(program_sequential (test_record 1) (test_record 2) (test_record 3))",
         {{1, 2, 3}}, true},
        {"constants reach the function", "(test_record (program_constant_array 5 6) 'AB' 0x10)", {{5}}, true},
    };
    for (const PassRow& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptFunctionsScope functions;
        ScriptRun run(row.source);
        ASSERT_TRUE(run.loaded_);
        for (std::size_t pass = 0; pass < row.passes.size(); ++pass) {
            SCOPED_TRACE(pass + 1);
            EXPECT_EQ(run.Pass(), row.passes[pass]);
        }
        EXPECT_EQ(run.runner.GetThreadCount() == 0, row.endsAfter);
    }
}

TEST(CEasyScriptRunner, ValuesOfChildrenAndConstantsReachTheirParent)
{
    ScriptFunctionsScope functions;
    ScriptRun run("(test_record (program_constant_array 1 2 3) (test_pair) (program_add 2 3) 0.5)");
    run.Pass();
    const ScriptCall& call = TestScriptRecorder().calls.back();
    EXPECT_EQ(call.id, TestFunctionId::Record);
    EXPECT_EQ(call.count, 7u);
    EXPECT_EQ(call.ints, (Values{1, 2, 3, 1, 2, 5, S64(std::bit_cast<U64>(0.5))}));

    // A constant array at the root gives its values to nobody.
    ScriptRun root("(program_constant_array 1 2)");
    root.Pass();
    EXPECT_EQ(root.runner.GetThreadCount(), 0u);

    ScriptRun text("(test_record \"hello\" L:0123456789ABCDEFGHIJKLMNOPQRSTUV)");
    text.Pass();
    EXPECT_EQ(TestScriptRecorder().calls.back().firstText, "hello");
    EXPECT_EQ(TestScriptRecorder().calls.back().count, 2u);
}

TEST(CEasyScriptRunner, WaitSecondsCountsSixtyPassesASecond)
{
    ScriptFunctionsScope functions;
    ScriptRun run("(program_sequential (program_wait_seconds 0.5) (test_record 1))");
    EXPECT_TRUE(run.Pass().empty());
    // The counter was set to 30 and counted down once in the pass the wait began.
    EXPECT_EQ(run.runner.GetThread(0).frames.back().counter, 29);
    for (int pass = 2; pass < 30; ++pass)
        EXPECT_TRUE(run.Pass().empty());
    EXPECT_EQ(run.Pass(), (Values{1}));

    // Out-of-range and NaN waits convert without undefined behaviour and go on at once.
    for (const char* seconds : {"1e300", "-1e300", "-0.5"}) {
        ScriptRun huge(std::string("(program_sequential (program_wait_seconds ") + seconds + ") (test_record 1))");
        EXPECT_EQ(huge.Pass(), (Values{1})) << seconds;
    }
}

TEST(CEasyScriptRunner, SimultaneousThreadsAndTheRestartRule)
{
    ScriptFunctionsScope functions;
    // Without children that have a function it still yields once.
    ScriptRun empty("(program_sequential (program_simultaneous (0x0777) (#2A)) (test_record 1))");
    EXPECT_TRUE(empty.Pass().empty());
    EXPECT_EQ(empty.Pass(), (Values{1}));

    // The second block waits for its own threads even when the first one's ended in the pass.
    ScriptRun twice("(program_sequential (program_simultaneous (test_record 1))"
                    " (program_simultaneous (program_sequential (program_wait 2) (test_record 2))) (test_record 3))");
    EXPECT_EQ(twice.Pass(), (Values{1}));
    EXPECT_EQ(twice.Pass(), (Values{2, 3}));
    EXPECT_EQ(twice.runner.GetThreadCount(), 0u);

    // When the last thread of a block ends the pass starts over, so the waiting thread before it
    // counts down twice in that pass: its wait of 4 ends in the third pass.
    ScriptRun restart("(program_simultaneous (program_sequential (program_wait 4) (test_record 1))"
                      " (program_simultaneous (test_record 2)))");
    EXPECT_EQ(restart.Pass(), (Values{2}));
    EXPECT_EQ(restart.Pass(), (Values{}));
    EXPECT_EQ(restart.Pass(), (Values{1}));
    EXPECT_EQ(restart.runner.GetThreadCount(), 0u);
}

TEST(CEasyScriptRunner, ObjectLoopsGiveTheInnermostId)
{
    ScriptFunctionsScope functions;
    ScriptRun nested("(program_sequential (test_record (program_for_each_object_get_id))"
                     " (program_for_each_object (test_ids 10 20) (program_sequential"
                     "  (test_record (program_for_each_object_get_id))"
                     "  (program_for_each_object (test_ids 1 2) (test_record (program_for_each_object_get_id)))"
                     "  (program_simultaneous (test_record (program_for_each_object_get_id))))))");
    const S64 none = 0xFFFFFFFF;
    EXPECT_EQ(nested.Pass(), (Values{none, 10, 1, 2, none, 20, 1, 2, none}));

    // An empty list skips the code.
    ScriptRun empty("(program_sequential (program_for_each_object (test_ids) (test_record 1)) (test_record 2))");
    EXPECT_EQ(empty.Pass(), (Values{2}));
    // The id list may also come element by element.
    ScriptRun elements("(program_for_each_object (program_constant_array 7 8) (test_record (program_for_each_object_get_id)))");
    EXPECT_EQ(elements.Pass(), (Values{7, 8}));
}

CValuePacket IntResult(S64 value)
{
    CValuePacket p;
    p.SetResultInt(value);
    return p;
}

CValuePacket TextResult(const char* text)
{
    CValuePacket p;
    p.SetResultText(text);
    return p;
}

TEST(CEasyScriptRunner, DialogsStayPendingWithTheSameArguments)
{
    ScriptFunctionsScope functions;
    ScriptRecorder& recorder = TestScriptRecorder();
    recorder.canned[TestFunctionId::Message] = {IntResult(0), IntResult(0), IntResult(7)};
    recorder.canned[TestFunctionId::OpenDialog] = {TextResult(""), TextResult("[EMPTY]")};
    recorder.canned[TestFunctionId::ColorPicker] = {IntResult(-1), IntResult(-2)};
    ScriptRun run("(program_sequential (test_record (gui_show_message \"hi\")) (test_record (gui_show_color_picker \"c\"))"
                  " (test_record (gui_show_open_dialog (test_text))))");
    EXPECT_TRUE(run.Pass().empty());
    EXPECT_TRUE(run.Pass().empty());
    EXPECT_EQ(run.Pass(), (Values{7}));
    EXPECT_EQ(run.Pass(), (Values{-2}));
    EXPECT_EQ(run.Pass().size(), 1u);
    EXPECT_EQ(recorder.calls.back().firstText, "[EMPTY]");
    EXPECT_EQ(run.runner.GetThreadCount(), 0u);
    EXPECT_EQ(recorder.Count(TestFunctionId::Message), 3u);
    EXPECT_EQ(recorder.Count(TestFunctionId::ColorPicker), 2u);
    EXPECT_EQ(recorder.Count(TestFunctionId::OpenDialog), 2u);
    // The argument is evaluated once, and each call gets it.
    EXPECT_EQ(recorder.Count(TestFunctionId::Text), 1u);
    for (const ScriptCall& call : recorder.calls)
        if (call.id == TestFunctionId::Message) {
            EXPECT_EQ(call.firstText, "hi");
        } else if (call.id == TestFunctionId::OpenDialog) {
            EXPECT_EQ(call.firstText, "abc");
        }
}

S32 Lines(const std::string& text)
{
    return S32(std::count(text.begin(), text.end(), '\n'));
}

TEST(CEasyScriptRunner, LoopsWithoutWaitsYieldWhenTheirBudgetIsSpent)
{
    ScriptFunctionsScope functions;
    for (const char* source : {"(program_while 1 (test_record 1))", "(program_repeat 2147483647 (test_record 1))",
                               "(program_while 1 (program_simultaneous (test_record 1)))"}) {
        SCOPED_TRACE(source);
        TestScriptRecorder().Reset();
        CEasyScriptRunner::ResetLog(); // the line is said once a game
        ScriptRun run(source);
        run.runner.SetStepBudgets(1000, 4000);
        testing::internal::CaptureStderr();
        U64 before = 0;
        for (int pass = 0; pass < 3; ++pass) {
            run.Pass();
            const U64 now = TestScriptRecorder().Count(TestFunctionId::Record);
            EXPECT_GT(now, before);
            EXPECT_LE(now - before, 1000u);
            before = now;
        }
        EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), 1);
        // The thread keeps its frames and goes on.
        ASSERT_GE(run.runner.GetThreadCount(), 1u);
        EXPECT_GE(run.runner.GetThread(0).frames.size(), 1u);
    }
    // With the real budgets a pass still ends.
    TestScriptRecorder().Reset();
    CEasyScriptRunner::ResetLog();
    ScriptRun full("(program_while 1 (test_get))");
    testing::internal::CaptureStderr();
    full.Pass();
    EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_GT(TestScriptRecorder().Count(TestFunctionId::Get), 1000u);
}

// One guard for all the script work of a tick, whatever the step budgets: once the tick has run
// past it, the pass under way ends and every later pass of the tick steps nothing (the threads
// keep their frames), with one log line for a run of such ticks. The next tick goes on with the
// rest: the runners that had their pass sit it out, so an endless loop in the first runner leaves
// the later ones their passes. While a close is asked for, a pass takes no more than the steps
// between two looks at the clock, and logs nothing.
TEST(CEasyScriptRunner, OneGuardForATicksScriptsGoesOnWithTheRestAndACloseEndsAPass)
{
    ScriptFunctionsScope functions;
    const U32 kept = CEasyScriptRunner::TickGuard();
    CEasyScriptRunner::SetTickGuard(50);
    ScriptRun first("(program_while 1 (test_get))"), second("(program_while 1 (test_counted))");
    first.runner.SetStepBudgets(0xFFFFFFFF, 0xFFFFFFFF);
    second.runner.SetStepBudgets(0xFFFFFFFF, 0xFFFFFFFF);
    const auto steps = [](U32 id) { return TestScriptRecorder().Count(id); };
    // Whether each of the two stepped in the tick: the tick's rest, then a round with nothing left
    // (both had their pass), then the first again.
    const struct
    {
        BIT first, second;
    } ticks[] = {{true, false}, {false, true}, {false, false}, {true, false}, {false, true}};
    testing::internal::CaptureStderr();
    for (const auto& tick : ticks) {
        SCOPED_TRACE(&tick - ticks);
        const U64 gets = steps(TestFunctionId::Get), counted = steps(TestFunctionId::Counted);
        const auto start = std::chrono::steady_clock::now();
        first.Pass();
        second.Pass();
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(steps(TestFunctionId::Get) > gets, tick.first);
        EXPECT_EQ(steps(TestFunctionId::Counted) > counted, tick.second);
        if (tick.first || tick.second) {
            EXPECT_GE(took, std::chrono::milliseconds(50));
        }
        EXPECT_LT(took, std::chrono::milliseconds(1000));
        CEasyScriptRunner::EndTick();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Script: the scripts of one tick ran for more than 50 ms ([Limits] ScriptTickMilliseconds); the rest "
              "of them go on in the next tick.\n");
    ASSERT_EQ(first.runner.GetThreadCount(), 1u);
    ASSERT_EQ(second.runner.GetThreadCount(), 1u);

    // A runner that has not had its pass in the round.
    ScriptRun third("(program_while 1 (test_get))");
    third.runner.SetStepBudgets(0xFFFFFFFF, 0xFFFFFFFF);
    static BIT closing = false;
    CEasyScriptRunner::SetCloseQuery([] { return closing; });
    closing = true;
    testing::internal::CaptureStderr();
    const U64 before = steps(TestFunctionId::Get);
    third.Pass();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_GT(steps(TestFunctionId::Get), before);
    EXPECT_LE(steps(TestFunctionId::Get) - before, CEasyScriptRunner::StepsPerClockCheck);
    EXPECT_EQ(third.runner.GetThreadCount(), 1u);
    closing = false;
    CEasyScriptRunner::SetCloseQuery(nullptr);
    CEasyScriptRunner::SetTickGuard(kept);
}

// Many runners of one tick share the guard: 300 endless loops take the tick about the guard's
// time, not 300 times it, and log two lines in all (their steps spent, the tick's time spent).
TEST(CEasyScriptRunner, ManyEndlessRunnersShareOneGuardAndOneLine)
{
    ScriptFunctionsScope functions;
    const U32 kept = CEasyScriptRunner::TickGuard();
    CEasyScriptRunner::SetTickGuard(100);
    std::vector<std::unique_ptr<ScriptRun>> runs;
    for (int i = 0; i < 300; ++i) {
        runs.push_back(std::make_unique<ScriptRun>("(program_while 1 (test_get))"));
        runs.back()->runner.SetStepBudgets(400000, 400000);
    }
    testing::internal::CaptureStderr();
    for (int tick = 0; tick < 3; ++tick) {
        const auto start = std::chrono::steady_clock::now();
        for (auto& run : runs)
            run->Pass();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        CEasyScriptRunner::EndTick();
    }
    EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), 2);
    CEasyScriptRunner::SetTickGuard(kept);
}

// A step that may take long (a file written, here a stand-in of 2 ms under such a function's id;
// a large constant unpacked) is followed by a look at the clock: a loop of them ends at the tick's
// guard, not 1,024 of them later, and a close ends the pass after the step under way.
TEST(CEasyScriptRunner, ALongStepIsFollowedByALookAtTheClock)
{
    ScriptFunctionsScope functions;
    const U32 kept = CEasyScriptRunner::TickGuard();
    CEasyScriptRunner::SetTickGuard(50);
    const std::string large = "\"" + std::string(60000, 'x') + "\"";
    for (const std::string& source : {std::string("(program_while 1 (test_slow))"),
                                     "(program_while 1 (test_record " + large + "))"}) {
        SCOPED_TRACE(source.substr(0, 40));
        TestScriptRecorder().Reset();
        ScriptRun run(source);
        ASSERT_TRUE(run.loaded_);
        run.runner.SetStepBudgets(0xFFFFFFFF, 0xFFFFFFFF);
        testing::internal::CaptureStderr();
        const auto start = std::chrono::steady_clock::now();
        run.Pass();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1000));
        (void)testing::internal::GetCapturedStderr();
        CEasyScriptRunner::EndTick();
        // The cut tick's rest holds no other runner: the round ends with the next tick.
        const U64 held = TestScriptRecorder().Count(TestFunctionId::Slow) + TestScriptRecorder().Count(TestFunctionId::Record);
        run.Pass();
        EXPECT_EQ(TestScriptRecorder().Count(TestFunctionId::Slow) + TestScriptRecorder().Count(TestFunctionId::Record), held);
        CEasyScriptRunner::EndTick();

        static BIT closing = false;
        CEasyScriptRunner::SetCloseQuery([] { return closing; });
        closing = true;
        const U64 before = TestScriptRecorder().Count(TestFunctionId::Slow) + TestScriptRecorder().Count(TestFunctionId::Record);
        run.Pass();
        EXPECT_LE(TestScriptRecorder().Count(TestFunctionId::Slow) + TestScriptRecorder().Count(TestFunctionId::Record) -
                      before,
                  1u);
        closing = false;
        CEasyScriptRunner::SetCloseQuery(nullptr);
        CEasyScriptRunner::EndTick();
    }
    CEasyScriptRunner::SetTickGuard(kept);
}

// What a script computes hangs on its steps alone, never on the clock: a loop of 150,000 rounds
// (2.1 million steps, tens of milliseconds on a loaded core) ends in its one pass, every run alike.
TEST(CEasyScriptRunner, AFiniteLoopEndsInItsPassWhateverItTakes)
{
    ScriptFunctionsScope functions;
    const U32 kept = CEasyScriptRunner::TickGuard();
    CEasyScriptRunner::SetTickGuard(CEasyScriptRunner::DefaultTickMilliseconds); // as the program runs
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        TestScriptRecorder().Reset();
        ScriptRun loop("(program_sequential (program_while (test_less (test_get) 150000) "
                       "(test_set (program_add (test_get) 1))) (test_record 1))");
        testing::internal::CaptureStderr();
        loop.Pass();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(TestScriptRecorder().Count(TestFunctionId::Record), 1u);
        EXPECT_EQ(TestScriptRecorder().counter, 150000);
        EXPECT_EQ(loop.runner.GetThreadCount(), 0u);
        CEasyScriptRunner::EndTick();
    }
    CEasyScriptRunner::SetTickGuard(kept);
}

// The guard counts stepping only: what the caller does between the passes of a tick (a level's
// load and entry, its own work) never cuts a later pass, however long it takes.
TEST(CEasyScriptRunner, TheGuardCountsOnlyTheTimeStepped)
{
    ScriptFunctionsScope functions;
    const U32 kept = CEasyScriptRunner::TickGuard();
    // Each pass steps about 20 ms, 10 long steps of 2 ms: far below the guard even on a loaded
    // core, while the wait between them is far above it.
    CEasyScriptRunner::SetTickGuard(300);
    ScriptRun a("(program_repeat 10 (test_slow))"), b("(program_sequential (program_repeat 10 (test_slow)) (test_record 1))");
    testing::internal::CaptureStderr();
    a.Pass();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(b.Pass(), Values{1});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(TestScriptRecorder().Count(TestFunctionId::Slow), 20u);
    CEasyScriptRunner::EndTick();
    CEasyScriptRunner::SetTickGuard(kept);
}

// A script's one pass (start, stop, entry, exit) knows no tick guard, not even in a tick that is
// past it: it runs to where it waits or ends, with loading frames once it has run a tenth of a
// second; a spent step budget drops its rest and says so, where an object's pass goes on in the
// next one; a close request ends it.
TEST(CEasyScriptRunner, AOnePassRunsToItsEndWithFramesUntilAClose)
{
    ScriptFunctionsScope functions;
    const U32 kept = CEasyScriptRunner::TickGuard();
    CEasyScriptRunner::SetTickGuard(50);
    static U32 frames = 0;
    LoadingFrames::SetPresenter([](U64) { return ++frames, true; });

    // Past the guard before it begins, and 150 long steps (300 ms or more) after.
    ScriptRun hog("(program_while 1 (test_slow))");
    hog.Pass();
    const U64 hogSteps = TestScriptRecorder().Count(TestFunctionId::Slow);
    ScriptRun once("(program_sequential (program_repeat 150 (test_slow)) (test_record 1) (program_wait 2) (test_record 2))");
    testing::internal::CaptureStderr();
    once.runner.RunOnce();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(TestScriptRecorder().Count(TestFunctionId::Slow) - hogSteps, 150u);
    EXPECT_EQ(TestScriptRecorder().Count(TestFunctionId::Record), 1u);
    // Due every 100 ms from the pass's start: two at the least in 300 ms.
    EXPECT_GE(frames, 2u);
    CEasyScriptRunner::EndTick();

    // The lines of a spent budget, each said once.
    for (const BIT one : {true, false}) {
        ScriptRun endless("(program_while 1 (test_get))");
        endless.runner.SetStepBudgets(1000, 1000);
        testing::internal::CaptureStderr();
        for (int pass = 0; pass < 2; ++pass)
            one ? (void)endless.runner.RunOnce() : (void)endless.Pass();
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  one ? "Script: a start, stop, entry or exit script ran out of its steps in its one pass; the rest of it "
                        "is dropped.\n"
                      : "Script: a script ran out of its steps for this pass; it goes on in the next pass.\n");
        CEasyScriptRunner::EndTick();
    }

    // A close asked for after the tenth long step ends the pass there, with no line.
    static U64 closeAfter = 0;
    closeAfter = TestScriptRecorder().Count(TestFunctionId::Slow) + 10;
    CEasyScriptRunner::SetCloseQuery([] { return TestScriptRecorder().Count(TestFunctionId::Slow) >= closeAfter; });
    ScriptRun closed("(program_sequential (program_repeat 1000 (test_slow)) (test_record 3))");
    testing::internal::CaptureStderr();
    closed.runner.RunOnce();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(TestScriptRecorder().Count(TestFunctionId::Slow), closeAfter);
    EXPECT_EQ(TestScriptRecorder().Count(TestFunctionId::Record), 1u); // the record after the loop never came
    CEasyScriptRunner::SetCloseQuery(nullptr);
    LoadingFrames::SetPresenter(nullptr);
    CEasyScriptRunner::SetTickGuard(kept);
}

TEST(CEasyScriptRunner, ManyChildrenNeverOverrunOnePacket)
{
    ScriptFunctionsScope functions;
    std::string many = "(test_record";
    for (int i = 0; i < 255; ++i)
        many += " " + std::to_string(i);
    many += ")";
    ScriptRun numbers(many);
    numbers.Pass();
    EXPECT_EQ(TestScriptRecorder().calls.back().count, CValuePacket::MaxValues);

    std::string texts = "(test_record";
    const std::string text(300, 'x');
    for (int i = 0; i < 255; ++i)
        texts += " \"" + text + "\"";
    texts += ")";
    ScriptRun longTexts(texts);
    longTexts.Pass();
    EXPECT_EQ(TestScriptRecorder().calls.back().count, 13u); // 13 texts of 301 bytes fit in 4031
}

TEST(CEasyScriptRunner, ThreadFloodsStopAtTheFrameLimit)
{
    ScriptFunctionsScope functions;
    // 255 blocks of 255 waiting threads each would need 65 000 frames at once.
    std::string inner = "(program_simultaneous";
    for (int i = 0; i < 255; ++i)
        inner += " (program_wait 3)";
    inner += ")";
    std::string outer = "(program_simultaneous";
    for (int i = 0; i < 255; ++i)
        outer += " " + inner;
    outer += ")";
    ScriptRun run(outer);
    ASSERT_TRUE(run.loaded_);
    testing::internal::CaptureStderr();
    const U32 passes = run.RunToEnd(10);
    EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_LE(passes, 5u);
    EXPECT_EQ(run.runner.GetThreadCount(), 0u);
}

TEST(CEasyScriptRunner, ReleasedInTheMiddleOfAWait)
{
    ScriptFunctionsScope functions;
    Sx<CEasyScriptRunner> runner = new CEasyScriptRunner;
    ASSERT_TRUE(runner.IsCounted());
    const AssembledScript script =
        AssembleScript("(program_for_each_object (test_ids 1 2) (program_simultaneous (program_wait 100)))",
                       TestScriptFunctions());
    ASSERT_TRUE(runner->Load(script.words, script.literals));
    runner->Run();
    runner->Run();
    EXPECT_EQ(runner->GetThreadCount(), 2u);
    EXPECT_EQ(runner->GetThread(0).frames.front().list->size(), 2u);
    runner.Release(); // threads, frames, packets and the loop's list go with it
    EXPECT_FALSE(runner);
}

} // namespace
