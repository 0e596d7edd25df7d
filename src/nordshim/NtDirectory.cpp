// Folder enumeration: as many entries as fit the caller's buffer, continuing where the last call
// on the same descriptor stopped.

#include "NtNative.h"
#include "NtSupport.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <unistd.h>

namespace nordshim
{
namespace
{
constexpr size_t EntryAlignment = 8;
constexpr size_t ReadChunk = 32768;
constexpr size_t MinimumRead = 1024; // room for the longest name the system allows

size_t Aligned(size_t offset) { return (offset + EntryAlignment - 1) & ~(EntryAlignment - 1); }

// Where an entry of the folder at `folder` lives, "." and ".." included.
std::string EntryPath(const std::string& folder, std::string_view name)
{
    if (name == ".")
        return folder;
    if (name == "..") {
        const size_t slash = folder.find_last_of('/');
        return slash == 0 ? std::string("/") : folder.substr(0, slash);
    }
    return (folder == "/" ? std::string() : folder) + "/" + std::string(name);
}

void FillEntry(FILE_ID_BOTH_DIR_INFO& entry, const FileFacts& facts, std::string_view name,
               const std::u16string& wide)
{
    std::memset(&entry, 0, offsetof(FILE_ID_BOTH_DIR_INFO, FileName));
    entry.CreationTime = facts.created;
    entry.LastAccessTime = facts.accessed;
    entry.LastWriteTime = facts.written;
    entry.ChangeTime = facts.changed;
    entry.EndOfFile = facts.isDirectory() ? 0 : LARGE_INTEGER(facts.size);
    entry.AllocationSize = LARGE_INTEGER(facts.allocated);
    entry.FileAttributes = AttributesOf(facts, name);
    entry.FileNameLength = DWORD(wide.size() * sizeof(char16_t));
    entry.FileId = LARGE_INTEGER(facts.inode);
    std::memcpy(entry.FileName, wide.data(), entry.FileNameLength);
}
} // namespace

NTSTATUS NtQueryDirectoryFile(HANDLE folder, IO_STATUS_BLOCK& io, void* info, DWORD size, std::int32_t infoClass,
                              BOOL restartScan)
{
    io = {};
    int fd = -1;
    FileFacts facts;
    if (!DescriptorOf(folder, fd))
        return io.Status = STATUS_INVALID_HANDLE;
    if (infoClass != FileIdBothDirectoryInformation || !info)
        return io.Status = STATUS_INVALID_PARAMETER;
    if (NTSTATUS status = StatFile(fd, facts); status < 0)
        return io.Status = status;
    if (!facts.isDirectory())
        return io.Status = STATUS_INVALID_PARAMETER;
    if (restartScan && lseek(fd, 0, SEEK_SET) < 0)
        return io.Status = StatusFromErrno(errno);
    const std::optional<std::string> folderPath = PathOfDescriptor(fd);

    auto* out = static_cast<std::uint8_t*>(info);
    FILE_ID_BOTH_DIR_INFO* previous = nullptr;
    size_t used = 0;
    alignas(dirent64) char chunk[ReadChunk];
    // Listing records are smaller than ours: reading about the caller's size of them reads no more
    // than fits, so small buffers do not re-read the folder.
    const size_t readSize = size < MinimumRead ? MinimumRead : size < ReadChunk ? size : ReadChunk;
    for (;;) {
        // The position before the first unreturned entry: where the next call resumes when the
        // buffer fills up.
        off_t resume = lseek(fd, 0, SEEK_CUR);
        const ssize_t got = getdents64(fd, chunk, readSize);
        if (got < 0)
            return io.Status = StatusFromErrno(errno);
        if (got == 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* raw = reinterpret_cast<const dirent64*>(chunk + at);
            at += raw->d_reclen;
            const std::string_view name = raw->d_name;
            const std::u16string wide = Utf8ToUtf16(name);
            const size_t start = Aligned(used);
            const size_t end = start + offsetof(FILE_ID_BOTH_DIR_INFO, FileName) + wide.size() * sizeof(char16_t);
            if (end > size) {
                lseek(fd, resume, SEEK_SET);
                if (!previous)
                    return io.Status = STATUS_BUFFER_OVERFLOW;
                io.Information = used;
                return io.Status = STATUS_SUCCESS;
            }
            FileFacts entryFacts;
            if (StatEntry(fd, raw->d_name, entryFacts) < 0) { // removed since it was listed
                resume = raw->d_off;
                continue;
            }
            auto* entry = reinterpret_cast<FILE_ID_BOTH_DIR_INFO*>(out + start);
            FillEntry(*entry, entryFacts, name, wide);
            if (previous)
                previous->NextEntryOffset = DWORD(reinterpret_cast<std::uint8_t*>(entry) -
                                                  reinterpret_cast<std::uint8_t*>(previous));
            previous = entry;
            used = end;
            resume = raw->d_off;
            if (folderPath)
                RememberFileId(entryFacts.device, entryFacts.inode, EntryPath(*folderPath, name));
        }
    }
    if (!previous)
        return io.Status = STATUS_NO_MORE_FILES;
    io.Information = used;
    return io.Status = STATUS_SUCCESS;
}
} // namespace nordshim
