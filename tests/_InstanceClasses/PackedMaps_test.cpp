// Tile and physics maps whose cells are packed, as the level reader leaves them, against the same
// maps made the way the reader made them before: one record a cell. Random maps go through the
// same random sequence of record reads and edits, slot replacements, start states, work copies,
// clones, selection sweeps, mirrors, crops, set changes and drawing; for physics maps also the
// level's segment graph, the crossings and floor queries and objects' physics moves. Every answer
// and every cell must agree after every step.
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/CLevelPhysMap.h"
#include "_InstanceClasses/CLevelTileMap.h"

#include "Main/Engine/Render/CRender.h"
#include "Support/AllegroTest.h"
#include "Support/PileRects.h"
#include "Support/TestPhysics.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <random>
#include <tuple>
#include <vector>

namespace
{
using Random = std::mt19937_64;

// Both ends are included: Pick(random, -1, w) can give -1 and w, the ring just outside the grid.
// Everything random in a run comes from the one generator passed along, so a seed replays its
// whole sequence.
S32 Pick(Random& random, S32 from, S32 to) { return std::uniform_int_distribution<S32>(from, to)(random); }

// Everything a cell record answers, with its set entry's index (-1 for none, -2 for an empty
// slot).
template <class Cell>
std::vector<S64> RecordOf(const Cell* cell)
{
    // An empty slot answers with one field and a record with at least seven, so the two can't
    // compare equal, even when the record has no set entry.
    if (!cell)
        return {-2};
    // The entry is told by its index and not by its address, so the answer doesn't hang on which
    // set object the map holds.
    const auto& entry = Cell::EntryOf(*cell);
    std::vector<S64> fields{entry ? S64(entry->Index) : -1, cell->IsOutside, cell->Flags, cell->Marked, cell->Selected,
                            cell->Selecting, cell->SelectionEdges};
    // Settled at compile time: a cell type without SlotFlags skips this line, which lets one
    // function serve tile and physics cells.
    if constexpr (requires { cell->SlotFlags; })
        fields.push_back(S64(cell->SlotFlags));
    return fields;
}

// The map's place and every cell of the grid and the ring around it; the packed map is read
// without making records on even steps and through its slots on odd ones.
template <class Map>
std::vector<std::vector<S64>> Cells(const Map& map, BIT throughSlots)
{
    // The first row holds the map's size, place and bounds, so a crop or move that differs shows
    // up even where the cells agree. The casts drop any fraction of the position.
    const LayerRect bounds = map.GetBounds();
    std::vector<std::vector<S64>> all{{map.GetWidth(), map.GetHeight(), S64(map.GetX()), S64(map.GetY()), bounds[0],
                                       bounds[1], bounds[2], bounds[3]}};
    // The loops run from -1 up to and including the width and height: a 3 x 2 grid gives 5 x 4 =
    // 20 cell rows after the first one. The slot pointer is followed without a test, so GetCell
    // must give a slot for the ring too.
    for (INT y = -1; y <= map.GetHeight(); ++y)
        for (INT x = -1; x <= map.GetWidth(); ++x)
            all.push_back(throughSlots ? RecordOf(map.GetCell(x, y)->get()) : RecordOf(map.PeekCell(x, y)));
    return all;
}

std::vector<U32> Pixels(BITMAP* bitmap)
{
    std::vector<U32> pixels;
    for (S32 y = 0; y < bitmap->h; ++y)
        for (S32 x = 0; x < bitmap->w; ++x)
            pixels.push_back(U32(getpixel(bitmap, x, y)));
    return pixels;
}

// Reduces each waiting request to six whole numbers that compare exactly. The caller begins a new
// frame before each map draws, and reads the queue before the next map's turn.
std::vector<std::array<S64, 6>> Queued()
{
    std::vector<std::array<S64, 6>> requests;
    for (U64 i = 0; i < CRender::RequestCount(); ++i) {
        const RenderRequest& r = CRender::Requests()[i];
        requests.push_back({r.kind, r.a4, r.x1, r.y1, r.mirror, r.colour});
    }
    return requests;
}

// Holds the engine set-up for both tests, the builder of matching maps and the step that edits
// them. The tests differ in the map type they give these templates and in the queries they add.
class PackedMaps : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CGameDataMaster::Init();
        CRender::Init();
        CRender::BeginFrame();
        CRender::SetGameResolution(96, 64);
    }
    void TearDown() override
    {
        // The physics test leaves its last object in these globals. It is let go before the
        // renderer and the game data are shut down.
        currentObject = {};
        currentObjectId = 0;
        CRender::Exit();
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
    }

    // Random packed cells of a w x h grid on `entries` entries, and the same map made one record
    // a cell as the reader made it before.
    template <class Map>
    static void MakePair(Map& packed, Map& each, S32 w, S32 h, size_t entries, Random& random)
    {
        // One word a cell, row by row: the low 8 bits are the flags and the bits above them the
        // entry's index. Entry 3 with flags 0x12 is 0x312. Both maps are made from this one list,
        // so they start with the same cells.
        std::vector<U32> words(size_t(w) * size_t(h));
        for (U32& word : words)
            word = U32(Pick(random, 0, S32(entries) - 1)) << 8 | U32(Pick(random, 0, 255));
        // The set must be in place before MakePair is called and hold at least `entries` entries,
        // as the index from each word goes into it unchecked.
        const auto& set = Entries(each);
        each.NewCellRecord_(w, h);
        for (S32 y = 0; y < h; ++y)
            for (S32 x = 0; x < w; ++x) {
                // The word is taken apart again: 0x312 gives set[3] and flags 0x12.
                const U32 word = words[size_t(x) + size_t(w) * size_t(y)];
                *each.GetCell(x, y) = std::make_shared<typename Map::Ref::element_type>(set[word >> 8], word & 0xFF, 0);
            }
        // Handed over last, because the loops above still read the words and the move gives them
        // away.
        packed.SetPackedCells(w, h, std::move(words));
    }
    static const auto& Entries(const BLevelTileMap& map) { return map.GetTileSet()->Entries; }
    static const auto& Entries(const BLevelPhysMap& map) { return map.GetPhysSet()->Entries; }

    // One random step of what the engine, the scripts and the editor do to a map, the same on
    // both; `copy` of each is a work copy sharing its records.
    template <class Map>
    static void Step(Map& map, Map& copy, Random& random, U64 choice, S32 a, S32 b, S32 c, S32 d, S32 k)
    {
        using Cell = typename Map::Ref::element_type;
        const auto& entries = Entries(map);
        // Wraps k round the set, so any k is a valid choice: with 3 entries left after a set
        // change, k = 7 takes entry 1. An empty set gives a null entry, which also avoids a
        // remainder by zero.
        const auto entry = entries.empty() ? nullptr : entries[size_t(k) % entries.size()];
        // Corners in any order become left, top, right, bottom in steps of 8 pixels: a = 2, b = 1,
        // c = 0, d = 3 gives {0, 8, 21, 27}. The added 5 and 3 put the far edges off the multiples
        // of 8.
        S32 rect[4] = {std::min(a, c) * 8, std::min(b, d) * 8, std::max(a, c) * 8 + 5, std::max(b, d) * 8 + 3};
        (void)random;
        // No case draws from the generator. The caller draws the arguments once and passes them to
        // both forms; a draw in here would give the second map other numbers than the first.
        switch (choice) {
        case 0: Cell::EntryOf(**map.GetCell(a, b)) = entry; break; // a script's tile, in place
        case 1: (*map.GetCell(a, b))->Flags ^= U32(k); break;
        // Puts a new record in the slot, where cases 0 and 1 write into the record already there.
        // The two differ for a work copy that shares the old record.
        case 2: *map.GetCell(a, b) = std::make_shared<Cell>(entry, U32(k & 3), 0); break;
        case 3: map.SaveStartState(); break;
        case 4: map.RestoreStartState(0); break;
        case 5: copy.CopyStateFrom(map); break;
        case 6: Cell::EntryOf(**copy.GetCell(a, b)) = entry; break; // seen through the shared record
        // Bit 0 of k goes to Marked and bit 1 to Selected: k = 2 clears the first and sets the
        // second.
        case 7: (*copy.GetCell(c, d))->Marked = U08(k & 1), (*copy.GetCell(c, d))->Selected = U08(k >> 1 & 1); break;
        case 8: *copy.GetCell(a, b) = std::make_shared<Cell>(entry, 1, 0); break;
        case 9: map.SelectAll(); break;
        case 10: map.SelectNonEmpty(); break;
        case 11: map.ClearSelection(); break;
        case 12: map.UpdateSelectionEdges(a, b); break;
        case 13: map.MirrorHorizontally(); break;
        case 14: map.MirrorVertically(); break;
        case 15: map.CropToSelection(); break;
        case 16: (*map.GetCell(a, b))->Selected = 1; break;
        case 17:
            // Map types without MarkSelecting use this number for a snap from an uneven position
            // instead: a = 3, b = 2 asks for (22.5, 6.5).
            if constexpr (requires { map.MarkSelecting(rect, true); })
                map.MarkSelecting(rect, k & 1);
            else
                map.SnapPosition(a * 7.5, b * 3.25);
            break;
        case 18: map.SetX(F64(a * 3)), map.SetY(F64(b * 5)); break;
        default: break;
        }
    }
    // The count of cases above, 0 to 18. The tile test numbers its own extra choices from here on,
    // so a new case must raise it or it will never be drawn under its own number.
    static constexpr U64 Steps = 19;
};

// Four maps run side by side: 0 is packed and 2 has one record a cell, with 1 and 3 as their work
// copies. Map i is checked against map i + 2 after every step, so whatever is done to one half
// must be done to the other with the same arguments.
TEST_F(PackedMaps, TileMapsAnswerAsMapsOfOneRecordACell)
{
    std::vector<Sx<DAnimation>> animations;
    for (U32 i = 0; i < 5; ++i)
        animations.push_back(testsprites::Animation(
            {testsprites::Frame(8, 8, 0xFF102030 + i * 0x203010), testsprites::Frame(8, 8, 0xFF806040 + i * 0x10)}));
    const QGEID tiles = testsprites::Register(testsprites::Sprite(animations));
    // The second set keeps only the first three animations, so a change to it meets cells whose
    // index, 3 or 4, has no entry there.
    animations.resize(3);
    const QGEID other = testsprites::Register(testsprites::Sprite(animations));
    BITMAP* left = create_bitmap_ex(32, 96, 64);
    BITMAP* right = create_bitmap_ex(32, 96, 64);
    for (U64 seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        Random random(seed);
        const S32 w = Pick(random, 1, 14), h = Pick(random, 1, 9);
        std::array<Sx<BLevelTileMap>, 4> maps; // packed, its copy; one record a cell, its copy
        for (auto& map : maps) {
            map = Sx<BLevelTileMap>(SITE_NEW BLevelTileMap());
            // MakePair reads the entries of this set, so it has to come first.
            map->SetTileSet(tiles);
        }
        MakePair(*maps[0], *maps[2], w, h, 5, random);
        maps[1]->CopyStateFrom(*maps[0]);
        maps[3]->CopyStateFrom(*maps[2]);
        for (U32 step = 0; step < 200; ++step) {
            SCOPED_TRACE(step);
            // The editor's sweeps (but clearing the selection) give every cell a slot of its own: they come in the last steps,
            // after the packed cells have met everything else.
            static constexpr U64 Play[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 16, 18, Steps + 2, Steps + 3, Steps + 4};
            // Play leaves out 9, 10, 12 to 15 and 17, and also 19 and 20, the crop to tiles and
            // the set change. From step 160 the remainder by 24 reaches every choice from 0 to 23.
            const U64 choice = step < 160 ? Play[random() % std::size(Play)] : random() % (Steps + 5);
            // The range comes from the size at the start. After a crop the map can be smaller, and
            // the same numbers then reach further outside it.
            const S32 a = Pick(random, -1, w), b = Pick(random, -1, h), c = Pick(random, -1, w), d = Pick(random, -1, h);
            const S32 k = Pick(random, 0, 7);
            if (choice < Steps) {
                Step(*maps[0], *maps[1], random, choice, a, b, c, d, k);
                Step(*maps[2], *maps[3], random, choice, a, b, c, d, k);
            } else if (choice == Steps) {
                maps[0]->CropToTiles(), maps[2]->CropToTiles();
            } else if (choice == Steps + 1 && k == 0) {
                // Taken for one k in eight. With any other k this choice falls through to the last
                // branch and draws through the render queue.
                maps[0]->ChangeTileSet(other), maps[2]->ChangeTileSet(other);
            } else if (choice == Steps + 2) {
                // A clone goes on as the map; the old map as its copy.
                maps[1] = maps[0], maps[3] = maps[2];
                // The handle returned by Clone lives until the end of the statement, so the new
                // one takes hold of the object before the first lets go.
                maps[0] = Sx<BLevelTileMap>(dynamic_cast<BLevelTileMap*>(maps[1]->Clone().Get()));
                maps[2] = Sx<BLevelTileMap>(dynamic_cast<BLevelTileMap*>(maps[3]->Clone().Get()));
            } else if (choice == Steps + 3) {
                clear_to_color(left, 0), clear_to_color(right, 0);
                // Reaches past the bitmap on purpose: a = -1 starts one pixel before its left edge
                // and c = -1 ends at 97, one past its width of 96.
                const S32 rect[4] = {a, b, 96 - c, 64 - d};
                maps[0]->DrawToBitmap(left, a * 3.0, b * -2.0, 0.5, rect);
                maps[2]->DrawToBitmap(right, a * 3.0, b * -2.0, 0.5, rect);
                EXPECT_EQ(Pixels(left), Pixels(right));
                maps[0]->RenderWhole(left, 0.25), maps[2]->RenderWhole(right, 0.25);
                EXPECT_EQ(Pixels(left), Pixels(right));
            } else {
                std::vector<std::array<S64, 6>> packedQueue;
                // The packed map goes first: its queue is kept and the second pass compares
                // against it.
                for (const S32 at : {0, 2}) {
                    CRender::BeginFrame();
                    maps[size_t(at)]->SavePrevious();
                    maps[size_t(at)]->UpdatePass1(a * 11.0, b * 7.0);
                    maps[size_t(at)]->Advance({});
                    maps[size_t(at)]->Draw(nullptr, c * 5.0, d * 3.0, 0.5);
                    const auto queued = Queued();
                    if (at == 0)
                        packedQueue = queued;
                    else
                        EXPECT_EQ(packedQueue, queued);
                }
            }
            // Stops at the first difference, since every later step would build on cells that
            // already disagree.
            for (U32 i = 0; i < 2; ++i)
                ASSERT_EQ(Cells(*maps[i], step % 2 == 1), Cells(*maps[i + 2], true)) << "map " << i;
        }
    }
    destroy_bitmap(left);
    destroy_bitmap(right);
}

TEST_F(PackedMaps, PhysicsMapsAnswerAsMapsOfOneRecordACell)
{
    using testphysics::Line;
    // Shape 0 empty; floors, walls, ceilings and slopes of 16 x 16 cells in the others.
    const std::vector<std::vector<Line>> lines = {
        {},
        {{0, 8, 16, 8, 0}},
        {{0, 0, 16, 0, 0}, {16, 0, 16, 16, 1}},
        {{0, 16, 16, 0, 0}},
        {{16, 12, 0, 12, 0}, {0, 0, 0, 16, 1}},
        {{0, 4, 8, 12, 0}, {8, 12, 16, 12, 0}, {16, 12, 16, 0, 1}},
    };
    std::vector<Sx<DPhysicsSet>> shapes;
    for (const auto& shape : lines)
        shapes.push_back(testphysics::Shape(16, 16, shape));
    LUCID id{};
    id.bytes[0] = 95;
    const QGEID physics = testphysics::Register(testphysics::Physics(16, 16, shapes), id);
    // Without a registered set the maps would have no shapes and everything below would compare
    // nothing.
    ASSERT_NE(physics, NoQGEID);
    size_t segments = 0, crossings = 0, blocked = 0;
    for (U64 seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE(seed);
        Random random(seed * 7919);
        const S32 w = Pick(random, 2, 16), h = Pick(random, 2, 10);
        std::array<Sx<BLevelPhysMap>, 4> maps;
        for (auto& map : maps) {
            map = Sx<BLevelPhysMap>(SITE_NEW BLevelPhysMap());
            map->MakePhysSet(physics);
        }
        MakePair(*maps[0], *maps[2], w, h, shapes.size(), random);
        // The default record the reader leaves.
        for (const S32 at : {0, 2})
            *maps[size_t(at)]->GetCell(-1, -1) = std::make_shared<PhysCell>(Entries(*maps[0])[0], 0, 0);
        const F64 mapX = Pick(random, -40, 40), mapY = Pick(random, -40, 40);
        for (const S32 at : {0, 2}) {
            // The place is set before the copy is taken, so each work copy starts from a map that
            // already stands there.
            maps[size_t(at)]->SetX(mapX), maps[size_t(at)]->SetY(mapY);
            maps[size_t(at) + 1]->CopyStateFrom(*maps[size_t(at)]);
        }

        // A few random edits before the level's entry places the segments.
        for (U32 step = 0; step < 20; ++step) {
            // Gives 0 to 8. Choices 3 and 4, the start state's save and restore, are turned into 5
            // below, as the test first saves a start state once the graph is built.
            const U64 choice = random() % 9;
            const S32 a = Pick(random, -1, w), b = Pick(random, -1, h), k = Pick(random, 0, 5);
            for (const S32 at : {0, 2})
                Step(*maps[size_t(at)], *maps[size_t(at) + 1], random, choice == 3 || choice == 4 ? 5 : choice, a, b, a,
                     b, k);
            ASSERT_EQ(Cells(*maps[0], step % 2 == 1), Cells(*maps[2], true));
        }

        std::array<Sx<BLevel>, 2> levels;
        std::array<Sx<BLevelObject>, 2> objects;
        std::array<std::map<const CollisionSegment*, std::tuple<S32, S32, size_t>>, 2> names;
        for (size_t i = 0; i < 2; ++i) {
            levels[i] = Sx<BLevel>(SITE_NEW BLevel());
            objects[i] = Sx<BLevelObject>(SITE_NEW BLevelObject());
            levels[i]->physicsMap = maps[2 * i];
            levels[i]->AddLayer(Sx<ILevelLayer>(maps[2 * i].Get()));
            levels[i]->AddLayer(Sx<ILevelLayer>(objects[i].Get()));
            levels[i]->BuildCollisionGraph();
            maps[2 * i]->SaveStartState();
            for (INT y = 0; y < h; ++y)
                for (INT x = 0; x < w; ++x) {
                    // Segments have different addresses in the two maps, so each is named by its
                    // cell and its place in that cell's list. These names are what makes links and
                    // crossings comparable.
                    const PhysCell* cell = maps[2 * i]->PeekCell(x, y);
                    for (size_t n = 0; cell && n < cell->Segments.size(); ++n)
                        names[i][cell->Segments[n].Get()] = {x, y, n};
                }
        }
        const auto name = [&](size_t i, const CollisionSegment* s) {
            // No segment gets the name (-1, -1, 0), which no grid cell can have. An unknown
            // segment makes at() throw, so an answer from outside the listed ones fails the test.
            return s ? names[i].at(s) : std::tuple<S32, S32, size_t>{-1, -1, 0};
        };
        const auto junctions = [&](size_t i, const JunctionList& list) {
            std::vector<std::tuple<std::tuple<S32, S32, size_t>, F64, F64, U32, S32>> out;
            for (const SegmentJunction& j : list)
                out.emplace_back(name(i, j.Other), j.X, j.Y, j.Flags, j.Kind);
            return out;
        };
        // The graph: every segment's place, geometry, marks and links.
        ASSERT_EQ(names[0].size(), names[1].size());
        segments += names[0].size();
        for (INT y = 0; y < h; ++y)
            for (INT x = 0; x < w; ++x) {
                const PhysCell* cells[2] = {maps[0]->PeekCell(x, y), maps[2]->PeekCell(x, y)};
                // Must hold before the loop, which counts by the first list and indexes both.
                ASSERT_EQ(cells[0]->Segments.size(), cells[1]->Segments.size());
                for (size_t n = 0; n < cells[0]->Segments.size(); ++n) {
                    const CollisionSegment& s0 = *cells[0]->Segments[n];
                    const CollisionSegment& s1 = *cells[1]->Segments[n];
                    EXPECT_EQ(std::tie(s0.Geometry.x1, s0.Geometry.y1, s0.Geometry.x2, s0.Geometry.y2, s0.Geometry.direction,
                                       s0.StartMark, s0.EndMark),
                              std::tie(s1.Geometry.x1, s1.Geometry.y1, s1.Geometry.x2, s1.Geometry.y2, s1.Geometry.direction,
                                       s1.StartMark, s1.EndMark));
                    EXPECT_EQ(junctions(0, s0.StartJunctions), junctions(1, s1.StartJunctions));
                    EXPECT_EQ(junctions(0, s0.EndJunctions), junctions(1, s1.EndJunctions));
                    // The two single links are wrapped in a list, so the same comparison serves
                    // them and the junction lists.
                    EXPECT_EQ(junctions(0, {s0.FirstLink, s0.SecondLink}), junctions(1, {s1.FirstLink, s1.SecondLink}));
                }
            }

        // Crossings, floors and moves along random lines, some from cell edges and corners.
        const auto coordinate = [&](S32 cells, F64 origin) {
            const S32 at = Pick(random, -2, cells + 2);
            // Half the points lie exactly on a cell edge, the others up to 15.99 further on. With
            // origin 10 and at = 3 that is 58, or 58 + 2.5 = 60.5 when 250 is drawn. The range
            // goes two cells beyond the map on either side.
            return random() % 2 ? origin + at * 16.0 : origin + at * 16.0 + Pick(random, 0, 1599) / 100.0;
        };
        for (U32 line = 0; line < 400; ++line) {
            SCOPED_TRACE(line);
            const F64 fx = coordinate(w, mapX), fy = coordinate(h, mapY), tx = coordinate(w, mapX), ty = coordinate(h, mapY);
            std::array<std::vector<std::tuple<std::tuple<S32, S32, size_t>, F64, F64, U32>>, 2> hits;
            std::array<std::tuple<std::tuple<S32, S32, size_t>, F64, F64>, 2> floors;
            std::array<std::array<F64, 6>, 2> moves;
            for (size_t i = 0; i < 2; ++i) {
                std::vector<SegmentCrossing> out;
                maps[2 * i]->CollectCrossings(fx, fy, tx, ty, out);
                for (const SegmentCrossing& c : out)
                    hits[i].emplace_back(name(i, c.Segment.Get()), c.HitX, c.HitY, c.HitFlags);
                const SegmentCrossing floor = maps[2 * i]->FindFloor(fx, fy);
                floors[i] = {name(i, floor.Segment.Get()), floor.HitX, floor.HitY};
                currentObject = objects[i];
                currentObjectId = 0;
                // Only the position is put back for each line. Whatever else the object keeps from
                // its last move carries on, which has to happen alike in both levels.
                objects[i]->SetX(fx), objects[i]->SetY(fy);
                const std::array<F64, 4> moved = levels[i]->PhysicsMoveToPoint(objects[i], tx, ty);
                moves[i] = {moved[0], moved[1], moved[2], moved[3], objects[i]->GetX(), objects[i]->GetY()};
            }
            crossings += hits[0].size();
            // A move counts as stopped short when the third or fourth number returned differs from
            // the target.
            blocked += moves[0][2] != tx || moves[0][3] != ty;
            // Compared without a tolerance: the two forms must reach the same bits, not merely
            // close values.
            EXPECT_EQ(hits[0], hits[1]);
            EXPECT_EQ(floors[0], floors[1]);
            EXPECT_EQ(moves[0], moves[1]);
        }

        // The level's restart and the scripts' edits, then the editor's sweeps.
        for (U32 step = 0; step < 60; ++step) {
            static constexpr U64 Play[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 11, 16, 18};
            // Steps 40 to 59 draw from all 19 cases, so mirrors, crops and selection sweeps come
            // only after the packed cells have met the lighter edits.
            const U64 choice = step < 40 ? Play[random() % std::size(Play)] : random() % Steps;
            const S32 a = Pick(random, -1, w), b = Pick(random, -1, h), c = Pick(random, -1, w), d = Pick(random, -1, h);
            const S32 k = Pick(random, 0, 5);
            Step(*maps[0], *maps[1], random, choice, a, b, c, d, k);
            Step(*maps[2], *maps[3], random, choice, a, b, c, d, k);
            for (U32 i = 0; i < 2; ++i)
                ASSERT_EQ(Cells(*maps[i], step % 2 == 1), Cells(*maps[i + 2], true)) << "map " << i;
        }
        const Sx<ILevelLayer> clones[2] = {maps[0]->Clone(), maps[2]->Clone()};
        // The packed map's clone is read without making records and the other through its slots,
        // as on an even step.
        EXPECT_EQ(Cells(*dynamic_cast<BLevelPhysMap*>(clones[0].Get()), false),
                  Cells(*dynamic_cast<BLevelPhysMap*>(clones[1].Get()), true));
        for (size_t i = 0; i < 2; ++i) {
            levels[i]->physicsMap = {};
            levels[i] = {};
        }
    }
    // The comparison saw segments, crossings and moves that stopped short.
    EXPECT_GT(segments, 300u);
    EXPECT_GT(crossings, 1000u);
    // There are 10 x 400 = 4000 moves, so this asks for more than one in twenty to be stopped. The
    // counts come from the packed maps alone; the checks above tie the others to them.
    EXPECT_GT(blocked, 200u);
    std::printf("%zu segments, %zu crossings, %zu moves stopped short\n", segments, crossings, blocked);
}
} // namespace
