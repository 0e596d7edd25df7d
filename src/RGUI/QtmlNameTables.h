#pragma once
// The markup's fixed vocabulary: the built-in tag names with their container flags, the names
// the tag factory builds, the attributes every tag accepts and each tag class's own creation
// attributes. Constant data, read by the lexer, the factory and the tag classes.

#include "Main/Types/QTypes.h"

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

struct QtmlTagName
{
    std::string_view name;
    BIT container; // written as an opening and a closing tag; otherwise self-closing
};

inline constexpr auto QtmlTagNameTable = std::to_array<QtmlTagName>({
    {"qtml", true},    {"win", true},    {"tag", true},     {"table", true},  {"big", true},    {"exp", true},
    {"div", true},     {"state", true},  {"multi", true},   {"item", true},   {"check", true},  {"radio", true},
    {"if", true},      {"tool", true},   {"theme", true},   {"lang", true},   {"color", false}, {"image", false},
    {"value", false},  {"font", false},  {"write", false},  {"bmp", false},   {"img", false},   {"icon", false},
    {"rect", false},   {"rectfill", false}, {"dock", false}, {"text", false}, {"bar", false},   {"track", false},
    {"src", false},    {"sub", false},   {"next", false},   {"tree", true},   {"edit", false},  {"line", false},
    {"rsz", true},     {"area", true},
});

// The attributes every tag accepts; position p fills value slot p.
inline constexpr std::array<std::string_view, 14> QtmlCommonAttrNames = {
    "x", "y", "w", "h", "l", "t", "r", "b", "c", "d", "tooltip", "enabled", "visible", "gpudl",
};

// One tag class's own creation attributes (made from its class row below); position q fills value
// slot 14 + q. A class without attributes of its own lists the empty name alone.
struct QtmlCreationList
{
    std::string_view className;
    std::array<std::string_view, 10> names;
    U32 count;
};

// A constant list of at most N names, written as a braced list; a longer one fails to compile.
template <std::size_t N>
struct QtmlNameRow
{
    std::array<std::string_view, N> names{};
    U32 count = 0;

    constexpr QtmlNameRow() = default;
    constexpr QtmlNameRow(std::initializer_list<std::string_view> list)
    {
        for (std::string_view name : list)
            names.at(count++) = name;
    }
};

struct QtmlClassRow
{
    std::string_view className;
    std::string_view tagName;
    QtmlNameRow<10> creation;
    QtmlNameRow<5> own;
};

// One row per tag class, in the order of QtmlClassKind: its class name, the tag name the factory
// builds it for (none for Tfolder and Tcustom), its own creation attributes (position q fills
// value slot 14 + q; a class without attributes of its own lists the empty name alone) and its
// own properties after "enabled", "visible" and "gpudl". The lists below are made from it.
inline constexpr auto QtmlTagClassRows = std::to_array<QtmlClassRow>({
    {"Tfolder", "", {""}, {}},
    {"Tcustom", "", {""}, {}},
    {"Twin", "win", {"dw", "dh", "dmode", "mode"}, {}},
    {"Ttable", "table", {"tw", "th"}, {"tw", "th", "tw_ex", "th_ex"}},
    {"Tbig", "big", {""}, {}},
    {"Texp", "exp", {"xonly", "yonly"}, {}},
    {"Tdiv", "div", {""}, {}},
    {"Tstate", "state", {"mode", "states", "bit"}, {}},
    {"Tmulti", "multi", {"mode"}, {}},
    {"Titem", "item", {"mode"}, {}},
    {"Tcheck", "check", {"mode", "act"}, {}},
    {"Tradio", "radio", {"mode", "act"}, {}},
    {"Tif", "if", {"state"}, {}},
    {"Ttool", "tool", {"docking", "color"}, {}},
    {"Tbmp", "bmp", {"color"}, {"bmp", "vec"}},
    {"Timg", "img", {"id", "color"}, {}},
    {"Ticon", "icon", {"id", "color", "index", "state"}, {}},
    {"Trect", "rect", {"color"}, {"color"}},
    {"Trectfill", "rectfill", {"color"}, {"color"}},
    {"Tdock", "dock", {"left", "top", "right", "bottom", "xtabs", "ytabs", "max"}, {"max"}},
    {"Ttext", "text", {"text", "font", "color", "colors", "align", "key", "keycolor", "ellipsis", "contrast", "wrap"},
     {"color", "text", "font", "key", "keycolor"}},
    {"Tbar", "bar", {"mode", "bg", "fg"}, {"beg", "end", "pos", "range"}},
    {"Ttrack", "track", {"mode", "bg", "fg"}, {"beg", "end", "pos"}},
    {"Tsub", "sub", {""}, {}},
    {"Tnext", "next", {""}, {}},
    {"Ttree", "tree", {"indent", "bgcolor", "special"}, {}},
    {"Tedit", "edit", {"text", "font", "color", "colors", "align", "mode", "digits", "special"},
     {"color", "text", "font"}},
    {"Tline", "line", {"color"}, {"color"}},
    {"Trsz", "rsz", {"xrule", "yrule"}, {}},
    {"Tarea", "area", {""}, {}},
});

inline constexpr std::array<QtmlCreationList, QtmlTagClassRows.size()> QtmlCreationLists = [] {
    std::array<QtmlCreationList, QtmlTagClassRows.size()> lists{};
    for (std::size_t k = 0; k < QtmlTagClassRows.size(); ++k)
        lists[k] = {QtmlTagClassRows[k].className, QtmlTagClassRows[k].creation.names, QtmlTagClassRows[k].creation.count};
    return lists;
}();

// The built-in names the factory makes a tag object for; position k is built as the class of the
// k-th type test from Twin on ("win" as Twin ... "area" as Tarea).
inline constexpr std::array<std::string_view, QtmlTagClassRows.size() - 2> QtmlTagKindTable = [] {
    std::array<std::string_view, QtmlTagClassRows.size() - 2> kinds{};
    for (std::size_t k = 2; k < QtmlTagClassRows.size(); ++k)
        kinds[k - 2] = QtmlTagClassRows[k].tagName;
    return kinds;
}();

// Every class's tag name is a built-in tag name of the markup.
constexpr BIT EveryClassTagIsBuiltIn()
{
    for (std::string_view kind : QtmlTagKindTable) {
        BIT found = false;
        for (const QtmlTagName& tag : QtmlTagNameTable)
            found = found || tag.name == kind;
        if (!found)
            return false;
    }
    return true;
}
static_assert(EveryClassTagIsBuiltIn(), "each tag class's name is in QtmlTagNameTable");

// Position of a built-in tag name (exact, case-sensitive), -1 when the name is not built in.
constexpr S32 FindQtmlTagName(std::string_view name)
{
    for (std::size_t i = 0; i < QtmlTagNameTable.size(); ++i)
        if (QtmlTagNameTable[i].name == name)
            return S32(i);
    return -1;
}

// Position in the factory's list, -1 for a name it does not build.
constexpr S32 FindQtmlTagKind(std::string_view name)
{
    for (std::size_t i = 0; i < QtmlTagKindTable.size(); ++i)
        if (QtmlTagKindTable[i] == name)
            return S32(i);
    return -1;
}

// The value slot an attribute of a class fills: its common position, else 14 + its position in
// the class's list; -1 for a name in neither (a custom-tag parameter).
constexpr S32 QtmlValueSlot(const QtmlCreationList& list, std::string_view name)
{
    for (std::size_t p = 0; p < QtmlCommonAttrNames.size(); ++p)
        if (QtmlCommonAttrNames[p] == name)
            return S32(p);
    for (U32 q = 0; q < list.count; ++q)
        if (list.names[q] == name)
            return S32(QtmlCommonAttrNames.size() + q);
    return -1;
}

// The written form a built-in tag must have: "<n> and </n>" for a container, "<n/>" otherwise.
std::string QtmlTagFormText(const QtmlTagName& tag);
