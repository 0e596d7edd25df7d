// The dialogs games request, through the dispatcher, served by the real message box (answered
// by clicks on the headless GUI) and by fake dialogs that keep the openers' contract (open under
// an id when asked and free, answer once): the request words, the shared texts and results, the
// order within a tick, a script that waits for its answer, and the text messages of objects.
#include "Fwk/GameMemoryBudget.h"
#include "EngineCall.h"
#include "__ProgramClasses/GuiDialogHandlers/MessageBoxMarkup.h"
#include "ContainerWriter/ScriptAssembler.h"
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctions_Gui.h"
#include "___Game/EngineFunctions_Program.h"
#include "_InstanceClasses/CEasyScriptRunner.h"
#include "_InstanceClasses/EasyScriptFunctions.h"

#include <algorithm>
#include <map>
#include <optional>

using namespace EngineTest;

namespace {

// One fake window per dialog kind, answering `delay` services after it opened.
struct FakeWindow
{
    std::optional<U32> openId;
    int age = 0;
    int delay = 2;
    std::map<U32, S64> waiting; // answered ids, not yet taken
    std::vector<std::string> titles, texts;
    std::vector<U32> opened;    // request ids, in order
    std::vector<int> openedAt;  // the tick of each opening
    S64 answer = 1;
    FileDialogResult pathAnswer;

    std::vector<std::string> args; // what else the opener was handed, per poll

    // The polled Show: opens when asked and free, answers `delay` polls of its id later, once.
    std::optional<S64> Poll(U32 id, BIT openNow, const std::string& title, const std::string& text, int tick)
    {
        if (openId && *openId == id && ++age >= delay) {
            waiting[id] = answer;
            openId.reset();
        }
        if (const auto w = waiting.find(id); w != waiting.end()) {
            const S64 a = w->second;
            waiting.erase(w);
            return a;
        }
        if (openNow && !openId && waiting.empty()) {
            openId = id, age = 0;
            titles.push_back(title), texts.push_back(text);
            opened.push_back(id), openedAt.push_back(tick);
        }
        return std::nullopt;
    }
};

int tick = 0;
FakeWindow openFile, saveFile, folder, colour;

// The user of the real message box: answers `delay` ticks after the box opened by clicking the
// button of `answer` (-1 the close box), and notes every box that opened.
struct BoxUser
{
    int delay = 2;
    S64 answer = 1;
    std::vector<std::string> titles, texts, args;
    std::vector<U32> opened;
    std::vector<int> openedAt;

    void Act() const
    {
        if (!BoxTest::BoxOpen() || tick - openedAt.back() < delay) {
            BoxTest::RaiseClick("");
            return;
        }
        BoxTest::RaiseClick(answer < 0 ? "textmessagedialog.caption.close"
                                       : "textmessagedialog.btn" + std::to_string(answer));
    }
    // Called around the servicing step: a box open after it that was closed before it is new.
    void Observe(BIT wasOpen)
    {
        if (wasOpen || !BoxTest::BoxOpen())
            return;
        const auto text = [](const char* suffix) {
            return CRavenGUI::FindTag(std::string("textmessagedialog") + suffix)->GetTextProperty("text").GetString();
        };
        const S32 index = CRavenGUI::FindTag("textmessagedialog")->windowIndex;
        opened.push_back(CRavenGUI::GetWindow(U32(index)).owner);
        openedAt.push_back(tick);
        titles.push_back(text(".caption.text"));
        texts.push_back(text(".text"));
        // The button set by the labels it left, left to right.
        std::string labels;
        for (const char* b : {".btn3", ".btn2", ".btn1"})
            if (CRavenGUI::FindTag(std::string("textmessagedialog") + b)->Visible())
                labels += text((std::string(b) + ".text").c_str()) + ",";
        const std::vector<std::string> sets = {"OK,", "OK,Cancel,", "Yes,No,Cancel,", "Yes,No,",
                                               "Save It,Toss It,Cancel,"};
        const auto set = std::find(sets.begin(), sets.end(), labels) - sets.begin();
        args.push_back("buttons " + std::to_string(set) + " icon " +
                       std::to_string(CRavenGUI::FindTag("textmessagedialog.icon")->forcedVisualState));
    }
};
BoxUser box;

FileDialogResult PathPoll(FakeWindow& w, U32 id, BIT openNow, const std::string& title, const std::string& filter)
{
    FileDialogResult r;
    if (w.Poll(id, openNow, title, filter, tick)) {
        r = w.pathAnswer;
    }
    return r;
}

FileDialogResult ShowOpen(U32 id, BIT openNow, const std::string& title, const std::string& filter, BIT)
{
    return PathPoll(openFile, id, openNow, title, filter);
}
FileDialogResult ShowSave(U32 id, BIT openNow, const std::string& title, const std::string& filter)
{
    return PathPoll(saveFile, id, openNow, title, filter);
}
FileDialogResult ShowFolder(U32 id, BIT openNow, const std::string& title)
{
    return PathPoll(folder, id, openNow, title, "");
}
S64 ShowColour(U32 id, BIT openNow, const std::string& title, U32 initial)
{
    const auto a = colour.Poll(id, openNow, title, std::to_string(initial), tick);
    return a ? *a : -1;
}

class GuiFunctions : public Level
{
protected:
    void SetUp() override
    {
        Level::SetUp();
        InitEngineFunctionTable();
        BuildEngineFunctionRegistry();
        GameDialogs() = GameDialogState{};
        openFile = saveFile = folder = colour = FakeWindow{};
        box = BoxUser{};
        ASSERT_TRUE(BoxTest::LoadWindows(BoxTest::Lang + BoxTest::Main + BoxTest::Box));
        openFile.pathAnswer = {0, 0, 0, 0, "/games/a.sav", {}};
        saveFile.pathAnswer = {0, 0, 0, 0, "/games/b.sav", {}};
        folder.pathAnswer = {0, 0, 0, 0, "/games", {}};
        tick = 0;
        GameDialogOpenerTable() = {&ShowOpen, &ShowSave, &ShowFolder, &ShowColour};
    }
    void TearDown() override
    {
        GameDialogOpenerTable() = {};
        GameDialogs() = GameDialogState{};
        // A box left open is answered and its answer dropped, for the next test.
        if (BoxTest::BoxOpen())
            BoxTest::RaiseClick("textmessagedialog.caption.close");
        for (U32 id : {0xFF690001u, 0xFF690002u})
            (void)ShowMessageBox(id, false, "", "", 0, 0);
        BoxTest::UnloadWindows();
        Level::TearDown();
    }
    // One tick of the runtime: the dialogs are served before the level steps.
    void Tick(const std::function<void()>& levelStep = {})
    {
        ++tick;
        // The dialog router's part of the tick: the GUI's pass and the box's events.
        box.Act();
        const BIT wasOpen = BoxTest::BoxOpen();
        ServiceGameDialogs();
        box.Observe(wasOpen);
        if (levelStep)
            levelStep();
    }
    static S32 WordOf(GameDialog d) { return GameDialogs().request[U32(d)]; }
};

} // namespace

TEST_F(GuiFunctions, RequestWordsRunIdleRequestedAnsweredIdle)
{
    EXPECT_EQ(WordOf(GameDialog::Message), 0);
    Tick([] { EXPECT_EQ(Int(0x0106, {std::string("T"), std::string("M")}), 0); });
    EXPECT_EQ(WordOf(GameDialog::Message), 1);
    EXPECT_TRUE(box.opened.empty()); // posted in the level step: not opened in that tick
    Tick();
    ASSERT_EQ(box.opened, std::vector<U32>{0xFF690001});
    EXPECT_EQ(box.openedAt, std::vector<int>{2});
    EXPECT_EQ(box.titles[0], "T");
    EXPECT_EQ(box.texts, std::vector<std::string>{"M"});
    EXPECT_EQ(box.args.front(), "buttons 0 icon 1");
    // Repeated calls while it is open give the neutral value and store nothing.
    Tick([] { EXPECT_EQ(Int(0x0106, {std::string("other"), std::string("x")}), 0); });
    EXPECT_EQ(GameDialogs().title, "T");
    Tick();
    Tick();
    EXPECT_EQ(WordOf(GameDialog::Message), 2);
    EXPECT_EQ(GameDialogs().number, 1);
    EXPECT_EQ(Int(0x0106, {std::string("T"), std::string("M")}), 1);
    EXPECT_EQ(WordOf(GameDialog::Message), 0);
}

TEST_F(GuiFunctions, AStartScriptsRequestOpensInTheSameTick)
{
    // A start script runs before the servicing step of its tick.
    ++tick;
    EXPECT_EQ(Text(0x0506, {std::string("Pick")}), "");
    ServiceGameDialogs();
    EXPECT_EQ(folder.openedAt, std::vector<int>{1});
    EXPECT_EQ(folder.opened, std::vector<U32>{0xFF690005});
}

TEST_F(GuiFunctions, TwoRequestsInOneTickShareTheLastTexts)
{
    Tick([] {
        EXPECT_EQ(Text(0x0306, {std::string("Open"), std::string("qsv")}), "");
        EXPECT_EQ(Text(0x0406, {std::string("Save"), std::string("dat")}), "");
        EXPECT_EQ(Int(0x0606, {std::string("Colour")}), -1);
    });
    Tick();
    EXPECT_EQ(openFile.titles, std::vector<std::string>{"Colour"});
    EXPECT_EQ(openFile.texts, std::vector<std::string>{"dat"});
    EXPECT_EQ(saveFile.titles, std::vector<std::string>{"Colour"});
    EXPECT_EQ(colour.texts, std::vector<std::string>{"4294901760"}); // 0xFFFF0000
    // The folder picker and the colour picker leave the second text.
    EXPECT_EQ(GameDialogs().text, "dat");
}

TEST_F(GuiFunctions, SharedResultsAndAnswersLeftUnclaimed)
{
    Tick([] {
        (void)Text(0x0306, {std::string("Open"), std::string("*")});
        (void)Text(0x0406, {std::string("Save"), std::string("*")});
    });
    saveFile.delay = 4;
    for (int i = 0; i < 6; ++i)
        Tick();
    // Both answered; the path stored last is what each returns.
    EXPECT_EQ(WordOf(GameDialog::OpenFile), 2);
    EXPECT_EQ(WordOf(GameDialog::SaveFile), 2);
    EXPECT_EQ(Text(0x0306, {std::string("new"), std::string("x")}), "/games/b.sav");
    EXPECT_EQ(Text(0x0406, {std::string("new"), std::string("x")}), "/games/b.sav");

    // An answer not taken waits however long: the next call returns it and opens nothing.
    Tick([] { (void)Int(0x0606, {std::string("C")}); });
    colour.answer = 0x00FF00;
    for (int i = 0; i < 3; ++i)
        Tick();
    for (int i = 0; i < 50; ++i)
        Tick();
    EXPECT_EQ(Int(0x0606, {std::string("later")}), 0x00FF00);
    Tick();
    EXPECT_EQ(colour.opened.size(), 1u);
    // The call after that opens a new one.
    EXPECT_EQ(Int(0x0606, {std::string("again")}), -1);
    Tick();
    EXPECT_EQ(colour.opened.size(), 2u);
    EXPECT_EQ(colour.titles.back(), "again");
}

TEST_F(GuiFunctions, EmptyPathsCancelsAndReopenings)
{
    openFile.pathAnswer = {0, 0, 0, 0, "", {}};
    (void)Text(0x0306, {std::string("Open"), std::string("*")});
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(Text(0x0306, {std::string("Open"), std::string("*")}), "[EMPTY]");
    // A cancelled file dialog answers with the path it last held.
    openFile.pathAnswer = {1, 0, 0, 0, "/last/one", {}};
    (void)Text(0x0306, {std::string("Open"), std::string("*")});
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(Text(0x0306, {std::string("Open"), std::string("*")}), "/last/one");
    // The colour picker's cancel is an answer: -2.
    colour.answer = -2;
    (void)Int(0x0606, {std::string("C")});
    for (int i = 0; i < 3; ++i)
        Tick();
    EXPECT_EQ(Int(0x0606, {std::string("C")}), -2);
    // A box closed by its caption is no answer: it opens again while the request stands.
    box.answer = -1;
    (void)Int(0x0106, {std::string("T"), std::string("M")});
    for (int i = 0; i < 4; ++i)
        Tick();
    EXPECT_EQ(WordOf(GameDialog::Message), 1);
    EXPECT_GE(box.opened.size(), 2u);
}

TEST_F(GuiFunctions, MessageBoxesComeOneAfterTheOther)
{
    Tick([] {
        (void)Int(0x0106, {std::string("first"), std::string("a")});
        (void)Int(0x0206, {std::string("second"), std::string("b"), S64(3), S64(2) + (S64(1) << 32)});
    });
    box.answer = 2;
    for (int i = 0; i < 2; ++i)
        Tick();
    ASSERT_EQ(box.opened, std::vector<U32>{0xFF690001});
    // The first answers in the third tick, and the second box opens once it is taken.
    Tick();
    EXPECT_EQ(WordOf(GameDialog::Message), 2);
    ASSERT_EQ(box.opened, (std::vector<U32>{0xFF690001, 0xFF690002}));
    EXPECT_EQ(box.openedAt, (std::vector<int>{2, 4}));
    EXPECT_EQ(Int(0x0106, {std::string("x"), std::string("y")}), 2);
    for (int i = 0; i < 2; ++i)
        Tick();
    EXPECT_EQ(box.titles[1], "second"); // the ex request stored last
    EXPECT_EQ(box.args.back(), "buttons 3 icon 2");
    EXPECT_EQ(Int(0x0206, {std::string("x"), std::string("y"), S64(0), S64(0)}), 2);
}

TEST_F(GuiFunctions, AMissingOpenerLeavesTheRequestWaiting)
{
    GameDialogOpenerTable().showPickFolder = nullptr;
    (void)Text(0x0506, {std::string("Pick")});
    for (int i = 0; i < 5; ++i)
        Tick();
    EXPECT_EQ(WordOf(GameDialog::Folder), 1);
    EXPECT_EQ(Text(0x0506, {std::string("Pick")}), "");
}

TEST_F(GuiFunctions, AScriptWaitsOnTheCallUntilTheAnswer)
{
    const EasyScriptFunctions* functions = GetEasyScriptFunctions();
    ASSERT_NE(functions, nullptr);
    const AssembledScript script = AssembleScript(
        "(program_sequential (program_set_variable_int 77 (gui_show_message \"Q\" \"Go on?\")) "
        "(program_set_variable_int 78 1))",
        *functions);
    CEasyScriptRunner runner;
    ASSERT_TRUE(runner.Load(script.words, script.literals));
    ProgramIntVariables[77] = ProgramIntVariables[78] = -5;
    box.answer = 3;
    int ticks = 0;
    for (; ticks < 20 && ProgramIntVariables[78] != 1; ++ticks) {
        Tick([&] { runner.Run(); });
        if (ProgramIntVariables[78] != 1) {
            EXPECT_EQ(ProgramIntVariables[77], -5) << ticks;
        }
    }
    EXPECT_EQ(ProgramIntVariables[77], 3);
    EXPECT_EQ(box.titles, std::vector<std::string>{"Q"});
    EXPECT_EQ(ticks, 4); // post, open, two ticks to answer, take
}

TEST_F(GuiFunctions, TextMessagesHangOnObjectsOfTheLevel)
{
    const S64 a = AddObject(1.0, 2.0);
    Do(0x0411, {a, std::string("hello"), S64(7), S64(-3), S64(4)});
    Do(0x0411, {a, std::string("hello"), S64(7), S64(-3), S64(4)});
    ASSERT_EQ(ObjectAt(a).Messages().size(), 2u); // drawn twice
    const ObjectMessage& m = ObjectAt(a).Messages()[1];
    EXPECT_EQ(m.text, "hello");
    EXPECT_EQ(m.font, 7u);
    EXPECT_EQ(m.offsetX, -3);
    EXPECT_EQ(m.offsetY, 4);
    for (const S64 bad : {S64(-1), S64(1), S64(99)}) {
        Do(0x0411, {bad, std::string("x"), S64(0), S64(0), S64(0)});
        Do(0x0611, {bad});
    }
    EXPECT_EQ(ObjectAt(a).Messages().size(), 2u);
    Do(0x0611, {a});
    EXPECT_TRUE(ObjectAt(a).Messages().empty());
    Do(0x0611, {a});
    currentLevel.Release();
    Do(0x0411, {a, std::string("x"), S64(0), S64(0), S64(0)});
}

TEST_F(GuiFunctions, MessagesInALoopStopAtTheObjectsMostAndTheGameMemoryBudget)
{
    const std::string text(1000, 'm');
    const S64 a = AddObject(1.0, 2.0);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 100000; ++i)
        Do(0x0411, {a, text, S64(0), S64(0), S64(0)});
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(ObjectAt(a).Messages().size(), MaxObjectMessages);
    EXPECT_EQ(log, "text_show_message: refused: the object shows 256 messages already.\n");
    Do(0x0611, {a});
    EXPECT_EQ(GameMemoryBudget::Used(), 0u);

    // Over many objects the budget ends it: 1 MiB holds about four objects' worth.
    GameMemoryBudget::SetLimit(U64(1) << 20);
    std::vector<S64> objects;
    for (int i = 0; i < 10; ++i)
        objects.push_back(AddObject(1.0, 2.0));
    testing::internal::CaptureStderr();
    for (const S64 o : objects)
        for (std::size_t i = 0; i < MaxObjectMessages; ++i)
            Do(0x0411, {o, text, S64(0), S64(0), S64(0)});
    log = testing::internal::GetCapturedStderr();
    std::size_t shown = 0;
    for (const S64 o : objects)
        shown += ObjectAt(o).Messages().size();
    EXPECT_GT(shown, 900u);
    EXPECT_LT(shown, 1100u);
    EXPECT_EQ(log, "text_show_message: refused: the game's memory would pass the 1 MiB of its budget ([Limits] "
                   "GameMemoryMiB).\n");
    for (const S64 o : objects)
        Do(0x0611, {o});
    EXPECT_EQ(GameMemoryBudget::Used(), 0u);
    Do(0x0411, {a, text, S64(0), S64(0), S64(0)});
    EXPECT_EQ(ObjectAt(a).Messages().size(), 1u);
    // The level gives back what its messages held when it goes.
    currentLevel.Release();
    level.Release();
    EXPECT_EQ(GameMemoryBudget::Used(), 0u);
    GameMemoryBudget::SetLimit(GameMemoryBudget::DefaultLimit);
}
