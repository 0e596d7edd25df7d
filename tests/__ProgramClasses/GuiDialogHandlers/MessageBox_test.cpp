// The message box on the headless GUI over markup of the test's own with the box's paths: the
// polled protocol with clicks raised as the tags' input raises them, and the fill's button sets,
// icons, sound requests and texts.
#include "RGUI/Gui/GuiFixture.h"

#include "Fwk/CanThrow.h"
#include "Fwk/SystemUtils.h"
#include "__ProgramClasses/GuiDialogHandlers/MessageBox.h"
#include "__ProgramClasses/GuiDialogHandlers/MessageBoxMarkup.h"

#include <string>
#include <vector>

namespace
{
using namespace CRavenGUI;

using BoxTest::Box;
using BoxTest::Lang;
const std::string Other = BoxTest::Main;

std::vector<std::string> Sounds;
void RecordSound(std::string_view alias) { Sounds.emplace_back(alias); }

constexpr U32 A = 0xFF690002, B = 0xD1F3A999;

class MessageBox : public GuiTest::Gui
{
protected:
    void SetUp() override
    {
        GuiTest::Gui::SetUp();
        Sounds.clear();
        SetSystemSoundRecorder_(&RecordSound);
    }
    void TearDown() override
    {
        // Leaves the box idle for the next test: a box still open is closed and answered.
        if (Open())
            Click(".caption.close");
        for (U32 id : {A, B})
            (void)ShowMessageBox(id, false, "", "", 0, 0);
        SetSystemSoundRecorder_(nullptr);
        GuiTest::Gui::TearDown();
    }
    void Start(const std::string& markup = Box)
    {
        ASSERT_TRUE(Load(GuiTest::Theme + Lang + Other + markup));
        (void)InitGuiWindowing(0, 0, 512, 512);
        BindWindowTag(FindTag("main"), 0);
    }

    static BIT Open() { return BoxTest::BoxOpen(); }
    static Sx<IQtmlTag> At(const std::string& suffix) { return FindTag("textmessagedialog" + suffix); }
    static std::string Text(const std::string& suffix) { return At(suffix)->GetTextProperty("text").GetString(); }

    // One tick: the GUI's pass with the tag's click raised, then the box's event handling.
    static void Raise(const std::string& path)
    {
        ASSERT_TRUE(FindTag(path)) << path;
        BoxTest::RaiseClick(path);
    }
    void Click(const std::string& suffix) { Raise("textmessagedialog" + suffix); }

    // Opens a fresh box for A (no answer waiting) and checks it opened.
    void OpenFor(U32 id, const std::string& title, const std::string& message, U32 buttons, U32 icon)
    {
        ASSERT_FALSE(Open());
        EXPECT_EQ(ShowMessageBox(id, true, title, message, buttons, icon), 0);
        ASSERT_TRUE(Open());
    }
    // Answers the open box with the close box and collects the answer.
    void Dismiss(U32 id)
    {
        Click(".caption.close");
        EXPECT_EQ(ShowMessageBox(id, false, "", "", 0, 0), -1);
    }
};

TEST_F(MessageBox, APolledRequestOpensOnceAndGetsItsAnswerOnce)
{
    Start();
    EXPECT_EQ(ShowMessageBox(A, false, "T", "M", 0, 1), 0);
    EXPECT_FALSE(Open());
    OpenFor(A, "Title", "Message", 1, 1);
    EXPECT_EQ(Text(".caption.text"), "Title");
    EXPECT_EQ(Text(".text"), "Message");
    // Further requests while open neither refill nor reopen it.
    EXPECT_EQ(ShowMessageBox(A, true, "Other", "Texts", 2, 4), 0);
    EXPECT_EQ(ShowMessageBox(B, true, "Other", "Texts", 2, 4), 0);
    EXPECT_EQ(Text(".caption.text"), "Title");
    EXPECT_EQ(CountWindows(), 2u);
    EXPECT_EQ(Sounds, std::vector<std::string>{"SystemAsterisk"}); // one sound per box

    Click(".btn2");
    EXPECT_FALSE(Open());
    EXPECT_EQ(ShowMessageBox(B, true, "B", "B", 0, 0), 0); // answered for A: B waits
    EXPECT_FALSE(Open());
    EXPECT_EQ(ShowMessageBox(A, false, "", "", 0, 0), 2);
    EXPECT_EQ(ShowMessageBox(A, false, "", "", 0, 0), 0);
    // B's box opens on its first request after A has its answer.
    OpenFor(B, "B", "B", 0, 0);
    EXPECT_EQ(ShowMessageBox(A, false, "", "", 0, 0), 0);
    Click(".btn1");
    EXPECT_EQ(ShowMessageBox(B, false, "", "", 0, 0), 1);
}

TEST_F(MessageBox, TheCloseBoxAnswersMinusOneAndAWaitingAnswerBeatsNewTexts)
{
    Start();
    OpenFor(A, "T", "M", 2, 0);
    Click(".caption.close");
    // The owner's next request gets the answer even with new texts, and opens nothing.
    EXPECT_EQ(ShowMessageBox(A, true, "New", "Texts", 0, 1), -1);
    EXPECT_FALSE(Open());
    EXPECT_EQ(Text(".caption.text"), "T");
    // The one after opens a new box.
    EXPECT_EQ(ShowMessageBox(A, true, "New", "Texts", 0, 1), 0);
    EXPECT_TRUE(Open());
    Click(".btn3");
    EXPECT_EQ(ShowMessageBox(A, false, "", "", 0, 0), 3);
}

TEST_F(MessageBox, AForeignClickStaysPendingAndTheBoxStaysCentred)
{
    Start();
    OpenFor(A, "T", "M", 0, 0);
    Raise("main.ok");
    EXPECT_TRUE(Open());
    EXPECT_TRUE(IsGuiEvent("main.ok", "click"));
    // A box moved away stands in the middle again after the next tick.
    const S32 index = FindTag("textmessagedialog")->windowIndex;
    SGuiWindow& w = GetWindow(U32(index));
    w.left += 40, w.right += 40, w.top -= 30, w.bottom -= 30;
    MessageBoxOnEvent();
    EXPECT_EQ(RectOf(U32(index)), (QtmlRect{(1024 - 280) / 2, (768 - 140) / 2, (1024 + 280) / 2, (768 + 140) / 2}));
    Dismiss(A);
}

TEST_F(MessageBox, WithoutItsWindowTheBoxAnswersAtOnce)
{
    Start("");
    EXPECT_EQ(ShowMessageBox(A, true, "T", "M", 0, 1), -1);
    EXPECT_EQ(ShowMessageBox(A, true, "T", "M", 0, 1), -1);
    EXPECT_EQ(ShowMessageBox(B, false, "T", "M", 0, 1), 0);
}

TEST_F(MessageBox, AFillThatFailsLeavesTheBoxFree)
{
    Start();
    IQtmlTag& text = *At(".text");
    text.Property("text").Free();
    (void)text.Property("text").Set(std::string("a string, not a text value"));
    {
        CanThrowScope scope;
        EXPECT_THROW((void)ShowMessageBox(A, true, "T", "M", 0, 0), exception);
    }
    EXPECT_FALSE(Open());
    text.Property("text").Free();
    OpenFor(A, "T", "M", 0, 0);
    Dismiss(A);
}

// The sets in an order that shows what each leaves behind: set 5 first keeps the markup's own
// buttons, and set 0 after set 2 keeps the hidden buttons' labels.
TEST_F(MessageBox, ButtonSetsShowAndLabelTheirButtons)
{
    struct Row
    {
        U32 set;
        BIT visible[3]; // btn1, btn2, btn3
        const char* labels[3];
    };
    const Row rows[] = {
        {5, {true, true, true}, {"btn1", "btn2", "btn3"}},
        {0, {true, false, false}, {"OK", "btn2", "btn3"}},
        {1, {true, true, false}, {"Cancel", "OK", "btn3"}},
        {3, {true, true, false}, {"No", "Yes", "btn3"}},
        {2, {true, true, true}, {"Cancel", "No", "Yes"}},
        {0, {true, false, false}, {"OK", "No", "Yes"}},
        {4, {true, true, true}, {"Cancel", "Toss It", "Save It"}},
        {9, {true, true, true}, {"Cancel", "Toss It", "Save It"}},
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.set);
        OpenFor(A, "T", "M", row.set, 0);
        for (U32 k = 0; k < 3; ++k) {
            const std::string button = ".btn" + std::to_string(k + 1);
            EXPECT_EQ(At(button)->Visible(), row.visible[k]) << button;
            EXPECT_EQ(Text(button + ".text"), row.labels[k]) << button;
        }
        Dismiss(A);
    }
}

TEST_F(MessageBox, IconsPickTheFrameAndTheSound)
{
    struct Row
    {
        U32 icon;
        S32 forced;
        const char* sound; // null: none
    };
    const Row rows[] = {
        {0, 0, nullptr},
        {1, 1, "SystemAsterisk"},
        {2, 2, "SystemExclamation"},
        {3, 3, "SystemExclamation"},
        {4, 4, "SystemHand"},
        {5, 5, "SystemExclamation"},
        {6, 6, "SystemExclamation"},
        {7, 7, nullptr},
        {9, 9, nullptr},
        {0xFFFFFFFFu, -1, nullptr},
    };
    Start();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.icon);
        Sounds.clear();
        OpenFor(A, "T", "M", 0, row.icon);
        (void)ShowMessageBox(A, true, "T", "M", 0, row.icon);
        EXPECT_EQ(At(".icon")->forcedVisualState, row.forced);
        EXPECT_EQ(Sounds, row.sound ? std::vector<std::string>{row.sound} : std::vector<std::string>{});
        Dismiss(A);
    }
}

TEST_F(MessageBox, TextsAreShownLiterally)
{
    Start();
    OpenFor(A, "", "", 0, 0);
    EXPECT_EQ(Text(".caption.text"), "NOT LOADED 1");
    EXPECT_EQ(Text(".text"), "NOT LOADED 1");
    Dismiss(A);
    OpenFor(A, "app.ok", "app.yes", 0, 0);
    EXPECT_EQ(Text(".caption.text"), "app.ok");
    EXPECT_EQ(Text(".text"), "app.yes");
    Dismiss(A);
}
} // namespace
