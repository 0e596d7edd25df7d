#pragma once
// The markup's fixed vocabulary: the built-in tag names with their container flags, the names
// the tag factory builds, the attributes every tag accepts and each tag class's own creation
// attributes. Constant data, read by the lexer, the factory and the tag classes.

#include "Main/Types/QTypes.h"

#include <array>
#include <string>
#include <string_view>

struct QtmlTagName
{
    std::string_view name;
    BIT container; // written as an opening and a closing tag; otherwise self-closing
};

inline constexpr std::array<QtmlTagName, 38> QtmlTagNameTable = {{
    {"qtml", true},    {"win", true},    {"tag", true},     {"table", true},  {"big", true},    {"exp", true},
    {"div", true},     {"state", true},  {"multi", true},   {"item", true},   {"check", true},  {"radio", true},
    {"if", true},      {"tool", true},   {"theme", true},   {"lang", true},   {"color", false}, {"image", false},
    {"value", false},  {"font", false},  {"write", false},  {"bmp", false},   {"img", false},   {"icon", false},
    {"rect", false},   {"rectfill", false}, {"dock", false}, {"text", false}, {"bar", false},   {"track", false},
    {"src", false},    {"sub", false},   {"next", false},   {"tree", true},   {"edit", false},  {"line", false},
    {"rsz", true},     {"area", true},
}};

// The built-in names the factory makes a tag object for; position k is built as the class of the
// k-th type test from Twin on ("win" as Twin ... "area" as Tarea).
inline constexpr std::array<std::string_view, 28> QtmlTagKindTable = {
    "win",  "table", "big",  "exp",  "div",   "state", "multi", "item", "check", "radio",
    "if",   "tool",  "bmp",  "img",  "icon",  "rect",  "rectfill", "dock", "text", "bar",
    "track", "sub",  "next", "tree", "edit",  "line",  "rsz",   "area",
};

// The attributes every tag accepts; position p fills value slot p.
inline constexpr std::array<std::string_view, 14> QtmlCommonAttrNames = {
    "x", "y", "w", "h", "l", "t", "r", "b", "c", "d", "tooltip", "enabled", "visible", "gpudl",
};

// One tag class's own creation attributes; position q fills value slot 14 + q. A class without
// attributes of its own lists the empty name alone.
struct QtmlCreationList
{
    std::string_view className;
    std::array<std::string_view, 10> names;
    U32 count;
};

inline constexpr std::array<QtmlCreationList, 30> QtmlCreationLists = {{
    {"Tfolder", {""}, 1},
    {"Tcustom", {""}, 1},
    {"Twin", {"dw", "dh", "dmode", "mode"}, 4},
    {"Ttable", {"tw", "th"}, 2},
    {"Tbig", {""}, 1},
    {"Texp", {"xonly", "yonly"}, 2},
    {"Tdiv", {""}, 1},
    {"Tstate", {"mode", "states", "bit"}, 3},
    {"Tmulti", {"mode"}, 1},
    {"Titem", {"mode"}, 1},
    {"Tcheck", {"mode", "act"}, 2},
    {"Tradio", {"mode", "act"}, 2},
    {"Tif", {"state"}, 1},
    {"Ttool", {"docking", "color"}, 2},
    {"Tbmp", {"color"}, 1},
    {"Timg", {"id", "color"}, 2},
    {"Ticon", {"id", "color", "index", "state"}, 4},
    {"Trect", {"color"}, 1},
    {"Trectfill", {"color"}, 1},
    {"Tdock", {"left", "top", "right", "bottom", "xtabs", "ytabs", "max"}, 7},
    {"Ttext", {"text", "font", "color", "colors", "align", "key", "keycolor", "ellipsis", "contrast", "wrap"}, 10},
    {"Tbar", {"mode", "bg", "fg"}, 3},
    {"Ttrack", {"mode", "bg", "fg"}, 3},
    {"Tsub", {""}, 1},
    {"Tnext", {""}, 1},
    {"Ttree", {"indent", "bgcolor", "special"}, 3},
    {"Tedit", {"text", "font", "color", "colors", "align", "mode", "digits", "special"}, 8},
    {"Tline", {"color"}, 1},
    {"Trsz", {"xrule", "yrule"}, 2},
    {"Tarea", {""}, 1},
}};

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
