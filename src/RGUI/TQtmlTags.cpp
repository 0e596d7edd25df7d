// The class records and the constructors of the structural tag classes.

#include "RGUI/TQtmlTags.h"
#include "RGUI/TQtmlTagsEdit.h"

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
std::array<QtmlClassInfo, QtmlClassCount> BuildClassInfos()
{
    // The names after "enabled", "visible" and "gpudl" of each class, in class order.
    const std::array<std::vector<std::string_view>, QtmlClassCount> ownPropertyNames = {{
    {},                                          // Tfolder
    {},                                          // Tcustom
    {},                                          // Twin
    {"tw", "th", "tw_ex", "th_ex"},              // Ttable
    {},                                          // Tbig
    {},                                          // Texp
    {},                                          // Tdiv
    {},                                          // Tstate
    {},                                          // Tmulti
    {},                                          // Titem
    {},                                          // Tcheck
    {},                                          // Tradio
    {},                                          // Tif
    {},                                          // Ttool
    {"bmp", "vec"},                              // Tbmp
    {},                                          // Timg
    {},                                          // Ticon
    {"color"},                                   // Trect
    {"color"},                                   // Trectfill
    {"max"},                                     // Tdock
    {"color", "text", "font", "key", "keycolor"}, // Ttext
    {"beg", "end", "pos", "range"},              // Tbar
    {"beg", "end", "pos"},                       // Ttrack
    {},                                          // Tsub
    {},                                          // Tnext
    {},                                          // Ttree
    {"color", "text", "font"},                   // Tedit
    {"color"},                                   // Tline
    {},                                          // Trsz
    {},                                          // Tarea
}};
    std::array<QtmlClassInfo, QtmlClassCount> infos;
    for (U32 k = 0; k < QtmlClassCount; ++k) {
        QtmlClassInfo& info = infos[k];
        const QtmlCreationList& creation = QtmlCreationLists[k];
        info.kind = QtmlClassKind(k);
        info.className = creation.className;
        info.tagName = k < 2 ? std::string_view() : QtmlTagKindTable[k - 2];
        info.propertyNames = {"enabled", "visible", "gpudl"};
        for (std::string_view name : ownPropertyNames[k])
            info.propertyNames.emplace_back(name);
        info.creationNames.assign(creation.names.begin(), creation.names.begin() + creation.count);
        info.propertyIndex.Build(info.propertyNames);
        info.creationIndex.Build(info.creationNames);
    }
    return infos;
}

// The position + 1 of a keyword (exact, case-sensitive), 0 for none.
S32 KeywordValue(const std::string& text, std::span<const std::string_view> words)
{
    const auto at = std::find(words.begin(), words.end(), std::string_view(text));
    return at == words.end() ? 0 : S32(at - words.begin()) + 1;
}

constexpr std::array<std::string_view, 2> WinModes = {"menu", "submenu"};
constexpr std::array<std::string_view, 7> StateModes = {"menustrip", "menustripitem", "menu", "menuitem",
                                                        "menusubitem", "change", "easy"};
constexpr std::array<std::string_view, 7> ItemModes = {"lines", "columns", "tiles", "tabs",
                                                       "tabs_ex", "vtabs", "folder"};
constexpr std::array<std::string_view, 1> MenuMode = {"menu"};

// The first expression of the next attribute, evaluated.
S32 FirstValue(LQtmlTracker& tracker) { return IQtmlTag::ParseExprNode(tracker).EvalValueNode(); }
// The next expression of the attribute read last, evaluated.
S32 NextValue() { return IQtmlTag::NextPooledExpr().EvalValueNode(); }

struct BuiltInRow
{
    QtmlClassKind kind;
    QtmlTagMaker maker;
};

constexpr std::array<BuiltInRow, 30> BuiltInRows = {{
    {QtmlClassKind::Tfolder, &Tfolder::Make}, {QtmlClassKind::Tcustom, &Tcustom::Make},
    {QtmlClassKind::Twin, &Twin::Make},       {QtmlClassKind::Texp, &Texp::Make},
    {QtmlClassKind::Tdiv, &Tdiv::Make},       {QtmlClassKind::Tstate, &Tstate::Make},
    {QtmlClassKind::Titem, &Titem::Make},     {QtmlClassKind::Tcheck, &Tcheck::Make},
    {QtmlClassKind::Tradio, &Tradio::Make},   {QtmlClassKind::Tif, &Tif::Make},
    {QtmlClassKind::Ttool, &Ttool::Make},     {QtmlClassKind::Timg, &Timg::Make},
    {QtmlClassKind::Ticon, &Ticon::Make},     {QtmlClassKind::Tsub, &Tsub::Make},
    {QtmlClassKind::Tnext, &Tnext::Make},     {QtmlClassKind::Trsz, &Trsz::Make},
    {QtmlClassKind::Ttable, &Ttable::Make},   {QtmlClassKind::Ttext, &Ttext::Make},
    {QtmlClassKind::Tline, &Tline::Make},     {QtmlClassKind::Trect, &Trect::Make},
    {QtmlClassKind::Trectfill, &Trectfill::Make}, {QtmlClassKind::Tbmp, &Tbmp::Make},
    {QtmlClassKind::Tdock, &Tdock::Make},     {QtmlClassKind::Ttrack, &Ttrack::Make},
    {QtmlClassKind::Tbar, &Tbar::Make},
    // List views.
    {QtmlClassKind::Tmulti, &Tmulti::Make},   {QtmlClassKind::Ttree, &Ttree::Make},
    // Dock areas.
    {QtmlClassKind::Tarea, &Tarea::Make},
    // Scrolling canvases.
    {QtmlClassKind::Tbig, &Tbig::Make},
    // Edit fields.
    {QtmlClassKind::Tedit, &Tedit::Make},
}};
} // namespace

QtmlClassInfo& GetQtmlClassInfo(QtmlClassKind kind)
{
    static std::array<QtmlClassInfo, QtmlClassCount> infos = BuildClassInfos();
    return infos.at(U32(kind));
}

U32 QtmlFactoryRowOf(QtmlClassKind kind)
{
    if (kind == QtmlClassKind::Tfolder)
        return QtmlFolderRow;
    if (kind == QtmlClassKind::Tcustom)
        return QtmlCustomRow;
    return U32(kind) - 2;
}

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
    stateMask = MaskFor(states);
    Instantiate(tracker);
}

S32 Tstate::MaskFor(S32 states)
{
    S32 m = S32(U32(states) - 1u);
    for (const S32 shift : {1, 2, 4, 8, 16})
        m |= m >> shift;
    return m;
}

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
    const std::vector<QtmlExprNode> index = ParseExpressions(tracker);
    if (!index.empty())
        indexX = index[0].EvalValueNode();
    if (index.size() >= 2)
        indexY = index[1].EvalValueNode();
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

// ---- Tables, texts, shapes, bitmaps, docks and tracks ---------------------------------------

namespace
{
std::vector<S32> EvaluatedList(LQtmlTracker& tracker)
{
    std::vector<S32> values;
    for (const QtmlExprNode& node : IQtmlTag::ParseExpressions(tracker))
        values.push_back(node.EvalValueNode());
    return values;
}

BIT IsWindow(const Sx<IQtmlTag>& tag) { return !tag || tag->IsTwin(); }
} // namespace

Ttable::Ttable(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    for (const char* name : {"tw", "th", "tw_ex", "th_ex"})
        Property(name).Access<std::vector<S32>>().clear();
    const std::vector<S32> columns = EvaluatedList(tracker);
    Property("tw").Access<std::vector<S32>>() = columns;
    Property("tw_ex").Access<std::vector<S32>>() = columns;
    const std::vector<S32> rows = EvaluatedList(tracker);
    Property("th").Access<std::vector<S32>>() = rows;
    Property("th_ex").Access<std::vector<S32>>() = rows;
    Instantiate(tracker);
}

std::vector<Ttable::Span> Ttable::PlaceSpans(const std::vector<S32>& sizes, const std::vector<S32>& measured, S32 lo,
                                             S32 hi)
{
    enum Anchor : U08 { Near, Far, Middle };
    const std::size_t n = sizes.size();
    const auto size = [&](std::size_t i) {
        return sizes[i] != QtmlExprRsz ? sizes[i] : i < measured.size() ? measured[i] : 0;
    };
    std::vector<Anchor> anchor(n, Middle);
    std::vector<S32> offset(n, 0);

    // From the near side up to the first "auto".
    std::size_t first = 0;
    S32 nearSum = 0;
    for (; first < n && sizes[first] != QtmlExprAuto; ++first) {
        anchor[first] = Near;
        offset[first] = nearSum;
        nearSum = QtmlPlus(nearSum, size(first));
    }
    // Without an "auto" every entry hangs on the far side.
    if (first == n)
        nearSum = 0;
    std::size_t last = n;
    S32 farSum = 0;
    for (; last > 0 && sizes[last - 1] != QtmlExprAuto; --last) {
        anchor[last - 1] = Far;
        offset[last - 1] = farSum;
        farSum = QtmlPlus(farSum, size(last - 1));
    }
    if (last == 0)
        farSum = 0;
    // Entries from the first "auto" to the last keep the middle.

    std::vector<Span> spans(n);
    for (std::size_t i = 0; i < n; ++i) {
        switch (anchor[i]) {
        case Near: spans[i] = {QtmlPlus(lo, offset[i]), QtmlPlus(QtmlPlus(lo, offset[i]), size(i))}; break;
        case Far: spans[i] = {QtmlMinus(QtmlMinus(hi, offset[i]), size(i)), QtmlMinus(hi, offset[i])}; break;
        case Middle: spans[i] = {QtmlPlus(lo, nearSum), QtmlMinus(hi, farSum)}; break;
        }
    }
    return spans;
}

void Ttable::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                    const QtmlRect& window)
{
    layoutForced = false;
    if (EvalLayout(window, parentLeft, parentTop, parentRight, parentBottom, flags, false, force))
        return;
    const std::vector<S32>& tw = Property("tw").Access<std::vector<S32>>();
    const std::vector<S32>& th = Property("th").Access<std::vector<S32>>();
    std::vector<S32>& twEx = Property("tw_ex").Access<std::vector<S32>>();
    std::vector<S32>& thEx = Property("th_ex").Access<std::vector<S32>>();
    if (tw.empty() || th.empty()) {
        for (std::size_t i = 0; i < children.Size(); ++i)
            if (const Sx<IQtmlTag> child = children.At(i); !IsWindow(child))
                child->Layout(rect.left, rect.top, rect.right, rect.bottom, flags, force, window);
        return;
    }
    if (flags == 0) {
        std::fill(twEx.begin(), twEx.end(), 0);
        std::fill(thEx.begin(), thEx.end(), 0);
    }
    const std::vector<Span> columns = PlaceSpans(tw, twEx, rect.left, rect.right);
    const std::vector<Span> rows = PlaceSpans(th, thEx, rect.top, rect.bottom);
    const std::size_t cells = children.Size();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            const std::size_t at = r * columns.size() + c;
            if (at >= cells)
                return;
            if (const Sx<IQtmlTag> child = children.At(at); !IsWindow(child))
                child->Layout(columns[c].from, rows[r].from, columns[c].to, rows[r].to, flags, force, window);
        }
    }
}

void Ttable::Measure_(BIT columns)
{
    const std::vector<S32>& tw = Property("tw").Access<std::vector<S32>>();
    const std::vector<S32>& th = Property("th").Access<std::vector<S32>>();
    std::vector<S32>& measured = Property(columns ? "tw_ex" : "th_ex").Access<std::vector<S32>>();
    const std::vector<S32>& along = columns ? tw : th;
    const std::size_t across = columns ? th.size() : tw.size();
    for (std::size_t i = 0; i < along.size(); ++i) {
        if (along[i] != QtmlExprRsz)
            continue;
        S32 extent = 0;
        BIT found = false;
        for (std::size_t j = 0; j < across; ++j) {
            const std::size_t at = columns ? j * tw.size() + i : i * tw.size() + j;
            if (at >= children.Size())
                continue;
            if (const Sx<IQtmlTag> cell = children.At(at); !IsWindow(cell)) {
                if (columns)
                    cell->ScanExtentX(1, extent, found, false, 0);
                else
                    cell->ScanExtentY(1, extent, found, false, 0);
            }
        }
        if (found && i < measured.size())
            measured[i] = extent;
    }
}

S32 Ttable::AutoSizeX()
{
    (void)IQtmlTag::AutoSizeX();
    Measure_(true);
    return 0;
}

S32 Ttable::AutoSizeY()
{
    (void)IQtmlTag::AutoSizeY();
    Measure_(false);
    return 0;
}

namespace
{
constexpr std::array<std::string_view, 3> TextAligns = {"left", "right", "center"};
} // namespace

Ttext::Ttext(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    for (const char* name : {"color", "font", "keycolor"})
        Property(name).Set(QtmlThemeRef());
    Property("text").Set(QtmlText());
    Property("key").Set(QtmlText());
    Property("text").Set(ParseTextAttr(tracker));
    Property("font").Set(ParseThemeRefAttr(tracker, QtmlRefFont));
    // "colors" after "color": the later one given wins.
    for (int i = 0; i < 2; ++i)
        if (const QtmlThemeRef given = ParseThemeRefAttr(tracker, QtmlRefColour); given.GetKind() != QtmlRefNone)
            Property("color").Set(given);
    align = std::max(0, KeywordValue(GetAttrString(tracker), TextAligns) - 1);
    Property("key").Set(ParseTextAttr(tracker));
    hasKey = !Property("key").Access<QtmlText>().GetString().empty();
    Property("keycolor").Set(ParseThemeRefAttr(tracker, QtmlRefColour));
    ellipsis = HasAttrValue(tracker);
    contrast = HasAttrValue(tracker);
    Instantiate(tracker);
}


void Ttext::SetText(const std::string& text)
{
    QtmlText literal;
    (void)literal.Parse(text, true);
    Property("text").Set(literal);
}

const QtmlThemeEntry& QtmlEntryOf(IQtmlTag& tag, const char* property)
{
    return tag.Property(property).Access<QtmlThemeRef>().Resolve();
}

QGEID Ttext::Font_()
{
    const S32 font = QtmlEntryOf(*this, "font").font;
    return font < 0 ? NoQGEID : QGEID(font);
}

S32 Ttext::ContentWidth()
{
    const QGEID font = Font_();
    S32 width = CRender::TextWidth(font, Property("text").Access<QtmlText>().GetString());
    if (hasKey)
        width = QtmlPlus(width, CRender::TextWidth(font, Property("key").Access<QtmlText>().GetString()));
    return width;
}

S32 Ttext::ContentHeight() { return CRender::TextHeight(Font_(), Property("text").Access<QtmlText>().GetString()); }

Tbmp::Tbmp(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    Property("bmp").Set<BITMAP*>(nullptr);
    Property("vec").Set<const QtmlBitmapList*>(nullptr);
    bitmapChanged = true;
    lastBitmap = nullptr;
    sprite.Release();
    colour = ParseThemeRefAttr(tracker, QtmlRefColour);
    Instantiate(tracker);
}

void Tbmp::SetBmp(BITMAP* bitmap)
{
    Property("bmp").Set<BITMAP*>(bitmap);
    Property("vec").Set<const QtmlBitmapList*>(nullptr);
}

void Tbmp::SetVec(const QtmlBitmapList* list)
{
    Property("bmp").Set<BITMAP*>(nullptr);
    Property("vec").Set<const QtmlBitmapList*>(list);
}

namespace
{
constexpr std::array<std::string_view, 6> DockModes = {"left", "top", "right", "bottom", "xtabs", "ytabs"};
constexpr S32 DockXtabs = 5;
constexpr S32 DockYtabs = 6;
} // namespace

Tdock::Tdock(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    mode = 0;
    Property("max").Set<S32>(100);
    for (std::size_t k = 0; k < DockModes.size(); ++k)
        if (HasAttrValue(tracker))
            mode = S32(k) + 1;
    if (const S32 max = FirstValue(tracker); max != QtmlExprNotSet)
        Property("max").Set<S32>(max);
    Instantiate(tracker);
}

void Tdock::Layout(S32 parentLeft, S32 parentTop, S32 parentRight, S32 parentBottom, U32 flags, BIT force,
                   const QtmlRect& window)
{
    layoutForced = false;
    if (EvalLayout(window, parentLeft, parentTop, parentRight, parentBottom, flags, false, force))
        return;
    // A custom tag's insertion point stands for the tags it holds.
    const QtmlTagVec* docked = &children;
    while (docked->Size() == 1 && docked->At(0) && docked->At(0)->IsTsub())
        docked = &docked->At(0)->children;
    const QtmlRect box = rect;
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); !IsWindow(child))
            child->Layout(box.left, box.top, box.right, box.bottom, flags | 2, force, window);

    std::vector<IQtmlTag*> tags;
    for (std::size_t i = 0; i < docked->Size(); ++i)
        if (const Sx<IQtmlTag>& tag = docked->At(i); !IsWindow(tag))
            tags.push_back(tag.Get());
    if (mode == DockXtabs || mode == DockYtabs) {
        if (tags.empty())
            return;
        const BIT across = mode == DockXtabs;
        const S64 extent = across ? S64(box.right) - box.left : S64(box.bottom) - box.top;
        const S64 tab = std::min<S64>((extent < 0 ? -extent : extent) / S64(tags.size()), GetIntProperty("max"));
        const S32 start = across ? box.left : box.top;
        for (std::size_t k = 0; k < tags.size(); ++k) {
            const S32 from = S32(S64(start) + S64(k) * tab);
            const S32 to = S32(S64(start) + S64(k + 1) * tab);
            if (across)
                tags[k]->rect.left = from, tags[k]->rect.right = to;
            else
                tags[k]->rect.top = from, tags[k]->rect.bottom = to;
        }
        return;
    }
    S32 a = 0;
    for (IQtmlTag* tag : tags) {
        const S32 w = tag->Visible() ? tag->GetInnerWidth() : 0;
        const S32 h = tag->Visible() ? tag->GetInnerHeight() : 0;
        QtmlRect place;
        switch (mode) {
        case 1: place = {QtmlPlus(box.left, a), box.top, QtmlPlus(QtmlPlus(box.left, a), w), box.bottom}, a = QtmlPlus(a, w); break;
        case 2: place = {box.left, QtmlPlus(box.top, a), box.right, QtmlPlus(QtmlPlus(box.top, a), h)}, a = QtmlPlus(a, h); break;
        case 3: place = {QtmlMinus(QtmlMinus(box.right, a), w), box.top, QtmlMinus(box.right, a), box.bottom}, a = QtmlPlus(a, w); break;
        case 4: place = {box.left, QtmlMinus(QtmlMinus(box.bottom, a), h), box.right, QtmlMinus(box.bottom, a)}, a = QtmlPlus(a, h); break;
        default: return;
        }
        tag->Layout(place.left, place.top, place.right, place.bottom, flags, force, window);
    }
}

Sx<IQtmlTag> Tdock::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    const U32 mark = mode == 3 ? 0x100 : mode == 4 ? 0x200 : 0;
    if (mark == 0 || inputFlags == nullptr)
        return IQtmlTag::HandleInput(active, clip, stateWord, inputFlags);
    const U32 caller = *inputFlags;
    *inputFlags |= mark;
    Sx<IQtmlTag> result = IQtmlTag::HandleInput(active, clip, stateWord, inputFlags);
    *inputFlags = caller;
    return result;
}

namespace
{
// The update of a tag after reading its own values: a change of them is the class's own test.
void UpdateOnValues(IQtmlTag& tag, BIT force, BIT same)
{
    (void)QtmlUpdateFrame(tag, force, [same] { return !same; }, true);
}
} // namespace

Ttrack::Ttrack(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    cachedBeg = cachedEnd = cachedPos = -1;
    Property("beg").Set<S32>(0);
    Property("end").Set<S32>(2);
    Property("pos").Set<S32>(1);
    mode = GetAttrString(tracker) == "x" ? 1 : 2;
    background = ParseThemeRefAttr(tracker, QtmlRefImage);
    thumb = ParseThemeRefAttr(tracker, QtmlRefImage);
    Instantiate(tracker);
}

void Ttrack::Update(BIT force)
{
    const S32 beg = GetIntProperty("beg");
    const S32 end = GetIntProperty("end");
    const S32 pos = GetIntProperty("pos");
    const BIT same = beg == cachedBeg && end == cachedEnd && pos == cachedPos;
    cachedBeg = beg, cachedEnd = end, cachedPos = pos;
    UpdateOnValues(*this, force, same);
}

Ttrack::Geometry Ttrack::Place(S32 w, S32 h, S32 beg, S32 end, S32 pos) const
{
    const BIT across = mode == 1;
    const S64 lo = across ? rect.left : rect.top;
    const S64 hi = across ? rect.right : rect.bottom;
    Geometry g;
    g.half = (across ? w : h) >> 1;
    g.length = (hi - g.half - 1) - (lo + g.half);
    const S64 range = S64(end) - S64(beg);
    F64 offset = range == 0 ? 0.0 : std::trunc(F64(g.length) * F64(pos) / F64(range));
    offset = std::clamp(offset, -F64(1LL << 32), F64(1LL << 32));
    g.thumb = S32(std::clamp<S64>(lo + S64(offset), INT32_MIN, INT32_MAX));
    return g;
}

void Ttrack::Drive(S32 x, S32 y, S32 button, const QtmlRect& clip)
{
    if (!Enabled()) {
        visualState = 0;
        return;
    }
    const QtmlThemeEntry& image = thumb.Resolve();
    BITMAP* const* first = image.stateImages.empty() ? nullptr : &image.stateImages[0];
    const S32 w = first && *first ? (*first)->w : 0;
    const S32 h = first && *first ? (*first)->h : 0;
    const S32 beg = GetIntProperty("beg");
    const S32 end = GetIntProperty("end");
    const Geometry g = Place(w, h, beg, end, GetIntProperty("pos"));
    const BIT across = mode == 1;

    const auto hover = [&] {
        visualState = 1;
        const S32 left = across ? g.thumb : rect.left;
        const S32 top = across ? rect.top : g.thumb;
        if (PointInRectClipped(x, y, left, top, QtmlPlus(left, w), QtmlPlus(top, h),
                               SIntRect{clip.left, clip.top, clip.right, clip.bottom})) {
            visualState = 2;
            if (button == 1)
                visualState = 3;
        }
    };
    if (visualState != 3) {
        hover();
        return;
    }
    if (button != 2) {
        visualState = 1;
        return;
    }
    // The value follows the pointer; a track no longer than its thumb snaps to an end.
    const S64 along = S64(across ? x : y) - (S64(across ? rect.left : rect.top) + g.half);
    const S64 range = S64(end) - S64(beg);
    F64 v = g.length > 0 ? std::trunc(F64(range) * F64(along) / F64(g.length) + 0.5) : along > 0 ? F64(end) : F64(beg);
    v = std::max(v, F64(beg));
    v = std::min(v, F64(end));
    (void)SetIntProperty("pos", S32(v));
}

Sx<IQtmlTag> Ttrack::HandleInput(BIT active, QtmlRect& clip, S32, U32* inputFlags)
{
    passive = false;
    const QtmlRect own{std::max(clip.left, rect.left), std::max(clip.top, rect.top), std::min(clip.right, rect.right),
                       std::min(clip.bottom, rect.bottom)};
    if (own.IsEmpty() && !layoutForced) {
        passive = true;
        return {};
    }
    clip = own;
    CInput::SetEnabled(active && Visible());
    Drive(CInput::Key(128, 0), CInput::Key(129, 0), CInput::KeyState(1, 0), clip);
    // The children take the track's own state, which the base pass keeps.
    return IQtmlTag::HandleInput(active, clip, visualState, inputFlags);
}

// ---- Bars ------------------------------------------------------------------------------------

namespace
{
constexpr std::array<std::string_view, 4> BarModes = {"x", "y", "xp", "yp"};

// Set, and either uncounted or still counted by someone.
BIT BarButtonLive(const Sx<IQtmlTag>& tag) { return tag && (!tag.IsCounted() || tag.Count() != 0); }
BIT BarButtonPressed(const Sx<IQtmlTag>& tag) { return BarButtonLive(tag) && tag->visualState == 3; }

S32 ClampToS32(S64 v) { return S32(std::clamp<S64>(v, INT32_MIN, INT32_MAX)); }
S32 TruncToS32(F64 v) { return S32(std::clamp(std::trunc(v), F64(INT32_MIN), F64(INT32_MAX))); }

// pos kept within 0 .. span - range, the upper bound applied last.
S32 ClampBarPos(S64 pos, S32 beg, S32 end, S32 range)
{
    const S64 span = S64(end) - S64(beg);
    pos = std::max<S64>(pos, 0);
    if (pos + range > span)
        pos = span - range;
    return ClampToS32(pos);
}
} // namespace

S32 SmoothScrollStep(S32 current, S32& target, F64& speed)
{
    target = ClampToS32(S64(target) + S64(TruncToS32(speed)));
    speed += speed < 0 ? -0.5 : 0.5;
    return StepToward(current, target, 16);
}

Tbar::Tbar(const LQtmlTagRef& record, IQtmlTag* parentTag, LQtmlTracker& tracker)
{
    InitClass(record, parentTag, tracker);
    Property("beg").Set<S32>(0);
    Property("end").Set<S32>(1);
    Property("pos").Set<S32>(0);
    Property("range").Set<S32>(1);
    mode = KeywordValue(GetAttrString(tracker), BarModes);
    background = ParseThemeRefAttr(tracker, QtmlRefImage);
    foreground = ParseThemeRefAttr(tracker, QtmlRefImage);
    Instantiate(tracker);
}

void Tbar::Update(BIT force)
{
    const S32 beg = GetIntProperty("beg");
    const S32 end = GetIntProperty("end");
    const S32 pos = GetIntProperty("pos");
    const S32 range = GetIntProperty("range");
    const BIT same = beg == cachedBeg && end == cachedEnd && pos == cachedPos && range == cachedRange;
    cachedBeg = beg, cachedEnd = end, cachedPos = pos, cachedRange = range;
    UpdateOnValues(*this, force, same);
}

Tbar::Thumb Tbar::PlaceThumb(S32 beg, S32 end, S32 pos, S32 range) const
{
    const S64 length = mode == 2 ? S64(rect.bottom) - rect.top : S64(rect.right) - rect.left;
    const S64 span = S64(end) - S64(beg);
    Thumb t;
    if (span == 0) {
        t.length = ClampToS32(length);
        return t;
    }
    t.length = TruncToS32(F64(range) * F64(length) / F64(span));
    t.offset = TruncToS32(F64(pos) * F64(length) / F64(span));
    if (S64(t.length) + t.offset > length)
        t.offset = ClampToS32(length - t.length);
    return t;
}

void Tbar::Drive(S32 x, S32 y, S32 button, const QtmlRect& clip)
{
    const S32 beg = GetIntProperty("beg");
    const S32 end = GetIntProperty("end");
    S32 pos = GetIntProperty("pos");
    const S32 range = GetIntProperty("range");
    const BIT scroll = mode == 1 || mode == 2;

    if (firstInput) {
        firstInput = false;
        const std::string base = parent != nullptr ? parent->path : std::string();
        if (mode == 1) {
            leftArrow = CRavenGUI::FindTag(base + ".lt");
            rightArrow = CRavenGUI::FindTag(base + ".rt");
        } else if (mode == 2) {
            upArrow = CRavenGUI::FindTag(base + ".up");
            downArrow = CRavenGUI::FindTag(base + ".dn");
        }
        if (scroll)
            corner = CRavenGUI::FindTag(base + ".cr");
    }
    if (!scroll && mode != 0)
        return;

    if (scroll) {
        struct Arrow
        {
            const Sx<IQtmlTag>& tag;
            S32 id;
            F64 step;
        };
        const std::array<Arrow, 2> arrows = {{{mode == 1 ? leftArrow : upArrow, mode == 1 ? 1 : 3, -4.0},
                                              {mode == 1 ? rightArrow : downArrow, mode == 1 ? 2 : 4, 4.0}}};
        for (const Arrow& arrow : arrows) {
            if (!BarButtonLive(arrow.tag))
                continue;
            const BIT pressed = arrow.tag->visualState == 3;
            if (repeatTarget == -1) {
                if (pressed) {
                    repeatTarget = pos;
                    repeatStep = arrow.step;
                    repeatButton = arrow.id;
                }
            } else if (repeatButton == arrow.id) {
                if (pressed)
                    pos = SmoothScrollStep(pos, repeatTarget, repeatStep);
                else
                    repeatTarget = -1;
            }
        }
        if (BarButtonPressed(corner) && button == 3)
            pos = 0;
    }

    pos = ClampBarPos(pos, beg, end, range);
    StorePos(pos);
    if (!scroll)
        return;

    const S32 along = mode == 1 ? x : y;
    if (dragging == 0) {
        if (button != 1)
            return;
        const Thumb t = PlaceThumb(beg, end, pos, range);
        const S32 nearEdge = QtmlPlus(mode == 1 ? rect.left : rect.top, t.offset);
        const S32 farEdge = QtmlPlus(nearEdge, t.length);
        const BIT inside = mode == 1 ? PointInRectClipped(x, y, nearEdge, rect.top, farEdge, rect.bottom,
                                                          SIntRect{clip.left, clip.top, clip.right, clip.bottom})
                                     : PointInRectClipped(x, y, rect.left, nearEdge, rect.right, farEdge,
                                                          SIntRect{clip.left, clip.top, clip.right, clip.bottom});
        if (inside) {
            dragging = 1;
            dragAnchor = along;
        }
        return;
    }
    if (button != 2) {
        dragging = 0;
        return;
    }
    // k units per pixel, enough for the thumb to reach both ends; a bar without length stays put.
    const S64 length = mode == 2 ? S64(rect.bottom) - rect.top : S64(rect.right) - rect.left;
    const S64 span = S64(end) - S64(beg);
    const S64 k = length > 0 ? S64(std::trunc(F64(span) / F64(length) + 0.9999)) : 0;
    const S64 moved = S64(pos) + k * (S64(along) - dragAnchor);
    StorePos(ClampBarPos(moved, beg, end, range));
    dragAnchor = along;
}

void Tbar::StorePos(S32 pos)
{
    // An unchanged value is not stored again, so that a resting bar does not count as changed.
    if (GetIntProperty("pos") != pos)
        (void)SetIntProperty("pos", pos);
}

Sx<IQtmlTag> Tbar::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    if (BeginInput(active, clip, stateWord))
        return {};
    Drive(CInput::Key(128, 0), CInput::Key(129, 0), CInput::KeyState(1, 0), clip);
    U32 none = 0;
    return DispatchChildInput(active, clip, stateWord, inputFlags ? *inputFlags : none);
}
