// List views: UList trees bound to multi and tree tags of inline markup, the rows they make and the
// cells a row fills from its entry when it first comes on screen.
#include "RGUI/CRavenGUI.h"

#include "ListTagFixture.h"
#include "Main/Engine/CSpriteInstance.h"
#include "RGUI/UList.h"
#include "TagTree.h"

#include <gtest/gtest.h>

#include <allegro.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace
{
using CRavenGUI::FillListView;
using CRavenGUI::GetListViewIndex;
using CRavenGUI::RebuildListView;
using CRavenGUI::RefreshListView;
using CRavenGUI::RegisterListView;
using CRavenGUI::ReleaseListView;
using CRavenGUI::UpdateListView;

Sx<UList> Node(std::vector<std::string> cells = {}, BIT folder = false)
{
    Sx<UList> node(new UList(folder));
    node->SetCells(std::move(cells));
    return node;
}

Sx<UList> Add(const Sx<UList>& parent, std::vector<std::string> cells = {}, BIT folder = false)
{
    Sx<UList> node = Node(std::move(cells), folder);
    parent->AddChild(node, folder);
    return node;
}

U32 Calls = 0;
void Count(Sx<UList>&, U32) { ++Calls; }

class ListViewTest : public ListTagTest
{
protected:
    void TearDown() override
    {
        live.Release();
        ListTagTest::TearDown();
    }
    // The markup's live copy, as the GUI shows it.
    void Show(const std::string& inner)
    {
        made = Build(inner);
        ASSERT_TRUE(made);
        live = made->Clone(nullptr);
        live->Layout(0, 0, 800, 600, 1, true, {0, 0, 800, 600});
    }
    Sx<IQtmlTag> Tag(const std::string& id) { return Sx<IQtmlTag>(Find(*live, id)); }
    // Each row as "template:index:depth:indent".
    static std::vector<std::string> Rows(const IQtmlTag& list)
    {
        std::vector<std::string> rows;
        for (const Sx<IQtmlTag>& row : list.children.Items()) {
            const Titem& item = dynamic_cast<const Titem&>(*row);
            rows.push_back(item.tagId + ":" + std::to_string(item.itemIndex) + ":" + std::to_string(item.rowDepth) +
                           ":" + std::to_string(item.rowIndent));
        }
        return rows;
    }

    Sx<IQtmlTag> made;
    Sx<IQtmlTag> live;
};

const std::string Lists = "<win=w>\n"
                          "<multi=m x=0 y=0 w=300 h=200>\n<item=a l=0 r=0 y=0 h=10>\n</item>\n"
                          "<item=b l=0 r=0 y=0 h=10>\n</item>\n<item=c l=0 r=0 y=0 h=10>\n</item>\n</multi>\n"
                          "<multi=many mode=multi x=0 y=0 w=300 h=200>\n<item=r l=0 r=0 y=0 h=10>\n</item>\n"
                          "</multi>\n"
                          "<tree=t x=0 y=300 w=300 h=200 indent=12>\n<item=folder l=0 r=0 y=0 h=10>\n</item>\n"
                          "<item=leaf l=0 r=0 y=0 h=10>\n</item>\n</tree>\n"
                          "<multi=cols x=0 y=0 w=300 h=200>\n<item=columns l=0 r=0 y=0 h=12>\n</item>\n"
                          "<item=line mode=columns l=0 r=0 y=0 h=10>\n</item>\n</multi>\n"
                          "<text=plain/>\n</win>\n";

TEST_F(ListViewTest, TreeRowsFollowFoldersAndTheirState)
{
    Show(Lists);
    const Sx<UList> root = Node({}, true);
    const Sx<UList> f = Add(root, {"F"}, true);
    const Sx<UList> x = Add(f, {"x"});
    const Sx<UList> y = Add(f, {"y"});
    const Sx<UList> z = Add(root, {"z"});
    const Sx<IQtmlTag> tree = Tag("t");
    RegisterListView(tree, root, {}, -1);
    EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"folder:0:0:0", "leaf:1:1:12", "leaf:2:1:12", "leaf:3:0:0"}));
    // Rows and entries know each other; the row numbers run on.
    EXPECT_EQ(z->GetRowTag().Get(), tree->children.At(3).Get());
    EXPECT_EQ(z->GetRowNumber(), 3);
    EXPECT_EQ(tree->children.At(3)->listEntry.Get(), z.Get());
    EXPECT_EQ(tree->children.At(1)->rowRoot.Get(), f.Get());
    // Each row lies one pixel below the one before.
    EXPECT_EQ(tree->children.At(1)->rect.top, tree->children.At(0)->rect.bottom + 1);

    f->SetExpanded(false);
    RefreshListView(tree);
    EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"folder:0:0:0", "leaf:1:0:0"}));
    EXPECT_EQ(z->GetRowNumber(), 1);
    // The rows of the last build went: the entries forget them.
    EXPECT_FALSE(x->GetRowTag());

    // A hidden entry hides its subtree; the rows after it close up.
    f->SetExpanded(true);
    f->SetShown(false);
    RefreshListView(tree);
    EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"leaf:0:0:0"}));
    EXPECT_EQ(z->GetRowNumber(), 0);

    // A list that holds its own folder again ends there.
    f->SetShown(true);
    x->AddChild(f, true);
    RefreshListView(tree);
    EXPECT_EQ(Rows(*tree), (std::vector<std::string>{"folder:0:0:0", "folder:1:1:12", "folder:2:2:24", "leaf:3:1:12",
                                                     "leaf:4:0:0"}));
    x->GetChildren().clear();

    // A closed root shows nothing.
    root->SetExpanded(false);
    RefreshListView(tree);
    EXPECT_EQ(tree->children.Size(), 0u);

    UpdateListView(tree, 7);
    EXPECT_EQ(GetListViewIndex(tree), 7);
}

TEST_F(ListViewTest, MultiRowsFromTheViewTemplate)
{
    Show(Lists);
    const Sx<UList> root = Node();
    for (const char* name : {"p", "q", "r"})
        (void)Add(root, {name});
    Add(root->GetEntry(1), {"nested"})->SetState(0x5);
    const Sx<IQtmlTag> list = Tag("m");
    RegisterListView(list, root, {}, 4);
    // Nested entries flatten without indent; a row's index is its place among its siblings.
    EXPECT_EQ(Rows(*list), (std::vector<std::string>{"a:0:0:0", "a:1:0:0", "a:0:0:0", "a:2:0:0"}));
    EXPECT_EQ(list->children.At(2)->rowNumber, 2);
    // The entry's flag word is the row's one selection word.
    const IQtmlTag& nested = *list->children.At(2);
    EXPECT_EQ(nested.selectionBits, std::vector<U32>{0x5});
    EXPECT_EQ(nested.TestSelBit(0) + 2 * nested.TestSelBit(1) + 4 * nested.TestSelBit(2), 5u);
    // Select mode: the state given is reset by the build.
    EXPECT_EQ(list->GetState(), -1);

    UpdateListView(list, 2);
    EXPECT_EQ(GetListViewIndex(list), 2);
    EXPECT_EQ(Rows(*list), (std::vector<std::string>{"c:0:0:0", "c:1:0:0", "c:0:0:0", "c:2:0:0"}));
    for (const S32 view : {3, -1}) {
        UpdateListView(list, view);
        EXPECT_EQ(list->children.Size(), 0u) << view;
    }
    UpdateListView(list, 0);
    list->SetState(1);
    RefreshListView(list);
    EXPECT_EQ(list->GetState(), -1);

    // Multi mode: the selection words are cleared, not shortened.
    const Sx<IQtmlTag> many = Tag("many");
    many->SetSelBit(40, 1);
    RegisterListView(many, root, {}, -1);
    EXPECT_EQ(many->selectionBits, (std::vector<U32>{0, 0}));
    EXPECT_EQ(many->GetState(), -1);
}

TEST_F(ListViewTest, HeaderRowAfterColumnRows)
{
    Show(Lists);
    const Sx<UList> root = Node();
    (void)Add(root, {"one"});
    (void)Add(root, {"two"});
    const Sx<IQtmlTag> cols = Tag("cols");
    RegisterListView(cols, root, {}, -1);
    EXPECT_EQ(Rows(*cols), (std::vector<std::string>{"line:0:0:0", "line:1:0:0", "columns:-2:0:0"}));
    // The header is pinned at the top, the lines below it.
    EXPECT_EQ(cols->children.At(2)->rect.top, 0);
    EXPECT_EQ(cols->children.At(0)->rect.top, 12);
    // A multi list without a header template gets none.
    const Sx<IQtmlTag> plain = Tag("m");
    RegisterListView(plain, root, {}, -1);
    EXPECT_EQ(plain->children.Size(), 2u);
}

TEST_F(ListViewTest, FileListViews)
{
    Show("<win=w>\n<multi=files x=0 y=0 w=300 h=200>\n<item=$columns l=0 r=0 y=0 h=14>\n</item>\n"
         "<item=details mode=columns l=0 r=0 y=0 h=10>\n</item>\n<item=tiles mode=tiles x=0 y=0 w=60 h=60>\n"
         "</item>\n<item=thumbs mode=tiles x=0 y=0 w=120 h=90>\n</item>\n</multi>\n</win>\n");
    const Sx<UList> root = Node();
    for (const char* name : {"a", "b", "c", "d", "e"})
        (void)Add(root, {name});
    const Sx<IQtmlTag> files = Tag("files");
    RegisterListView(files, root, {}, -1);
    // Details: five lines under the pinned header.
    ASSERT_EQ(files->children.Size(), 6u);
    EXPECT_EQ(files->children.At(5)->tagId, "columns");
    EXPECT_EQ(files->children.At(5)->rect.top, 0);
    EXPECT_EQ(files->children.At(0)->rect.top, 14);
    EXPECT_EQ(files->children.At(4)->rect.top, 14 + 4 * 10);
    // Tiles: four a line in 300 pixels, no header; thumbnails: two a line.
    UpdateListView(files, 1);
    ASSERT_EQ(files->children.Size(), 5u);
    EXPECT_EQ(files->children.At(4)->rect.top, 60);
    EXPECT_EQ(files->children.At(4)->rect.left, 0);
    UpdateListView(files, 2);
    EXPECT_EQ(files->children.At(2)->rect.top, 90);
    UpdateListView(files, 3);
    EXPECT_EQ(files->children.Size(), 0u);
}

TEST_F(ListViewTest, WrongTagsAndMissingBindings)
{
    Show(Lists);
    const Sx<UList> root = Node();
    (void)Add(root, {"one"});
    const Sx<IQtmlTag> text = Tag("plain");
    {
        QtmlBoxes shown;
        RegisterListView(text, root, {&Count}, -1);
        UpdateListView(text, 1);
        EXPECT_EQ(GetListViewIndex(text), 0);
        EXPECT_EQ(shown.Take(), "Message box: Debug Message\nError registering list. Incompatible tag type.\n"
                                "Message box: Debug Message\nError updating list view. Incompatible tag type.\n"
                                "Message box: Debug Message\nError getting list view. Incompatible tag type.\n");
    }
    EXPECT_FALSE(text->listBinding);
    EXPECT_EQ(text->listCallbacks[0], nullptr);

    // Nothing bound: a refresh keeps what the list shows.
    Sx<IQtmlTag> list = Tag("m");
    RefreshListView(list);
    EXPECT_EQ(list->children.Size(), 0u);
    RegisterListView(list, root, {&Count, nullptr, nullptr, &Count}, -1);
    // The binding and the row (its entry's parent node) hold the list.
    EXPECT_EQ(root.Count(), 3);
    ReleaseListView(list);
    EXPECT_FALSE(list->listBinding);
    EXPECT_EQ(list->children.Size(), 0u);
    EXPECT_EQ(list->listCallbacks[3], &Count);
    RebuildListView(list, {});
    EXPECT_EQ(list->children.Size(), 0u);

    // A list given directly fills the shared-row store and leaves the binding alone.
    RegisterListView(list, root, {}, -1);
    const Sx<UList> other = Node();
    (void)Add(other, {"x"});
    (void)Add(other, {"y"});
    RebuildListView(list, other);
    EXPECT_EQ(list->popupChildren.Size(), 2u);
    EXPECT_EQ(list->children.Size(), 1u);
    EXPECT_EQ(list->listBinding.Get(), root.Get());
}

TEST_F(ListViewTest, RowsDoNotKeepTheirListAlive)
{
    Show(Lists);
    const Sx<UList> root = Node();
    const Sx<UList> entry = Add(root, {"one"});
    Sx<IQtmlTag> list = Tag("m");
    RegisterListView(list, root, {}, -1);
    ASSERT_EQ(list->children.Size(), 1u);
    IQtmlTag* row = list->children.At(0).Get();
    EXPECT_FALSE(row->rowSource1.IsCounted());
    EXPECT_EQ(row->rowSource1.Get(), list.Get());
    // The template's newest copy is the row: FindTag answers it.
    EXPECT_EQ(CRavenGUI::FindTag("w.m.a").Get(), row);
    // The trees go while something else holds the row: its links to the list go with the list.
    Sx<IQtmlTag> kept(row);
    list.Release();
    live.Release();
    made.Release();
    ResetQtmlMarkup();
    EXPECT_FALSE(kept->rowSource1);
    EXPECT_FALSE(kept->rowSource2);
    EXPECT_EQ(entry->GetRowTag().Get(), row);
    // The row goes last: the entry forgets it, and nothing else holds the list.
    kept.Release();
    EXPECT_FALSE(entry->GetRowTag());
    EXPECT_EQ(root.Count(), 1);
}

// ---- Row cells --------------------------------------------------------------------------------

const std::string CellMarkup =
    "<tag=colorbox>\n<rect=edge/>\n<rectfill=fill/>\n<text=value/>\n</tag>\n"
    "<tag=dropdownbox>\n<text=shown/>\n<win dw=100 dh=100>\n<multi=list x=0 y=0 w=100 h=100>\n"
    "<item=choice l=0 r=0 y=0 h=10>\n</item>\n</multi>\n</win>\n</tag>\n"
    "<win=w>\n"
    "<multi=files x=0 y=0 w=400 h=300>\n<item=file l=0 r=0 y=0 h=20>\n"
    "<div=d0>\n<bmp=icon/>\n</div>\n<div=d1>\n<text=name/>\n</div>\n<div=d2>\n<text=type/>\n</div>\n"
    "<div=d3>\n<text=made/>\n</div>\n<div=d4>\n<text=changed/>\n</div>\n<div=d5>\n<rectfill=hi/>\n</div>\n"
    "<text=loose/>\n</item>\n</multi>\n"
    "<multi=colours x=0 y=0 w=400 h=300>\n<item=c l=0 r=0 y=0 h=20>\n<div=b>\n<colorbox=box>\n</colorbox>\n"
    "</div>\n<div=e>\n<rect=frame/>\n</div>\n</item>\n</multi>\n"
    "<multi=layers x=0 y=0 w=400 h=300>\n<item=l l=0 r=0 y=0 h=20>\n<div=dd>\n<dropdownbox=drop>\n"
    "</dropdownbox>\n</div>\n</item>\n</multi>\n"
    "<multi=choices>\n<item=option l=0 r=0 y=0 h=10>\n<div=o>\n<text=label/>\n</div>\n</item>\n</multi>\n"
    "</win>\n";

std::string TextOf(IQtmlTag& tag) { return tag.GetTextProperty("text").GetString(); }

TEST_F(ListViewTest, FileRowCellsTakeTextsAndImagesInOrder)
{
    Show(CellMarkup);
    BITMAP* first = create_bitmap(4, 4);
    BITMAP* second = create_bitmap(4, 4);
    const QtmlBitmapList vector;
    const Sx<UList> root = Node();
    const Sx<UList> plain = Add(root, {"a.txt", "Text", "2026-01-01", "2026-02-02"});
    plain->SetImages({first, second});
    const Sx<UList> drawn = Add(root, {"b.svg"});
    drawn->SetBitmapSet(&vector);
    drawn->SetImages({first});
    const Sx<UList> animated = Add(root, {"c"});
    animated->SetIcon(Sx<CSpriteInstance>(new CSpriteInstance(Sx<DAnimation>())));
    animated->SetFillColor(0xFF123456);
    const Sx<UList> folder = Add(root, {"dir"}, true);
    folder->SetImages({first, second});
    const Sx<UList> closed = Add(root, {"shut"}, true);
    closed->SetExpanded(false);
    closed->SetImages({first, second});

    const Sx<IQtmlTag> files = Tag("files");
    RegisterListView(files, root, {}, -1);
    ASSERT_EQ(files->children.Size(), 5u);
    IQtmlTag& row = *files->children.At(0);
    EXPECT_FALSE(row.rowPending);
    EXPECT_EQ(TextOf(*Find(row, "name")), "a.txt");
    EXPECT_EQ(TextOf(*Find(row, "changed")), "2026-02-02");
    EXPECT_EQ(plain->cellTags, (std::vector<IQtmlTag*>{Find(row, "name"), Find(row, "type"), Find(row, "made"),
                                                        Find(row, "changed")}));
    EXPECT_EQ(Find(row, "made")->listEntry.Get(), plain.Get());
    EXPECT_EQ(Find(row, "d3")->rowNumber, 0);
    // A text outside a div is left as cloned.
    EXPECT_FALSE(Find(row, "loose")->listEntry);
    Tbmp& icon = As<Tbmp>(Find(row, "icon"));
    EXPECT_EQ(icon.Property("bmp").Access<BITMAP*>(), first);
    // No fill colour given: the theme colour stays.
    EXPECT_EQ(As<Trectfill>(Find(row, "hi")).colorOverride, QtmlNoColourOverride);

    // Too few texts leave the later cells as the template made them.
    IQtmlTag& vectorRow = *files->children.At(1);
    EXPECT_EQ(drawn->cellTags.size(), 1u);
    EXPECT_EQ(As<Tbmp>(Find(vectorRow, "icon")).Property("vec").Access<const QtmlBitmapList*>(), &vector);

    IQtmlTag& spriteRow = *files->children.At(2);
    Tbmp& spriteCell = As<Tbmp>(Find(spriteRow, "icon"));
    EXPECT_EQ(spriteCell.sprite.Get(), animated->GetIcon().Get());
    EXPECT_EQ(animated->GetIcon()->GetOwner(), &spriteCell);
    EXPECT_EQ(As<Trectfill>(Find(spriteRow, "hi")).colorOverride, 0xFF123456u);

    // Folders: the open image, or the closed one.
    EXPECT_EQ(As<Tbmp>(Find(*files->children.At(3), "icon")).Property("bmp").Access<BITMAP*>(), second);
    EXPECT_EQ(As<Tbmp>(Find(*files->children.At(4), "icon")).Property("bmp").Access<BITMAP*>(), first);
    live.Release();
    destroy_bitmap(first);
    destroy_bitmap(second);
}

TEST_F(ListViewTest, ColourBoxAndEdgeColour)
{
    Show(CellMarkup);
    const Sx<UList> root = Node();
    const Sx<UList> entry = Add(root);
    entry->SetColorValue(0x12345678FFFF6A00ull);
    entry->SetLineColor(0xFF00FF00);
    const Sx<UList> unset = Add(root);
    const Sx<IQtmlTag> list = Tag("colours");
    RegisterListView(list, root, {}, -1);
    IQtmlTag& row = *list->children.At(0);
    EXPECT_EQ(TextOf(*Find(row, "value")), "0xFFFF6A00");
    EXPECT_EQ(As<Ttext>(Find(row, "value")).contrastColour, 0xFFFF6A00u);
    EXPECT_EQ(As<Trectfill>(Find(row, "fill")).colorValue, 0x12345678FFFF6A00ull);
    EXPECT_EQ(As<Trect>(Find(row, "frame")).colorOverride, 0xFF00FF00u);
    // The box's own frame is no cell of the row.
    EXPECT_EQ(As<Trect>(Find(row, "edge")).colorOverride, QtmlNoColourOverride);
    IQtmlTag& plain = *list->children.At(1);
    EXPECT_EQ(TextOf(*Find(plain, "value")), "0x00FF00FF");
    EXPECT_EQ(As<Trect>(Find(plain, "frame")).colorOverride, QtmlNoColourOverride);
}

TEST_F(ListViewTest, DropdownRowsShareOneChoiceStore)
{
    Show(CellMarkup);
    const Sx<UList> choices = Node();
    for (const char* name : {"Normal", "Add", "Multiply"})
        (void)Add(choices, {name});
    const Sx<UList> root = Node();
    root->SetChoiceList(choices, "w.choices");
    const Sx<UList> first = Add(root);
    first->SetChoice(2);
    const Sx<UList> second = Add(root);
    second->SetChoice(0);
    const Sx<IQtmlTag> layers = Tag("layers");
    RegisterListView(layers, root, {}, -1);
    ASSERT_EQ(layers->children.Size(), 2u);
    EXPECT_TRUE(layers->popupBuilt);
    ASSERT_EQ(layers->popupChildren.Size(), 3u);
    // The choices are rows of the choices list, held by the list whose rows show them.
    const Sx<IQtmlTag> store = layers->popupChildren.At(2);
    EXPECT_EQ(store->tagId, "option");
    EXPECT_EQ(store->listEntry.Get(), choices->GetEntry(2).Get());
    EXPECT_EQ(store->rowSource1.Get(), Find(*live, "choices"));
    EXPECT_EQ(store->rowSource2.Get(), layers.Get());

    IQtmlTag& popupA = *layers->children.At(0)->popupWindow;
    IQtmlTag& popupB = *layers->children.At(1)->popupWindow;
    EXPECT_NE(&popupA, &popupB);
    for (IQtmlTag* popup : {&popupA, &popupB}) {
        EXPECT_TRUE(popup->children.IsShared());
        EXPECT_TRUE(popup->rowsSupplied);
        EXPECT_EQ(&popup->children.Items(), &layers->popupChildren.Items());
    }
    EXPECT_EQ(popupA.GetState(), 2);
    EXPECT_EQ(popupB.GetState(), 0);
    // Built once per rebuild: the next rebuild makes them again.
    RefreshListView(layers);
    EXPECT_NE(layers->popupChildren.At(2).Get(), store.Get());
    EXPECT_EQ(layers->popupChildren.Size(), 3u);

    // Without live choices the popups show what the store holds.
    root->SetChoiceList({}, "w.choices");
    RefreshListView(layers);
    EXPECT_TRUE(layers->popupBuilt);
    EXPECT_EQ(layers->popupChildren.Size(), 3u);
}

// ---- Item copies ------------------------------------------------------------------------------

TEST_F(ListViewTest, LongListsFillOnlyTheRowsOnScreen)
{
    Show("<win=w>\n<multi=m x=0 y=0 w=300 h=600>\n<item=r l=0 r=0 y=0 h=30>\n<div=d>\n<text=n/>\n</div>\n"
         "</item>\n</multi>\n<track=ys/>\n</win>\n");
    const Sx<UList> root = Node();
    for (S32 k = 0; k < 10000; ++k)
        (void)Add(root, {std::to_string(k)});
    Tmulti& list = As<Tmulti>(Find(*live, "m"));
    const Sx<IQtmlTag> tag(&list);
    RegisterListView(tag, root, {}, -1);
    ASSERT_EQ(list.children.Size(), 10000u);
    const auto filled = [&] {
        std::vector<S32> rows;
        for (std::size_t k = 0; k < list.children.Size(); ++k)
            if (!list.children.At(k)->rowPending)
                rows.push_back(S32(k));
        return rows;
    };
    std::vector<S32> shown = filled();
    ASSERT_EQ(shown.size(), 20u);
    EXPECT_EQ(shown.back(), 19);
    EXPECT_EQ(list.children.At(19)->children.Size(), 1u);
    EXPECT_EQ(list.children.At(20)->children.Size(), 0u);

    // Scrolled by half a row: the row partly above the screen stays, one more comes in.
    list.yBar = Sx<IQtmlTag>(Find(*live, "ys"));
    (void)list.yBar->SetIntProperty("pos", 15);
    live->Layout(0, 0, 800, 600, 1, true, {0, 0, 800, 600});
    shown = filled();
    EXPECT_EQ(shown.size(), 21u);
    EXPECT_EQ(TextOf(*Find(*list.children.At(20), "n")), "20");
    (void)list.yBar->SetIntProperty("pos", 3000);
    live->Layout(0, 0, 800, 600, 1, true, {0, 0, 800, 600});
    EXPECT_EQ(filled().size(), 41u);
    EXPECT_FALSE(list.children.At(100)->rowPending);
    EXPECT_TRUE(list.children.At(99)->rowPending);
    list.yBar.Release();
}

// A list longer than the row limit makes rows only around its view. Two lists of the same
// entries, one with a row per entry and one windowed, must agree on every row the window holds:
// its place, its entry, its cell text, the header and the content size, wherever they scroll.
TEST_F(ListViewTest, AWindowedListLaysOutItsRowsAsTheFullList)
{
    struct Case
    {
        const char* mode;
        const char* items;
    };
    const Case cases[] = {
        {"lines", "<item=r mode=lines l=0 r=0 y=0 h=30>\n<div=d>\n<text=n/>\n</div>\n</item>\n"},
        {"columns", "<item=$columns mode=columns l=0 r=0 y=0 h=24>\n<div=d>\n<text=n/>\n</div>\n</item>\n"
                    "<item=r mode=columns l=0 r=0 y=0 h=30>\n<div=d>\n<text=n/>\n</div>\n</item>\n"},
        {"tiles", "<item=r mode=tiles x=0 y=0 w=70 h=40>\n<div=d>\n<text=n/>\n</div>\n</item>\n"},
    };
    constexpr S32 Count = 2000;
    for (const Case& c : cases) {
        std::string markup = "<win=w>\n";
        for (const char* id : {"full", "part"})
            markup += std::string("<multi=") + id + " x=0 y=0 w=300 h=600 mode=multi>\n" + c.items + "</multi>\n<track=" +
                      id + "bar/>\n";
        Show(markup + "</win>\n");
        const Sx<UList> root = Node();
        for (S32 k = 0; k < Count; ++k)
            (void)Add(root, {std::to_string(k)});
        Tmulti& full = As<Tmulti>(Find(*live, "full"));
        Tmulti& part = As<Tmulti>(Find(*live, "part"));
        SetWindowedRowLimit_(1'000'000);
        RegisterListView(Sx<IQtmlTag>(&full), root, {}, -1);
        SetWindowedRowLimit_(100);
        RegisterListView(Sx<IQtmlTag>(&part), root, {}, -1);
        SetWindowedRowLimit_(16384);
        ASSERT_FALSE(full.Windowed()) << c.mode;
        ASSERT_TRUE(part.Windowed()) << c.mode;
        full.yBar = Sx<IQtmlTag>(Find(*live, "fullbar"));
        part.yBar = Sx<IQtmlTag>(Find(*live, "partbar"));

        for (const S32 pos : {0, 15, 9000, 29000, 59000}) {
            for (Tmulti* list : {&full, &part})
                (void)list->yBar->SetIntProperty("pos", pos);
            // Twice: a new row takes its size from its first layout.
            for (int pass = 0; pass < 2; ++pass)
                live->Layout(0, 0, 800, 600, 1, true, {0, 0, 800, 600});
            const std::string at = std::string(c.mode) + " at " + std::to_string(pos);
            EXPECT_EQ(part.contentHeight, full.contentHeight) << at;
            EXPECT_EQ(part.contentWidth, full.contentWidth) << at;
            ASSERT_EQ(full.children.Size() - full.RowCount(), part.children.Size() - part.RowCount()) << at;
            EXPECT_LE(part.RowCount(), 400u) << at; // of 2,000

            if (full.RowCount() < full.children.Size()) {
                EXPECT_EQ(part.children.At(part.RowCount())->rect, full.children.At(full.RowCount())->rect) << at;
            }
            BIT inView = false;
            for (std::size_t k = 0; k < part.RowCount(); ++k) {
                IQtmlTag& row = *part.children.At(k);
                IQtmlTag& same = *full.children.At(part.PositionOf(k));
                ASSERT_EQ(row.listEntry.Get(), same.listEntry.Get()) << at << " row " << k;
                EXPECT_EQ(row.rect, same.rect) << at << " row " << k;
                EXPECT_EQ(row.rowPending, same.rowPending) << at << " row " << k;
                if (!row.rowPending) {
                    EXPECT_EQ(TextOf(*Find(row, "n")), TextOf(*Find(same, "n"))) << at << " row " << k;
                }
                inView = inView || (row.rect.bottom > part.rect.top && row.rect.top < part.rect.bottom);
            }
            if (pos + 600 <= full.contentHeight) {
                EXPECT_TRUE(inView) << at;
            }
        }

        // Selection by position: the same bits give the same entries.
        for (Tmulti* list : {&full, &part}) {
            list->SetSelBit(5, 1);
            list->SetSelBit(1999, 1);
        }
        std::vector<Sx<UList>> picked = part.GetSelectedItems();
        ASSERT_EQ(picked.size(), 2u) << c.mode;
        EXPECT_EQ(picked[0]->GetCells()[0], "5") << c.mode;
        EXPECT_EQ(picked[1]->GetCells()[0], "1999") << c.mode;
        picked = full.GetSelectedItems();
        ASSERT_EQ(picked.size(), 2u) << c.mode;
        EXPECT_EQ(picked[1]->GetCells()[0], "1999") << c.mode;

        // Released, it makes no rows; bound again to a short list, a row per entry again.
        full.yBar.Release();
        part.yBar.Release();
        Sx<IQtmlTag> held(&part);
        ReleaseListView(held);
        live->Layout(0, 0, 800, 600, 1, true, {0, 0, 800, 600});
        EXPECT_EQ(part.children.Size(), 0u) << c.mode;
        root->Resize(10);
        RegisterListView(held, root, {}, -1);
        EXPECT_FALSE(part.Windowed()) << c.mode;
        EXPECT_EQ(part.RowCount(), 10u) << c.mode;
        live.Release();
    }
}

TEST_F(ListViewTest, RowsOffTheScreenKeepTheirOwnStateUntilTheyShow)
{
    Show("<win=w>\n<multi=m mode=multi x=0 y=0 w=300 h=600>\n<item=r l=0 r=0 y=0 h=30>\n<div=d>\n<text=n/>\n"
         "</div>\n</item>\n</multi>\n<track=ys/>\n</win>\n");
    const Sx<UList> root = Node();
    for (S32 k = 0; k < 100; ++k)
        (void)Add(root, {std::to_string(k)});
    root->GetEntry(60)->SetState(1);
    Tmulti& list = As<Tmulti>(Find(*live, "m"));
    const Sx<IQtmlTag> tag(&list);
    RegisterListView(tag, root, {}, -1);
    ASSERT_EQ(list.children.Size(), 100u);
    IQtmlTag& shown = *list.children.At(0);
    IQtmlTag& a = *list.children.At(50);
    IQtmlTag& b = *list.children.At(51);
    // A filled row's snapshot counts its cells; a waiting row has none and no popup rows.
    ASSERT_FALSE(shown.rowPending);
    ASSERT_TRUE(a.rowPending && b.rowPending);
    EXPECT_EQ(shown.snapshotChildCount, 1);
    EXPECT_EQ(a.snapshotChildCount, 0);
    EXPECT_EQ(a.children.Size(), 0u);
    EXPECT_EQ(a.popupChildren.Size(), 0u);
    EXPECT_THROW((void)a.children.At(0), std::out_of_range);
    EXPECT_TRUE(a.DiffersFromSnapshot()); // laid out since it was made
    // Each row's change detection is its own.
    a.Update(true);
    EXPECT_FALSE(a.DiffersFromSnapshot());
    EXPECT_TRUE(b.DiffersFromSnapshot());
    b.Update(true);
    a.Visible() = false;
    EXPECT_TRUE(a.DiffersFromSnapshot());
    EXPECT_FALSE(b.DiffersFromSnapshot());
    a.Visible() = true;
    // A row never filled keeps its entry's selection and shows its cells once scrolled to.
    EXPECT_EQ(list.children.At(60)->selectionBits, std::vector<U32>{1});
    list.yBar = Sx<IQtmlTag>(Find(*live, "ys"));
    (void)list.yBar->SetIntProperty("pos", 60 * 30);
    live->Layout(0, 0, 800, 600, 1, true, {0, 0, 800, 600});
    ASSERT_FALSE(list.children.At(60)->rowPending);
    EXPECT_EQ(TextOf(*Find(*list.children.At(60), "n")), "60");
    EXPECT_EQ(list.children.At(60)->snapshotChildCount, 1);
    EXPECT_EQ(list.children.At(60)->selectionBits, std::vector<U32>{1});
    list.yBar.Release();
}

TEST_F(ListViewTest, EmptyRowsStayUnfilled)
{
    Show("<win=w>\n<tree=t x=0 y=0 w=300 h=600>\n<item=r l=0 r=0 y=0 h=0>\n<div=d>\n<text=n/>\n</div>\n"
         "</item>\n</tree>\n</win>\n");
    const Sx<UList> root = Node();
    (void)Add(root, {"flat"});
    const Sx<IQtmlTag> tree = Tag("t");
    RegisterListView(tree, root, {}, -1);
    ASSERT_EQ(tree->children.Size(), 1u);
    EXPECT_TRUE(tree->children.At(0)->rowPending);
    EXPECT_EQ(tree->children.At(0)->children.Size(), 0u);
}
// ---- Sprites and removal by mark --------------------------------------------------------------

TEST_F(ListViewTest, ImageTagsOwnTheirSpriteWithoutHoldingIt)
{
    Show("<win=w>\n<bmp=b/>\n</win>\n");
    Tbmp& image = As<Tbmp>(Find(*live, "b"));
    const Sx<CSpriteInstance> first(new CSpriteInstance(Sx<DAnimation>()));
    image.SetSprite(first);
    EXPECT_EQ(first.Count(), 2);
    EXPECT_EQ(first->GetOwner(), &image);
    // The same instance again: only the owner is set again.
    first->SetOwner(nullptr);
    image.SetSprite(first);
    EXPECT_EQ(first.Count(), 2);
    EXPECT_EQ(first->GetOwner(), &image);
    // A new one replaces it; the old one keeps its owner until it is given another.
    const Sx<CSpriteInstance> second(new CSpriteInstance(Sx<DAnimation>()));
    image.SetSprite(second);
    EXPECT_EQ(first.Count(), 1);
    EXPECT_EQ(second->GetOwner(), &image);
    // None: the sprite goes, no owner is set.
    image.SetSprite({});
    EXPECT_FALSE(image.sprite);
    EXPECT_EQ(second.Count(), 1);
    // The tag going clears the owner of what it shows.
    image.SetSprite(second);
    live.Release();
    made.Release();
    ResetQtmlMarkup();
    EXPECT_EQ(second->GetOwner(), nullptr);
    EXPECT_EQ(second.Count(), 1);
}

TEST_F(ListViewTest, MarkedRowsGoFromTheShownList)
{
    Show(Lists);
    for (const char* id : {"m", "t"}) {
        const Sx<UList> bound = Node({}, true);
        (void)Add(bound, {"keep"});
        Add(bound, {"gone"})->MarkForRemoval();
        const Sx<UList> deep = Add(bound, {"folder"}, true);
        Add(deep, {"deep"})->MarkForRemoval();
        const Sx<IQtmlTag> tag = Tag(id);
        RegisterListView(tag, bound, {nullptr, nullptr, nullptr, &Count}, -1);
        Calls = 0;
        // Shown list empty: the bound list loses its marked entries at every depth at once.
        const auto remove = [&] {
            if (tag->IsTmulti())
                static_cast<Tmulti&>(*tag).RemoveMarkedRows();
            else
                static_cast<Ttree&>(*tag).RemoveMarkedRows();
        };
        remove();
        EXPECT_EQ(bound->CountEntries(), 2u) << id;
        EXPECT_EQ(deep->CountEntries(), 0u) << id;
        EXPECT_EQ(Calls, 0u) << id;
        // A copy of its own: marked entries are reported, and stay until the owner removes them.
        const Sx<UList> copy = Node();
        (void)Add(copy, {"a"});
        Add(copy, {"b"})->MarkForRemoval();
        Add(copy, {"c"})->MarkForRemoval();
        if (tag->IsTmulti())
            static_cast<Tmulti&>(*tag).clipboardSource = copy;
        else
            static_cast<Ttree&>(*tag).clipboardSource = copy;
        remove();
        EXPECT_EQ(Calls, 2u) << id;
        EXPECT_EQ(copy->CountEntries(), 3u) << id;
        // The bound list itself as the shown list: erased, not reported.
        if (tag->IsTmulti())
            static_cast<Tmulti&>(*tag).clipboardSource = bound;
        else
            static_cast<Ttree&>(*tag).clipboardSource = bound;
        bound->GetEntry(0)->MarkForRemoval();
        remove();
        EXPECT_EQ(bound->CountEntries(), 1u) << id;
        EXPECT_EQ(Calls, 2u) << id;
    }
}
} // namespace
