#pragma once
// The class layer under every markup tag class: the record of fixed facts per class (its kind,
// tag name, property and creation-attribute lists with their indexes, its instance count), the
// templates that answer them for each class, and the update, dirty and scroll-geometry bodies
// the classes share. Main thread only.

#include "Main/Types/QTypes.h"
#include "RGUI/IQtmlTag.h"
#include "RGUI/Lexer/QtmlTagFactory.h"
#include "RGUI/QtmlNameTables.h"
#include "RGUI/QtmlTagRegistry.h"

#include <array>
#include <string_view>
#include <vector>

// The classes, one kind each, in the order of their rows and type tests (QUILM_QTML_TAG_CLASSES).
#define QUILM_QTML_CLASS_KIND(cls, ...) cls,
enum class QtmlClassKind : U32
{
    QUILM_QTML_TAG_CLASSES(QUILM_QTML_CLASS_KIND)
};
#undef QUILM_QTML_CLASS_KIND
constexpr U32 QtmlClassCount = U32(QtmlTagClassRows.size());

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

#define QUILM_QTML_TYPE_TEST(cls, ...) \
    BIT Is##cls() const override { return Kind == QtmlClassKind::cls; }
    QUILM_QTML_TAG_CLASSES(QUILM_QTML_TYPE_TEST)
#undef QUILM_QTML_TYPE_TEST

protected:
    QtmlTagClass() = default;
    QtmlTagClass(const QtmlTagClass&) = default;
    // The registry slot goes before the base part; children go with the base part.
    ~QtmlTagClass() override { this->Unregister(); }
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

// ---- Shared bodies: update and dirty frames, scroll geometry ----------------------------------

// The update of every class: a change when forced, when the class's own test fires or when the
// base test finds one; a change arms three redraws (unless passive) and updates the children
// with force. The own test runs under force too when `testUnderForce` is set.
// `beforeChildren` runs after the redraw is armed.
struct QtmlNoStep
{
    void operator()() const {}
};
template <class OwnTest, class Step = QtmlNoStep>
BIT QtmlUpdateFrame(IQtmlTag& tag, BIT force, OwnTest&& ownTest, BIT testUnderForce, Step&& beforeChildren = Step())
{
    BIT changed = force;
    if (testUnderForce || !force)
        changed = ownTest() || changed;
    changed = changed || tag.CheckChanged();
    if (changed && !tag.passive)
        tag.redrawCountdown = 3;
    beforeChildren();
    tag.UpdateChildrenIfLive(changed);
    return changed;
}
// The dirty test of every class: its own part, or any non-window child asked with `childDeep`
// (children are not asked when it is negative).
BIT QtmlDirtyFrame(IQtmlTag& tag, BIT own, S64 childDeep);

// The geometry of scroll and progress bars over min..max (range = max - min); every division by a
// zero width or range falls back to the track's start.
S32 ScrollThumbCentre(S32 min, S32 max, S32 value, S32 trackStart, S32 trackEnd, S32 thumbSize);
S32 ScrollValueAt(S32 min, S32 max, S32 trackStart, S32 trackEnd, S32 thumbSize, S32 position);
struct ScrollSpan
{
    S32 trackStart = 0;
    S32 thumbStart = 0;
    S32 thumbEnd = 0;
    S32 trackEnd = 0;
    S32 unitsPerPixel = 0;
    BIT operator==(const ScrollSpan&) const = default;
};
ScrollSpan ScrollThumbSpan(S32 min, S32 max, S32 value, S32 page, S32 trackStart, S32 trackEnd);
struct BarFillExtent
{
    S32 start = 0;
    S32 fillStart = 0;
    S32 fillEnd = 0;
    S32 end = 0;
    BIT operator==(const BarFillExtent&) const = default;
};
BarFillExtent BarFillSpan(S32 value, S32 max, S32 start, S32 end, BIT reversed);
