#pragma once
// The markup tag classes: one record of fixed facts per class (its kind, tag name, property list,
// creation-attribute list, their indexes and its instance count), the class layer that answers
// them for every class, and the structural classes built from markup: windows, expanders, groups,
// state buttons, items, check boxes, radios, conditionals, tools, images, icons, sub and next
// markers, resizers, regions and the uses of custom tags. Main thread only.

#include "RGUI/IQtmlTag.h"
#include "RGUI/Lexer/QtmlTagFactory.h"

#include <array>
#include <string_view>

// The thirty classes in the order of the type tests of IQtmlTag.
enum class QtmlClassKind : U32
{
    Tfolder, Tcustom, Twin, Ttable, Tbig, Texp, Tdiv, Tstate, Tmulti, Titem,
    Tcheck, Tradio, Tif, Ttool, Tbmp, Timg, Ticon, Trect, Trectfill, Tdock,
    Ttext, Tbar, Ttrack, Tsub, Tnext, Ttree, Tedit, Tline, Trsz, Tarea,
};
constexpr U32 QtmlClassCount = 30;

struct QtmlClassInfo
{
    QtmlClassKind kind = QtmlClassKind::Tfolder;
    std::string_view className;
    std::string_view tagName; // empty for Tfolder and Tcustom
    QtmlNameList propertyNames;
    QtmlPropertyIndex propertyIndex;
    QtmlNameList creationNames;
    QtmlPropertyIndex creationIndex;
    U32 instances = 0;
};

// The record of a class; both indexes are built when the table is first asked.
QtmlClassInfo& GetQtmlClassInfo(QtmlClassKind kind);

// The factory row of a class: its kind name's position, or the region or custom-use row.
U32 QtmlFactoryRowOf(QtmlClassKind kind);
// Puts the rows of every class built here into the tag factory (again, after a test replaced them).
void RegisterQtmlTagClasses();
// The maker of a factory row among the classes built here; null for the others.
QtmlTagMaker QtmlBuiltInMaker(U32 row);

// Everything a tag class answers about itself, written once: its type test, its lists, its
// construction from markup through the class record, and its factory maker.
template <class Derived, QtmlClassKind Kind>
class QtmlTagClass : public QtmlTagImpl<Derived>
{
public:
    static constexpr QtmlClassKind kind = Kind;
    static QtmlClassInfo& Info()
    {
        static QtmlClassInfo& info = GetQtmlClassInfo(Kind);
        return info;
    }
    static Sx<IQtmlTag> Make(LQtmlTagRef record, IQtmlTag* parent, const LQtmlTracker& tracker)
    {
        LQtmlTracker own(tracker);
        return Sx<IQtmlTag>(new Derived(record, parent, own));
    }

    const QtmlNameList& PropertyNames() const override { return Info().propertyNames; }
    const QtmlPropertyIndex& PropertyIndex() const override { return Info().propertyIndex; }

    BIT IsTfolder() const override { return Kind == QtmlClassKind::Tfolder; }
    BIT IsTcustom() const override { return Kind == QtmlClassKind::Tcustom; }
    BIT IsTwin() const override { return Kind == QtmlClassKind::Twin; }
    BIT IsTtable() const override { return Kind == QtmlClassKind::Ttable; }
    BIT IsTbig() const override { return Kind == QtmlClassKind::Tbig; }
    BIT IsTexp() const override { return Kind == QtmlClassKind::Texp; }
    BIT IsTdiv() const override { return Kind == QtmlClassKind::Tdiv; }
    BIT IsTstate() const override { return Kind == QtmlClassKind::Tstate; }
    BIT IsTmulti() const override { return Kind == QtmlClassKind::Tmulti; }
    BIT IsTitem() const override { return Kind == QtmlClassKind::Titem; }
    BIT IsTcheck() const override { return Kind == QtmlClassKind::Tcheck; }
    BIT IsTradio() const override { return Kind == QtmlClassKind::Tradio; }
    BIT IsTif() const override { return Kind == QtmlClassKind::Tif; }
    BIT IsTtool() const override { return Kind == QtmlClassKind::Ttool; }
    BIT IsTbmp() const override { return Kind == QtmlClassKind::Tbmp; }
    BIT IsTimg() const override { return Kind == QtmlClassKind::Timg; }
    BIT IsTicon() const override { return Kind == QtmlClassKind::Ticon; }
    BIT IsTrect() const override { return Kind == QtmlClassKind::Trect; }
    BIT IsTrectfill() const override { return Kind == QtmlClassKind::Trectfill; }
    BIT IsTdock() const override { return Kind == QtmlClassKind::Tdock; }
    BIT IsTtext() const override { return Kind == QtmlClassKind::Ttext; }
    BIT IsTbar() const override { return Kind == QtmlClassKind::Tbar; }
    BIT IsTtrack() const override { return Kind == QtmlClassKind::Ttrack; }
    BIT IsTsub() const override { return Kind == QtmlClassKind::Tsub; }
    BIT IsTnext() const override { return Kind == QtmlClassKind::Tnext; }
    BIT IsTtree() const override { return Kind == QtmlClassKind::Ttree; }
    BIT IsTedit() const override { return Kind == QtmlClassKind::Tedit; }
    BIT IsTline() const override { return Kind == QtmlClassKind::Tline; }
    BIT IsTrsz() const override { return Kind == QtmlClassKind::Trsz; }
    BIT IsTarea() const override { return Kind == QtmlClassKind::Tarea; }

protected:
    QtmlTagClass() = default;
    QtmlTagClass(const QtmlTagClass&) = default;
    // The common part of construction; the cursor then stands at the class's first attribute.
    void InitClass(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
    {
        QtmlClassInfo& info = Info();
        this->InitFromMarkup(record, parentTag, tracker, info.propertyNames, info.propertyIndex, info.creationNames,
                             info.creationIndex, info.instances);
    }
};

// A class without attributes or fields of its own: the common part, then the children.
template <class Derived, QtmlClassKind Kind>
class QtmlPlainTag : public QtmlTagClass<Derived, Kind>
{
public:
    QtmlPlainTag(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
    {
        this->InitClass(record, parentTag, tracker);
        this->Instantiate(tracker);
    }
    QtmlPlainTag(const QtmlPlainTag&) = default;
};

// A region written with a leading "$" inside a table or dock.
class Tfolder : public QtmlPlainTag<Tfolder, QtmlClassKind::Tfolder>
{
    using QtmlPlainTag::QtmlPlainTag;
};
// The use of a custom tag: the children its definition yields.
class Tcustom : public QtmlPlainTag<Tcustom, QtmlClassKind::Tcustom>
{
    using QtmlPlainTag::QtmlPlainTag;
};
class Tdiv : public QtmlPlainTag<Tdiv, QtmlClassKind::Tdiv>
{
    using QtmlPlainTag::QtmlPlainTag;
};
class Tsub : public QtmlPlainTag<Tsub, QtmlClassKind::Tsub>
{
    using QtmlPlainTag::QtmlPlainTag;
};
class Tnext : public QtmlPlainTag<Tnext, QtmlClassKind::Tnext>
{
    using QtmlPlainTag::QtmlPlainTag;
};

// Window modes.
constexpr S32 QtmlWinMenu = 1;
constexpr S32 QtmlWinSubmenu = 2;

class Twin : public QtmlTagClass<Twin, QtmlClassKind::Twin>
{
public:
    Twin(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Twin(const Twin&) = default;

    S32 dw = QtmlExprNotSet;
    S32 dh = QtmlExprNotSet;
    S32 dmode = QtmlExprNotSet;
    S32 mode = 0; // 1 "menu", 2 "submenu"
};

class Texp : public QtmlTagClass<Texp, QtmlClassKind::Texp>
{
public:
    Texp(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Texp(const Texp&) = default;

    BIT xonly = false;
    BIT yonly = false;
};

class Tstate : public QtmlTagClass<Tstate, QtmlClassKind::Tstate>
{
public:
    Tstate(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tstate(const Tstate&) = default;

    // The smallest all-ones mask that covers states - 1; -1 for 0 states or none given.
    static S32 MaskFor(S32 states);
    // The state's bit field of a word: shifted right by `bit` and masked. A bit not given counts as
    // 0, one beyond the word as 31, so the shift is always defined.
    S32 FieldOf(S32 word) const;

    S32 mode = 0; // 1 "menustrip" ... 7 "easy"
    S32 isMenuStrip = 0;
    S32 states = 1;
    S32 bit = 0;
    S32 stateMask = 1;
};

class Titem : public QtmlTagClass<Titem, QtmlClassKind::Titem>
{
public:
    Titem(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Titem(const Titem&) = default;

    S32 mode = 0; // 1 "lines" ... 7 "folder"
    S32 itemIndex = 0; // -2: the row stands for no entry
    BIT held = false;
    BIT dragEnabled = false;
    QtmlRect pressRect{-1, -1, -1, -1};
    BIT clickArmed = false;
    S32 pressX = -1;
    S32 pressY = -1;
};

class Tcheck : public QtmlTagClass<Tcheck, QtmlClassKind::Tcheck>
{
public:
    Tcheck(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tcheck(const Tcheck&) = default;

    S32 mode = 0; // 1 "menu"
    S32 actRegister = 0; // a GUI bit register
    S32 actBit = 0;
};

class Tradio : public QtmlTagClass<Tradio, QtmlClassKind::Tradio>
{
public:
    Tradio(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tradio(const Tradio&) = default;

    S32 mode = 0; // 1 "menu"
    S32 actRegister = 0; // a GUI state register
    S32 actValue = 0;
};

class Tif : public QtmlTagClass<Tif, QtmlClassKind::Tif>
{
public:
    Tif(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Tif(const Tif&) = default;

    S32 stateRegister = 0;
    S32 stateBit = -1; // -1: compare the whole state register
    S32 stateValue = 0;
    BIT layoutMismatch = false;
    S32 lastMatch = -4; // -4: no update has run
};

class Ttool : public QtmlTagClass<Ttool, QtmlClassKind::Ttool>
{
public:
    Ttool(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Ttool(const Ttool&) = default;

    S32 docking = 0;
    QtmlThemeRef color;
    S32 areaSlot = -1; // the docked side, -1 floating
    S32 areaSplit = -1; // the dock area's record, -1 none
};

class Timg : public QtmlTagClass<Timg, QtmlClassKind::Timg>
{
public:
    Timg(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Timg(const Timg&) = default;

    QtmlThemeRef id;
    QtmlThemeRef color;
};

class Ticon : public QtmlTagClass<Ticon, QtmlClassKind::Ticon>
{
public:
    Ticon(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Ticon(const Ticon&) = default;

    QtmlThemeRef id;
    QtmlThemeRef color;
    S32 indexX = 0;
    S32 indexY = 0;
    S32 state = -1; // -1: follow the pointer state
};

class Trsz : public QtmlTagClass<Trsz, QtmlClassKind::Trsz>
{
public:
    Trsz(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker);
    Trsz(const Trsz&) = default;

    S32 xrule = 0;
    S32 yrule = 0;
};
