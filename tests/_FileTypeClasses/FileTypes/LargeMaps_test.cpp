// Levels with very large tile and physics maps and paths, and sprites of very many frames, written
// by the builders and loaded through the registry (levels entered), each in a child process of
// its own whose address space is capped: the resident memory the load and the entry take, the
// game's memory budget they are held to, the loading frames shown meanwhile, and a close request
// during the load, which ends it with the loader's own failure.
#include "ContainerWriter/LevelBuilder.h"
#include "Fwk/GameMemoryBudget.h"
#include "Fwk/LoadingFrames.h"
#include "Platform/PlatClock.h"
#include "Platform/PlatWindow.h"
#include "Support/PngBomb.h"
#include "Support/SanitizerSlowdown.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"
#include "_FileTypeClasses/GameFileFixtures.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelPhysMap.h"
#include "_InstanceClasses/CLevelTileMap.h"

#include <chrono>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace lb = levelbuilder;
using fixtures::Bytes;
using fixtures::Lucid;

namespace
{
constexpr U32 LevelType = 3, SpriteType = 4, TileSetType = 12;
constexpr U64 MiB = U64(1) << 20;

U64 StatusKiB(const char* key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(key), nullptr, 10);
    return 0;
}

// What a child reports: whether the file loaded (a level: and was entered), the peak resident
// memory it added, the most the game's memory budget held, the longest the loading frames stood
// still, the seconds from the close request to the end of the load, and the last report.
struct ChildResult
{
    BIT ran = false;
    BIT loaded = false;
    U64 addedMiB = 0;
    U64 keptMiB = 0;
    U64 budgetMiB = 0;
    F64 stillFor = 0;
    F64 afterClose = -1;
    F64 loadSeconds = 0;
    char report[2048] = {};
};

// The loading frames a child shows: the longest time between two of them.
U64 FrameShownAt = 0, LongestStill = 0;
BIT RecordFrame(U64)
{
    const U64 now = PlatClock::Now();
    LongestStill = std::max(LongestStill, now - FrameShownAt);
    FrameShownAt = now;
    return true;
}

class LargeMaps : public fixtures::CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        CGameDataMaster::Init();
    }

    void Write(const SContainerSpec& spec)
    {
        Bytes bytes = WriteContainerFile(spec);
        folder.Write(LUCIDToText(spec.id) + "." + std::string(FileTypeExtension(spec.type)), bytes);
    }

    // Loads the file in a child whose address space may grow by 2 GiB at most, inside a loading
    // scope whose frames it records, and enters it when it is a level; with closeAfter >= 0, a
    // SIGTERM comes that many seconds into the load.
    ChildResult LoadInChild(const LUCID& file, F64 closeAfter = -1, U32 type = LevelType)
    {
        Scan();
        int pipeFds[2];
        if (pipe(pipeFds) != 0)
            return {};
        const pid_t pid = fork();
        if (pid == 0) {
            close(pipeFds[0]);
            ChildResult r;
            r.ran = true;
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = rlim_t(StatusKiB("VmSize:") * 1024 + 2048 * MiB);
            setrlimit(RLIMIT_AS, &limit);
            const U64 before = StatusKiB("VmRSS:");
            const U32 reports = CErrorLog::Count();
            PlatWindow::InstallCloseSignals();
            std::chrono::steady_clock::time_point closedAt{};
            std::thread closer;
            if (closeAfter >= 0)
                closer = std::thread([&] {
                    std::this_thread::sleep_for(std::chrono::duration<F64>(closeAfter));
                    closedAt = std::chrono::steady_clock::now();
                    kill(getpid(), SIGTERM);
                });
            try {
                const LoadingFrames::Scope loading;
                LoadingFrames::SetPresenter(&RecordFrame);
                FrameShownAt = PlatClock::Now();
                const auto started = std::chrono::steady_clock::now();
                const QGEID id = CGameDataMaster::Load(file, type, 0);
                if (type == LevelType) {
                    const Sx<BLevel> loaded = CGameDataMaster::Get<BLevel>(id);
                    r.loaded = loaded && loaded->Enter();
                } else {
                    r.loaded = bool(CGameDataMaster::Get(id));
                }
                r.loadSeconds = std::chrono::duration<F64>(std::chrono::steady_clock::now() - started).count();
                (void)RecordFrame(0);
                r.stillFor = F64(LongestStill) / F64(PlatClock::Frequency);
                LoadingFrames::SetPresenter(nullptr);
                if (closeAfter >= 0)
                    r.afterClose = std::chrono::duration<F64>(std::chrono::steady_clock::now() - closedAt).count();
            } catch (const std::exception&) {
                r.loaded = false;
            }
            r.budgetMiB = GameMemoryBudget::Used() >> 20;
            if (closer.joinable())
                closer.join();
            r.keptMiB = (StatusKiB("VmRSS:") - std::min(before, StatusKiB("VmRSS:"))) / 1024;
            r.addedMiB = (StatusKiB("VmHWM:") - std::min(before, StatusKiB("VmHWM:"))) / 1024;
            // The reports of the load, newest first.
            const std::vector<std::string> kept = CErrorLog::Kept();
            std::string texts;
            for (size_t n = std::min<size_t>(CErrorLog::Count() - reports, kept.size()); n > 0; --n)
                texts += kept[kept.size() - n] + "\n";
            std::strncpy(r.report, texts.c_str(), sizeof(r.report) - 1);
            (void)!write(pipeFds[1], &r, sizeof(r));
            _exit(0);
        }
        close(pipeFds[1]);
        ChildResult r;
        if (read(pipeFds[0], &r, sizeof(r)) != ssize_t(sizeof(r)))
            r.ran = false;
        close(pipeFds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        return r;
    }

    // A tile set of eight 8 x 8 tiles and a level with one side x side tile map of random tiles.
    LUCID WriteTileLevel(U32 side)
    {
        const SContainerSpec tiles = lb::SpriteSpec(TileSetType, Lucid(60), 8, 8, 8, 0xFF445566);
        Write(tiles);
        lb::TileMap map;
        map.tileSet = tiles.id;
        map.w = map.h = side;
        map.cells.resize(size_t(side) * side);
        std::mt19937 random(95);
        for (auto& cell : map.cells)
            cell = {random() % 8, U08(random() % 4)};
        const SContainerSpec level = lb::LevelSpec(LevelType, Lucid(61), {lb::Chunk(1, lb::HeaderPayload({}))},
                                                   {{lb::Chunk(9, lb::TileMapPayload(map))}});
        map.cells = {};
        Write(level);
        return level.id;
    }

    // A level whose one path has `nodes` waypoints.
    LUCID WritePathLevel(U32 nodes)
    {
        lb::Header header;
        header.paths.resize(1);
        header.paths[0].points.resize(nodes);
        for (U32 i = 0; i < nodes; ++i)
            header.paths[0].points[i] = {F64(i % 4096), F64(i / 4096), 0};
        Bytes payload = lb::HeaderPayload(header);
        header = {};
        const SContainerSpec level = lb::LevelSpec(LevelType, Lucid(80), {lb::Chunk(1, std::move(payload))}, {});
        Write(level);
        return level.id;
    }

    // A sprite of one animation of `frames` frames of 1 x 1 pixels.
    LUCID WriteManyFrameSprite(U32 frames)
    {
        const SContainerSpec sprite = lb::EncodedSpriteSpec(
            SpriteType, Lucid(81), std::vector<Bytes>(frames, pngbomb::Blob(pngbomb::Png(1, 1))));
        Write(sprite);
        return sprite.id;
    }

    // A physics set of 16 x 16 cells whose shape 1 is a solid square (its four sides, each solid
    // outwards), and a level with one w x h physics map whose rows from `top` down are solid.
    LUCID WriteSolidFloorLevel(U32 w, U32 h, U32 top)
    {
        const std::vector<std::vector<lb::ShapeLine>> shapes = {
            {}, {{0, 0, 16, 0, 0}, {16, 0, 16, 16, 1}, {16, 16, 0, 16, 0}, {0, 16, 0, 0, 1}}};
        const SContainerSpec physics = lb::PhysicsSpec(Lucid(82), 16, 16, shapes);
        Write(physics);
        lb::PhysMap map;
        map.physics = physics.id;
        map.w = w;
        map.h = h;
        map.cells.resize(size_t(w) * h);
        for (size_t i = 0; i < map.cells.size(); ++i)
            map.cells[i] = {i / w >= top ? 1u : 0u, 0};
        const SContainerSpec level = lb::LevelSpec(LevelType, Lucid(83), {lb::Chunk(1, lb::HeaderPayload({}))},
                                                   {{lb::Chunk(12, lb::PhysMapPayload(map))}});
        Write(level);
        return level.id;
    }

    // A physics set of 16 x 16 cells whose shape n holds n floor segments, and a level with one
    // side x side physics map: shape `solid` in every `every`-th cell of every row, shape 0 (no
    // segments) elsewhere.
    LUCID WritePhysLevel(U32 side, U32 solid, U32 every)
    {
        std::vector<std::vector<lb::ShapeLine>> shapes(5);
        for (U32 n = 0; n < shapes.size(); ++n)
            for (U32 i = 0; i < n; ++i)
                shapes[n].push_back({0, F64(2 + 3 * i), 16, F64(2 + 3 * i), 0});
        const SContainerSpec physics = lb::PhysicsSpec(Lucid(70), 16, 16, shapes);
        Write(physics);
        lb::PhysMap map;
        map.physics = physics.id;
        map.w = map.h = side;
        map.cells.resize(size_t(side) * side);
        for (size_t i = 0; i < map.cells.size(); ++i)
            map.cells[i] = {i % every == 0 ? solid : 0, U08(i / side % 4)};
        const SContainerSpec level = lb::LevelSpec(LevelType, Lucid(71), {lb::Chunk(1, lb::HeaderPayload({}))},
                                                   {{lb::Chunk(12, lb::PhysMapPayload(map))}});
        map.cells = {};
        Write(level);
        return level.id;
    }
};

TEST_F(LargeMaps, TileMapOf4096SquaredLoadsUnderOneGiB)
{
    const ChildResult r = LoadInChild(WriteTileLevel(4096));
    ASSERT_TRUE(r.ran);
    EXPECT_TRUE(r.loaded) << r.report;
    EXPECT_LT(r.addedMiB, 1024u);
    RecordProperty("addedMiB", std::to_string(r.addedMiB));
    std::printf("resident memory added: %llu MiB at the peak, %llu MiB kept with the entered level\n",
                static_cast<unsigned long long>(r.addedMiB), static_cast<unsigned long long>(r.keptMiB));
}

// Every eighth cell solid: 2^19 floor segments, at the bound.
TEST_F(LargeMaps, PhysicsMapOf2048SquaredLoadsUnderOneGiB)
{
    const ChildResult r = LoadInChild(WritePhysLevel(2048, 1, 8));
    ASSERT_TRUE(r.ran);
    EXPECT_TRUE(r.loaded) << r.report;
    EXPECT_LT(r.addedMiB, 1024u);
    RecordProperty("addedMiB", std::to_string(r.addedMiB));
    std::printf("resident memory added: %llu MiB at the peak, %llu MiB kept with the entered level\n",
                static_cast<unsigned long long>(r.addedMiB), static_cast<unsigned long long>(r.keptMiB));
}

// Four segments in every cell: 2^24 segments pass the budget, and the loader refuses the level
// with one report before placing any.
TEST_F(LargeMaps, PhysicsMapPastTheSegmentBoundIsRefused)
{
    const ChildResult r = LoadInChild(WritePhysLevel(2048, 4, 1));
    ASSERT_TRUE(r.ran);
    EXPECT_FALSE(r.loaded);
    const std::string report = r.report;
    const size_t at = report.find("layer would take more than the 1024 MiB of the game's memory budget");
    EXPECT_NE(at, std::string::npos) << report;
    EXPECT_EQ(report.find("layer would take more than the 1024 MiB of the game's memory budget", at + 1),
              std::string::npos)
        << report;
    EXPECT_LT(r.addedMiB, 512u);
}

// The level reader looks for a close between chunks, the map reader between cells: either may end
// the load, by when the close comes.
TEST_F(LargeMaps, CloseDuringTheLoadEndsItWithinASecond)
{
    const ChildResult r = LoadInChild(WriteTileLevel(4096), 0.05);
    ASSERT_TRUE(r.ran);
    EXPECT_FALSE(r.loaded);
    EXPECT_GE(r.afterClose, 0.0);
    EXPECT_LT(r.afterClose, 1.0);
    EXPECT_NE(std::string(r.report).find("program is closing"), std::string::npos) << r.report;
}
// 32,768 x 4,096 pixel maps of solid squares: the lower 65 rows (532,480 segments, past the
// old fixed bound of 2^19) and the lower half (2^20 segments), held to the budget at what they
// cost, which holds what they make.
TEST_F(LargeMaps, PhysicsMapOf2048By256WithASolidFloorLoadsAtTheDefaultBudget)
{
    for (const U32 rows : {65u, 128u}) {
        SCOPED_TRACE(rows);
        const ChildResult r = LoadInChild(WriteSolidFloorLevel(2048, 256, 256 - rows));
        ASSERT_TRUE(r.ran);
        EXPECT_TRUE(r.loaded) << r.report;
        EXPECT_LE(r.budgetMiB, GameMemoryBudget::DefaultLimit >> 20);
        // Resident memory under the address sanitizer also holds its shadow, an eighth of what
        // the map holds, and the redzones around each block.
        const U64 heldMiB = SanitizerSlowdown > 1 ? r.budgetMiB * 5 / 4 : r.budgetMiB;
        EXPECT_LE(r.keptMiB, heldMiB + 64) << "the budget counts less than the map holds";
        std::printf("%u solid rows: loaded and entered in %.2f s; resident memory added: %llu MiB at the peak, "
                    "%llu MiB kept; the budget holds %llu MiB\n",
                    rows, r.loadSeconds, static_cast<unsigned long long>(r.addedMiB),
                    static_cast<unsigned long long>(r.keptMiB), static_cast<unsigned long long>(r.budgetMiB));
    }
}

// A level of a path of six million waypoints (120 MB on disk) and a sprite of a million and a half
// 1 x 1 frames (about 200 MB): each is refused or loaded within the budget, the loading frames
// never stand still for 2 s, and a SIGTERM ends the load within a second.
TEST_F(LargeMaps, FilesOfMillionsOfRecordsStayWithinTheBudgetWithTheFramesMoving)
{
    const struct
    {
        const char* what;
        LUCID file;
        U32 type;
    } cases[] = {
        {"a path of six million waypoints", WritePathLevel(6'000'000), LevelType},
        {"a sprite of 1.5 million frames", WriteManyFrameSprite(1'500'000), SpriteType},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ChildResult r = LoadInChild(c.file, -1, c.type);
        ASSERT_TRUE(r.ran);
        EXPECT_LE(r.budgetMiB, GameMemoryBudget::DefaultLimit >> 20);
        // The file's image and the budget's worth of records, and no more.
        EXPECT_LT(r.addedMiB, 1024u + 256u + 256u) << r.report;
        EXPECT_LT(r.stillFor, 2.0) << r.report;
        std::printf("%s: %s, %llu MiB resident at the peak, frames still for %.2f s at most\n", c.what,
                    r.loaded ? "loaded" : "refused", static_cast<unsigned long long>(r.addedMiB), r.stillFor);
        const ChildResult closed = LoadInChild(c.file, 0.3, c.type);
        ASSERT_TRUE(closed.ran);
        EXPECT_FALSE(closed.loaded);
        EXPECT_GE(closed.afterClose, 0.0);
        EXPECT_LT(closed.afterClose, 1.0) << closed.report;
    }
}
} // namespace
