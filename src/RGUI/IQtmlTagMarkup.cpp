// IQtmlTag: construction from markup records and the attribute readers of the class constructors.

#include "RGUI/IQtmlTag.h"

#include "Fwk/Hash/MurmurHash2A.h"
#include "Fwk/StringUtils.h"
#include "RGUI/Lexer/CRavenGuiLexerFn.h"
#include "RGUI/Lexer/LQtmlTracker.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/Lexer/QtmlTagFactory.h"
#include "RGUI/QtmlNameTables.h"
#include "RGUI/UList.h"

namespace
{
// The attributes every tag accepts, with their index.
struct CommonNames
{
    QtmlNameList names{QtmlCommonAttrNames.begin(), QtmlCommonAttrNames.end()};
    QtmlPropertyIndex index;
    CommonNames() { index.Build(names); }
};

const CommonNames& Common()
{
    // Built once, at the first call, and shared by all tags from then on.
    static const CommonNames common;
    return common;
}

// The expressions of the last attribute read as a list, and the next one to hand out.
struct ExprPool
{
    std::vector<QtmlExprNode> nodes;
    std::size_t next = 0;
};

ExprPool& Pool()
{
    static ExprPool pool;
    return pool;
}
} // namespace

// Opens the tracker with Begin and leaves it open, so that more attributes can be read before
// Instantiate closes it with End.
void IQtmlTag::InitFromMarkup(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker,
                              const QtmlNameList& propertyNames, QtmlPropertyIndex& propertyIndex,
                              const QtmlNameList& creationNames, QtmlPropertyIndex& creationIndex,
                              U32& instanceCounter)
{
    parent = parentTag;
    snapshot.Release();
    lastClone.Release();
    cloneSource = this;
    for (QtmlExprNode* node : {&exprX, &exprY, &exprW, &exprH, &exprL, &exprT, &exprR, &exprB, &exprC, &exprD})
        *node = QtmlExprNode();
    rect = {QtmlExprNotSet, QtmlExprNotSet, QtmlExprNotSet, QtmlExprNotSet};
    extraWidth = extraHeight = 0;
    tooltipMouseX = tooltipMouseY = -1;
    tooltipHoverFrames = 0;
    layoutModeX = layoutModeY = 1;

    const LQtmlTag& source = *record;
    const char* kind = source.GetName();
    const char* value = source.GetValue();
    tagName = kind ? kind : "";
    tagId = value ? value : "";
    const LQtmlAttr* head = source.GetFirstAttr().Get();
    // A region is placed by its tag name, and its id stays out of the path. Under the parent path
    // "main", a region called "top" gets "main.top", an ordinary tag with id "ok" gets "main.ok",
    // and a tag without an id shares "main".
    const BIT region = head && (head->GetFlags() & QtmlAttrDollarName);
    // CreateTag enters the finished tag in the path map under this path.
    if (parent == nullptr)
        path = tagId;
    else if (region)
        path = parent->path + "." + tagName;
    else if (!tagId.empty())
        path = parent->path + "." + tagId;
    else
        path = parent->path;

    windowIndex = -1;
    visualState = forcedVisualState = inputIndex = -1;
    redrawCountdown = 3;
    eventRaised = 0;
    leaveRaised = false;
    lastEvent.clear();
    listEntry.Release();
    listBinding.Release();
    popupWindow.Release();
    listCallbacks = {};
    state = auxState = -1;
    passive = layoutForced = changed = hasTooltip = hovered = false;
    cachedParentRect = {-2, -2, -2, -2};
    registerPending = true;
    firstPassPending = true;
    rowPending = popupBuilt = false;
    registrySlot = -1;

    sourceLine = S32(source.GetLine());
    const std::string file = GetQtmlFileName(source.GetFile());
    // The length counts the closing zero byte, so a hash to be compared with this one has to cover
    // it too.
    sourceHash = MurmurHash2A(file.c_str(), S32(file.size() + 1), QtmlNameSeed);

    // Built only while the caller's counter is zero. The counter goes up at the end of this
    // method, before children are made, so later tags with the same counter reuse both indexes.
    if (instanceCounter == 0) {
        creationIndex.Build(creationNames);
        propertyIndex.Build(propertyNames);
    }
    properties.resize(propertyNames.size());
    for (std::size_t i = 0; i < properties.size(); ++i)
        (void)properties[i].SetName(propertyNames[i]);
    Property("enabled").Access<BIT>() = true;
    Property("visible").Access<BIT>() = true;
    Property("gpudl").Access<BIT>() = false;

    (void)tracker.Begin(record, Common().names, Common().index, creationNames, creationIndex);
    // No read names its attribute; each takes the next one from the tracker. The order of the ten
    // expressions, the tooltip and the three flags must therefore match the common names, or
    // values would land in the wrong members.
    for (QtmlExprNode* node : {&exprX, &exprY, &exprW, &exprH, &exprL, &exprT, &exprR, &exprB, &exprC, &exprD})
        *node = ParseExprNode(tracker);
    tooltip = ParseTextAttr(tracker);
    hasTooltip = !tooltip.GetString().empty();
    Property("enabled").Access<BIT>() = ParseBoolAttr(tracker, true);
    Property("visible").Access<BIT>() = ParseBoolAttr(tracker, true);
    Property("gpudl").Access<BIT>() = ParseBoolAttr(tracker, false);
    ClassifyLayoutModes();
    ++instanceCounter;
}

void IQtmlTag::Instantiate(LQtmlTracker& tracker)
{
    // A record for which CreateTag returns nothing is passed over, so snapshotChildCount holds the
    // number of children made, not of records.
    for (LQtmlTagRef child = tracker.GetCurrent(); child; child = tracker.Next())
        if (Sx<IQtmlTag> made = CreateTag(child, this, tracker))
            children.Append(made);
    snapshotChildCount = S32(children.Size());
    tracker.End();
}

std::vector<QtmlExprNode> IQtmlTag::ParseExpressions(LQtmlTracker& tracker)
{
    std::vector<QtmlExprNode> nodes;
    if (const char* value = tracker.TakeValue()) {
        // The value is cut at commas before any parsing, so "4,8" gives two nodes. An attribute
        // without a value gives an empty list.
        for (const std::string& piece : SplitText(value, ',')) {
            QtmlExprNode node("", 0);
            (void)node.ParseValueEquation(piece);
            nodes.push_back(std::move(node));
        }
    }
    return nodes;
}

// Refills the one pool that all tags share and returns its size. Expressions left from the
// previous attribute are lost, so they must be taken first.
U32 IQtmlTag::ParseExprList(LQtmlTracker& tracker)
{
    ExprPool& pool = Pool();
    pool.next = 0;
    pool.nodes = ParseExpressions(tracker);
    return U32(pool.nodes.size());
}

QtmlExprNode IQtmlTag::NextPooledExpr()
{
    ExprPool& pool = Pool();
    // Once the pool is used up, further calls return a default node.
    return pool.next < pool.nodes.size() ? pool.nodes[pool.next++] : QtmlExprNode();
}

QtmlExprNode IQtmlTag::ParseExprNode(LQtmlTracker& tracker)
{
    (void)ParseExprList(tracker);
    // Of "4,8" the caller gets the 4; the 8 stays in the pool until the next list replaces it.
    return NextPooledExpr();
}

BIT IQtmlTag::ParseBoolAttr(LQtmlTracker& tracker, BIT fallback)
{
    const S32 value = ParseExprNode(tracker).EvalValueNode();
    // The fallback stands when the expression has no value; otherwise zero is false and the rest
    // is true.
    return value == QtmlExprNotSet ? fallback : value != 0;
}

QtmlText IQtmlTag::ParseTextAttr(LQtmlTracker& tracker)
{
    QtmlText text;
    // The flags are read before the value is taken, while the tracker still stands at this
    // attribute.
    const U32 flags = tracker.PeekFlags();
    if (const char* value = tracker.TakeValue())
        (void)text.Parse(value, (flags & QtmlAttrQuotedValue) != 0);
    return text;
}

QtmlThemeRef IQtmlTag::ParseThemeRefAttr(LQtmlTracker& tracker, U32 kind)
{
    QtmlThemeRef ref;
    if (const char* value = tracker.TakeValue())
        (void)ref.Parse(value, kind);
    return ref;
}

std::string IQtmlTag::GetAttrString(LQtmlTracker& tracker)
{
    const char* value = tracker.TakeValue();
    return value ? value : "";
}

// The test uses up the attribute, so its value cannot be read afterwards.
BIT IQtmlTag::HasAttrValue(LQtmlTracker& tracker) { return tracker.TakeValue() != nullptr; }
