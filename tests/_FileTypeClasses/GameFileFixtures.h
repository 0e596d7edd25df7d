#pragma once
// Fixtures of the catalogue, registry and handler tests: a scratch folder on disk, game files
// written by the container writer (each checked against the independent byte builder), LUCIDs
// and time stamps.

#include "Fwk/CErrorLog.h"
#include "Fwk/ContainerBytes.h"
#include "Fuzz/HandlerSeed.h"
#include "Support/AllegroTest.h"
#include "ContainerWriter/ContainerWriter.h"
#include "Support/TempFolder.h"
#include "_FileTypeClasses/CFileInfoManager.h"
#include "_FileTypeClasses/CGameDataMaster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fixtures
{
using Bytes = std::vector<U08>;

inline LUCID Lucid(U08 seed)
{
    LUCID id{};
    for (U32 i = 0; i < 24; ++i)
        id.bytes[i] = U08(seed * 7 + i);
    return id;
}

// A time-stamp record whose packed write time is `time`; `tail` fills bytes 5 to 31.
inline SStampRecord Stamp(U64 time, U08 tail = 0)
{
    SStampRecord stamp;
    for (U32 i = 0; i < 5; ++i)
        stamp.bytes[i] = U08(time >> (8 * (4 - i)));
    for (U32 i = 5; i < 32; ++i)
        stamp.bytes[i] = tail;
    return stamp;
}

inline BIT SameStamp(const SStampRecord& a, const SStampRecord& b) { return std::equal(a.bytes, a.bytes + 32, b.bytes); }

// The writer stamps a header with the time of writing; fixtures need times of their own.
inline void RestampHeader(Bytes& file, const SStampRecord& stamp)
{
    std::copy(stamp.bytes, stamp.bytes + 32, file.begin() + 32);
}

inline Bytes Be32(U32 v) { return {U08(v >> 24), U08(v >> 16), U08(v >> 8), U08(v)}; }

inline Bytes Blob(const Bytes& bytes)
{
    Bytes out = Be32(U32(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    return out;
}

inline SChunkSpec Chunk(U32 id, Bytes payload)
{
    SChunkSpec chunk;
    chunk.id = id;
    chunk.payload = std::move(payload);
    return chunk;
}

inline SContainerSpec Spec(U32 type, const LUCID& id, std::vector<SChunkSpec> chunks = {}, U64 time = 1)
{
    SContainerSpec spec;
    spec.type = type;
    spec.id = id;
    spec.stamps = Stamp(time);
    spec.chunks = std::move(chunks);
    return spec;
}

// With QUILM_HANDLER_SEEDS naming a folder, every generated game file's body goes there as a
// seed of the handler fuzz target: a byte with the type and the whole-body bit (HandlerSeed.h),
// then the body without its digest, which the target computes again.
inline void RecordHandlerSeed(U32 type, const Bytes& file)
{
    const char* folder = std::getenv("QUILM_HANDLER_SEEDS");
    if (folder == nullptr || *folder == 0 || type > HandlerSeedTypeMask || file.size() < ContainerHeaderSize + 32)
        return;
    Bytes seed{U08(type | HandlerSeedWholeBody)};
    seed.insert(seed.end(), file.begin() + ContainerHeaderSize, file.end() - 32);
    const std::string name = std::to_string(std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(seed.data()), seed.size())));
    std::error_code ignored;
    std::filesystem::create_directories(folder, ignored);
    std::ofstream(std::filesystem::path(folder) / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(seed.data()), std::streamsize(seed.size()));
}

// A whole game file, written by the container writer and checked against the byte builder.
inline Bytes GameFile(const SContainerSpec& spec)
{
    EnsureAllegro();
    Bytes bytes = WriteContainerFile(spec);
    RestampHeader(bytes, spec.stamps);
    EXPECT_EQ(bytes, containerbytes::File(spec));
    RecordHandlerSeed(spec.type, bytes);
    return bytes;
}

inline Bytes Bundle(const LUCID& id, const std::vector<SBundleEntrySpec>& entries, U64 time = 1)
{
    EnsureAllegro();
    Bytes bytes = WriteBundle(id, Stamp(time), entries);
    RestampHeader(bytes, Stamp(time));
    EXPECT_EQ(bytes, containerbytes::Bundle(id, Stamp(time), entries));
    return bytes;
}

// A fresh scratch folder, removed with everything in it at the end of the test; a test may
// use several. `Path` is the folder's text followed by a name, the way the catalogue spells it.
class ScratchFolder
{
public:
    ScratchFolder() : folder_("quilm-catalogue-" + std::to_string(++serial_)), text_(folder_.File("")) {}

    const std::string& Text() const { return text_; }
    std::string Path(const std::string& name) const { return text_ + name; }

    std::string Write(const std::string& name, const Bytes& bytes) const
    {
        const std::filesystem::path file = Path(name);
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return Path(name);
    }
    void Remove(const std::string& name) const { std::filesystem::remove(Path(name)); }
    void Rename(const std::string& from, const std::string& to) const { std::filesystem::rename(Path(from), Path(to)); }

private:
    static inline int serial_ = 0;
    TempFolder folder_;
    std::string text_;
};

// Quiet error log, empty registry and catalogue around each test.
class CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        CErrorLog::SetModes(false, 0);
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
    }
    void TearDown() override
    {
        CGameDataMaster::SetHandlerSource(nullptr);
        CGameDataMaster::Exit();
        CFileInfoManager::Clear();
    }

    // Scans the folder without the built-in fonts in the way.
    void Scan() { CFileInfoManager::ScanAll(folder.Text()); }
    U32 Reports() const { return CErrorLog::Count(); }

    ScratchFolder folder;
};
} // namespace fixtures
