// Level entry work: the collision segment graph of a 256 x 256 physics map with two segments per
// cell (a floor and a wall meeting at a corner), against the 16.7 ms of one frame at 60 Hz, with
// no peer; and the activation step of a level of 10 000 objects of which 10 % are awake, against
// its three sorts done by std::stable_sort on precomputed keys.
// The running level: the tick of 10 000 objects with three engines each, 10 % and 50 % awake
// (target at most 2 ms and 4 ms of the 16.7 ms frame); the collision stage at 500, 2 000 and
// 20 000 scattered objects and 5 000, 20 000 and 100 000 on a walking grid against Box2D's dynamic
// tree finding the meeting pairs of the same boxes (target at most 2x) and against the walk over
// every pair that it replaces; the floor query and
// the physics move of 200 objects against a linear scan over every segment of the map; the area
// and radius queries against a linear scan of the awake objects.
#include "Support/CollisionReference.h"
#include "Support/ObjectGridLevel.h"
#include "Support/TestPhysics.h"
#include "_DataClasses/DAnimation.h"
#include "_DataClasses/DGraphic.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

#include <allegro.h>
#include <benchmark/benchmark.h>
#include <box2d/b2_dynamic_tree.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>

namespace
{
void EnsureGraphics()
{
    static const BIT ready = [] {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        CGameDataMaster::Init();
        return true;
    }();
    (void)ready;
}

// A level holding a w x h physics map whose every cell shows a 16 x 16 shape with a floor along
// its top and a wall down its left side.
Sx<BLevel> MapLevel(S32 w, S32 h)
{
    static const QGEID physics = [] {
        return testphysics::Register(
            testphysics::Physics(16, 16, {testphysics::Shape(16, 16, {{0, 0, 16, 0}, {0, 16, 0, 0, 1}})}));
    }();
    Sx<BLevel> level(SITE_NEW BLevel());
    Sx<BLevelPhysMap> map(SITE_NEW BLevelPhysMap());
    map->MakePhysSet(physics);
    map->AllocateGrid(w, h);
    for (S32 y = 0; y < h; ++y)
        for (S32 x = 0; x < w; ++x)
            *map->GetCell(x, y) = std::make_shared<PhysCell>(map->GetPhysSet()->Entries[0], 0, 0);
    level->physicsMap = map;
    return level;
}

void BuildCollisionGraph(benchmark::State& state)
{
    EnsureGraphics();
    const S32 side = S32(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Sx<BLevel> level = MapLevel(side, side);
        state.ResumeTiming();
        level->BuildCollisionGraph();
        benchmark::DoNotOptimize(level->physicsMap->GetCell(1, 1));
        state.PauseTiming();
        level.Release();
        state.ResumeTiming();
    }
    state.counters["segments"] = F64(side) * side * 2;
}
BENCHMARK(BuildCollisionGraph)->Arg(256)->Unit(benchmark::kMillisecond);

// 10 000 objects on a 100 x 100 grid 64 pixels apart; the view wakes a tenth of them.
Sx<BLevel> CrowdLevel()
{
    Sx<BLevel> level(SITE_NEW BLevel());
    for (S32 i = 0; i < 10000; ++i) {
        Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetOrderKey(i);
        o->SetX(F64(i % 100) * 64);
        o->SetY(F64(i / 100) * 64);
        level->AddLayer(Sx<ILevelLayer>(o.Get()));
    }
    const DGameSettings* none = nullptr;
    SetLevelGameSettings(none);
    (void)level->Enter();
    // A view of 100 x 10 objects: 6400 x 640 pixels less the margins.
    level->screenWidth = 6400 - 128;
    level->screenHeight = 640 - 128;
    level->cameraX = 64;
    level->cameraY = 64;
    level->UpdateActivation();
    return level;
}

void UpdateActivation(benchmark::State& state)
{
    EnsureGraphics();
    Sx<BLevel> level = CrowdLevel();
    for (auto _ : state) {
        ++level->frameCounter;
        level->UpdateActivation();
    }
    state.counters["awake"] = F64(level->ActiveById().size());
    level.Release();
    currentObject = {};
}
BENCHMARK(UpdateActivation)->Unit(benchmark::kMicrosecond);

// The peer: the three sorts of the awake objects with std::stable_sort on keys taken beforehand.
void StableSortPeer(benchmark::State& state)
{
    std::vector<std::pair<U64, U32>> byX(1000), byY(1000), byId(1000);
    for (U32 i = 0; i < 1000; ++i) {
        byX[i] = {SortKeyOf(F64(i % 100) * 64), i};
        byY[i] = {SortKeyOf(F64(i / 100) * 64), i};
        byId[i] = {i, i};
    }
    for (auto _ : state) {
        for (auto* keys : {&byX, &byY, &byId}) {
            std::stable_sort(keys->begin(), keys->end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            benchmark::DoNotOptimize(keys->data());
        }
    }
}
BENCHMARK(StableSortPeer)->Unit(benchmark::kMicrosecond);

// 10 000 objects on a 100 x 100 grid 64 pixels apart, each with the built-in base engine on its
// three slots, entered with a view of 100 columns and the given number of rows awake.
Sx<BLevel> TickLevel(S32 rows)
{
    return ObjectGridLevel(10000, 100, 64, 6400 - 128, rows * 64 - 128, [](BLevelObject&, S32) {});
}

void CloseLevel(Sx<BLevel>& level)
{
    level.Release();
    currentObject = {};
}

void LevelUpdate(benchmark::State& state)
{
    EnsureGraphics();
    Sx<BLevel> level = TickLevel(S32(state.range(0)));
    for (auto _ : state)
        level->Update();
    state.counters["awake"] = F64(level->ActiveById().size());
    CloseLevel(level);
}
BENCHMARK(LevelUpdate)->Arg(10)->Arg(50)->Unit(benchmark::kMillisecond);

// n awake objects with a 16 x 16 box, scattered over a square where about one in a hundred boxes
// meets another, each moved 3 pixels right since the last tick; or, as in the large levels of the
// program, with an 8 x 8 box on a 16-pixel grid, all walking the same 48-pixel square (Walk).
Sx<BLevel> CollisionLevel(U32 n, BIT grid = false)
{
    const Sx<DGraphic> frame(SITE_NEW DGraphic());
    frame->SetBox(grid ? FrameBox{0, 0.0, 0.0, 8.0, 8.0} : FrameBox{0, 0.0, 0.0, 16.0, 16.0}, 0);
    frame->SetBoxCount(1);
    const Sx<DAnimation> animation(SITE_NEW DAnimation());
    animation->PushFrame(frame);
    Sx<BLevel> level(SITE_NEW BLevel());
    std::mt19937 random(7);
    const F64 side = 16.0 * 10.0 * std::sqrt(F64(n));
    const U32 columns = U32(std::ceil(std::sqrt(F64(n))));
    std::uniform_real_distribution<F64> at(0.0, side);
    for (U32 i = 0; i < n; ++i) {
        Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetOrderKey(S32(i));
        o->SetAnimation(animation);
        const F64 x = grid ? F64(i % columns * 16) : at(random), y = grid ? F64(i / columns * 16) : at(random);
        o->SetFlo(x, BLevelObject::PrevXIndex), o->SetFlo(y, BLevelObject::PrevYIndex);
        o->SetX(grid ? x : x + 3), o->SetY(y);
        level->AddLayer(Sx<ILevelLayer>(o.Get()));
        level->ChangeActiveById().push_back(Sx<ILevelLayer>(o.Get()));
    }
    return level;
}

// One tick's step of the grid level's walk: every object one pixel along the square, its last
// position kept. Returns the step.
b2Vec2 Walk(BLevel& level, U64 tick)
{
    const U64 leg = tick / 48 % 4;
    const F64 dx = leg == 0 ? 1.0 : leg == 2 ? -1.0 : 0.0, dy = leg == 1 ? 1.0 : leg == 3 ? -1.0 : 0.0;
    for (const Sx<ILevelLayer>& layer : level.ActiveById()) {
        BLevelObject& o = static_cast<BLevelObject&>(*layer);
        o.SavePrevious();
        o.SetX(o.GetX() + dx), o.SetY(o.GetY() + dy);
    }
    return b2Vec2(float(dx), float(dy));
}

void CloseCollisionLevel(Sx<BLevel>& level, benchmark::State& state, U32 n)
{
    state.counters["objects"] = F64(n);
    CloseLevel(level);
}

// The sizes of the stage and its peer: scattered, then on the walking grid.
void CollisionSizes(benchmark::internal::Benchmark* b)
{
    for (const S64 n : {500, 2000, 20000})
        b->Args({n, 0});
    for (const S64 n : {5000, 20000, 100000})
        b->Args({n, 1});
    b->Unit(benchmark::kMillisecond);
}

// The stage as the tick runs it: boxes once per object, the pairs that can meet from a sweep.
// With a second argument of 1, on the walking grid, the walk's step untimed, told which entries
// are objects as the tick's first pass tells it.
void CollisionStage(benchmark::State& state)
{
    EnsureGraphics();
    const U32 n = U32(state.range(0));
    const BIT grid = state.range(1) != 0;
    Sx<BLevel> level = CollisionLevel(n, grid);
    std::vector<const ILevelLayer*> objects;
    for (const Sx<ILevelLayer>& layer : level->ActiveById())
        objects.push_back(layer.Get());
    ::CollisionStage stage;
    U64 tick = 0;
    for (auto _ : state) {
        if (grid) {
            state.PauseTiming();
            (void)Walk(*level, tick++);
            state.ResumeTiming();
            stage.Run(level->ActiveById(), &objects);
        } else {
            level->RunCollisionStage();
        }
    }
    CloseCollisionLevel(level, state, n);
}
BENCHMARK(CollisionStage)->Apply(CollisionSizes);

// The reference: every object against every other, both boxes fetched through the animation
// for each pair.
void CollisionAllPairs(benchmark::State& state)
{
    EnsureGraphics();
    const U32 n = U32(state.range(0));
    Sx<BLevel> level = CollisionLevel(n);
    for (auto _ : state)
        collisionreference::RunStage(level->ActiveById(), [](const BLevelObject&, const BLevelObject&) {});
    state.counters["pairs"] = benchmark::Counter(F64(state.iterations()) * n * (n - 1), benchmark::Counter::kIsRate);
    CloseCollisionLevel(level, state, n);
}
BENCHMARK(CollisionAllPairs)->Args({500, 0})->Args({2000, 0})->Unit(benchmark::kMillisecond);

// n awake objects with a 16 x 16 box all on one point, as a loop of payload copies leaves them:
// standing still, or (second argument 1) each moved a different way since the last tick. The
// directed pairs the stage tests are n (n - 1) a tick.
void CollisionCrowd(benchmark::State& state)
{
    EnsureGraphics();
    const U32 n = U32(state.range(0));
    const BIT moving = state.range(1) != 0;
    Sx<BLevel> level = CollisionLevel(n);
    for (U32 i = 0; i < n; ++i) {
        BLevelObject& o = static_cast<BLevelObject&>(*level->ActiveById()[i]);
        o.SetFlo(100.0, BLevelObject::PrevXIndex), o.SetFlo(100.0, BLevelObject::PrevYIndex);
        o.SetX(moving ? 100.0 + F64(i % 97) / 16.0 : 100.0), o.SetY(moving ? 100.0 + F64(i % 89) / 16.0 : 100.0);
    }
    for (auto _ : state)
        level->RunCollisionStage();
    state.counters["pairs"] = F64(n) * (n - 1);
    CloseCollisionLevel(level, state, n);
}
// One object added to an entered level of n awake objects, as a payload copy joins the awake
// lists; with a second argument of 1 the object added before it is moved first, as a script that
// places each copy it makes does.
void AddObjectJoin(benchmark::State& state)
{
    EnsureGraphics();
    const U32 n = U32(state.range(0));
    const BIT place = state.range(1) != 0;
    Sx<BLevel> level = CollisionLevel(n);
    (void)level->Enter();
    level->UpdateActivation();
    Sx<BLevelObject> last;
    U32 made = 0;
    for (auto _ : state) {
        if (place && last)
            last->SetX(F64(made % 640));
        Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetX(F64(made % 320)), o->SetY(F64(made % 200));
        level->AddObject(Sx<ILevelLayer>(o.Get()));
        last = o;
        ++made;
    }
    last = {};
    CloseCollisionLevel(level, state, n);
}
BENCHMARK(AddObjectJoin)->ArgsProduct({{1000, 10000, 100000}, {0, 1}})->Unit(benchmark::kMicrosecond);

BENCHMARK(CollisionCrowd)
    ->ArgsProduct({{500, 1000, 2000, 2900, 5000, 10000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The peer: Box2D's dynamic AABB tree holding the same swept boxes, kept from tick to tick as
// Box2D keeps it; each tick every box is moved (a no-op inside its fat box) and queried for
// the boxes it meets.
void CollisionBox2DTree(benchmark::State& state)
{
    EnsureGraphics();
    const U32 n = U32(state.range(0));
    const BIT grid = state.range(1) != 0;
    Sx<BLevel> level = CollisionLevel(n, grid);
    const auto sweptBox = [](const BLevelObject& o) {
        FrameBox b;
        (void)collisionreference::BoxOf(o, b);
        const auto at = [&](F64 x, F64 y) { return collisionreference::Box::At(x, y, b); };
        const collisionreference::Box s =
            at(o.GetFlo(BLevelObject::PrevXIndex), o.GetFlo(BLevelObject::PrevYIndex)).Union(at(o.GetX(), o.GetY()));
        b2AABB box;
        box.lowerBound.Set(float(s.minX), float(s.minY));
        box.upperBound.Set(float(s.maxX), float(s.maxY));
        return box;
    };
    b2DynamicTree tree;
    std::vector<int32> proxies;
    for (const Sx<ILevelLayer>& layer : level->ActiveById())
        proxies.push_back(tree.CreateProxy(sweptBox(static_cast<const BLevelObject&>(*layer)), layer.Get()));
    struct Counter
    {
        int32 self = 0;
        U64 found = 0;
        bool QueryCallback(int32 proxy)
        {
            found += proxy != self;
            return true;
        }
    } counter;
    U64 tick = 0;
    for (auto _ : state) {
        b2Vec2 step(3.0f, 0.0f);
        if (grid) {
            state.PauseTiming();
            step = Walk(*level, tick++);
            state.ResumeTiming();
        }
        for (U32 k = 0; k < n; ++k) {
            const b2AABB box = sweptBox(static_cast<const BLevelObject&>(*level->ActiveById()[k]));
            tree.MoveProxy(proxies[k], box, step);
            counter.self = proxies[k];
            tree.Query(&counter, box);
        }
    }
    benchmark::DoNotOptimize(counter.found);
    CloseCollisionLevel(level, state, n);
}
BENCHMARK(CollisionBox2DTree)->Apply(CollisionSizes);

// A 64 x 64 map of floor-and-wall cells with its graph built, and 200 objects over it.
struct PhysicsScene
{
    Sx<BLevel> level;
    std::vector<Sx<BLevelObject>> objects;
    std::vector<const CollisionSegment*> segments;
};

PhysicsScene MakePhysicsScene()
{
    PhysicsScene scene{MapLevel(64, 64), {}, {}};
    scene.level->BuildCollisionGraph();
    std::mt19937 random(11);
    std::uniform_real_distribution<F64> at(8.0, 64.0 * 16 - 8.0);
    for (U32 i = 0; i < 200; ++i) {
        Sx<BLevelObject> o(SITE_NEW BLevelObject());
        o->SetOrderKey(S32(i));
        o->SetX(at(random)), o->SetY(at(random));
        scene.level->AddLayer(Sx<ILevelLayer>(o.Get()));
        scene.objects.push_back(o);
    }
    const BLevelPhysMap& map = *scene.level->physicsMap;
    for (INT y = 0; y < map.GetHeight(); ++y)
        for (INT x = 0; x < map.GetWidth(); ++x)
            for (const Sx<CollisionSegment>& s : (*map.GetCell(x, y))->Segments)
                scene.segments.push_back(s.Get());
    return scene;
}

void ClosePhysicsScene(PhysicsScene& scene)
{
    for (const Sx<BLevelObject>& o : scene.objects)
        o->moveSegment = {};
    scene.objects.clear();
    CloseLevel(scene.level);
}

// One question per object of the scene per iteration.
template <class Ask>
void ForEveryObject(benchmark::State& state, Ask&& ask)
{
    EnsureGraphics();
    PhysicsScene scene = MakePhysicsScene();
    for (auto _ : state)
        for (std::size_t i = 0; i < scene.objects.size(); ++i)
            ask(scene, i);
    state.SetItemsProcessed(state.iterations() * S64(scene.objects.size()));
    currentObjectId = -1;
    ClosePhysicsScene(scene);
}

void FindFloor(benchmark::State& state)
{
    ForEveryObject(state, [](PhysicsScene& scene, std::size_t i) {
        const BLevelObject& o = *scene.objects[i];
        benchmark::DoNotOptimize(scene.level->physicsMap->FindFloor(o.GetX(), o.GetY()).HitY);
    });
}
BENCHMARK(FindFloor)->Unit(benchmark::kMicrosecond);

// The peer of the floor query: every floor segment of the map crossing the column, the highest.
void FindFloorLinearScan(benchmark::State& state)
{
    ForEveryObject(state, [](PhysicsScene& scene, std::size_t i) {
        const F64 x = scene.objects[i]->GetX();
        F64 best = std::numeric_limits<F64>::infinity();
        for (const CollisionSegment* s : scene.segments) {
            const CSegment& g = s->Geometry;
            if (g.direction == CSegment::Rightwards && std::min(g.x1, g.x2) <= x && x <= std::max(g.x1, g.x2))
                best = std::min(best, g.y1 + (g.y2 - g.y1) * (x - g.x1) / (g.x2 - g.x1));
        }
        benchmark::DoNotOptimize(best);
    });
}
BENCHMARK(FindFloorLinearScan)->Unit(benchmark::kMicrosecond);

void PhysicsMoveToPoint(benchmark::State& state)
{
    ForEveryObject(state, [](PhysicsScene& scene, std::size_t i) {
        currentObjectId = S32(i);
        const Sx<BLevelObject>& o = scene.objects[i];
        benchmark::DoNotOptimize(scene.level->PhysicsMoveToPoint(o, o->GetX() - 24, o->GetY() + 20));
    });
}
BENCHMARK(PhysicsMoveToPoint)->Unit(benchmark::kMicrosecond);

// The peer of the move: the same line against every segment of the map, the nearest crossing.
void PhysicsMoveLinearScan(benchmark::State& state)
{
    ForEveryObject(state, [](PhysicsScene& scene, std::size_t i) {
        const BLevelObject& o = *scene.objects[i];
        CSegment line;
        line.x1 = o.GetX(), line.y1 = o.GetY(), line.x2 = o.GetX() - 24, line.y2 = o.GetY() + 20;
        F64 best = std::numeric_limits<F64>::infinity();
        for (const CollisionSegment* s : scene.segments) {
            SSegmentHit hit;
            if (s->Geometry.IsClockwise(line) && s->Geometry.Intersect(hit, line, true))
                best = std::min(best, (hit.x - line.x1) * (hit.x - line.x1) + (hit.y - line.y1) * (hit.y - line.y1));
        }
        benchmark::DoNotOptimize(best);
    });
}
BENCHMARK(PhysicsMoveLinearScan)->Unit(benchmark::kMicrosecond);

// Queries of a 256 x 224 area (or a radius of 112) around 100 points of the 10 000-object level
// with 1 000 objects awake.
std::vector<std::pair<F64, F64>> QueryPoints()
{
    std::mt19937 random(5);
    std::uniform_real_distribution<F64> x(0.0, 6400.0), y(0.0, 640.0);
    std::vector<std::pair<F64, F64>> points(100);
    for (auto& p : points)
        p = {x(random), y(random)};
    return points;
}

template <class Query>
void RunQueries(benchmark::State& state, Query&& query)
{
    EnsureGraphics();
    Sx<BLevel> level = TickLevel(10);
    const auto points = QueryPoints();
    std::size_t found = 0;
    for (auto _ : state)
        for (const auto& [x, y] : points)
            found += query(*level, x, y);
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(state.iterations() * S64(points.size()));
    CloseLevel(level);
}

void AreaQuery(benchmark::State& state)
{
    RunQueries(state, [](BLevel& level, F64 x, F64 y) {
        return level.FindObjectsInArea(-1, x - 128, y - 112, x + 128, y + 112, -1, "").size();
    });
}
BENCHMARK(AreaQuery)->Unit(benchmark::kMicrosecond);

void RadiusQuery(benchmark::State& state)
{
    RunQueries(state, [](BLevel& level, F64 x, F64 y) {
        return level.FindObjectsInRadius(-1, x, y, 112, -1, "", 0).size();
    });
}
BENCHMARK(RadiusQuery)->Unit(benchmark::kMicrosecond);

// The peer of both: every awake object tested against the area.
void QueryLinearScan(benchmark::State& state)
{
    RunQueries(state, [](BLevel& level, F64 x, F64 y) {
        std::size_t n = 0;
        for (const Sx<ILevelLayer>& o : level.ActiveById()) {
            const F64 ox = o->GetX(), oy = o->GetY();
            n += ox >= x - 128 && ox <= x + 128 && oy >= y - 112 && oy <= y + 112;
        }
        return n;
    });
}
BENCHMARK(QueryLinearScan)->Unit(benchmark::kMicrosecond);
} // namespace
