// The class records and the constructors of the structural tag classes.

#include "RGUI/TQtmlTags.h"
#include "RGUI/TQtmlTagsEdit.h"
#include "RGUI/QtmlTagValues.h"

#include "Fwk/Geometry/Geometry.h"
#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/QtmlNameTables.h"
#include "RGUI/QtmlThemeEntry.h"

#include <allegro.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <string_view>

namespace
{
// Builds one record per class, indexed by kind number: record k takes its names from
// QtmlTagClassRows[k], so that table must stay in the order of QtmlClassKind.
std::array<QtmlClassInfo, QtmlClassCount> BuildClassInfos()
{
    std::array<QtmlClassInfo, QtmlClassCount> infos;
    for (U32 k = 0; k < QtmlClassCount; ++k) {
        QtmlClassInfo& info = infos[k];
        const QtmlClassRow& row = QtmlTagClassRows[k];
        info.kind = QtmlClassKind(k);
        info.className = row.className;
        info.tagName = row.tagName;
        // These three lead every class's table, so a class's own properties begin at index 3.
        // QtmlWalkHints relies on the first two places when it prefetches the flags.
        info.propertyNames = {"enabled", "visible", "gpudl"};
        info.propertyNames.insert(info.propertyNames.end(), row.own.names.begin(), row.own.names.begin() + row.own.count);
        info.creationNames.assign(row.creation.names.begin(), row.creation.names.begin() + row.creation.count);
        // The indexes are built from the finished name lists, so a name has to be added above
        // these calls.
        info.propertyIndex.Build(info.propertyNames);
        info.creationIndex.Build(info.creationNames);
    }
    return infos;
}

// Order matters in these keyword lists: a mode is the keyword's position plus one, as in "submenu"
// giving 2, and 0 stays for no mode. Reordering a list changes the numbers the classes compare
// against.
constexpr std::array<std::string_view, 2> WinModes = {"menu", "submenu"};
constexpr std::array<std::string_view, 7> StateModes = {"menustrip", "menustripitem", "menu", "menuitem",
                                                        "menusubitem", "change", "easy"};
constexpr std::array<std::string_view, 7> ItemModes = {"lines", "columns", "tiles", "tabs",
                                                       "tabs_ex", "vtabs", "folder"};
constexpr std::array<std::string_view, 1> MenuMode = {"menu"};

struct BuiltInRow
{
    QtmlClassKind kind;
    QtmlTagMaker maker;
};

// Each class's maker, in the order of the kinds.
#define QUILM_QTML_MAKER_ROW(cls, ...) {QtmlClassKind::cls, &cls::Make},
constexpr std::array<BuiltInRow, QtmlClassCount> BuiltInRows = {{QUILM_QTML_TAG_CLASSES(QUILM_QTML_MAKER_ROW)}};
#undef QUILM_QTML_MAKER_ROW
#define QUILM_QTML_KIND_CHECK(cls, ...) \
    static_assert(cls::kind == QtmlClassKind::cls, "each class is built on the class template with its own kind");
// Stops the build when a class passes another class's kind to its template, which would tie it to
// the wrong record.
QUILM_QTML_TAG_CLASSES(QUILM_QTML_KIND_CHECK)
#undef QUILM_QTML_KIND_CHECK
} // namespace

// The records are built on the first call and then shared: callers get a reference to the one
// mutable copy. A kind outside the table makes at() throw.
QtmlClassInfo& GetQtmlClassInfo(QtmlClassKind kind)
{
    static std::array<QtmlClassInfo, QtmlClassCount> infos = BuildClassInfos();
    return infos.at(U32(kind));
}

// Maps a kind to its factory row. Two classes have fixed rows of their own; the others sit two
// below their kind number, so kind 5 gets row 3.
U32 QtmlFactoryRowOf(QtmlClassKind kind)
{
    if (kind == QtmlClassKind::Tfolder)
        return QtmlFolderRow;
    if (kind == QtmlClassKind::Tcustom)
        return QtmlCustomRow;
    return U32(kind) - 2;
}

// Searches by computed row, because the table is ordered by kind and not by row. A row that no
// class maps to gives null.
QtmlTagMaker QtmlBuiltInMaker(U32 row)
{
    for (const BuiltInRow& entry : BuiltInRows)
        if (QtmlFactoryRowOf(entry.kind) == row)
            return entry.maker;
    return nullptr;
}

void RegisterQtmlTagClasses()
{
    for (const BuiltInRow& entry : BuiltInRows)
        SetTagClassRow(QtmlFactoryRowOf(entry.kind), entry.maker);
}

// The pattern of the constructors here: InitClass first, then the attributes, then Instantiate
// once the fields are filled. Each read takes its turn on the tracker, so the order of these
// statements decides which attribute lands in which field.
Twin::Twin(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    dw = FirstValue(tracker);
    dh = FirstValue(tracker);
    dmode = FirstValue(tracker);
    mode = KeywordValue(GetAttrString(tracker), WinModes);
    Instantiate(tracker);
}

Texp::Texp(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    xonly = HasAttrValue(tracker);
    yonly = HasAttrValue(tracker);
    Instantiate(tracker);
}

Tstate::Tstate(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    mode = KeywordValue(GetAttrString(tracker), StateModes);
    if (mode == 1)
        isMenuStrip = 1;
    states = FirstValue(tracker);
    bit = FirstValue(tracker);
    // Derived from states, so it must follow that read.
    stateMask = MaskFor(states);
    Instantiate(tracker);
}

// Copies the highest set bit of states - 1 into every lower bit. For 5 states, 4 (binary 100)
// becomes 110 and then 111, a mask of 7; 1 state gives 0. The unsigned subtraction turns 0 states
// into all ones without signed overflow.
S32 Tstate::MaskFor(S32 states)
{
    S32 m = S32(U32(states) - 1u);
    for (const S32 shift : {1, 2, 4, 8, 16})
        m |= m >> shift;
    return m;
}

// With bit 4 and 4 states the mask is 3, so the word 0x60 shifts to 6 and yields 2. The mask also
// cuts off the sign bits that shifting a negative word brings in.
S32 Tstate::FieldOf(S32 word) const
{
    const S32 shift = bit == QtmlExprNotSet || bit < 0 ? 0 : std::min(bit, 31);
    return (word >> shift) & stateMask;
}

Titem::Titem(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    mode = KeywordValue(GetAttrString(tracker), ItemModes);
    visualState = 0;
    Instantiate(tracker);
}

Tcheck::Tcheck(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    mode = KeywordValue(GetAttrString(tracker), MenuMode);
    actRegister = FirstValue(tracker);
    // Takes the second expression of the attribute that FirstValue has just read, not a new
    // attribute.
    actBit = NextValue();
    visualState = 0;
    Instantiate(tracker);
}

Tradio::Tradio(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    mode = KeywordValue(GetAttrString(tracker), MenuMode);
    actRegister = FirstValue(tracker);
    actValue = NextValue();
    visualState = 0;
    Instantiate(tracker);
}

Tif::Tif(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    const U32 count = ParseExprList(tracker);
    stateRegister = NextValue();
    // Three expressions mean register, bit, value; otherwise the second is already the value and
    // stateBit keeps -1, which compares the whole register. So "3,5,1" tests bit 5 of register 3
    // for 1, and "3,1" tests register 3 for 1.
    if (count == 3)
        stateBit = NextValue();
    stateValue = NextValue();
    Instantiate(tracker);
}

Ttool::Ttool(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    docking = FirstValue(tracker);
    color = ParseThemeRefAttr(tracker, QtmlRefColour);
    Instantiate(tracker);
}

Timg::Timg(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    id = ParseThemeRefAttr(tracker, QtmlRefImage);
    color = ParseThemeRefAttr(tracker, QtmlRefColour);
    Instantiate(tracker);
}

Ticon::Ticon(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    id = ParseThemeRefAttr(tracker, QtmlRefImage);
    color = ParseThemeRefAttr(tracker, QtmlRefColour);
    // One expression sets only the column and leaves the row at 0; an empty list leaves both at 0.
    const std::vector<QtmlExprNode> index = ParseExpressions(tracker);
    if (!index.empty())
        indexX = index[0].EvalValueNode();
    if (index.size() >= 2)
        indexY = index[1].EvalValueNode();
    // A second list, read after the index: without an entry, state keeps -1 and the icon follows
    // the pointer.
    const std::vector<QtmlExprNode> fixed = ParseExpressions(tracker);
    if (!fixed.empty())
        state = fixed[0].EvalValueNode();
    Instantiate(tracker);
}

Trsz::Trsz(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    xrule = FirstValue(tracker);
    yrule = FirstValue(tracker);
    Instantiate(tracker);
}
