// The edit tag from markup: its attributes, its own model in every clone, the bound cell, the
// events "enter" and "leave" through the GUI's input pass, the list-cell write-back and the
// drop-down binding of text and edit tags named "selection".
#include "Gui/GuiFixture.h"

#include "RGUI/TQtmlTagsEdit.h"
#include "RGUI/UList.h"
#include "TagTree.h"
#include "TestTag.h"

#include <gtest/gtest.h>

using namespace GuiTest;
using namespace CRavenGUI;

namespace
{
const std::string Fields = "<lang=English>\n<write=app.ok text=\"OK\"/>\n</lang>\n"
                           "<win=$main dw=512 dh=512>\n"
                           "<edit=num x=10 y=10 w=100 h=12 mode=int digits=4/>\n"
                           "<edit=hx x=10 y=30 w=100 h=12 mode=hex digits=1+2/>\n"
                           "<edit=fl x=10 y=50 w=100 h=12 mode=float digits=2,1 align=right/>\n"
                           "<edit=ro x=10 y=70 w=100 h=12 mode=string special=readonly align=center/>\n"
                           "<edit=tr x=10 y=90 w=100 h=12 mode=easystring special=tree text=app.ok/>\n"
                           "<edit=odd x=10 y=110 w=100 h=12 mode=Int align=middle special=x/>\n"
                           "</win>\n";

const std::string DropDowns = "<win=$main dw=512 dh=512>\n"
                              "<div=dd x=10 y=10 w=200 h=100>\n<text=selection x=0 y=0 w=100 h=12/>\n"
                              "<multi=list x=0 y=20 w=100 h=60>\n</multi>\n</div>\n"
                              "<div=de x=10 y=200 w=200 h=100>\n<edit=selection x=0 y=0 w=100 h=12/>\n"
                              "<multi=list x=0 y=20 w=100 h=60>\n</multi>\n</div>\n"
                              "<div=other x=10 y=320 w=200 h=100>\n<text=plain x=0 y=0 w=100 h=12/>\n"
                              "<multi=list x=0 y=20 w=100 h=60>\n</multi>\n</div>\n"
                              "</win>\n";

class EditTag : public Gui
{
protected:
    void SetUp() override
    {
        Gui::SetUp();
        keyboard = AddDevice(1, "\\\\?\\HID#VID_0003&PID_0003#3&3&0000#{linux}");
        Key(keyboard, 0x70, true);
        Key(keyboard, 0x70, false);
        Tick(0, 0);
        for (int i = 0; i < 31; ++i)
            Tick(0, 0); // no double press with the setup's click
    }
    void Start(const std::string& markup)
    {
        ASSERT_TRUE(Load(markup));
        (void)InitGuiWindowing(0, 0, 1024, 768);
        BindWindowTag(FindTag("main"), 0);
        Pass();
    }
    static Tedit& Field(const std::string& path)
    {
        const Sx<IQtmlTag> tag = FindTag(path);
        EXPECT_TRUE(tag && tag->IsTedit()) << path;
        return static_cast<Tedit&>(*tag);
    }
    // A press and release at (x, y) with an input pass in each tick.
    void ClickPass(S32 x, S32 y)
    {
        Press(x, y);
        Pass();
        Tick(x, y, 0x2);
        Pass();
    }
    void KeyPass(U16 vk)
    {
        Key(keyboard, vk, true);
        Tick(CInput::Key(128, 0), CInput::Key(129, 0));
        Pass();
        Key(keyboard, vk, false);
        Tick(CInput::Key(128, 0), CInput::Key(129, 0));
        Pass();
    }
    static std::string Text(const std::string& path) { return FindTag(path)->GetStringProperty("text"); }
    // A row of a list that shows an entry with these cells.
    static void AddRow(IQtmlTag& list, std::vector<std::string> cells)
    {
        Sx<IQtmlTag> row(new TestTag("row"));
        row->parent = &list;
        row->listEntry = Sx<UList>(new UList());
        row->listEntry->SetCells(std::move(cells));
        list.children.Append(row);
    }

    U32 keyboard = 0;
};

TEST_F(EditTag, AttributesModesAndLimits)
{
    Start(Fields);
    struct Row
    {
        const char* path;
        S32 mode, digits, decimals, align, tree;
    } rows[] = {
        {"main.num", CEditText::ModeInt, 4, 0, 0, 0},    {"main.hx", CEditText::ModeHex, 3, 0, 0, 0},
        {"main.fl", CEditText::ModeFloat, 2, 1, 1, 0},   {"main.ro", CEditText::ModeReadOnly, 0, 0, 2, 1},
        {"main.tr", CEditText::ModeNone, 0, 0, 0, 1},    {"main.odd", CEditText::ModeNone, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        const Tedit& e = Field(r.path);
        EXPECT_EQ(e.mode, r.mode);
        EXPECT_EQ(e.digits, r.digits);
        EXPECT_EQ(e.decimals, r.decimals);
        EXPECT_EQ(e.align, r.align);
        EXPECT_EQ(e.tree, r.tree);
    }
    // A language key is resolved once, when the field is built.
    EXPECT_EQ(Text("main.tr"), "OK");
    (void)InsertLangString("app.ok", U32(GetLanguageIndex()), "Changed");
    Pass();
    EXPECT_EQ(Text("main.tr"), "OK");
}

TEST_F(EditTag, EveryCloneEditsWithAModelOfItsOwn)
{
    Start(Fields);
    Tedit& live = Field("main.num");
    const Tedit& markup = static_cast<const Tedit&>(*live.cloneSource);
    ASSERT_TRUE(live.model);
    ASSERT_TRUE(markup.model);
    EXPECT_NE(live.model.Get(), markup.model.Get());
    ASSERT_TRUE(live.snapshot);
    EXPECT_FALSE(static_cast<const Tedit&>(*live.snapshot).model);
    const Sx<IQtmlTag> copy = live.Clone(live.parent);
    EXPECT_NE(static_cast<const Tedit&>(*copy).model.Get(), live.model.Get());
    EXPECT_TRUE(static_cast<const Tedit&>(*copy).bindingPending);
}

TEST_F(EditTag, ABoundCellSurvivesTheGrowthOfItsRowsCells)
{
    Start(Fields);
    Tedit& e = Field("main.tr");
    Sx<UList> entry(new UList());
    entry->SetCells({"a", "b"});
    e.BindCell(entry, 1);
    entry->SetCells({"p", "q", "r", "s", "t", "u", "v", "w", "x", "y"});
    entry->GetCells().resize(1000, "z");
    e.SetText("renamed");
    EXPECT_EQ(entry->GetCells()[1], "renamed");
    EXPECT_EQ(e.GetStringProperty("text"), "renamed");
    // A column the entry no longer has: the property only.
    entry->SetCells({"only"});
    e.SetText("again");
    EXPECT_EQ(entry->GetCells(), (std::vector<std::string>{"only"}));
    EXPECT_EQ(e.GetStringProperty("text"), "again");
}

TEST_F(EditTag, EnterAndLeaveAreRaisedOncePerActivation)
{
    Start(Fields);
    const QtmlRect r = Field("main.num").rect;
    ClickPass(r.left + 2, r.top + 2);
    EXPECT_TRUE(Field("main.num").model->HasFocus());
    KeyPass('1');
    KeyPass('X');
    EXPECT_EQ(Text("main.num"), "1");
    KeyPass(0x0D);
    Sx<IQtmlTag> raised;
    // The enter of the Enter pass was taken over by the release pass's silence: look at the tag.
    EXPECT_EQ(Field("main.num").lastEvent, "enter");
    EXPECT_FALSE(Field("main.num").leaveRaised);
    Press(600, 600);
    Pass();
    EXPECT_TRUE(IsGuiEvent("main.num", "leave", raised));
    EXPECT_TRUE(Field("main.num").leaveRaised);
    Tick(600, 600, 0x2);
    Pass();
    EXPECT_FALSE(IsGuiEvent("main.num", "leave"));
    // A field that was never active raises neither.
    EXPECT_EQ(Field("main.hx").lastEvent, "");
}

// The edit box updates as every tag does: a change nobody forced arms the redraw once and goes
// into the snapshot, a passive box leaves its children alone, and a box that holds the keyboard
// is dirty at every update, passive or not.
TEST_F(EditTag, UpdatesAsEveryTagDoes)
{
    Start(Fields);
    Tedit& e = Field("main.hx");
    ASSERT_FALSE(e.model->HasFocus());
    e.Update(true);
    e.redrawCountdown = 0;
    e.rect.right += 5;
    e.Update(false);
    EXPECT_EQ(e.redrawCountdown, 3);
    e.redrawCountdown = 0;
    e.Update(false);
    EXPECT_EQ(e.redrawCountdown, 0);
    EXPECT_FALSE(e.IsDirty(0));

    Sx<IQtmlTag> child(new TestTag("c"));
    child->parent = &e;
    e.children.Append(child);
    child->redrawCountdown = 0;
    e.passive = true;
    e.Update(true);
    EXPECT_EQ(child->redrawCountdown, 0);
    e.passive = false;
    e.Update(false);
    EXPECT_EQ(child->redrawCountdown, 3);

    const QtmlRect r = Field("main.num").rect;
    ClickPass(r.left + 2, r.top + 2);
    Tedit& focused = Field("main.num");
    ASSERT_TRUE(focused.model->HasFocus());
    focused.passive = true;
    EXPECT_TRUE(focused.IsDirty(0));
    focused.passive = false;
    focused.redrawCountdown = 0;
    focused.Update(false);
    EXPECT_EQ(focused.redrawCountdown, 3);
}

TEST_F(EditTag, ATreeCellTakesTheFocusOnlyThroughItsRowAndWritesBack)
{
    Start(Fields);
    Tedit& e = Field("main.tr");
    Sx<UList> entry(new UList());
    entry->SetCells({"first", "OK"});
    e.BindCell(entry, 1);
    const QtmlRect r = e.rect;
    QtmlRect clip{0, 0, 1024, 768};
    U32 flags = 0;
    Press(r.left + 2, r.top + 2);
    (void)e.HandleInput(true, clip, 1, &flags);
    EXPECT_FALSE(e.model->HasFocus());
    flags = 0x2000;
    clip = {0, 0, 1024, 768};
    (void)e.HandleInput(true, clip, 1, &flags);
    EXPECT_TRUE(e.model->HasFocus());
    EXPECT_EQ(flags, 0x2000u);
    Key(keyboard, '7', true);
    Tick(r.left + 2, r.top + 2);
    clip = {0, 0, 1024, 768};
    (void)e.HandleInput(true, clip, 1, &flags);
    Key(keyboard, '7', false);
    Key(keyboard, 0x0D, true);
    Tick(r.left + 2, r.top + 2);
    clip = {0, 0, 1024, 768};
    (void)e.HandleInput(true, clip, 1, &flags);
    EXPECT_EQ(flags, 0x2000u | 0x10000u);
    EXPECT_EQ(entry->GetCells()[1], "7OK");
    EXPECT_EQ(entry->GetCells()[0], "first");
}

TEST_F(EditTag, ADropDownSelectionShowsThePickedRow)
{
    Start(DropDowns);
    for (const char* path : {"main.dd.list", "main.de.list", "main.other.list"}) {
        IQtmlTag& list = *FindTag(path);
        AddRow(list, {"Alpha"});
        AddRow(list, {"Beta", "second"});
        AddRow(list, {});
    }
    Pass();
    FindTag("main.dd.list")->SetState(1);
    FindTag("main.de.list")->SetState(4); // modulo the three rows
    FindTag("main.other.list")->SetState(0);
    Pass();
    EXPECT_EQ(FindTag("main.dd.selection")->GetTextProperty("text").GetString(), "Beta");
    EXPECT_EQ(FindTag("main.dd.list")->GetState(), 1); // a text leaves the pick
    EXPECT_EQ(Text("main.de.selection"), "Beta");
    EXPECT_EQ(FindTag("main.de.list")->GetState(), -1); // an edit takes it once
    EXPECT_EQ(FindTag("main.other.plain")->GetTextProperty("text").GetString(), "");
    // A row without cell texts shows nothing new.
    FindTag("main.dd.list")->SetState(2);
    Pass();
    EXPECT_EQ(FindTag("main.dd.selection")->GetTextProperty("text").GetString(), "Beta");
}
// A file tree whose rows show a name and an editable label, as the list view fills them.
const std::string RenameTree = "<win=$main dw=512 dh=512>\n<tree=files x=10 y=10 w=300 h=200 indent=0>\n"
                               "<item=folder l=0 r=0 y=0 h=18>\n<div x=0 y=0 w=100 h=18>\n"
                               "<text=name l=0 r=0 t=0 b=0/>\n</div>\n</item>\n"
                               "<item=leaf l=0 r=0 y=0 h=18>\n<div x=0 y=0 w=100 h=18>\n"
                               "<text=name l=0 r=0 t=0 b=0/>\n</div>\n<div x=100 y=0 w=150 h=18>\n"
                               "<edit=label l=0 r=0 t=0 b=0 special=tree/>\n</div>\n</item>\n</tree>\n</win>\n";

S32 Rereads = 0;
BIT Reread(UList&)
{
    ++Rereads;
    return false;
}

// A row's edit cell is bound to its entry's text: setting the field's text, and editing it after
// a slow second click on its row, write into the entry; the tree hears of the rename and the
// next rebuild shows the edited text.
TEST_F(EditTag, AnEditedRowCellIsWrittenBackIntoItsEntry)
{
    Start(RenameTree);
    Sx<IQtmlTag> tree = FindTag("main.files");
    const Sx<UList> root(new UList(true));
    const Sx<UList> dir(new UList(true));
    root->AddChild(dir, true);
    dir->SetCells({"dir"});
    dir->rereadHook = &Reread;
    const Sx<UList> file(new UList());
    file->SetCells({"a.txt", "old"});
    dir->AddChild(file);
    RegisterListView(tree, root, {}, -1);
    Pass();
    ASSERT_EQ(tree->children.Size(), 2u);
    IQtmlTag& row = *tree->children.At(1);
    ASSERT_FALSE(row.rowPending);
    Tedit& label = static_cast<Tedit&>(*Find(row, "label"));
    ASSERT_TRUE(label.IsTedit());
    EXPECT_EQ(label.GetStringProperty("text"), "old");
    EXPECT_EQ(file->cellTags, (std::vector<IQtmlTag*>{Find(row, "name"), &label}));
    EXPECT_EQ(label.BoundCell(), &file->GetCells()[1]);
    label.SetText("set");
    EXPECT_EQ(file->GetCells(), (std::vector<std::string>{"a.txt", "set"}));

    // A click selects the row; a click on the label half a second later edits it.
    const QtmlRect r = label.rect;
    ClickPass(r.left - 50, r.top + 2);
    for (int i = 0; i < 31; ++i) {
        Tick(r.left - 50, r.top + 2);
        Pass();
    }
    Rereads = 0;
    ClickPass(r.left + 2, r.top + 2);
    ASSERT_TRUE(label.model->HasFocus());
    KeyPass('7');
    KeyPass(0x0D);
    EXPECT_EQ(file->GetCells(), (std::vector<std::string>{"a.txt", "7set"}));
    EXPECT_EQ(Rereads, 1); // the rename row's folder was asked to read itself again
    RefreshListView(tree);
    Pass();
    EXPECT_EQ(Find(*tree->children.At(1), "label")->GetStringProperty("text"), "7set");
    ReleaseListView(tree);
}
} // namespace
