/*
 * Keeps the state that each level layer has in common and hands it out to the drawing code. Init
 * sets the defaults through the virtual setters, so a derived class can redirect them, and then
 * fills the remaining fields directly. Copying carries the base fields over but keeps bitmaps
 * apart: each layer owns its preview, makes it on demand through MakePreview_ and gives it up in
 * the destructor.
 */
#include "_InstanceClasses/ILevelLayer.h"

#include "Main/Engine/DestroyIfAlive.h"

#include <allegro.h>

namespace {

constexpr S32 PreviewWidth = 128;
constexpr S32 PreviewHeight = 96;
constexpr U32 PreviewClear = 0xFF101010;

} // namespace

ILevelLayer::~ILevelLayer() { DestroyBitmapRef(preview_); }

ILevelLayer::ILevelLayer(const ILevelLayer& other)
{
    *this = other;
    // The assignment above left preview_ at its initial null. Taking the other layer's pointer
    // instead would leave two destructors releasing one bitmap.
    if (other.preview_)
        MakePreview_(other.preview_);
}

ILevelLayer& ILevelLayer::operator=(const ILevelLayer& other)
{
    if (&other == this)
        return *this;
    BITMAP* const keep = preview_;
    orderKey_ = other.orderKey_;
    name_ = other.name_;
    drawParamHigh_ = other.drawParamHigh_;
    drawParam1_ = other.drawParam1_;
    drawParamLow_ = other.drawParamLow_;
    drawColour_ = other.drawColour_;
    userFlags_ = other.userFlags_;
    group_ = other.group_;
    mark_ = other.mark_;
    secondMark_ = other.secondMark_;
    activationMark_ = other.activationMark_;
    queryMark_ = other.queryMark_;
    thirdMark_ = other.thirdMark_;
    clipRect_ = other.clipRect_;
    keptWords_ = other.keptWords_;
    changed_ = other.changed_;
    level_ = other.level_;
    preview_ = keep;
    return *this;
}

void ILevelLayer::SetClipRect(S32 x1, S32 y1, S32 x2, S32 y2)
{
    clipRect_ = {x1, y1, x2, y2, drawParam1_};
}

void ILevelLayer::Init()
{
    SetName("New Layer");
    SetDrawParam1(2);
    SetDrawColour(0xFFFFFFFF);
    SetDrawParamLow(0);
    SetDrawParamHigh(9);
    SetGroup(0);
    SetMirror(0);
    SetVisible(true);
    SetEnabled(true);
    SetAlwaysEnabled(false);
    SetIsPayload(false);
    SetUserFlags(0);
    if (preview_)
        clear_to_color(preview_, static_cast<int>(PreviewClear));
    // The fifth word becomes 0 here although draw parameter 1 is already 2; the next SetClipRect
    // takes the current parameter.
    clipRect_ = {0, 0, 0, 0, 0};
    keptWords_.fill(-1);
    activationMark_ = ~U64{0};
    queryMark_ = ~U64{0};
    changed_ = false;
    level_ = nullptr;
}

void ILevelLayer::SetKeptWord(U32 index, S32 value)
{
    if (index < keptWords_.size())
        keptWords_[index] = value;
}

LayerDrawWords ILevelLayer::GetDrawWords(F64* clock, F64* frameTime) const
{
    LayerDrawWords words;
    words.param1 = drawParam1_;
    // With the defaults of Init, 9 high and 0 low, this is 9 << 13 = 73728.
    words.param2 = GetDrawParam2();
    words.colour = drawColour_;
    words.clip = {clipRect_[0], clipRect_[1], clipRect_[2], clipRect_[3]};
    words.clock = clock;
    words.frameTime = frameTime;
    return words;
}

void ILevelLayer::MakePreview_(const BITMAP* from) const
{
    preview_ = create_bitmap_ex(32, PreviewWidth, PreviewHeight);
    if (!preview_)
        return;
    if (from)
        blit(const_cast<BITMAP*>(from), preview_, 0, 0, 0, 0, PreviewWidth, PreviewHeight);
    else
        clear_to_color(preview_, static_cast<int>(PreviewClear));
}
