// The file catalogue: a full scan of 10,000 generated game files in 100 folders, and LUCID and
// path look-ups per second in the catalogue it builds.
#include "Fwk/CErrorLog.h"
#include "_FileTypeClasses/CFileInfoManager.h"

#include <allegro.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
constexpr int FileCount = 10000;

LUCID LucidOf(U32 n)
{
    // The shift picks byte i % 4 of n, and the odd factor 31 keeps distinct byte values distinct
    // modulo 256, so no two file numbers share an id. For n = 258, byte 0 is 258 * 31 = 62 modulo
    // 256 and byte 1 is 1 * 31 + 1 = 32.
    LUCID id{};
    for (U32 i = 0; i < 24; ++i)
        id.bytes[i] = U08((n >> (8 * (i % 4))) * 31 + i);
    return id;
}

// The catalogue reads only the 64-byte header; the body is filler of a typical size.
void WriteGameFile(const std::filesystem::path& path, U32 n)
{
    std::vector<U08> bytes(64 + 8192 + 64, 0);
    const char magic[] = "QUILM";
    // Five characters only: the terminating zero stays out, and byte 5 is set next.
    std::copy(magic, magic + 5, bytes.begin());
    bytes[5] = U08(n % 2 ? 10 : 25);
    const LUCID id = LucidOf(n);
    std::copy(id.bytes.begin(), id.bytes.end(), bytes.begin() + 8);
    bytes[32 + 4] = 1;   // write time 1
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

const std::string& Folder()
{
    static const std::string folder = [] {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        CErrorLog::SetModes(false, 0);
        const std::filesystem::path dir = std::filesystem::temp_directory_path() / "quilm_catalogue_bench";
        // Files left by an interrupted run would otherwise be scanned too.
        std::filesystem::remove_all(dir);
        for (int i = 0; i < FileCount; ++i) {
            const std::filesystem::path sub = dir / ("folder" + std::to_string(i % 100));
            std::filesystem::create_directories(sub);
            WriteGameFile(sub / ("file" + std::to_string(i) + ".qas"), U32(i));
        }
        // Runs before the graphics library's exit: the records go while it still stands.
        std::atexit([] {
            CFileInfoManager::Clear();
            // The path is built anew because the static string is already destroyed here: its
            // destructor is registered after this handler, once the initialiser returns, and so
            // runs first.
            std::filesystem::remove_all(std::filesystem::temp_directory_path() / "quilm_catalogue_bench");
        });
        return dir.string() + "/";
    }();
    return folder;
}

void ScanTenThousandFiles(benchmark::State& state)
{
    // Fetched ahead of the loop, so that writing the files is not timed.
    const std::string& folder = Folder();
    for (auto _ : state)
        CFileInfoManager::ScanAll(folder);
    state.SetItemsProcessed(state.iterations() * FileCount);
    state.counters["records"] = double(CFileInfoManager::Count());
}
BENCHMARK(ScanTenThousandFiles)->Unit(benchmark::kMillisecond);

void LucidLookups(benchmark::State& state)
{
    CFileInfoManager::ScanAll(Folder());
    U32 n = 0;
    for (auto _ : state) {
        // Building the id is part of the measured time.
        benchmark::DoNotOptimize(CFileInfoManager::FindLucid(LucidOf(n)));
        // 7919 shares no factor with 10,000, so the steps 0, 7919, 5838, 3757 and so on reach
        // every file before one repeats, in scattered order.
        n = (n + 7919) % FileCount;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(LucidLookups);

void PathLookups(benchmark::State& state)
{
    const std::string& folder = Folder();
    CFileInfoManager::ScanAll(folder);
    // Made up front to keep string building out of the timing. The spelling must match Folder():
    // file 257 is folder57/file257.qas.
    std::vector<std::string> paths;
    for (int i = 0; i < FileCount; ++i)
        paths.push_back(folder + "folder" + std::to_string(i % 100) + "/file" + std::to_string(i) + ".qas");
    std::size_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CFileInfoManager::FindPath(paths[n]));
        n = (n + 7919) % paths.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PathLookups);

void PollWithoutChanges(benchmark::State& state)
{
    // The loop leaves the files untouched, so each poll meets the folder as this scan found it.
    CFileInfoManager::ScanAll(Folder());
    for (auto _ : state)
        CFileInfoManager::Poll();
}
BENCHMARK(PollWithoutChanges);
} // namespace
