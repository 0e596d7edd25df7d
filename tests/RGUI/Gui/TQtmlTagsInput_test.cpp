// Buttons, menus, radios, check boxes, items, windows and conditionals driven by scripted mouse
// and keyboard ticks through the GUI's real input pass.

#include "GuiFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace GuiTest;
using namespace CRavenGUI;

namespace
{
constexpr U16 LeftDown = 0x1, LeftUp = 0x2, RightDown = 0x4, RightUp = 0x8;
constexpr U16 VkShift = 0x10, VkCtrl = 0x11;

class TagInput : public Gui
{
protected:
    void SetUp() override
    {
        Gui::SetUp();
        Screen = {1024, 768, 0, false};
        keyboard = AddDevice(1, "\\\\?\\HID#VID_0001&PID_0001#3&1&0000#{linux}");
        // The first key links the keyboard to player 0.
        Tap(keyboard, 'A');
        CInput::Update();
        CInput::Update();
    }
    void TearDown() override
    {
        ReleaseGuiRegisters();
        Gui::TearDown();
    }
    // The markup, and "main" open as entry 0 over the screen, laid out.
    void Start(const std::string& markup)
    {
        ASSERT_TRUE(Load(markup));
        (void)InitGuiWindowing(0, 0, 1024, 768);
        BindWindowTag(FindTag("main"), 0);
        UpdateWindowFrames(true);
    }
    // One logic tick: the mouse, then the window frames and the input pass.
    void Step(S32 x, S32 y, U16 buttons = 0)
    {
        Tick(x, y, buttons);
        Pass();
    }
    // A press and a release at one place, one tick each.
    void Click(S32 x, S32 y)
    {
        Step(x, y, LeftDown);
        Step(x, y, LeftUp);
    }
    // The pending event as "path:event", consumed; empty for none.
    static std::string Took()
    {
        const Sx<IQtmlTag> pending = GetPendingEvent();
        if (!pending || pending.Count() == 0)
            return {};
        const std::string said = pending->path + ":" + pending->lastEvent;
        EXPECT_TRUE(IsGuiEvent(pending->path, pending->lastEvent));
        return said;
    }
    static S32 State(const char* path)
    {
        const Sx<IQtmlTag> tag = FindTag(path);
        EXPECT_TRUE(tag) << path;
        return tag ? tag->visualState : -99;
    }
    void Hold(U16 vk, BIT down)
    {
        Key(keyboard, vk, down);
        CInput::Update();
    }

    U32 keyboard = 0;
};

// ---- State buttons -------------------------------------------------------------------------

const std::string Buttons = "<win=$main dw=640 dh=480>\n"
                            "<state=btn x=10 y=10 w=50 h=20>\n</state>\n"
                            "<state=easy mode=easy x=100 y=10 w=50 h=20>\n</state>\n"
                            "<state=off x=200 y=10 w=50 h=20 enabled=0>\n</state>\n"
                            "</win>\n";

TEST_F(TagInput, PushButtonsClickOnlyWhenPressAndReleaseAreOnThem)
{
    Start(Buttons);
    struct Step_
    {
        S32 x, y;
        U16 buttons;
        S32 state;
        const char* event;
    };
    struct Row
    {
        const char* what;
        const char* path;
        std::vector<Step_> steps;
    };
    const Row rows[] = {
        {"hover, press, release inside",
         "main.btn",
         {{20, 20, 0, 2, ""}, {20, 20, LeftDown, 3, ""}, {20, 20, 0, 3, ""}, {20, 20, LeftUp, 2, "main.btn:click"}}},
        {"press inside, release outside",
         "main.btn",
         {{20, 20, LeftDown, 3, ""}, {300, 300, 0, 1, ""}, {300, 300, LeftUp, 1, ""}}},
        {"press outside, release inside",
         "main.btn",
         {{300, 300, LeftDown, 1, ""}, {20, 20, 0, 2, ""}, {20, 20, LeftUp, 1, ""}}},
        {"right press raises rclick on the press",
         "main.btn",
         {{20, 20, RightDown, 2, "main.btn:rclick"}, {20, 20, RightUp, 2, ""}}},
        {"right press while the left one is held",
         "main.btn",
         {{20, 20, LeftDown, 3, ""}, {20, 20, RightDown, 3, "main.btn:rclick"}, {20, 20, RightUp | LeftUp, 2, "main.btn:click"}}},
        {"easy button ignores the left button",
         "main.easy",
         {{110, 20, LeftDown, 2, ""}, {110, 20, LeftUp, 2, ""}, {110, 20, RightDown, 3, ""},
          {110, 20, RightUp, 2, "main.easy:click"}}},
        {"disabled button", "main.off", {{210, 20, LeftDown, 0, ""}, {210, 20, LeftUp, 0, ""}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Step(600, 400);
        (void)Took();
        for (std::size_t i = 0; i < r.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const Step_& s = r.steps[i];
            Step(s.x, s.y, s.buttons);
            EXPECT_EQ(State(r.path), s.state);
            EXPECT_EQ(Took(), s.event);
        }
    }
}

// A cycler over its row's flag word; the row's list node counts its change notifications.
U32 changes = 0;
void CountChange(Sx<UList>&, U32) { ++changes; }

TEST_F(TagInput, ChangeCyclersStepTheirFieldOfTheRowWord)
{
    Start("<win=$main dw=640 dh=480>\n<item=row x=0 y=0 w=400 h=20>\n"
          "<state=eight mode=change states=8 bit=0 x=0 y=0 w=20 h=20>\n</state>\n"
          "<state=three mode=change states=3 bit=4 x=40 y=0 w=20 h=20>\n</state>\n"
          "</item>\n<state=alone mode=change states=3 x=100 y=100 w=20 h=20>\n</state>\n</win>\n");
    const Sx<IQtmlTag> row = FindTag("main.row");
    row->SetSelBits({0xF00u});
    const Sx<UList> node(new UList());
    node->SetChangeCallback(&CountChange);
    row->listEntry = node;
    changes = 0;
    EXPECT_EQ(static_cast<Tstate&>(*FindTag("main.row.three")).stateMask, 3);

    Step(10, 10);
    EXPECT_EQ(State("main.row.eight"), 0);
    EXPECT_EQ(node->GetState(), 0xF00u);
    for (U32 n = 1; n <= 8; ++n) {
        Click(10, 10);
        EXPECT_EQ(Took(), "main.row.eight:click");
        EXPECT_EQ(State("main.row.eight"), S32(n % 8));
        EXPECT_EQ(row->ResizeSelBits(-1).at(0), 0xF00u | (n % 8));
    }
    // 3 states over bits 4 and 5: 0, 1, 2, 0, leaving the other bits alone.
    for (U32 n = 1; n <= 3; ++n) {
        Click(50, 10);
        EXPECT_EQ(State("main.row.three"), S32(n % 3));
        EXPECT_EQ(row->ResizeSelBits(-1).at(0), 0xF00u | ((n % 3) << 4));
    }
    EXPECT_EQ(node->GetState(), 0xF00u);
    // One notification per change of the word (the first pass stored 0xF00 into a node holding 0).
    EXPECT_EQ(changes, 1u + 8u + 3u);

    // Disabled: its field becomes 0.
    Click(50, 10);
    (void)Took();
    FindTag("main.row.three")->Enabled() = false;
    Step(50, 10);
    EXPECT_EQ(row->ResizeSelBits(-1).at(0), 0xF00u);
    // Without a row the cycler does nothing.
    Click(110, 110);
    EXPECT_EQ(State("main.alone"), -1);
    EXPECT_EQ(Took(), "");
}

// ---- Menus ---------------------------------------------------------------------------------

const std::string MenuMarkup =
    "<theme=Carbon>\n<value=menu.yp is=2/>\n</theme>\n"
    "<win=$main dw=640 dh=480>\n"
    "<state=strip mode=menustrip x=0 y=0 w=300 h=20>\n"
    "<state=file mode=menustripitem x=0 y=0 w=60 h=20>\n"
    "<win=$menu dw=120 dh=60 mode=menu>\n<state=frame mode=menu l=0 t=0 r=0 b=0>\n"
    "<state=open mode=menuitem x=0 y=0 w=120 h=20>\n</state>\n"
    "<state=more mode=menusubitem x=0 y=20 w=120 h=20>\n"
    "<win=$sub dw=100 dh=40 mode=submenu>\n<state=frame mode=menu l=0 t=0 r=0 b=0>\n"
    "<check=opt mode=menu act=4,3 x=0 y=0 w=100 h=20>\n<state=entry mode=menuitem l=0 t=0 r=0 b=0>\n</state>\n"
    "</check>\n</state>\n</win>\n</state>\n"
    "</state>\n</win>\n</state>\n"
    "<state=edit mode=menustripitem x=60 y=0 w=60 h=20>\n"
    "<win=$menu dw=120 dh=20 mode=menu>\n<state=frame mode=menu l=0 t=0 r=0 b=0>\n"
    "<state=undo mode=menuitem x=0 y=0 w=120 h=20>\n</state>\n</state>\n</win>\n</state>\n"
    "</state>\n"
    "</win>\n";

TEST_F(TagInput, MenusOpenChainAndCloseOnAnEntrysPress)
{
    Start(MenuMarkup);
    const Sx<IQtmlTag> fileMenu = FindTag("main.strip.file.menu");
    const Sx<IQtmlTag> subMenu = FindTag("main.strip.file.menu.frame.more.sub");
    const Sx<IQtmlTag> editMenu = FindTag("main.strip.edit.menu");

    Step(10, 10);
    EXPECT_EQ(State("main.strip"), 1);
    EXPECT_EQ(State("main.strip.file"), 2);
    // The press opens the strip, the entry goes down and its menu opens below it.
    Step(10, 10, LeftDown);
    EXPECT_EQ(State("main.strip"), 3);
    EXPECT_EQ(State("main.strip.file"), 3);
    ASSERT_GE(fileMenu->windowIndex, 0);
    EXPECT_EQ(RectOf(U32(fileMenu->windowIndex)), (QtmlRect{0, 20, 120, 80}));
    Step(10, 10, LeftUp);
    EXPECT_EQ(State("main.strip"), 3);
    EXPECT_EQ(CountWindows(), 2u);

    // Along the strip: the next entry goes down, its menu opens and the first one closes.
    Step(70, 10);
    EXPECT_EQ(State("main.strip.file"), 1);
    EXPECT_EQ(State("main.strip.edit"), 3);
    Step(70, 10);
    EXPECT_EQ(fileMenu->windowIndex, -1);
    EXPECT_GE(editMenu->windowIndex, 0);
    // Back, and down into the menu: the entry stays down while the pointer is in its menu.
    Step(10, 10);
    Step(10, 10);
    EXPECT_EQ(editMenu->windowIndex, -1);
    Step(10, 30);
    Step(10, 30);
    EXPECT_EQ(State("main.strip.file"), 3);
    EXPECT_EQ(State("main.strip.file.menu.frame.open"), 3);
    EXPECT_GE(fileMenu->windowIndex, 0);

    // The sub-menu entry opens its menu beside it, raised by "menu.yp".
    Step(10, 50);
    EXPECT_EQ(State("main.strip.file.menu.frame.more"), 3);
    ASSERT_GE(subMenu->windowIndex, 0);
    EXPECT_EQ(RectOf(U32(subMenu->windowIndex)), (QtmlRect{120, 38, 220, 78}));
    // Into the sub-menu: the entry is no longer hot, but its menu stays.
    Step(130, 50);
    Step(130, 50);
    EXPECT_EQ(State("main.strip.file.menu.frame.more"), 1);
    EXPECT_GE(subMenu->windowIndex, 0);
    EXPECT_EQ(State("main.strip.file.menu.frame.more.sub.frame.opt.entry"), 3);

    // A press outside every menu, on no strip, leaves them open.
    Step(500, 400, LeftDown);
    Step(500, 400, LeftUp);
    Step(500, 400);
    EXPECT_EQ(CountWindows(), 3u);
    EXPECT_EQ(State("main.strip.file"), 3);

    // The check entry of the sub-menu: set on the press, every menu closed in the same pass.
    EXPECT_EQ(GetGuiBit(4, 3), 0);
    Step(130, 50);
    Step(130, 50, LeftDown);
    EXPECT_EQ(Took(), "main.strip.file.menu.frame.more.sub.frame.opt.entry:click");
    EXPECT_EQ(GetGuiBit(4, 3), 1);
    EXPECT_EQ(CountWindows(), 1u);
    EXPECT_TRUE(IsCloseCooldown());
    Step(130, 50, LeftUp);
    EXPECT_EQ(State("main.strip"), 1);
    EXPECT_EQ(State("main.strip.file"), 1);
    EXPECT_FALSE(IsCloseCooldown());
    EXPECT_EQ(CountWindows(), 1u);
}

TEST_F(TagInput, AStripPressedAgainClosesAndAMenuEntryClicks)
{
    Start(MenuMarkup);
    const Sx<IQtmlTag> fileMenu = FindTag("main.strip.file.menu");
    Click(10, 10);
    ASSERT_GE(fileMenu->windowIndex, 0);
    // Pressed again: the open bit goes, the menu closes once the button is idle.
    Step(10, 10, LeftDown);
    EXPECT_EQ(State("main.strip"), 1);
    EXPECT_EQ(State("main.strip.file"), 2);
    EXPECT_GE(fileMenu->windowIndex, 0);
    Step(10, 10, LeftUp);
    Step(10, 10);
    EXPECT_EQ(fileMenu->windowIndex, -1);

    // A press on the entry whose menu the pointer's way along the open strip showed closes the
    // strip all the same.
    const Sx<IQtmlTag> editMenu = FindTag("main.strip.edit.menu");
    Click(10, 10);
    Step(70, 10);
    Step(70, 10);
    ASSERT_GE(editMenu->windowIndex, 0);
    Step(70, 10, LeftDown);
    EXPECT_EQ(State("main.strip"), 1);
    EXPECT_GE(editMenu->windowIndex, 0);
    Step(70, 10, LeftUp);
    Step(70, 10);
    EXPECT_EQ(editMenu->windowIndex, -1);
    EXPECT_EQ(fileMenu->windowIndex, -1);

    // Open again and press the plain entry.
    Click(10, 10);
    Step(10, 30);
    Step(10, 30, LeftDown);
    EXPECT_EQ(Took(), "main.strip.file.menu.frame.open:click");
    EXPECT_EQ(fileMenu->windowIndex, -1);
    Step(10, 30, LeftUp);
    EXPECT_EQ(State("main.strip"), 1);
}

// ---- Radios and check boxes ----------------------------------------------------------------

TEST_F(TagInput, RadiosStoreTheirValueOnASelectingClick)
{
    Start("<win=$main dw=640 dh=480>\n"
          "<radio=a act=2,0 x=0 y=0 w=20 h=20>\n</radio>\n<radio=b act=2,1 x=40 y=0 w=20 h=20>\n</radio>\n"
          "<radio=m mode=menu act=3,7 x=80 y=0 w=20 h=20>\n</radio>\n"
          "<item=row x=0 y=100 w=200 h=20>\n<radio=r act=-1,5 x=0 y=0 w=20 h=20>\n</radio>\n</item>\n"
          "<radio=w act=-2,9 x=0 y=200 w=20 h=20>\n</radio>\n"
          "</win>\n");
    Step(300, 300);
    EXPECT_EQ(State("main.a"), 5);
    EXPECT_EQ(State("main.b"), 1);
    // The second radio selects on the release and stores 1; the first shows unselected.
    Step(50, 10, LeftDown);
    EXPECT_EQ(State("main.b"), 3);
    EXPECT_EQ(GetGuiState(2), 0);
    Step(50, 10, LeftUp);
    EXPECT_EQ(Took(), "main.b:click");
    EXPECT_EQ(State("main.b"), 6);
    EXPECT_EQ(GetGuiState(2), 1);
    Step(300, 300);
    EXPECT_EQ(State("main.a"), 1);
    EXPECT_EQ(State("main.b"), 5);
    // A click on the selected radio raises "click", shows it unselected once, stores nothing.
    (void)SetGuiState(2, 1);
    Click(50, 10);
    EXPECT_EQ(Took(), "main.b:click");
    EXPECT_EQ(State("main.b"), 2);
    EXPECT_EQ(GetGuiState(2), 1);
    Step(50, 10);
    EXPECT_EQ(State("main.b"), 6);
    // A release on a plain radio selects whether or not the press began on it.
    Step(10, 50, LeftDown);
    Step(10, 10, LeftUp);
    EXPECT_EQ(GetGuiState(2), 0);

    // The menu radio selects on the press.
    Step(90, 10, LeftDown);
    EXPECT_EQ(Took(), "main.m:click");
    EXPECT_EQ(GetGuiState(3), 7);
    Step(90, 10, LeftUp);

    // Bound to the row and to the window.
    Click(10, 110);
    EXPECT_EQ(FindTag("main.row")->GetState(), 5);
    Click(10, 210);
    EXPECT_EQ(FindTag("main")->GetState(), 9);
}

TEST_F(TagInput, CheckBoxesToggleTheirBitAndMastersFollowTheirMembers)
{
    Start("<win=$main dw=640 dh=480>\n"
          "<check=c act=4,3 x=0 y=0 w=20 h=20>\n</check>\n"
          "<check=top act=7,-1 x=0 y=100 w=10 h=10>\n<check=group act=5,-1 x=0 y=0 w=300 h=100>\n"
          "<check=one act=6,0 x=0 y=40 w=20 h=20>\n</check>\n<check=two act=6,1 x=40 y=40 w=20 h=20>\n</check>\n"
          "</check>\n</check>\n</win>\n");
    Step(700, 400);
    EXPECT_EQ(State("main.c"), 1);
    // Bit 3 of register 4 toggles on each release over the box.
    for (S32 n = 1; n <= 3; ++n) {
        Click(10, 10);
        EXPECT_EQ(Took(), "main.c:click");
        EXPECT_EQ(GetGuiBit(4, 3), n % 2);
        EXPECT_EQ(State("main.c"), n % 2 ? 6 : 2);
    }
    // Written back every pass: the register follows the box, not the other way round only.
    Step(700, 400);
    EXPECT_EQ(State("main.c"), 5);
    (void)SetGuiBit(4, 3, 0);
    Step(700, 400);
    EXPECT_EQ(State("main.c"), 1);

    // One member set, one clear: the master shows mixed and reports it upwards.
    (void)SetGuiBit(6, 0, 1);
    Step(700, 400);
    EXPECT_EQ(State("main.top.group"), 9);
    EXPECT_EQ(State("main.top"), 9);
    EXPECT_EQ(State("main.top.group.one"), 5);
    EXPECT_EQ(State("main.top.group.two"), 1);
    // Clicking the master sets both members in that pass; it shows 5 on the next.
    Click(200, 120);
    EXPECT_EQ(Took(), "main.top.group:click");
    EXPECT_EQ(GetGuiBit(6, 0), 1);
    EXPECT_EQ(GetGuiBit(6, 1), 1);
    Step(700, 400);
    EXPECT_EQ(State("main.top.group"), 5);
    // And clears them.
    Click(200, 120);
    Step(700, 400);
    EXPECT_EQ(GetGuiBit(6, 0) + GetGuiBit(6, 1), 0);
    EXPECT_EQ(State("main.top.group"), 1);

    // A disabled box without members keeps its set bit and shows look 0.
    (void)SetGuiBit(4, 3, 1);
    Step(700, 400);
    FindTag("main.c")->Enabled() = false;
    Click(10, 10);
    EXPECT_EQ(State("main.c"), 4);
    EXPECT_EQ(GetGuiBit(4, 3), 1);
    // A disabled master still shows its members' aggregate.
    FindTag("main.top.group")->Enabled() = false;
    (void)SetGuiBit(6, 0, 1);
    (void)SetGuiBit(6, 1, 1);
    Step(700, 400);
    EXPECT_EQ(State("main.top.group"), 5);
}

TEST_F(TagInput, ARowCheckBoxWritesTheRowWordOnce)
{
    Start("<win=$main dw=640 dh=480>\n<item=row x=0 y=0 w=200 h=20>\n"
          "<check=flag act=-1,2 x=0 y=0 w=20 h=20>\n</check>\n</item>\n"
          "<check=stray act=-1,2 x=0 y=100 w=20 h=20>\n</check>\n"
          "<check=win act=-2,4 x=0 y=200 w=20 h=20>\n</check>\n</win>\n");
    const Sx<IQtmlTag> row = FindTag("main.row");
    row->SetSelBits({0x1u});
    const Sx<UList> node(new UList());
    node->SetState(0x1u);
    node->SetChangeCallback(&CountChange);
    row->listEntry = node;
    changes = 0;
    Step(300, 300);
    EXPECT_EQ(changes, 0u);
    Click(10, 10);
    EXPECT_EQ(node->GetState(), 0x5u);
    Step(300, 300);
    EXPECT_EQ(changes, 1u);
    // Outside every row it reads 0 and writes nothing.
    Click(10, 110);
    EXPECT_EQ(State("main.stray") & 4, 4);
    Step(300, 300);
    EXPECT_EQ(State("main.stray") & 4, 0);
    // Bound to the window's bit words.
    Click(10, 210);
    EXPECT_EQ(FindTag("main")->TestSelBit(4), 1u);
}

// ---- Items ---------------------------------------------------------------------------------

// Ten rows of 20 pixels in a list of 200 x 200; each item's index is its position.
std::string ItemMarkup()
{
    std::string m = "<win=$main dw=640 dh=480>\n<div=list x=0 y=0 w=200 h=200>\n";
    for (int i = 0; i < 10; ++i)
        m += "<item=i" + std::to_string(i) + " x=0 y=" + std::to_string(20 * i) +
             " w=200 h=20>\n<div=cell l=0 t=0 r=0 b=0>\n</div>\n</item>\n";
    return m + "</div>\n</win>\n";
}

std::vector<U32> calls[7];
void Recorder3(Sx<UList>& n, U32) { calls[2].push_back(n->GetIndex()); }
void Recorder5(Sx<UList>& n, U32) { calls[4].push_back(n->GetIndex()); }
void Recorder6(Sx<UList>& n, U32) { calls[5].push_back(n->GetIndex()); }
void Recorder7(Sx<UList>& n, U32) { calls[6].push_back(n->GetIndex()); }

class Items : public TagInput
{
protected:
    void SetUp() override
    {
        TagInput::SetUp();
        Start(ItemMarkup());
        list = FindTag("main.list");
        list->listCallbacks[2] = &Recorder3;
        list->listCallbacks[4] = &Recorder5;
        list->listCallbacks[5] = &Recorder6;
        list->listCallbacks[6] = &Recorder7;
        root = Sx<UList>(new UList());
        for (int i = 0; i < 10; ++i) {
            Titem& item = Item(i);
            item.itemIndex = i;
            root->AddChild(Sx<UList>(new UList()));
            item.listEntry = root->GetEntry(U32(i));
            // Laid out before this tick: a clipped item turns passive.
            item.layoutForced = false;
        }
        for (auto& c : calls)
            c.clear();
        Idle();
    }
    // Enough ticks for the next press not to count as a double press.
    void Idle()
    {
        for (int t = 0; t < 31; ++t)
            At(300, 300);
    }
    Titem& Item(int i) { return static_cast<Titem&>(*list->children.At(std::size_t(i))); }
    // The list's own part of a tick: its items with the selection mode in bits 10 and 11.
    U32 Run(U32 mode, U32 extra = 0, QtmlRect clip = {0, 0, 1024, 768})
    {
        U32 flags = (mode << 10) | extra;
        BIT visible = true;
        S32 code = -1;
        last = list->DispatchChildInput(visible, clip, code, flags);
        return flags;
    }
    void At(S32 x, S32 y, U16 buttons = 0) { Tick(x, y, buttons); }
    std::vector<int> Selected() const
    {
        std::vector<int> on;
        for (int i = 0; i < 10; ++i)
            if (list->TestSelBit(i))
                on.push_back(i);
        return on;
    }

    Sx<IQtmlTag> list;
    Sx<UList> root;
    Sx<IQtmlTag> last;
};

TEST_F(Items, SingleSelectionPressesDoubleClicksAndHolds)
{
    At(10, 50);
    EXPECT_EQ(Run(0) & 0x40000, 0u);
    EXPECT_EQ(list->GetAuxState(), 2);
    EXPECT_EQ(Item(2).visualState, 2);
    // A press selects the item and marks the pass.
    At(10, 50, LeftDown);
    EXPECT_NE(Run(0) & 0x40000, 0u);
    EXPECT_EQ(list->GetState(), 2);
    EXPECT_EQ(Item(2).visualState, 6);
    At(10, 50, LeftUp);
    (void)Run(0);
    EXPECT_TRUE(calls[4].empty());
    // The double press raises "dclick" and leaves the list's state; its release calls the fifth
    // callback.
    At(10, 50, LeftDown);
    EXPECT_NE(Run(0) & 0x40000, 0u);
    ASSERT_TRUE(last);
    EXPECT_EQ(last.Get(), &Item(2));
    EXPECT_EQ(last->lastEvent, "dclick");
    EXPECT_EQ(list->GetState(), 2);
    At(10, 50, LeftUp);
    (void)Run(0);
    EXPECT_EQ(calls[4], (std::vector<U32>{2}));
    EXPECT_EQ(Item(2).visualState, 6);
    // The pointer elsewhere: the selected one shows 5, the others 1.
    At(300, 300);
    (void)Run(0);
    EXPECT_EQ(Item(2).visualState, 5);
    EXPECT_EQ(Item(3).visualState, 1);
    // Thirty ticks after the last press the selected item holds the pointer.
    Idle();
    (void)Run(0);
    EXPECT_TRUE(Item(2).held);
    EXPECT_FALSE(Item(3).held);
    // Held: a double press raises nothing.
    At(10, 50, LeftDown);
    At(10, 50, LeftUp);
    At(10, 50, LeftDown);
    (void)Run(0);
    EXPECT_FALSE(last);
}

TEST_F(Items, TheDelayedRightPress)
{
    // Armed by the press; a hold of nine ticks keeps it armed.
    At(10, 50, RightDown);
    (void)Run(0);
    EXPECT_TRUE(Item(2).clickArmed);
    for (int t = 0; t < 9; ++t)
        At(11, 51);
    (void)Run(0);
    EXPECT_TRUE(Item(2).clickArmed);
    EXPECT_TRUE(calls[5].empty());
    // The tenth tick fires the sixth callback once, wherever the pointer is.
    At(300, 300);
    (void)Run(0);
    EXPECT_EQ(calls[5], (std::vector<U32>{2}));
    EXPECT_FALSE(Item(2).clickArmed);
    (void)Run(0);
    EXPECT_EQ(calls[5].size(), 1u);
    At(300, 300, RightUp);
    (void)Run(0);

    // A press position 2 pixels away fires it at once; 1 pixel does not.
    Idle();
    At(10, 90, RightDown);
    (void)Run(0);
    At(10, 90, RightUp);
    (void)Run(0);
    At(11, 91, LeftDown);
    (void)Run(0);
    EXPECT_EQ(calls[5].size(), 1u);
    At(11, 91, LeftUp);
    At(12, 91, LeftDown);
    (void)Run(0);
    EXPECT_EQ(calls[5], (std::vector<U32>{2, 4}));
    At(12, 91, LeftUp);
    (void)Run(0);

    // A right double press before the test fires calls the seventh callback instead.
    Idle();
    At(10, 130, RightDown);
    (void)Run(0);
    At(10, 130, RightUp);
    (void)Run(0);
    At(10, 130, RightDown);
    (void)Run(0);
    EXPECT_EQ(calls[6], (std::vector<U32>{6}));
    EXPECT_FALSE(Item(6).clickArmed);
    At(10, 130, RightUp);
    for (int t = 0; t < 12; ++t) {
        At(10, 130);
        (void)Run(0);
    }
    EXPECT_EQ(calls[5].size(), 2u);
}

TEST_F(Items, MultiSelectionWithCtrlAndShiftAndToggles)
{
    // A plain release clears the others and moves the anchor.
    list->SetSelBit(2, 1);
    list->SetSelBit(5, 1);
    At(10, 90, LeftDown);
    (void)Run(1);
    At(10, 90, LeftUp);
    (void)Run(1);
    EXPECT_EQ(Selected(), (std::vector<int>{4}));
    EXPECT_EQ(list->inputIndex, 4);
    EXPECT_TRUE(Item(4).dragEnabled);
    // Ctrl toggles the item alone.
    Hold(VkCtrl, true);
    for (const std::vector<int>& expected : {std::vector<int>{1, 4}, std::vector<int>{4}}) {
        Idle();
        At(10, 30, LeftDown);
        (void)Run(1);
        At(10, 30, LeftUp);
        (void)Run(1);
        EXPECT_EQ(Selected(), expected);
    }
    EXPECT_EQ(list->inputIndex, 1);
    EXPECT_FALSE(Item(1).dragEnabled);
    Hold(VkCtrl, false);

    // Shift on item 7 with the anchor at 3 selects 3 to 7 and leaves the others.
    list->inputIndex = 3;
    list->SetSelBit(9, 1);
    list->SetSelBit(4, 0);
    Hold(VkShift, true);
    Idle();
    At(10, 150, LeftDown);
    (void)Run(1);
    At(10, 150, LeftUp);
    EXPECT_EQ(Run(1) & 0x1000, 0u);
    Hold(VkShift, false);
    EXPECT_EQ(Selected(), (std::vector<int>{3, 4, 5, 6, 7, 9}));

    // Toggle mode: each release over an item toggles it.
    for (int n = 1; n <= 3; ++n) {
        Idle();
        At(10, 10, LeftDown);
        (void)Run(2);
        At(10, 10, LeftUp);
        (void)Run(2);
        EXPECT_EQ(list->TestSelBit(0), U32(n % 2));
    }
    // Mode 3 takes no input.
    Idle();
    At(10, 10, LeftDown);
    EXPECT_EQ(Run(3) & 0x40000, 0u);
    At(10, 10, LeftUp);
}

TEST_F(Items, LockedInputEmptyEntriesAndHeldRowsReportingTheThirdCallback)
{
    // With 0x8000 items clipped away still run: a Shift range from the hidden anchor 3 to the
    // shown item 1; no item shows the hot state.
    const QtmlRect view{0, 0, 200, 40};
    for (const U32 locked : {0x8000u, 0u}) {
        SCOPED_TRACE(locked);
        std::fill(list->selectionBits.begin(), list->selectionBits.end(), 0u);
        list->inputIndex = 3;
        Hold(VkShift, true);
        Idle();
        At(10, 30, LeftDown);
        (void)Run(1, locked, view);
        At(10, 30, LeftUp);
        (void)Run(1, locked, view);
        Hold(VkShift, false);
        EXPECT_TRUE(Item(3).passive);
        EXPECT_EQ(Selected(), locked ? (std::vector<int>{1, 2, 3}) : (std::vector<int>{1}));
        EXPECT_EQ(Item(1).visualState, locked ? 5 : 6);
    }

    // An item without an entry shows 0 and only passes its input on.
    std::fill(list->selectionBits.begin(), list->selectionBits.end(), 0u);
    Item(5).itemIndex = -2;
    Idle();
    At(10, 110, LeftDown);
    (void)Run(1);
    EXPECT_EQ(Item(5).visualState, 0);
    At(10, 110, LeftUp);
    (void)Run(1);
    EXPECT_TRUE(Selected().empty());

    // A plain release arms the drag; thirty idle ticks later the item holds the pointer, and a
    // child's event then reports the third callback.
    Idle();
    At(10, 10, LeftDown);
    (void)Run(1);
    At(10, 10, LeftUp);
    (void)Run(1);
    Idle();
    (void)Run(1);
    EXPECT_TRUE(Item(0).held);
    const Sx<IQtmlTag> cell = Item(0).children.At(0);
    cell->lastEvent = "click";
    cell->eventRaised = 1;
    (void)Run(1);
    EXPECT_EQ(last.Get(), cell.Get());
    EXPECT_EQ(calls[2], (std::vector<U32>{0}));
    // Items with callbacks but no entry skip them.
    Item(0).listEntry.Release();
    cell->eventRaised = 1;
    (void)Run(1);
    EXPECT_EQ(calls[2].size(), 1u);
}

// ---- Windows, docks and conditionals -------------------------------------------------------

TEST_F(TagInput, DocksAndWindowsPlaceMenusLeftwardsAndUpwards)
{
    Start("<win=$main dw=640 dh=480>\n<div=bar x=0 y=400 w=640 h=20>\n<dock right />\n"
          "<state=btn w=50 h=20>\n<win=$pop dw=80 dh=40>\n</win>\n</state>\n</div>\n"
          "<div=low x=0 y=440 w=640 h=20>\n<dock bottom />\n"
          "<state=btn h=20>\n<win=$pop dw=80 dh=40>\n</win>\n</state>\n</div>\n"
          "</win>\n");
    const Sx<IQtmlTag> right = FindTag("main.bar.btn.pop"), low = FindTag("main.low.btn.pop");
    Step(620, 410, LeftDown);
    ASSERT_GE(right->windowIndex, 0);
    EXPECT_EQ(RectOf(U32(right->windowIndex)), (QtmlRect{560, 420, 640, 460}));
    Step(620, 410, LeftUp);
    // Closed once the button is idle away from its opener: the main window is on top again.
    Step(300, 300);
    EXPECT_EQ(right->windowIndex, -1);
    Step(20, 450, LeftDown);
    ASSERT_GE(low->windowIndex, 0);
    EXPECT_EQ(RectOf(U32(low->windowIndex)), (QtmlRect{0, 400, 80, 440}));
}

TEST_F(TagInput, AClosedWindowTakesNoInputAndConditionalsRegisterOnce)
{
    Start("<win=$main dw=640 dh=480>\n<if=cond state=2,1>\n<state=btn x=0 y=0 w=20 h=20>\n</state>\n</if>\n</win>\n"
          "<win=$other dw=100 dh=100>\n<state=btn x=0 y=0 w=20 h=20>\n</state>\n</win>\n");
    const Sx<IQtmlTag> other = FindTag("other");
    QtmlRect clip{0, 0, 1024, 768};
    U32 flags = 0;
    const Sx<IQtmlTag> btn = FindTag("other.btn");
    btn->eventRaised = 1;
    EXPECT_FALSE(other->HandleInput(true, clip, -1, &flags));
    EXPECT_EQ(btn->eventRaised, 1);

    // The condition holds, so its button stays where the markup puts it.
    CRavenGUI::SetGuiState(2, 1);
    const Sx<IQtmlTag> cond = FindTag("main.cond");
    Step(10, 10);
    EXPECT_NE(cond->registrySlot, -1);
    const S32 slot = cond->registrySlot;
    Step(10, 10, LeftDown);
    Step(10, 10, LeftUp);
    EXPECT_EQ(Took(), "main.cond.btn:click");
    EXPECT_EQ(cond->registrySlot, slot);
}
} // namespace
