#include "RGUI/IQtmlTag.h"

#include "Main/Engine/Render/CRender.h"
#include "RGUI/UList.h"

#include <algorithm>

IQtmlTag::IQtmlTag() = default;

IQtmlTag::IQtmlTag(const IQtmlTag& other) : IQtmlTag() { *this = other; }

IQtmlTag& IQtmlTag::operator=(const IQtmlTag& other)
{
    if (&other == this)
        return *this;
    parent = other.parent;
    snapshot = other.snapshot;
    cloneSource = other.cloneSource;
    lastClone = other.lastClone;
    exprX = other.exprX;
    exprY = other.exprY;
    exprW = other.exprW;
    exprH = other.exprH;
    exprL = other.exprL;
    exprT = other.exprT;
    exprR = other.exprR;
    exprB = other.exprB;
    exprC = other.exprC;
    exprD = other.exprD;
    tooltip = other.tooltip;
    rect = other.rect;
    layoutModeX = other.layoutModeX;
    layoutModeY = other.layoutModeY;
    tooltipHoverFrames = other.tooltipHoverFrames;
    windowIndex = other.windowIndex;
    extraWidth = other.extraWidth;
    extraHeight = other.extraHeight;
    tooltipMouseX = other.tooltipMouseX;
    tooltipMouseY = other.tooltipMouseY;
    tagName = other.tagName;
    path = other.path;
    tagId = other.tagId;
    children = other.children;
    popupChildren = other.popupChildren;
    // Each variable by its own assignment: a table of the same class keeps its types.
    properties.resize(other.properties.size());
    for (std::size_t i = 0; i < properties.size(); ++i)
        properties[i] = other.properties[i];
    visualState = other.visualState;
    redrawCountdown = other.redrawCountdown;
    eventRaised = other.eventRaised;
    leaveRaised = other.leaveRaised;
    forcedVisualState = other.forcedVisualState;
    lastEvent = other.lastEvent;
    listEntry = other.listEntry;
    rowIndent = other.rowIndent;
    rowDepth = other.rowDepth;
    listBinding = other.listBinding;
    listCallbacks = other.listCallbacks;
    state = other.state;
    auxState = other.auxState;
    selectionBits = other.selectionBits;
    inputIndex = other.inputIndex;
    snapshotChildCount = other.snapshotChildCount;
    passive = other.passive;
    layoutForced = other.layoutForced;
    cachedParentRect = other.cachedParentRect;
    firstPassPending = other.firstPassPending;
    changed = other.changed;
    hasTooltip = other.hasTooltip;
    sourceLine = other.sourceLine;
    sourceHash = other.sourceHash;
    hovered = other.hovered;
    registrySlot = other.registrySlot;
    popupWindow = other.popupWindow;
    rowPending = other.rowPending;
    popupBuilt = other.popupBuilt;
    rowTemplate = other.rowTemplate;
    rowSource1 = other.rowSource1;
    rowSource2 = other.rowSource2;
    rowRoot = other.rowRoot;
    rowNode = other.rowNode;
    rowNumber = other.rowNumber;
    savedDrawColor = other.savedDrawColor;
    return *this;
}

IQtmlTag::~IQtmlTag()
{
    // The nodes that show this tag observe it without counting: they forget it now.
    if (listEntry)
        listEntry->ForgetTag(this);
    if (rowNode && rowNode.Get() != listEntry.Get())
        rowNode->ForgetTag(this);
    for (const Sx<IQtmlTag>& child : children.Items())
        if (child && child->parent == this)
            child->parent = nullptr;
    children.ReleaseOwned();
    popupChildren.ReleaseOwned();
}

Sx<IQtmlTag> IQtmlTag::CopyItem(IQtmlTag*) { return {}; }
Sx<IQtmlTag> IQtmlTag::FillItem(IQtmlTag*) { return {}; }

void IQtmlTag::Layout(S32, S32, S32, S32, U32 flags, BIT force, const QtmlRect& window)
{
    // TODO: the tag's own rectangle from its equations comes with the layout evaluation; until
    // then the base passes the pass on to its children inside the rectangle it has.
    for (std::size_t i = 0; i < children.Size(); ++i) {
        const Sx<IQtmlTag> child = children.At(i);
        if (child && !child->IsTwin())
            child->Layout(rect.left, rect.top, rect.right, rect.bottom, flags, force, window);
    }
}

S32 IQtmlTag::AutoSizeX()
{
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin())
            (void)child->AutoSizeX();
    return 0;
}

S32 IQtmlTag::AutoSizeY()
{
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin())
            (void)child->AutoSizeY();
    return 0;
}

Sx<IQtmlTag> IQtmlTag::HandleInput(BIT active, QtmlRect& clip, S32 stateWord, U32* inputFlags)
{
    // TODO: the input prologue (passive test, hover, input switch, tooltip) comes with the tag
    // input dispatch; until then the base hands the input to its children.
    (void)stateWord;
    Sx<IQtmlTag> taken;
    for (std::size_t i = 0; i < children.Size(); ++i) {
        const Sx<IQtmlTag> child = children.At(i);
        if (!child)
            continue;
        QtmlRect childClip = clip;
        if (Sx<IQtmlTag> result = child->HandleInput(active && Visible(), childClip, visualState, inputFlags))
            taken = result;
    }
    if (!taken && eventRaised) {
        eventRaised = 0;
        taken = Sx<IQtmlTag>(this);
    }
    return taken;
}

BIT IQtmlTag::CheckChanged()
{
    if (passive)
        return false;
    if (changed || !snapshot)
        return true;
    IQtmlTag& was = *snapshot;
    return Enabled() != was.Enabled() || Visible() != was.Visible() || visualState != was.visualState ||
           rect != was.rect || S32(children.Size()) != snapshotChildCount;
}

void IQtmlTag::Update(BIT force)
{
    if (passive)
        return;
    const BIT redo = force || CheckChanged();
    if (redo) {
        redrawCountdown = 3;
        Snapshot();
    }
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin())
            child->Update(redo);
    changed = false;
}

BIT IQtmlTag::IsDirty(U32)
{
    BIT dirty = CheckChanged();
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin())
            dirty = child->IsDirty(0) || dirty;
    return dirty;
}

void IQtmlTag::Draw(QtmlRect clip, BIT parentVisible)
{
    savedDrawColor = CRender::GetDrawColor();
    layoutForced = false;
    if (!Visible() || !parentVisible)
        return;
    clip = {std::max(clip.left, rect.left), std::max(clip.top, rect.top), std::min(clip.right, rect.right),
            std::min(clip.bottom, rect.bottom)};
    CRender::SetClip(clip.left, clip.top, clip.right, clip.bottom);
    if (clip.IsEmpty())
        return;
    const BIT visible = Visible();
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin())
            child->Draw(clip, visible);
    if (redrawCountdown > 0)
        --redrawCountdown;
    CRender::SetDrawColor(savedDrawColor);
}

void IQtmlTag::DrawIn(const QtmlRect& area, BIT parentVisible) { Draw(area, parentVisible); }

void IQtmlTag::ScanExtentX(S32 rule, S32& extent, BIT& found, BIT relative, S32 outerSize)
{
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin() && child->Visible())
            child->ScanExtentX(rule, extent, found, relative, outerSize);
}

void IQtmlTag::ScanExtentY(S32 rule, S32& extent, BIT& found, BIT relative, S32 outerSize)
{
    for (std::size_t i = 0; i < children.Size(); ++i)
        if (const Sx<IQtmlTag> child = children.At(i); child && !child->IsTwin() && child->Visible())
            child->ScanExtentY(rule, extent, found, relative, outerSize);
}

CQtmlVar& IQtmlTag::Property(const std::string& name)
{
    return properties.at(FindPropertyIndex(name, PropertyNames(), PropertyIndex()));
}

template <class T>
T& IQtmlTag::Typed_(const std::string& name)
{
    return Property(name).Access<T>();
}

std::string IQtmlTag::GetStringProperty(const std::string& name) { return Typed_<std::string>(name); }
QtmlText IQtmlTag::GetTextProperty(const std::string& name) { return Typed_<QtmlText>(name); }
S32 IQtmlTag::GetIntProperty(const std::string& name) { return Typed_<S32>(name); }

std::string IQtmlTag::SetStringProperty(const std::string& name, std::string value)
{
    changed = true;
    return Typed_<std::string>(name) = std::move(value);
}

QtmlText IQtmlTag::SetTextProperty(const std::string& name, QtmlText value)
{
    changed = true;
    return Typed_<QtmlText>(name) = std::move(value);
}

BIT IQtmlTag::SetBoolProperty(const std::string& name, BIT value)
{
    changed = true;
    Typed_<BIT>(name) = value;
    return value;
}

S32 IQtmlTag::SetIntProperty(const std::string& name, S32 value)
{
    changed = true;
    Typed_<S32>(name) = value;
    return value;
}

void IQtmlTag::StripForSnapshot_()
{
    snapshot.Release();
    children.ReleaseOwned();
    popupChildren.ReleaseOwned();
    parent = nullptr;
    cloneSource = nullptr;
    lastClone.Release();
    listEntry.Release();
    listBinding.Release();
    popupWindow.Release();
    rowTemplate.Release();
    rowSource1.Release();
    rowSource2.Release();
    rowRoot.Release();
    rowNode.Release();
    registrySlot = -1;
}

void IQtmlTag::FinishClone_(const IQtmlTag& source, IQtmlTag* newParent)
{
    parent = newParent;
    registrySlot = -1;
    // Only markup-built tags keep a latest clone; a clone holding one would chain every older one.
    lastClone.Release();
    children.ReleaseOwned();
    for (std::size_t i = 0; i < source.children.Size(); ++i)
        if (const Sx<IQtmlTag> child = source.children.At(i))
            children.Append(child->Clone(this));
    snapshot.Release();
    Snapshot();
    TakeItemTemplates();
    if (cloneSource != nullptr)
        cloneSource->lastClone = Sx<IQtmlTag>(this);
}

S32 SplitIndex(S32 n, S32 lo, S32 hi, S32 v)
{
    if (n <= 1)
        return 0;
    const S64 width = (S64(hi) - S64(lo)) / n;
    const S64 lastStart = S64(lo) + S64(n - 1) * width;
    if (v >= lastStart && v < hi)
        return n - 1;
    if (width <= 0 || v < lo)
        return 0;
    const S64 part = (S64(v) - S64(lo)) / width;
    return part < n - 1 ? S32(part) : 0;
}
