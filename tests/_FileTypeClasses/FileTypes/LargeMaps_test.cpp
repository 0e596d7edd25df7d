// Levels with very large tile and physics maps, written by the level builder and loaded through
// the registry and entered, each in a child process of its own whose address space is capped: the
// resident memory the load and the entry take, the bound on a physics map's segments, and a close
// request during the load, which ends it with the loader's own failure.
#include "ContainerWriter/LevelBuilder.h"
#include "Platform/PlatWindow.h"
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
constexpr U32 LevelType = 3, TileSetType = 12;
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

// What a child reports: whether the level loaded and was entered, the peak resident memory it
// added, the seconds from the close request to the end of the load, and the last report.
struct ChildResult
{
    BIT ran = false;
    BIT loaded = false;
    U64 addedMiB = 0;
    U64 keptMiB = 0;
    F64 afterClose = -1;
    char report[2048] = {};
};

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

    // Loads and enters the level in a child whose address space may grow by 2 GiB at most;
    // with closeAfter >= 0, a SIGTERM comes that many seconds into the load.
    ChildResult LoadInChild(const LUCID& level, F64 closeAfter = -1)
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
                const QGEID id = CGameDataMaster::Load(level, LevelType, 0);
                const Sx<BLevel> loaded = CGameDataMaster::Get<BLevel>(id);
                r.loaded = loaded && loaded->Enter();
                if (closeAfter >= 0)
                    r.afterClose = std::chrono::duration<F64>(std::chrono::steady_clock::now() - closedAt).count();
            } catch (const std::exception&) {
                r.loaded = false;
            }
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

// Four segments in every cell: 2^24 segments pass the bound, and the loader refuses the level
// with one report before placing any.
TEST_F(LargeMaps, PhysicsMapPastTheSegmentBoundIsRefused)
{
    const ChildResult r = LoadInChild(WritePhysLevel(2048, 4, 1));
    ASSERT_TRUE(r.ran);
    EXPECT_FALSE(r.loaded);
    const std::string report = r.report;
    const size_t at = report.find("segments, past the bound");
    EXPECT_NE(at, std::string::npos) << report;
    EXPECT_EQ(report.find("segments, past the bound", at + 1), std::string::npos) << report;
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
} // namespace
