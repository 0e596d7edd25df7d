// Information queries on one open file: times and attributes, sizes, name, streams.

#include "NtNative.h"
#include "NtSupport.h"

#include <cstring>

namespace nordshim
{
namespace
{
constexpr char16_t DataStreamName[] = u"::$DATA";
// The array holds eight units, "::$DATA" and its terminator, so 16 bytes less 2 leave 14: the
// stored stream name carries no terminator.
constexpr DWORD DataStreamNameBytes = (sizeof DataStreamName) - sizeof(char16_t);

// The file's name within its volume: the path below its mount point, with '\' separators.
NTSTATUS NameWithinVolume(int fd, const FileFacts& facts, std::u16string& name)
{
    std::optional<std::string> path = PathOfDescriptor(fd);
    if (!path)
        return STATUS_OBJECT_NAME_NOT_FOUND;
    std::string_view inside = *path;
    // The prefix must end at a component boundary: mount "/data" is cut from "/data/a" to give
    // "/a", but "/database/a" stays whole. A mount at "/" is not cut, as that would take away the
    // leading separator. If no mount is found, the full path serves as the name.
    if (std::optional<std::string> mount = MountPointOf(facts.mountId); mount && *mount != "/" &&
        inside.starts_with(*mount) && (inside.size() == mount->size() || inside[mount->size()] == '/'))
        inside.remove_prefix(mount->size());
    // When the file is the mount point itself, nothing is left after the cut, and the name becomes
    // a single backslash.
    name = Utf8ToUtf16(inside.empty() ? std::string_view("/") : inside);
    for (char16_t& unit : name)
        if (unit == u'/')
            unit = u'\\';
    return STATUS_SUCCESS;
}

// Copies as much of the name as fits. The caller has already checked that size covers
// FILE_NAME_INFO, so the subtraction of the name's offset below cannot wrap.
NTSTATUS QueryName(int fd, const FileFacts& facts, IO_STATUS_BLOCK& io, void* info, DWORD size)
{
    std::u16string name;
    if (NTSTATUS status = NameWithinVolume(fd, facts, name); status < 0)
        return status;
    const std::uint64_t bytes = name.size() * sizeof(char16_t);
    // Rounding down to an even count keeps a UTF-16 unit from being split: 9 bytes of room become
    // 8, or four units.
    const std::uint64_t room = (size - offsetof(FILE_NAME_INFO, FileName)) & ~std::uint64_t(1);
    const std::uint64_t copied = bytes < room ? bytes : room;
    auto* record = static_cast<FILE_NAME_INFO*>(info);
    // The length is that of the whole name even when only part was copied, so a caller that gets
    // STATUS_BUFFER_OVERFLOW can work out the buffer it needs. Information counts just the bytes
    // written.
    record->FileNameLength = DWORD(bytes);
    std::memcpy(record->FileName, name.data(), copied);
    io.Information = offsetof(FILE_NAME_INFO, FileName) + copied;
    return copied < bytes ? STATUS_BUFFER_OVERFLOW : STATUS_SUCCESS;
}

// Linux files have one unnamed data stream; folders and links have none.
NTSTATUS QueryStreams(const FileFacts& facts, IO_STATUS_BLOCK& io, void* info, DWORD size)
{
    // Success with no record: Information keeps the 0 set by NtQueryInformationFile, which is how
    // the caller can tell that there are no streams.
    if (facts.isDirectory() || facts.isSymlink())
        return STATUS_SUCCESS;
    // The caller's check against sizeof(FILE_STREAM_INFO) does not cover the whole name, so the
    // exact need is tested here. Unlike QueryName, a short buffer gets nothing, not a partial
    // record.
    constexpr DWORD Needed = offsetof(FILE_STREAM_INFO, StreamName) + DataStreamNameBytes;
    if (size < Needed)
        return STATUS_BUFFER_OVERFLOW;
    auto* record = static_cast<FILE_STREAM_INFO*>(info);
    // Zero marks the last entry of the list, here also the first.
    record->NextEntryOffset = 0;
    record->StreamNameLength = DataStreamNameBytes;
    record->StreamSize = LARGE_INTEGER(facts.size);
    record->StreamAllocationSize = LARGE_INTEGER(facts.allocated);
    std::memcpy(record->StreamName, DataStreamName, DataStreamNameBytes);
    io.Information = Needed;
    return STATUS_SUCCESS;
}

// Prepares a fixed-size answer: null if the buffer is too short, with io left alone; otherwise the
// record is zeroed, so fields the caller does not fill read as 0, and Information is set to its
// size.
template <class Record>
Record* Fixed(void* info, DWORD size, IO_STATUS_BLOCK& io)
{
    if (size < sizeof(Record))
        return nullptr;
    io.Information = sizeof(Record);
    return static_cast<Record*>(std::memset(info, 0, sizeof(Record)));
}
} // namespace

// Takes one snapshot of the file with StatFile and builds the answer for infoClass from it. Each
// return puts the same status in io.Status and in the result, and io is cleared first so that
// early failures report 0 bytes.
NTSTATUS NtQueryInformationFile(HANDLE file, IO_STATUS_BLOCK& io, void* info, DWORD size, std::int32_t infoClass)
{
    io = {};
    int fd = -1;
    FileFacts facts;
    if (!DescriptorOf(file, fd))
        return io.Status = STATUS_INVALID_HANDLE;
    if (!info)
        return io.Status = STATUS_INVALID_PARAMETER;
    // DescriptorOf checks just the range of the handle. A descriptor that is not open is caught
    // here, where EBADF becomes STATUS_INVALID_HANDLE.
    if (NTSTATUS status = StatFile(fd, facts); status < 0)
        return io.Status = status;
    // Called only for the two classes that report attributes, which spares the others the path
    // lookup. An empty result means the path is unknown, and AttributesOf then does not mark the
    // file hidden.
    const auto name = [&] {
        std::optional<std::string> path = PathOfDescriptor(fd);
        return path ? std::string(LastComponent(*path)) : std::string();
    };
    NTSTATUS status = STATUS_SUCCESS;
    switch (infoClass) {
    case FileBasicInformation:
        if (auto* record = Fixed<FILE_BASIC_INFO>(info, size, io)) {
            record->CreationTime = facts.created;
            record->LastAccessTime = facts.accessed;
            record->LastWriteTime = facts.written;
            record->ChangeTime = facts.changed;
            record->FileAttributes = AttributesOf(facts, name());
        } else {
            status = STATUS_INFO_LENGTH_MISMATCH;
        }
        break;
    case FileStandardInformation:
        if (auto* record = Fixed<FILE_STANDARD_INFO>(info, size, io)) {
            record->AllocationSize = LARGE_INTEGER(facts.allocated);
            record->EndOfFile = facts.isDirectory() ? 0 : LARGE_INTEGER(facts.size);
            record->NumberOfLinks = facts.links;
            // An open file with no links left has been unlinked and lives on until its last
            // descriptor closes.
            record->DeletePending = facts.links == 0;
            record->Directory = facts.isDirectory();
        } else {
            status = STATUS_INFO_LENGTH_MISMATCH;
        }
        break;
    case FileNameInformation:
        status = size < sizeof(FILE_NAME_INFO) ? STATUS_INFO_LENGTH_MISMATCH : QueryName(fd, facts, io, info, size);
        break;
    case FileStreamInformation:
        status = size < sizeof(FILE_STREAM_INFO) ? STATUS_INFO_LENGTH_MISMATCH : QueryStreams(facts, io, info, size);
        break;
    case FileCompressionInformation:
        // The smaller figure wins: a 10-byte file occupying 4096 bytes reports 10, while a 1 MiB
        // file with 4096 bytes allocated reports 4096.
        if (auto* record = Fixed<FILE_COMPRESSION_INFO>(info, size, io)) {
            // Nothing is compressed; a sparse file occupies less than its length.
            record->CompressedFileSize = LARGE_INTEGER(facts.allocated < facts.size ? facts.allocated : facts.size);
        } else {
            status = STATUS_INFO_LENGTH_MISMATCH;
        }
        break;
    case FileAttributeTagInformation:
        if (auto* record = Fixed<FILE_ATTRIBUTE_TAG_INFO>(info, size, io)) {
            record->FileAttributes = AttributesOf(facts, name());
            record->ReparseTag = facts.isSymlink() ? IO_REPARSE_TAG_SYMLINK : 0;
        } else {
            status = STATUS_INFO_LENGTH_MISMATCH;
        }
        break;
    default:
        status = STATUS_INVALID_PARAMETER;
    }
    return io.Status = status;
}
} // namespace nordshim
