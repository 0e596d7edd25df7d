#pragma once
// The background layer: animation 0 of a sprite repeated edge to edge over the whole screen and
// scrolled against the camera by two rates of its own (parallax). Made by the counted allocator,
// shared through Sx; main thread only.

#include "_DataClasses/DSprite.h"
#include "_FileTypeClasses/QGEID.h"
#include "_InstanceClasses/CLevelSimpleLayer.h"

#include <array>

class BLevelBackground : public BLevelSimpleLayer
{
public:
    BLevelBackground();
    explicit BLevelBackground(QGEID image);
    ~BLevelBackground() override;

    // Takes animation 0 of the sprite as the picture and clears the position and the clocks. A
    // missing sprite, or one without animation 0 or its frame 0, leaves the layer without one.
    void SetImage(QGEID image);
    void SetFirstRate(F64 rate) { firstRate_ = rate; }
    F64 GetFirstRate() const { return firstRate_; }
    void SetSecondRate(F64 rate) { secondRate_ = rate; }
    F64 GetSecondRate() const { return secondRate_; }
    S32 GetImageWidth() const { return imageWidth_; }
    S32 GetImageHeight() const { return imageHeight_; }
    QGEID GetImage() const { return image_; }
    const Sx<DAnimation>& GetAnimation() const { return animation_; }

    // Every field but the preview and the start state.
    void CopyStateFrom(const BLevelBackground& other);
    // The work bitmap of a preview: the largest rectangle of the target's proportions that starts
    // at the picture's top-left corner and fits inside it; {0, 0} when there is none.
    static std::array<S32, 2> PreviewWorkSize(S32 targetWidth, S32 targetHeight, S32 imageWidth, S32 imageHeight);

    S32 GetLayerType() const override { return LayerTypeBackground; }
    Sx<ILevelLayer> Clone() const override { return CloneOf(*this, startState_); }
    void WriteChunk(CFileIO& file) override;
    void ReadChunk(CFileIO& file) override;
    void SavePrevious() override;
    void UpdatePass1(F64 cameraX, F64 cameraY) override;
    // Tiles the screen with the picture through the render queue; the target is not used.
    void Draw(BITMAP* target, F64 cameraX, F64 cameraY, F64 fraction) override;
    // Marks one cell of the picture at the view position.
    void DrawRegion(F64 fraction, F64 viewX, F64 viewY, F64 left, F64 top, F64 right, F64 bottom) override;
    // One copy of the picture into the bitmap.
    void DrawToBitmap(BITMAP* target, F64 offsetX, F64 offsetY, F64 fraction, const S32* rect) override;
    void SetX(F64 x) override { x_ = x; }
    F64 GetX() const override { return x_; }
    void SetY(F64 y) override { y_ = y; }
    F64 GetY() const override { return y_; }
    BIT HasPalette() const override;
    BITMAP* RenderPreview(BITMAP* target) override;
    LayerRect GetBounds() const override { return EmptyLayerBounds; }
    void SaveStartState() override { SaveStartStateOf(*this, startState_); }
    void RestoreStartState(S32) override { RestoreStartStateOf(*this, startState_); }
    F64 GetAnimationSpeed() const override { return animationSpeed_; }
    void SetAnimationSpeed(F64 speed) override { animationSpeed_ = speed; }

private:
    friend class BLevelSimpleLayer;

    BIT HasPicture_() const { return Live(sprite_) && Live(animation_); }
    // The position at the fraction of the tick.
    F64 ShownX_(F64 t) const { return previousX_ + (x_ - previousX_) * t; }
    F64 ShownY_(F64 t) const { return previousY_ + (y_ - previousY_) * t; }
    void DrawCellTo_(BITMAP* target, F64 x, F64 y, F64 t);

    QGEID image_ = NoQGEID;
    Sx<DSprite> sprite_;
    Sx<DAnimation> animation_;
    F64 time_ = 0.0;
    F64 previousTime_ = 0.0;
    F64 animationSpeed_ = 1.0;
    S32 flip_ = 0;
    S32 imageWidth_ = 1;
    S32 imageHeight_ = 1;
    F64 x_ = 0.0, y_ = 0.0;
    F64 previousX_ = 0.0, previousY_ = 0.0;
    F64 firstRate_ = 1.0;
    F64 secondRate_ = 1.0;
    Sx<BLevelBackground> startState_;
};
