/*
 * Implements the cell grid behind the tile map and the physics map as one template over the map,
 * cell record and set types. Cells live in one of two stores: a slot per cell in Cells_, or packed
 * words in packed_, from which records are made on request. Lookups on a packed map try the map's
 * own slots first, then the records already made from the shared words, and last the word itself.
 * Crops, merges, mirrors and the selecting sweeps call Unpack_ first, because the cellgrid helpers
 * work on Cells_ alone. Copies share records through their pointers, so a change inside a record
 * shows in every map holding it, while Clone gives the new map records of its own.
 */
#include "_InstanceClasses/CLevelGridMap.h"

#include "Main/Types/Saturate.h"
#include "_FileTypeClasses/FileTypes/SerializeChunk.h"
#include "_InstanceClasses/CLevelPhysMap.h"
#include "_InstanceClasses/CLevelTileMap.h"

namespace
{
// The chunk reader and writer of each map.
void WriteMap(CFileIO& file, const Sx<BLevelTileMap>& map) { SerializeChunk::WriteTileMap(file, map); }
void WriteMap(CFileIO& file, const Sx<BLevelPhysMap>& map) { SerializeChunk::WritePhysMap(file, map); }
void ReadMap(CFileIO& file, const Sx<BLevelTileMap>& map) { (void)SerializeChunk::ReadTileMap(file, map, 1); }
void ReadMap(CFileIO& file, const Sx<BLevelPhysMap>& map) { (void)SerializeChunk::ReadPhysMap(file, map, 1); }
} // namespace

template <class D, class C, class S>
auto BLevelGridMap<D, C, S>::RecordIndex::Add(size_t i, size_t cells, Ref record) -> Ref&
{
    // The index vector is sized on the first Add, so a map without such records pays nothing for
    // it; later calls ignore the cell count.
    if (at.empty())
        at.assign(cells, 0);
    records.push_back(std::move(record));
    // Taken after the push, so the stored number is the place plus one and 0 can mean none: the
    // first record, added for cell 5, stores at[5] = 1 and Find reads records[0]. The reference
    // returned below stays good across later calls because a deque does not move its elements when
    // it grows at the end.
    at[i] = U32(records.size());
    return records.back();
}

// The start state first; the records and the set go with their last holder.
template <class D, class C, class S>
BLevelGridMap<D, C, S>::~BLevelGridMap()
{
    startState_.Release();
    Cells_.clear();
    own_ = {};
    packed_.reset();
    DefaultCell_.reset();
    Set_.reset();
    dirtPile_.Release();
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::MarkAllDirty_()
{
    if (Live(dirtPile_))
        dirtPile_->AddAll();
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::SetDrawParamHigh(S32 value)
{
    ILevelLayer::SetDrawParamHigh(value);
    MarkAllDirty_();
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::SetDrawParam1(S32 value)
{
    ILevelLayer::SetDrawParam1(value);
    MarkAllDirty_();
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::SetDrawParamLow(S32 value)
{
    ILevelLayer::SetDrawParamLow(value);
    MarkAllDirty_();
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::SetDrawColour(U32 colour)
{
    ILevelLayer::SetDrawColour(colour);
    MarkAllDirty_();
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::CopyStateFrom(const BLevelGridMap& other)
{
    if (this == &other)
        return;
    ILevelLayer::operator=(other);
    dirtPile_ = other.dirtPile_;
    Set_ = other.Set_;
    SetId_ = other.SetId_;
    AnimClock_ = other.AnimClock_;
    AnimFrameTime_ = other.AnimFrameTime_;
    AnimSpeed_ = other.AnimSpeed_;
    // These copy pointers, not records. Both maps then see the same records, and through packed_
    // also those made later from the packed words, but each has its own slots to repoint.
    Cells_ = other.Cells_;
    packed_ = other.packed_;
    own_ = other.own_;
    DefaultCell_ = other.DefaultCell_;
    Width_ = other.Width_;
    Height_ = other.Height_;
    X_ = other.X_, Y_ = other.Y_;
    PrevX_ = other.PrevX_, PrevY_ = other.PrevY_;
    ScrollFactorX_ = other.ScrollFactorX_, ScrollFactorY_ = other.ScrollFactorY_;
    ScrollOffsetX_ = other.ScrollOffsetX_, ScrollOffsetY_ = other.ScrollOffsetY_;
    FrameCount_ = other.FrameCount_;
    OverlayColour_ = other.OverlayColour_;
    Highlight_ = other.Highlight_;
    EditDisplay_ = other.EditDisplay_;
}

// Every slot gets a record of its own: packed cells keep sharing their packed words, and their
// records are copied into the clone's own slots.
template <class D, class C, class S>
Sx<ILevelLayer> BLevelGridMap<D, C, S>::Clone() const
{
    Sx<ILevelLayer> held = CloneOf(Self_(), startState_);
    auto* copy = static_cast<D*>(held.Get());
    // The clone's default record is new and keeps just the entry of this map's, or a null entry
    // when there is no default record.
    copy->DefaultCell_ = std::make_shared<C>(DefaultCell_ ? C::EntryOf(*DefaultCell_) : nullptr, 0, 1);
    for (Ref& cell : copy->Cells_)
        if (cell)
            cell = std::make_shared<C>(*cell);
    if (IsPacked_()) {
        // A fresh share of the words: the records made from them so far are this map's, not the
        // clone's.
        auto packed = std::make_shared<Packed>();
        packed->set = packed_->set;
        packed->words = packed_->words;
        copy->packed_ = std::move(packed);
        copy->own_ = {};
        const size_t cells = CellCount_();
        for (size_t i = 0; i < cells; ++i) {
            const Ref* mine = Own_(i);
            // The map's own slot must win over the record made from the word, since the slot may
            // have been repointed since. Cells with neither are skipped: the clone can make them
            // from the copied words.
            if (!mine)
                mine = packed_->made.Find(i);
            // An own slot that was emptied is added as a null record. Left out, the cell would
            // fall back to its packed word and reappear in the clone.
            if (mine)
                copy->own_.Add(i, cells, *mine ? std::make_shared<C>(**mine) : nullptr);
        }
    }
    return held;
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::WriteChunk(CFileIO& file)
{
    WriteMap(file, Sx<D>(&Self_()));
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::ReadChunk(CFileIO& file)
{
    ReadMap(file, Sx<D>(&Self_()));
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::SavePrevious()
{
    PrevX_ = X_;
    PrevY_ = Y_;
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::Advance(const LayerDrawWords&)
{
    ++FrameCount_;
    TakeAndAdvance_(&AnimClock_, &AnimFrameTime_, AnimSpeed_);
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::DrawRegion(F64 fraction, F64 x, F64 y, F64 left, F64 top, F64 right, F64 bottom)
{
    const S64 cw = GridCellWidth(), ch = GridCellHeight();
    if (!Set_ || cw <= 0 || ch <= 0)
        return;
    const S64 ix = TruncateS32(x - X_), iy = TruncateS32(y - Y_);
    // The last column and row are exclusive. With 16 pixel cells, ix = 40 and a region 100 wide,
    // c0 is 2 and c1 is 9 (140 / 16 + 1 = 9.75, truncated), so columns 2 to 8 are visited and
    // column 8 covers pixels 128 to 143.
    S64 c0 = ix / cw, r0 = iy / ch;
    S64 c1 = TruncateS32((F64(ix) + (right - left)) / F64(cw) + 1);
    S64 r1 = TruncateS32((F64(iy) + (bottom - top)) / F64(ch) + 1);
    // A map that does not keep to its grid goes on past the edges, where PeekCell answers with the
    // default record, so that record is marked at each outside position.
    if constexpr (D::RegionKeepsToGrid) {
        c0 = std::max<S64>(c0, 0), r0 = std::max<S64>(r0, 0);
        c1 = std::min<S64>(c1, Width_), r1 = std::min<S64>(r1, Height_);
    }
    const S64 baseX = TruncateS32(X_), baseY = TruncateS32(Y_);
    for (S64 r = r0; r < r1; ++r)
        for (S64 c = c0; c < c1; ++c)
            if (const C* cell = PeekCell(INT(c), INT(r)))
                cell->MarkDirty(fraction, SaturateS32(c * cw + baseX), SaturateS32(r * ch + baseY), dirtPile_);
}

template <class D, class C, class S>
LayerRect BLevelGridMap<D, C, S>::GetBounds() const
{
    // An empty grid (either side 0 or below) covers no area at its position.
    const BIT empty = CellCount_() == 0;
    const S64 w = empty ? 0 : S64(Width_) * GridCellWidth(), h = empty ? 0 : S64(Height_) * GridCellHeight();
    return {TruncateS32(X_), TruncateS32(Y_), TruncateS32(X_ + F64(w)), TruncateS32(Y_ + F64(h))};
}

// Although const, this adds to the shared packed data, so every map sharing the words gets the
// same record for the cell. The entry number is not checked here; it must be below the size of the
// set.
template <class D, class C, class S>
auto BLevelGridMap<D, C, S>::Made_(size_t i) const -> const Ref&
{
    if (const Ref* made = packed_->made.Find(i))
        return *made;
    // The word 0x0503 means entry 5 with flags 3. The entry comes from the set kept with the
    // words, not from Set_, so the indices still fit if the map's set is replaced.
    const U32 word = packed_->words[i];
    return packed_->made.Add(i, packed_->words.size(), std::make_shared<C>(packed_->set->Entries[word >> 8], word & 0xFF, 0));
}

// The new own slot starts with the shared record. Pointing the slot at another record affects this
// map alone; changing the record through it shows in every map that shares it.
template <class D, class C, class S>
auto BLevelGridMap<D, C, S>::SlotAt_(size_t i) -> Ref&
{
    if (!IsPacked_())
        return Cells_.at(i);
    if (const Ref* mine = Own_(i))
        return const_cast<Ref&>(*mine);
    return own_.Add(i, CellCount_(), Made_(i));
}

// Cells are stored row by row: in a grid 10 wide, cell (3, 2) is number 23. On a packed map even a
// caller that just reads gets an own slot made here; the const overload, PeekCell and CellRecord
// avoid that. Writing through the pointer for an outside coordinate replaces the default record.
template <class D, class C, class S>
auto BLevelGridMap<D, C, S>::GetCell(INT x, INT y) -> Ref*
{
    if (x < 0 || y < 0 || x >= Width_ || y >= Height_)
        return &DefaultCell_;
    return &SlotAt_(size_t(x) + size_t(Width_) * size_t(y));
}

template <class D, class C, class S>
auto BLevelGridMap<D, C, S>::GetCell(INT x, INT y) const -> const Ref*
{
    if (x < 0 || y < 0 || x >= Width_ || y >= Height_)
        return &DefaultCell_;
    const size_t i = size_t(x) + size_t(Width_) * size_t(y);
    if (!IsPacked_())
        return &Cells_.at(i);
    if (const Ref* mine = Own_(i))
        return mine;
    // The record is made and kept, but this map gains no slot, so the pointer leads into the data
    // shared with its copies.
    return &Made_(i);
}

template <class D, class C, class S>
const C* BLevelGridMap<D, C, S>::PeekCell(INT x, INT y) const
{
    if (x < 0 || y < 0 || x >= Width_ || y >= Height_)
        return DefaultCell_.get();
    const size_t i = size_t(x) + size_t(Width_) * size_t(y);
    if (!IsPacked_())
        return Cells_.at(i).get();
    if (const Ref* mine = Own_(i))
        return mine->get();
    if (const Ref* made = packed_->made.Find(i))
        return made->get();
    // A cell nobody asked for yet: its record would hold its entry and flags and nothing else.
    const U32 word = packed_->words[i];
    // The scratch record is rewritten by each such call, so two results cannot be held side by
    // side; copy what is needed first.
    C::EntryOf(scratch_) = packed_->set->Entries[word >> 8];
    scratch_.Flags = word & 0xFF;
    return &scratch_;
}

// Unlike GetCell, an outside coordinate gives null, so a caller cannot change the default record
// by accident. A change made here on a packed cell is seen by the maps sharing its record.
template <class D, class C, class S>
C* BLevelGridMap<D, C, S>::CellRecord(INT x, INT y)
{
    if (x < 0 || y < 0 || x >= Width_ || y >= Height_)
        return nullptr;
    const size_t i = size_t(x) + size_t(Width_) * size_t(y);
    if (!IsPacked_())
        return Cells_.at(i).get();
    if (const Ref* mine = Own_(i))
        return mine->get();
    return Made_(i).get();
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::Unpack_()
{
    if (!IsPacked_())
        return;
    const size_t cells = CellCount_();
    std::vector<Ref> slots(cells);
    for (size_t i = 0; i < cells; ++i) {
        const Ref* mine = Own_(i);
        // Existing records are reused, not copied, so sharing with other maps survives unpacking,
        // and an emptied own slot stays null.
        slots[i] = mine ? *mine : Made_(i);
    }
    Cells_.swap(slots);
    // Dropped only after the loop, which still reads the words and the own slots. Other maps
    // sharing the packed data keep it.
    packed_.reset();
    own_ = {};
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::AllocateGrid(S32 w, S32 h)
{
    Width_ = w;
    Height_ = h;
    Cells_.clear();
    packed_.reset();
    own_ = {};
    // Width_ and Height_ must be set before this, as CellCount_ reads them; it gives 0 when either
    // is 0 or less. The slots stay null until someone fills them.
    if (const size_t cells = CellCount_())
        Cells_.assign(cells, nullptr);
    DefaultCell_ = std::make_shared<C>(Blank_(), 0, 1);
}

// Set_ must be in place before the call, since both the default record and the packed data take it
// from there. The vector must hold w x h words, row by row; its length is not checked here.
template <class D, class C, class S>
void BLevelGridMap<D, C, S>::SetPackedCells(S32 w, S32 h, std::vector<U32> cells)
{
    Width_ = w;
    Height_ = h;
    // Swapping with a temporary gives the slot memory back, whereas clear() would keep the
    // capacity.
    std::vector<Ref>().swap(Cells_);
    own_ = {};
    DefaultCell_ = std::make_shared<C>(Blank_(), 0, 1);
    auto packed = std::make_shared<Packed>();
    packed->set = Set_;
    packed->words = std::move(cells);
    packed_ = std::move(packed);
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::SnapPosition(F64 x, F64 y)
{
    const S64 cw = GridCellWidth(), ch = GridCellHeight();
    if (cw <= 0 || ch <= 0)
        return;
    // With 16 pixel cells, 100 becomes 96 and -20 becomes -16, as integer division drops the
    // remainder toward zero.
    X_ = F64(cw * (TruncateS64(x) / cw));
    Y_ = F64(ch * (TruncateS64(y) / ch));
}

template <class D, class C, class S>
auto BLevelGridMap<D, C, S>::GetCellAtTile(S32 cx, S32 cy) -> Ref*
{
    // The cell number becomes a pixel position for the derived map's GetCellAtPoint: cx = 3 with
    // 16 pixel cells asks for 48. The product is formed in 64 bits and saturated, so a huge number
    // does not wrap to a wrong cell.
    return Self_().GetCellAtPoint(SaturateS32(S64(cx) * GridCellWidth()), SaturateS32(S64(cy) * GridCellHeight()));
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::MoveByCells_(INT columns, INT rows)
{
    // Cropping 2 columns off the left of a map with 16 pixel cells shifts X_ by 32, which keeps
    // the remaining cells where they were in the level.
    X_ += F64(S64(GridCellWidth()) * columns);
    Y_ += F64(S64(GridCellHeight()) * rows);
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::CropToSelection()
{
    Unpack_();
    INT columns = 0, rows = 0;
    if (cellgrid::Crop(Cells_, Width_, Height_, columns, rows, [](const C& cell) { return cell.Selected != 0; }))
        MoveByCells_(columns, rows);
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::CropToEntries_()
{
    Unpack_();
    INT columns = 0, rows = 0;
    if (cellgrid::Crop(Cells_, Width_, Height_, columns, rows, [](const C& cell) {
            const EntryRef& entry = C::EntryOf(cell);
            // A cell with a null entry counts as empty here, like one showing index 0; null slots
            // are left to the crop helper.
            return entry && entry->Index != 0;
        }))
        MoveByCells_(columns, rows);
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::MergeFrom(Sx<D> other)
{
    const INT cw = GridCellWidth(), ch = GridCellHeight();
    // All refusals come before the unpacking, so a merge that is turned down here leaves both maps
    // packed.
    if (!other || !Set_ || Set_->Entries.empty() || cw <= 0 || ch <= 0)
        return;
    const INT ocw = other->GridCellWidth(), och = other->GridCellHeight();
    if (ocw <= 0 || och <= 0)
        return;
    Unpack_();
    // The other map is changed too: it loses its packed form, though its cells show the same as
    // before.
    other->Unpack_();
    // Other's grid is read through a copy, so merging a map with itself reads nothing it rewrites.
    const std::vector<Ref> otherCells = other->Cells_;
    const Ref otherOutside = other->DefaultCell_;
    const cellgrid::Placed<C> from{otherCells, otherOutside, other->Width_, other->Height_,
                                   other->X_,  other->Y_,    ocw,           och};
    const EntryRef blank = Set_->Entries[0];
    // The callback makes a new record on every call, so filler cells do not share one record and
    // can be edited separately.
    cellgrid::Merge(Cells_, DefaultCell_, Width_, Height_, X_, Y_, cw, ch, from,
                    [&blank] { return std::make_shared<C>(blank, 0, 0); });
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::UpdateSelectionEdges(INT x, INT y)
{
    Unpack_();
    cellgrid::UpdateSelectionEdges(Cells_, DefaultCell_, Width_, Height_, x, y);
}

// A packed cell nobody holds a record of has no marks to clear.
template <class D, class C, class S>
void BLevelGridMap<D, C, S>::ClearSelection()
{
    if (!IsPacked_()) {
        cellgrid::ClearSelection(Cells_);
        return;
    }
    // The map stays packed here, because only cells with a record can carry marks. Clearing a
    // record made from the shared words also clears it for the maps sharing it.
    const size_t cells = CellCount_();
    for (size_t i = 0; i < cells; ++i) {
        const Ref* record = Own_(i);
        if (!record)
            record = packed_->made.Find(i);
        if (record && *record)
            (*record)->Selected = (*record)->Selecting = 0;
    }
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::SelectNonEmpty()
{
    Unpack_();
    // This reference keeps entry 0 alive while the raw pointer is compared. The test is on the
    // entry's identity, not its Index as in CropToEntries_; without a set the pointer is null, and
    // any cell with an entry is selected.
    const EntryRef blankRef = Blank_();
    const auto* blank = blankRef.get();
    cellgrid::Select(Cells_, DefaultCell_, Width_, Height_, [blank](const C& cell) { return C::EntryOf(cell).get() != blank; });
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::SelectAll()
{
    Unpack_();
    cellgrid::Select(Cells_, DefaultCell_, Width_, Height_, [](const C&) { return true; });
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::MirrorHorizontally()
{
    Unpack_();
    cellgrid::Mirror(Cells_, DefaultCell_, Width_, Height_, true);
}

template <class D, class C, class S>
void BLevelGridMap<D, C, S>::MirrorVertically()
{
    Unpack_();
    cellgrid::Mirror(Cells_, DefaultCell_, Width_, Height_, false);
}

// The entry is rewritten inside the existing records, so maps sharing them show it as well. Null
// slots stay empty.
template <class D, class C, class S>
void BLevelGridMap<D, C, S>::ShowEverywhere_(const EntryRef& blank)
{
    Unpack_();
    DefaultCell_ = std::make_shared<C>(blank, 0, 1);
    for (Ref& cell : Cells_)
        if (cell)
            C::EntryOf(*cell) = blank;
}

// The member bodies are in this source file, so other sources can link only against the maps
// instantiated here. A further map type needs its own line, and its own WriteMap and ReadMap
// overloads above.
template class BLevelGridMap<BLevelTileMap, TileCell, BLevelTileSet>;
template class BLevelGridMap<BLevelPhysMap, PhysCell, BLevelPhysSet>;
