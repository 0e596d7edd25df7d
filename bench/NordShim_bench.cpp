// Folder enumeration through the shim against the plain readdir + fstatat loop it is built on.

#include "nordshim/NordShim.h"

#include <benchmark/benchmark.h>

#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace nordshim;

namespace
{
// One pass covers this many files, and the readdir loop also sees "." and "..", so it counts 2002
// entries per iteration.
constexpr int FileCount = 2000;

const fs::path& Folder()
{
    // Built on the first call and then reused, so file creation falls outside the timed loops as
    // long as Folder() is called before them.
    static const fs::path folder = [] {
        // The process id keeps two runs at the same time from sharing a folder.
        fs::path path = fs::temp_directory_path() / ("nordshim_bench_" + std::to_string(getpid()));
        fs::create_directories(path);
        // Each descriptor is closed as soon as its empty file exists, so 2000 files never hold
        // 2000 descriptors open.
        for (int i = 0; i < FileCount; ++i)
            close(open((path / ("file_number_" + std::to_string(i) + ".dat")).c_str(), O_CREAT | O_WRONLY, 0644));
        std::atexit([] { fs::remove_all(Folder()); });
        return path;
    }();
    return folder;
}

void ShimEnumeration(benchmark::State& state)
{
    const int fd = open(Folder().c_str(), O_RDONLY | O_DIRECTORY);
    // Records are read in place through a struct pointer, hence the alignment. The size argument
    // must not exceed these 65536 bytes.
    alignas(8) static std::uint8_t buffer[65536];
    const DWORD size = DWORD(state.range(0));
    size_t entries = 0;
    for (auto _ : state) {
        // The descriptor stays open across iterations, so each pass starts with the restart class;
        // the later calls continue from where the last one stopped.
        auto infoClass = FileIdBothDirectoryRestartInfo;
        while (GetFileInformationByHandleEx(fd, infoClass, buffer, size)) {
            infoClass = FileIdBothDirectoryInfo;
            for (const std::uint8_t* at = buffer;;) {
                const auto* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
                ++entries;
                // The offset counts from the current record and zero marks the last one, which has
                // already been counted by then.
                if (!entry->NextEntryOffset)
                    break;
                at += entry->NextEntryOffset;
            }
        }
    }
    close(fd);
    state.counters["entries/s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsRate);
}
// Smaller buffers hold fewer records, so the same folder takes more calls.
BENCHMARK(ShimEnumeration)->Arg(65536)->Arg(4096)->Arg(160);

void ReaddirWithStat(benchmark::State& state)
{
    size_t entries = 0;
    for (auto _ : state) {
        DIR* dir = opendir(Folder().c_str());
        while (const dirent* entry = readdir(dir)) {
            struct stat st;
            // The name is resolved against the open directory, and a symbolic link is described
            // itself, not its target.
            fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW);
            benchmark::DoNotOptimize(st.st_ino);
            ++entries;
        }
        closedir(dir);
    }
    state.counters["entries/s"] = benchmark::Counter(double(entries), benchmark::Counter::kIsRate);
}
BENCHMARK(ReaddirWithStat);
} // namespace
