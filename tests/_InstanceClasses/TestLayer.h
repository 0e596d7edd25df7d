#pragma once
// A layer class for the tests of the base and of the layer lists: every slot the base leaves
// abstract gets the least body, the sort key comes from a field and the type is chosen.

#include "_InstanceClasses/ILevelLayer.h"

#include <functional>

class TestLayer : public ILevelLayer
{
public:
    explicit TestLayer(S32 type = LayerTypeObject, U64 key = 0, int* destroyed = nullptr)
        : key_(key), type_(type), destroyed_(destroyed)
    {
        Init();
    }
    TestLayer(const TestLayer&) = default;
    TestLayer& operator=(const TestLayer&) = default;
    ~TestLayer() override
    {
        if (destroyed_)
            ++*destroyed_;
    }

    // Objects answer their key; every other type the largest one.
    U08 GetSortKeyByte(U32 key, U32 byte) const override { return SortKeyByteOf(TestLayer::GetSortKey(key), byte); }
    U64 GetSortKey(U32) const override { return type_ == LayerTypeObject ? key_ : LargestSortKey; }
    S32 GetLayerType() const override { return type_; }
    Sx<ILevelLayer> Clone() const override { return Sx<ILevelLayer>(new TestLayer(*this)); }
    void WriteChunk(CFileIO&) override {}
    void ReadChunk(CFileIO&) override {}
    void OnLevelEnter() override {}
    void OnLevelClose() override {}
    void SavePrevious() override {}
    void UpdatePass1(F64, F64) override {}
    void UpdatePass2() override {}
    void UpdatePass3() override {}
    void Draw(BITMAP*, F64, F64, F64) override
    {
        if (onDraw)
            onDraw();
    }
    void SetDirtPile(Sx<DirtPile>) override {}
    void OnLevelDiscard() override {}
    void Advance(const LayerDrawWords&) override {}
    void DrawRegion(F64, F64, F64, F64, F64, F64, F64) override {}
    void DrawToBitmap(BITMAP*, F64, F64, F64, const S32*) override {}
    void SetX(F64 x) override { x_ = x; }
    F64 GetX() const override { return x_; }
    void SetY(F64 y) override { y_ = y; }
    F64 GetY() const override { return y_; }
    BITMAP* RenderPreview(BITMAP* target) override { return target ? target : GetPreview(); }
    LayerRect GetBounds() const override { return {0, 0, 0, 0}; }
    void SaveStartState() override {}
    void RestoreStartState(S32) override { changed_ = true; }
    void OnLevelExit() override {}

    U64 key_ = 0;
    int id = 0;

    // Run by Draw when set.
    std::function<void()> onDraw;

private:
    S32 type_;
    int* destroyed_;
    F64 x_ = 0.0;
    F64 y_ = 0.0;
};
