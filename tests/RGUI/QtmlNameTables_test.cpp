#include "RGUI/QtmlNameTables.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

TEST(QtmlNameTables, TagNamesAndContainers)
{
    EXPECT_EQ(FindQtmlTagName("qtml"), 0);
    EXPECT_TRUE(QtmlTagNameTable[0].container);
    EXPECT_EQ(FindQtmlTagName("Tree"), -1); // letter case counts
    for (const char* container : {"tree", "rsz", "area", "theme", "lang", "tag"})
        EXPECT_TRUE(QtmlTagNameTable[std::size_t(FindQtmlTagName(container))].container) << container;
    for (const char* single : {"text", "edit", "line", "color", "value", "font", "write", "image", "src"})
        EXPECT_FALSE(QtmlTagNameTable[std::size_t(FindQtmlTagName(single))].container) << single;
    // The factory builds none of the structure and declaration tags, and every name it builds
    // is built in.
    for (const char* consumed : {"qtml", "tag", "theme", "lang", "color", "image", "value", "font", "write", "src"})
        EXPECT_EQ(FindQtmlTagKind(consumed), -1) << consumed;
    for (std::string_view kind : QtmlTagKindTable)
        EXPECT_GE(FindQtmlTagName(kind), 0) << kind;
    EXPECT_EQ(QtmlTagFormText(QtmlTagNameTable[1]), "<win> and </win>");
    EXPECT_EQ(QtmlTagFormText(QtmlTagNameTable[32]), "<next/>");
}

// The vocabulary is made from the class rows and the placed markup tags: its first 38 names keep
// their fixed order (a new class's tag would follow them).
TEST(QtmlNameTables, TheVocabularyInItsOrder)
{
    const std::vector<std::string_view> expected = {
        "qtml", "win",  "tag",  "table", "big",   "exp",  "div",  "state", "multi", "item",  "check", "radio", "if",
        "tool", "theme", "lang", "color", "image", "value", "font", "write", "bmp",  "img",  "icon",  "rect",  "rectfill",
        "dock", "text", "bar",  "track", "src",   "sub",  "next", "tree",  "edit",  "line", "rsz",   "area"};
    ASSERT_GE(QtmlTagNameTable.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(QtmlTagNameTable[k].name, expected[k]) << k;
}

TEST(QtmlNameTables, ValueSlotsOfCommonAndCreationAttributes)
{
    const auto list = [](std::string_view name) {
        for (const QtmlCreationList& l : QtmlCreationLists)
            if (l.className == name)
                return l;
        return QtmlCreationList{};
    };
    EXPECT_EQ(QtmlValueSlot(list("Tdock"), "max"), 20);
    EXPECT_EQ(QtmlValueSlot(list("Twin"), "mode"), 17);
    EXPECT_EQ(QtmlValueSlot(list("Twin"), "x"), 0);
    EXPECT_EQ(QtmlValueSlot(list("Ttext"), "gpudl"), 13);
    EXPECT_EQ(QtmlValueSlot(list("Ttext"), "contrast"), 22);
    EXPECT_EQ(QtmlValueSlot(list("Tbig"), ""), 14); // the empty name of a class without its own
    EXPECT_EQ(QtmlValueSlot(list("Tbig"), "mode"), -1);
    // Every class's factory position follows its type test: T + the tag name, from Twin on.
    for (std::size_t k = 0; k < QtmlTagKindTable.size(); ++k)
        EXPECT_EQ(QtmlCreationLists[k + 2].className, "T" + std::string(QtmlTagKindTable[k]));
}
