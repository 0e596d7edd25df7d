// The start-up scan opens every game file once: `open` is counted per path for this test program.
#include "_FileTypeClasses/GameFileFixtures.h"

#include "Fwk/CFileIO.h"
#include "Platform/PlatFiles.h"

#include <dlfcn.h>

#include <cstdarg>
#include <map>
#include <mutex>

namespace
{
// The function-local static is built at its first use, so an `open` made while other globals are
// still being constructed already finds a working lock.
std::mutex& OpenLock()
{
    static std::mutex lock;
    return lock;
}
// Guarded by OpenLock. The key is the path text exactly as the caller passed it to `open`.
std::map<std::string, U32>& OpenCounts()
{
    static std::map<std::string, U32> counts;
    return counts;
}
} // namespace

// Counts, then forwards to the C library's own `open`.
extern "C" int open(const char* path, int flags, ...)
{
    // Callers of `open` pass a third argument only with these flags; reading it in other calls
    // would be undefined.
    constexpr int Create = 0100, TemporaryFile = 020000000;
    unsigned mode = 0;
    if (flags & (Create | TemporaryFile)) {
        va_list args;
        va_start(args, flags);
        mode = va_arg(args, unsigned);
        va_end(args);
    }
    using OpenFn = int (*)(const char*, int, ...);
    // RTLD_NEXT finds the definition after this one; calling `open` by name would recurse.
    static const OpenFn next = reinterpret_cast<OpenFn>(::dlsym(RTLD_NEXT, "open"));
    {
        // The block drops the lock before the real `open`, so a slow one holds up no other thread.
        std::lock_guard<std::mutex> guard(OpenLock());
        ++OpenCounts()[path];
    }
    return next(path, flags, mode);
}

namespace
{
using namespace fixtures;

TEST_F(CatalogueTest, ScanOpensEachGameFileOnce)
{
    // Seeds run from 1 to 250; past 255 the U08 would wrap and identities repeat.
    constexpr U32 Files = 250;   // one distinct LUCID each
    std::vector<std::string> paths;
    for (U32 i = 0; i < Files; ++i)
        paths.push_back(folder.Write("f" + std::to_string(i % 10) + "/g" + std::to_string(i) + ".qlv",
                                     GameFile(Spec(3, Lucid(U08(i + 1))))));
    {
        // Clearing here keeps the opens that wrote the files out of the counts.
        std::lock_guard<std::mutex> guard(OpenLock());
        OpenCounts().clear();
    }

    Scan();

    EXPECT_EQ(CFileInfoManager::ListByFolder(folder.Text(), false).size(), Files);
    std::lock_guard<std::mutex> guard(OpenLock());
    // A path never opened reads as 0 here, so a skipped file fails just as one opened twice does.
    for (const std::string& path : paths)
        EXPECT_EQ(OpenCounts()[PlatNativePath(path)], 1u) << path;
}
} // namespace

namespace
{
using namespace fixtures;

// Names holding control characters are kept: the catalogue's paths open the files they name.
TEST_F(CatalogueTest, NamesWithControlCharactersAreCataloguedUnderNamesThatOpen)
{
    // A hex escape takes in every hex digit that follows; `[` and `/` end these two.
    const std::vector<std::string> names = {"tab\there.qlv", "new\nline.qlv", "esc\x1b[0m.qlv", "dir\x01/in.qlv"};
    for (U32 i = 0; i < names.size(); ++i)
        folder.Write(names[i], GameFile(Spec(3, Lucid(U08(i + 1)))));

    Scan();

    const auto records = CFileInfoManager::ListByFolder(folder.Text(), false);
    ASSERT_EQ(records.size(), names.size());
    for (const auto& record : records) {
        CFileIO io;
        try {
            CanThrowScope scope;
            (void)io.Load(record->GetPath());
        } catch (exception& e) {
            ADD_FAILURE() << e.message;
        }
        // The four files differ only in their LUCID, so one size serves all.
        EXPECT_EQ(io.Size(), GameFile(Spec(3, Lucid(1))).size()) << record->GetPath();
        EXPECT_EQ(CFileInfoManager::FindPath(record->GetPath()), record->GetIndex());
    }
}
} // namespace
