#pragma once
// The catalogue's record of one game file or bundle entry: where its bytes are, what it is, and
// which data objects were loaded from it. The catalogue holds each record through an Sx and
// every caller of CFileInfoManager::GetInfo shares it; main thread only.

#include "Fwk/CanThrow.h"
#include "Fwk/Container.h"
#include "Fwk/LUCID.h"
#include "Fwk/SStampRecord.h"
#include "Main/Types/QTypes.h"
#include "_FileTypeClasses/QGEID.h"

#include <array>
#include <string>
#include <vector>

class CFileIO;

// One data object loaded or made from a file into one table; the last one is the current one.
struct LoadedRecord
{
    QGEID handle;
    BIT loaded;
    U32 generation;
};


class CFileInfo
{
public:
    CFileInfo();
    CFileInfo(const CFileInfo& other);
    CFileInfo& operator=(const CFileInfo& other);
    CFileInfo(CFileInfo&&) = default;
    CFileInfo& operator=(CFileInfo&&) = default;
    ~CFileInfo() = default;

    S32 GetIndex() const { return index_; }
    void SetIndex(S32 index) { index_ = index; }
    std::string GetPath() const { return path_; }
    const std::string& Path() const { return path_.str(); }
    void SetPath(const std::string& path) { path_ = path; }
    U32 GetCount() const { return count_; }
    void SetCount(U32 count) { count_ = count; }
    U32 GetDataOffset() const { return dataOffset_; }
    void SetDataOffset(U32 offset) { dataOffset_ = offset; }
    U32 GetEntrySize() const { return entrySize_; }
    void SetEntrySize(U32 size) { entrySize_ = size; }
    U32 GetType() const { return type_; }
    void SetType(U32 type) { type_ = type; }
    // The bytes of a built-in resource; not owned.
    const U08* GetData() const { return data_; }
    void SetData(const U08* data) { data_ = data; }
    U32 GetDataSize() const { return dataSize_; }
    void SetDataSize(U32 size) { dataSize_ = size; }
    LUCID GetLucid() const { return lucid_; }
    const LUCID& Lucid() const { return lucid_; }
    void SetLucid(const LUCID& id) { lucid_ = id; }
    const SStampRecord& GetStamp() const { return stamp_; }
    void SetStamp(const SStampRecord& stamp) { stamp_ = stamp; }
    std::string GetName() const { return texts_[0]; }
    const std::string& GetText(U32 i) const { return texts_.at(i); }
    // The information block's icons; until it is read, icons of the mask colour, made on first
    // use so that cataloguing thousands of files makes no bitmaps.
    BITMAP* GetIcon16() const;
    BITMAP* GetIcon32() const;

    // The loaded list of data table t (0 to 3), which the registry extends and shortens in place.
    std::vector<LoadedRecord>& GetLoadedList(U32 t) { return loaded_.at(t); }
    const std::vector<LoadedRecord>& GetLoadedList(U32 t) const { return loaded_.at(t); }

    BIT IsRemoved() const { return removed_; }
    void SetRemoved(BIT removed) { removed_ = removed; }
    BIT IsMemoryOnly() const { return memoryOnly_; }
    void SetMemoryOnly(BIT memoryOnly) { memoryOnly_ = memoryOnly; }
    BIT IsInContainer() const { return inContainer_; }
    void SetInContainer(BIT inContainer) { inContainer_ = inContainer; }
    // Set when the file's body could not be opened or its digest did not match; a record that
    // takes another file's place starts clear.
    BIT IsDamaged() const { return damaged_; }
    void SetDamaged(BIT damaged) { damaged_ = damaged; }

    // The packed time the file was last written, comparable as a number.
    U64 GetWriteTime() const { return stamp_.GetSaved().Packed(); }

    U32 GetGeneration() const { return generation_; }
    // Stores g only when it is greater than the generation.
    void RaiseGeneration(U32 g)
    {
        if (g > generation_)
            generation_ = g;
    }

    // Reads the information block at the read position into the texts and icons. A body that
    // ends early fails the read; what was read before stays replaced.
    can_throw_t ReadInfoBlock(CFileIO& io);

    // Takes every field of `newer` except the index, the generation and the loaded lists.
    void TakeFileOf(CFileInfo&& newer);

private:
    S32 index_ = -1;
    checked_string path_;
    U32 count_ = 0;
    U32 dataOffset_ = ContainerHeaderSize;
    U32 entrySize_ = 0xFFFFFFFFu;
    U32 type_ = 0;
    const U08* data_ = nullptr;
    U32 dataSize_ = 0;
    LUCID lucid_{};
    SStampRecord stamp_{};
    mutable ContainerBitmap icon16_;
    mutable ContainerBitmap icon32_;
    std::array<std::string, 4> texts_{"NULL", "NULL", "NULL", "NULL"};
    std::array<std::vector<LoadedRecord>, DataTableCount> loaded_;
    BIT removed_ = false;
    BIT memoryOnly_ = false;
    BIT damaged_ = false;
    BIT inContainer_ = false;
    U32 generation_ = 0;
};
