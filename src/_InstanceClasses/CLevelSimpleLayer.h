#pragma once
// What the background, base backing and composition layers share: they are no objects (every
// sort key is the largest), keep the level's dirt pile, do nothing in the per-tick passes they do
// not override, and keep a start state of their own class.

#include "Libs/Nvwa/debug_new.h"
#include "Main/Types/Saturate.h"
#include "_InstanceClasses/ILevelLayer.h"

class BLevelSimpleLayer : public ILevelLayer
{
public:
    U08 GetSortKeyByte(U32, U32) const override { return 0xFF; }
    U64 GetSortKey(U32) const override { return LargestSortKey; }
    void OnLevelEnter() override {}
    void OnLevelClose() override {}
    void SavePrevious() override {}
    void UpdatePass1(F64, F64) override {}
    void UpdatePass2() override {}
    void UpdatePass3() override {}
    void SetDirtPile(Sx<DirtPile> pile) override { dirtPile_ = pile; }
    void OnLevelDiscard() override {}
    void Advance(const LayerDrawWords&) override {}
    void DrawRegion(F64, F64, F64, F64, F64, F64, F64) override {}
    void OnLevelExit() override {}

    const Sx<DirtPile>& GetDirtPile() const { return dirtPile_; }

    // The map layers' preview window: the largest part of a w x h map of the proportions of a bw
    // x bh target, anchored at the map's top-left corner, as {pw, ph}; {0, 0} when either has no
    // area.
    static std::array<S32, 2> PreviewWindow(S64 w, S64 h, S32 bw, S32 bh)
    {
        if (bw <= 0 || bh <= 0 || w <= 0 || h <= 0)
            return {0, 0};
        const F64 fw = F64(w), fh = F64(h), fbw = bw, fbh = bh;
        if (fw > fh * fbw / fbh)
            return {TruncateS32(fh * fbw / fbh), TruncateS32(fh)};
        return {TruncateS32(fw), TruncateS32(fw * fbh / fbw)};
    }

protected:
    BLevelSimpleLayer() = default;
    BLevelSimpleLayer(const BLevelSimpleLayer&) = default;
    BLevelSimpleLayer& operator=(const BLevelSimpleLayer&) = default;

    // A shared reference that still holds its object.
    template <class T>
    static BIT Live(const Sx<T>& handle)
    {
        return handle && (!handle.IsCounted() || handle.Count() > 0);
    }

    // The start state of a layer of class T, whose CopyStateFrom copies every field but the
    // preview and the start state itself: made once, then refreshed.
    template <class T>
    static void SaveStartStateOf(const T& layer, Sx<T>& state)
    {
        if (!Live(state))
            state = Sx<T>(SITE_NEW T());
        state->CopyStateFrom(layer);
    }
    // Copied back and marked changed; nothing without a start state.
    template <class T>
    static void RestoreStartStateOf(T& layer, const Sx<T>& state)
    {
        if (!Live(state))
            return;
        layer.CopyStateFrom(*state);
        layer.changed_ = true;
    }
    // A new layer with every field of this one, the start state shared; the preview its own.
    template <class T>
    static Sx<ILevelLayer> CloneOf(const T& layer, const Sx<T>& state)
    {
        T* clone = SITE_NEW T();
        Sx<ILevelLayer> held(clone);
        clone->CopyStateFrom(layer);
        clone->startState_ = state;
        return held;
    }

    Sx<DirtPile> dirtPile_;
};

// The grid that base backings and compositions read from their chunk and keep, copy and test
// cells against; no drawing uses it.
struct LayerGrid
{
    S32 pixelWidth = 512;
    S32 pixelHeight = 512;
    S32 columns = 16;
    S32 rows = 16;

    static LayerGrid Of(S32 cellWidth, S32 cellHeight, S32 columns, S32 rows)
    {
        return {S32(S64(cellWidth) * columns), S32(S64(cellHeight) * rows), columns, rows};
    }
    BIT IsCellInside(S32 column, S32 row) const { return column >= 0 && column < columns && row >= 0 && row < rows; }
};

// What the base backing and the composition share: a grid read from their chunk and kept, copied
// and tested against but used by no drawing, a fixed place at (0, 0), and a start state of class
// Derived.
template <class Derived>
class BLevelFixedGridLayer : public BLevelSimpleLayer
{
public:
    // The start state first, then the dirt pile and the base part.
    ~BLevelFixedGridLayer() override
    {
        startState_.Release();
        dirtPile_.Release();
    }

    BIT IsCellInside(S32 column, S32 row) const { return grid_.IsCellInside(column, row); }
    LayerGrid& Grid() { return grid_; }
    const LayerGrid& Grid() const { return grid_; }
    // Every field but the preview and the start state.
    void CopyStateFrom(const BLevelFixedGridLayer& other)
    {
        ILevelLayer::operator=(other);
        dirtPile_ = other.dirtPile_;
        grid_ = other.grid_;
    }

    Sx<ILevelLayer> Clone() const override { return CloneOf(static_cast<const Derived&>(*this), startState_); }
    void SetX(F64) override {}
    F64 GetX() const override { return 0.0; }
    void SetY(F64) override {}
    F64 GetY() const override { return 0.0; }
    void SaveStartState() override { SaveStartStateOf(static_cast<const Derived&>(*this), startState_); }
    void RestoreStartState(S32) override { RestoreStartStateOf(static_cast<Derived&>(*this), startState_); }

protected:
    friend class BLevelSimpleLayer;

    BLevelFixedGridLayer() = default;

    LayerGrid grid_;
    Sx<Derived> startState_;
};

// The bounds of a layer that covers no area of its own.
inline constexpr LayerRect EmptyLayerBounds = {0x7FFFFFFF, 0x7FFFFFFF, -0x7FFFFFFF, -0x7FFFFFFF};
