// The three exported functions: class tables, size checks and error reporting over the native layer.

#include "NordShim.h"
#include "NtNative.h"
#include "NtSupport.h"

#include <atomic>
#include <dlfcn.h>

namespace nordshim
{
namespace
{
using SetLastErrorFn = void(DWORD);

// The host's last-error slot, found by name in the process the first time it is needed. Two
// threads may look it up at once; both store the same address.
void SetLastError(DWORD error)
{
    // A null result does not count as an answer: while the host has no such function, each call
    // searches again. The function around this has internal linkage, so dlsym cannot find it under
    // the same name and make it call itself.
    static std::atomic<SetLastErrorFn*> bound{nullptr};
    SetLastErrorFn* setter = bound.load(std::memory_order_acquire);
    if (!setter) {
        setter = reinterpret_cast<SetLastErrorFn*>(dlsym(RTLD_DEFAULT, "SetLastError"));
        bound.store(setter, std::memory_order_release);
    }
    if (setter)
        setter(error);
}

// Gives FALSE so that a BOOL function can report and return in one statement; OpenFileById ignores
// the value and returns INVALID_HANDLE_VALUE instead.
BOOL Fail(DWORD error)
{
    SetLastError(error);
    return FALSE;
}

BOOL Report(NTSTATUS status) { return Fail(RtlNtStatusToDosError(status)); }

// One supported class: the number the caller passes, the number the native layer takes, and the
// smallest buffer accepted for it.
struct ClassRow
{
    FILE_INFO_BY_HANDLE_CLASS win32Class;
    std::int32_t nativeClass;
    DWORD minimumBytes;
};

// The minimums are record sizes with their padding, such as 40 for FILE_BASIC_INFO, whose fields
// end at byte 36. Both directory classes share one native class; the restart travels as a separate
// argument.
constexpr ClassRow QueryClasses[] = {
    {FileBasicInfo, FileBasicInformation, 40},
    {FileStandardInfo, FileStandardInformation, 24},
    {FileNameInfo, FileNameInformation, 8},
    {FileStreamInfo, FileStreamInformation, 32},
    {FileCompressionInfo, FileCompressionInformation, 16},
    {FileAttributeTagInfo, FileAttributeTagInformation, 8},
    {FileIdBothDirectoryInfo, FileIdBothDirectoryInformation, 112},
    {FileIdBothDirectoryRestartInfo, FileIdBothDirectoryInformation, 112},
};

// The rename record's minimum is its 64-bit size: the root handle is 8 bytes wide.
constexpr ClassRow SetClasses[] = {
    {FileBasicInfo, FileBasicInformation, 40},
    {FileRenameInfo, FileRenameInformation, sizeof(FILE_RENAME_INFO)},
    {FileDispositionInfo, FileDispositionInformation, 1},
    {FileAllocationInfo, FileAllocationInformation, 8},
    {FileEndOfFileInfo, FileEndOfFileInformation, 8},
    {FileIoPriorityHintInfo, FileIoPriorityHintInformation, 4},
};

// The class's row when the class is in the table and the buffer is large enough; otherwise
// the last error is set and the result is null.
template <size_t N>
const ClassRow* CheckedClass(const ClassRow (&table)[N], FILE_INFO_BY_HANDLE_CLASS infoClass, const void* info,
                             DWORD size)
{
    const ClassRow* found = nullptr;
    for (const ClassRow& row : table)
        if (row.win32Class == infoClass)
            found = &row;
    // A null buffer is a bad parameter only when the size would do: FileBasicInfo with null and
    // size 40 ends here, with null and size 0 it gives ERROR_BAD_LENGTH below. A returned row
    // therefore guarantees a non-null buffer of at least minimumBytes.
    if (!found || (size >= found->minimumBytes && !info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (size < found->minimumBytes) {
        SetLastError(ERROR_BAD_LENGTH);
        return nullptr;
    }
    return found;
}

struct FlagOption
{
    DWORD flag;
    DWORD option;
};

// Flags and options are different sets of bits, so each is translated by itself: random access is
// 0x10000000 as a flag and 0x800 as an option. FILE_FLAG_OVERLAPPED has no row because it works in
// reverse: its absence sets an option.
constexpr FlagOption FlagOptions[] = {
    {FILE_FLAG_WRITE_THROUGH, FILE_WRITE_THROUGH},
    {FILE_FLAG_NO_BUFFERING, FILE_NO_INTERMEDIATE_BUFFERING},
    {FILE_FLAG_RANDOM_ACCESS, FILE_RANDOM_ACCESS},
    {FILE_FLAG_SEQUENTIAL_SCAN, FILE_SEQUENTIAL_ONLY},
    {FILE_FLAG_DELETE_ON_CLOSE, FILE_DELETE_ON_CLOSE},
    {FILE_FLAG_BACKUP_SEMANTICS, FILE_OPEN_FOR_BACKUP_INTENT},
    {FILE_FLAG_OPEN_REPARSE_POINT, FILE_OPEN_REPARSE_POINT},
    {FILE_FLAG_OPEN_NO_RECALL, FILE_OPEN_NO_RECALL},
};
} // namespace
} // namespace nordshim

using namespace nordshim;

extern "C" __attribute__((visibility("default"))) BOOL GetFileInformationByHandleEx(
    HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass, void* info, DWORD size)
{
    const ClassRow* row = CheckedClass(QueryClasses, infoClass, info, size);
    if (!row)
        return FALSE;
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = row->nativeClass == FileIdBothDirectoryInformation
        ? NtQueryDirectoryFile(file, io, info, size, row->nativeClass, infoClass == FileIdBothDirectoryRestartInfo)
        : NtQueryInformationFile(file, io, info, size, row->nativeClass);
    if (status < 0)
        return Report(status);
    // A stream query can succeed with nothing to list. That becomes an error, since a caller told
    // TRUE would go on to read a first record.
    if (infoClass == FileStreamInfo && io.Information == 0)
        return Report(STATUS_END_OF_FILE);
    return TRUE;
}

extern "C" __attribute__((visibility("default"))) BOOL SetFileInformationByHandle(
    HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass, void* info, DWORD size)
{
    const ClassRow* row = CheckedClass(SetClasses, infoClass, info, size);
    if (!row)
        return FALSE;
    // CheckedClass has already required a buffer of 4 bytes, so the hint can be read here. The
    // priorities end at 2.
    if (infoClass == FileIoPriorityHintInfo && static_cast<const FILE_IO_PRIORITY_HINT_INFO*>(info)->PriorityHint >= 3)
        return Fail(ERROR_INVALID_PARAMETER);
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtSetInformationFile(file, io, info, size, row->nativeClass);
    return status < 0 ? Report(status) : TRUE;
}

extern "C" __attribute__((visibility("default"))) HANDLE OpenFileById(
    HANDLE volumeHint, const FILE_ID_DESCRIPTOR* fileId, DWORD desiredAccess, DWORD shareMode,
    void* /*securityAttributes*/, DWORD flagsAndAttributes)
{
    // The whole 24-byte descriptor is required, even for a file id that uses only 8 bytes of the
    // union.
    if (!fileId || fileId->dwSize < sizeof(FILE_ID_DESCRIPTOR)) {
        Fail(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    DWORD idLength = 0;
    // Both kinds of id start at the same address in the union, so the length alone tells
    // NtCreateFileById which one it got. It supports the 8-byte kind only.
    switch (fileId->Type) {
    case FileIdType: idLength = sizeof fileId->FileId; break;
    case ObjectIdType: idLength = sizeof fileId->ObjectId; break;
    default: Fail(ERROR_INVALID_PARAMETER); return INVALID_HANDLE_VALUE;
    }
    // With the two added rights, a desiredAccess of 0 still asks for a handle whose attributes can
    // be read.
    OpenByIdRequest request{volumeHint, &fileId->FileId, idLength, desiredAccess | SYNCHRONIZE | FILE_READ_ATTRIBUTES,
                            shareMode, FILE_OPEN_BY_FILE_ID};
    // Only the access right is added here; the matching create option comes from the table below,
    // and NtCreateFileById answers it with STATUS_NOT_SUPPORTED.
    if (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE)
        request.desiredAccess |= DELETE;
    if (!(flagsAndAttributes & FILE_FLAG_OVERLAPPED))
        request.createOptions |= FILE_SYNCHRONOUS_IO_NONALERT;
    for (const FlagOption& row : FlagOptions)
        if (flagsAndAttributes & row.flag)
            request.createOptions |= row.option;
    IO_STATUS_BLOCK io{};
    HANDLE result = INVALID_HANDLE_VALUE;
    if (NTSTATUS status = NtCreateFileById(result, io, request); status < 0) {
        Report(status);
        return INVALID_HANDLE_VALUE;
    }
    return result;
}
