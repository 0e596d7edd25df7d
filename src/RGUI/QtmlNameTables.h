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
    BIT container;
    QtmlNameRow<10> creation;
    QtmlNameRow<5> own;
};

// The tag classes, one row each, in the order of their kinds (QtmlClassKind), which is also the
// order of their type tests:
//   X(class, "tag", container, (creation attributes), (own properties))
// the class, the tag name the factory builds it for (none for Tfolder and Tcustom) with its
// written form in the vocabulary (container: an opening and a closing tag), its own creation
// attributes (position q fills value slot 14 + q; a class without attributes of its own lists
// the empty name alone) and its own properties after "enabled", "visible" and "gpudl". The
// kinds, the type tests, the makers, the class rows, the vocabulary's class tags and the lists
// below are all made from it; a new class's row goes at the end.
// clang-format off
#define QUILM_QTML_TAG_CLASSES(X) \
    X(Tfolder, "", false, (""), ()) \
    X(Tcustom, "", false, (""), ()) \
    X(Twin, "win", true, ("dw", "dh", "dmode", "mode"), ()) \
    X(Ttable, "table", true, ("tw", "th"), ("tw", "th", "tw_ex", "th_ex")) \
    X(Tbig, "big", true, (""), ()) \
    X(Texp, "exp", true, ("xonly", "yonly"), ()) \
    X(Tdiv, "div", true, (""), ()) \
    X(Tstate, "state", true, ("mode", "states", "bit"), ()) \
    X(Tmulti, "multi", true, ("mode"), ()) \
    X(Titem, "item", true, ("mode"), ()) \
    X(Tcheck, "check", true, ("mode", "act"), ()) \
    X(Tradio, "radio", true, ("mode", "act"), ()) \
    X(Tif, "if", true, ("state"), ()) \
    X(Ttool, "tool", true, ("docking", "color"), ()) \
    X(Tbmp, "bmp", false, ("color"), ("bmp", "vec")) \
    X(Timg, "img", false, ("id", "color"), ()) \
    X(Ticon, "icon", false, ("id", "color", "index", "state"), ()) \
    X(Trect, "rect", false, ("color"), ("color")) \
    X(Trectfill, "rectfill", false, ("color"), ("color")) \
    X(Tdock, "dock", false, ("left", "top", "right", "bottom", "xtabs", "ytabs", "max"), ("max")) \
    X(Ttext, "text", false, ("text", "font", "color", "colors", "align", "key", "keycolor", "ellipsis", "contrast", \
      "wrap"), ("color", "text", "font", "key", "keycolor")) \
    X(Tbar, "bar", false, ("mode", "bg", "fg"), ("beg", "end", "pos", "range")) \
    X(Ttrack, "track", false, ("mode", "bg", "fg"), ("beg", "end", "pos")) \
    X(Tsub, "sub", false, (""), ()) \
    X(Tnext, "next", false, (""), ()) \
    X(Ttree, "tree", true, ("indent", "bgcolor", "special"), ()) \
    X(Tedit, "edit", false, ("text", "font", "color", "colors", "align", "mode", "digits", "special"), \
      ("color", "text", "font")) \
    X(Tline, "line", false, ("color"), ("color")) \
    X(Trsz, "rsz", true, ("xrule", "yrule"), ()) \
    X(Tarea, "area", true, (""), ()) \
    /* a new class's row goes above this line */
// clang-format on

#define QUILM_QTML_BRACED(...) {__VA_ARGS__}
#define QUILM_QTML_CLASS_ROW(cls, tag, container, creation, own) \
    {#cls, tag, container, QUILM_QTML_BRACED creation, QUILM_QTML_BRACED own},
inline constexpr auto QtmlTagClassRows = std::to_array<QtmlClassRow>({QUILM_QTML_TAG_CLASSES(QUILM_QTML_CLASS_ROW)});
#undef QUILM_QTML_CLASS_ROW
#undef QUILM_QTML_BRACED

// The tags no class is built for, each with its place in the vocabulary: the structure and
// declaration tags stand among the class tags at fixed places.
struct QtmlPlacedTagName
{
    QtmlTagName tag;
    std::size_t place;
};
inline constexpr auto QtmlMarkupTagNames = std::to_array<QtmlPlacedTagName>({
    {{"qtml", true}, 0},    {{"tag", true}, 2},    {{"theme", true}, 14}, {{"lang", true}, 15},
    {{"color", false}, 16}, {{"image", false}, 17}, {{"value", false}, 18}, {{"font", false}, 19},
    {{"write", false}, 20}, {{"src", false}, 30},
});
// The markup's fixed vocabulary: the tags above at their places, and between them the tag names
// of the tag classes in the order of their kinds from Twin on; a new class's tag comes last.
inline constexpr std::size_t QtmlTagNameCount = QtmlTagClassRows.size() - 2 + QtmlMarkupTagNames.size();
inline constexpr std::array<QtmlTagName, QtmlTagNameCount> QtmlTagNameTable = [] {
    std::array<QtmlTagName, QtmlTagNameCount> names{};
    std::size_t nextClass = 2, nextMarkup = 0;
    for (std::size_t n = 0; n < QtmlTagNameCount; ++n)
        if (nextMarkup < QtmlMarkupTagNames.size() && QtmlMarkupTagNames[nextMarkup].place == n)
            names[n] = QtmlMarkupTagNames[nextMarkup++].tag;
        else if (nextClass < QtmlTagClassRows.size())
            names[n] = {QtmlTagClassRows[nextClass].tagName, QtmlTagClassRows[nextClass].container}, ++nextClass;
    return names;
}();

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

// Tfolder and Tcustom have no tag; every other class has one, and no name is in the vocabulary twice.
constexpr BIT VocabularyNamesEachTagOnce()
{
    for (std::size_t k = 0; k < QtmlTagClassRows.size(); ++k)
        if (QtmlTagClassRows[k].tagName.empty() != (k < 2))
            return false;
    for (std::size_t i = 0; i < QtmlTagNameTable.size(); ++i) {
        if (QtmlTagNameTable[i].name.empty())
            return false;
        for (std::size_t j = 0; j < i; ++j)
            if (QtmlTagNameTable[i].name == QtmlTagNameTable[j].name)
                return false;
    }
    return true;
}
static_assert(VocabularyNamesEachTagOnce(),
              "each tag class but the first two has a tag name of its own, and each place of the vocabulary holds one");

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
