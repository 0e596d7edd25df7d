#pragma once
// What of a frame's game-space requests later opaque copies hide, decided before the flush runs
// them. The requests are walked from the last to the first over one bit per game pixel, set where
// a later request writes every pixel with a plain copy of opaque pixels; a request all of whose
// pixels are set is left out, and one hidden in part draws on each game row only from its first
// to its last pixel still in sight. The frame's pixels stay exactly as without the pass, but where a
// row's list would overflow without it: fewer spans reach the list, and none of those that show is
// dropped for want of room. Owned by the render queue; main thread only.

#include "Main/Types/QTypes.h"

#include <array>
#include <unordered_map>
#include <vector>

struct BITMAP;
struct RenderRequest;
class CPhazon;

// What a request still draws: on game row firstRow + k the columns from columns[k][0] to
// columns[k][1] (exclusive), nothing where the two meet, and nothing on the rows outside
// [firstRow, firstRow + rows).
struct RowCut
{
    const std::array<S32, 2>* columns = nullptr;
    S32 firstRow = 0;
    S32 rows = 0;
};

class OcclusionPass
{
public:
    enum Verdict : U08
    {
        Whole,  // drawn as queued
        Hidden, // every pixel it would draw is drawn over later
        Cut,    // drawn within its row cut
    };

    // Game pictures wider than this, the widest the scaling tables reach, are drawn without the
    // pass; the bits cover every column of the others.
    static constexpr S32 MaxWidth = 16384;
    // Game pictures taller than this are drawn without the pass.
    static constexpr S32 MaxRows = 8192;

    // Decides every request of the list as the mode would draw it into `target`; the verdicts hold
    // until the next Run.
    void Run(const RenderRequest* requests, U64 count, const CPhazon& mode, const BITMAP* target);
    Verdict VerdictOf(U64 i) const { return i < verdicts_.size() ? Verdict(verdicts_[i]) : Whole; }
    // The cut of a request whose verdict is Cut.
    RowCut CutOf(U64 i) const;
    U64 HiddenCount() const { return hidden_; }
    U64 CutCount() const { return cutCount_; }

private:
    struct Area
    {
        S64 x0, x1, y0, y1; // game pixels, right and bottom exclusive
    };
    struct CutRecord
    {
        U64 first; // into columns_
        S32 firstRow, rows;
    };

    // The game pixels a request may draw, within the bits kept, and whether it writes every one
    // of them with an opaque plain copy. False when the pass cannot tell what it draws.
    BIT AreaOf_(const RenderRequest& r, Area& area, BIT& opaque);
    BIT BitmapOpaque_(const BITMAP* bitmap);
    void Decide_(U64 i, const Area& area);
    void Cover_(const Area& area);
    void Clear_();

    std::vector<U08> verdicts_;
    std::vector<U32> cutSlot_; // per request, its CutRecord while the verdict is Cut
    std::vector<CutRecord> cuts_;
    std::vector<std::array<S32, 2>> columns_;
    std::vector<std::array<S32, 2>> rowColumns_; // the request being decided, row by row
    std::vector<U64> bits_;                      // rows_ x words_, a set bit drawn over later
    std::vector<U32> rowFullWords_;              // words with every bit set, per row
    std::vector<U08> rowTouched_;                // rows with a bit set
    S64 words_ = 0, width_ = 0, rows_ = 0;
    S64 fullRows_ = 0;
    U64 maxColumns_ = 0;
    BIT covered_ = false; // bits set since the last clear
    U64 hidden_ = 0, cutCount_ = 0;
    const BITMAP* target_ = nullptr;
    // Per Run: whether every pixel of a source bitmap is opaque, asked of bitmaps that cover.
    std::unordered_map<const BITMAP*, BIT> opaqueBitmaps_;
    const BITMAP* lastBitmap_ = nullptr;
    BIT lastOpaque_ = false;
};
