/*
 * Fixes the binary contract between callers that use the Windows records and the Linux code behind
 * them: class numbers, layouts, flag bits and error codes. A class number passed to the get or set
 * function decides which record the buffer holds. A folder listing yields a FileId for each entry,
 * which OpenFileById accepts in a FILE_ID_DESCRIPTOR together with a handle on the same file
 * system, and the handle it returns can go back into the other two functions. The static asserts
 * stop the build when a layout moves.
 */
#pragma once
// The file-information shim: three Windows file-information functions for open files on Linux.
// A handle is a file descriptor; records have the 64-bit Windows layouts. Any thread may call.
// On failure the functions report a Windows error code through the host's exported
// `SetLastError(DWORD)` when the host has one; success leaves it untouched.

#include <cstddef>
#include <cstdint>

namespace nordshim
{
using BOOL = std::int32_t;
using BOOLEAN = std::uint8_t;
using DWORD = std::uint32_t;
using WORD = std::uint16_t;
using LARGE_INTEGER = std::int64_t;
using WCHAR = char16_t;
using HANDLE = std::intptr_t; // a file descriptor
using NTSTATUS = std::int32_t;

// 0 is a possible descriptor, so failure must be tested against this value and not against 0.
constexpr HANDLE INVALID_HANDLE_VALUE = -1;

// Information classes of GetFileInformationByHandleEx and SetFileInformationByHandle.
enum FILE_INFO_BY_HANDLE_CLASS : std::int32_t
{
    FileBasicInfo = 0,
    FileStandardInfo = 1,
    FileNameInfo = 2,
    // This and the next three classes can only be set; asking GetFileInformationByHandleEx for
    // them gives ERROR_INVALID_PARAMETER.
    FileRenameInfo = 3,
    FileDispositionInfo = 4,
    FileAllocationInfo = 5,
    FileEndOfFileInfo = 6,
    FileStreamInfo = 7,
    FileCompressionInfo = 8,
    FileAttributeTagInfo = 9,
    // Each call goes on where the last one on the same descriptor stopped; the restart class below
    // begins at the first entry again.
    FileIdBothDirectoryInfo = 10,
    FileIdBothDirectoryRestartInfo = 11,
    FileIoPriorityHintInfo = 12,
};

// Times count 100 ns since 1601-01-01 UTC.
struct FILE_BASIC_INFO
{
    LARGE_INTEGER CreationTime;
    LARGE_INTEGER LastAccessTime;
    LARGE_INTEGER LastWriteTime;
    LARGE_INTEGER ChangeTime;
    DWORD FileAttributes;
};

// The fields end at byte 22, and the 8-byte alignment of the sizes rounds the record up to 24.
struct FILE_STANDARD_INFO
{
    LARGE_INTEGER AllocationSize;
    LARGE_INTEGER EndOfFile;
    DWORD NumberOfLinks;
    BOOLEAN DeletePending;
    BOOLEAN Directory;
};

// The name starts at byte 4 and runs on past the declared array. Its length is in bytes: five
// UTF-16 units give 10.
struct FILE_NAME_INFO
{
    DWORD FileNameLength; // bytes
    WCHAR FileName[1];
};

// Seven bytes of padding follow ReplaceIfExists, as the handle must start at byte 8. The name
// starts at byte 20, inside the 24 bytes that sizeof reports, so a buffer size is worked out from
// the offset of FileName.
struct FILE_RENAME_INFO
{
    BOOLEAN ReplaceIfExists;
    HANDLE RootDirectory;
    DWORD FileNameLength; // bytes
    WCHAR FileName[1];
};

struct FILE_DISPOSITION_INFO
{
    BOOLEAN DeleteFile;
};

struct FILE_ALLOCATION_INFO
{
    LARGE_INTEGER AllocationSize;
};

struct FILE_END_OF_FILE_INFO
{
    LARGE_INTEGER EndOfFile;
};

// Records of varying length follow one another in the buffer, so the next one is reached through
// NextEntryOffset and not by sizeof.
struct FILE_STREAM_INFO
{
    DWORD NextEntryOffset;
    DWORD StreamNameLength; // bytes
    LARGE_INTEGER StreamSize;
    LARGE_INTEGER StreamAllocationSize;
    WCHAR StreamName[1];
};

struct FILE_COMPRESSION_INFO
{
    LARGE_INTEGER CompressedFileSize;
    WORD CompressionFormat;
    std::uint8_t CompressionUnitShift;
    std::uint8_t ChunkShift;
    std::uint8_t ClusterShift;
    std::uint8_t Reserved[3];
};

struct FILE_ATTRIBUTE_TAG_INFO
{
    DWORD FileAttributes;
    DWORD ReparseTag;
};

// NextEntryOffset counts from the start of this entry, and entries start at multiples of 8. With a
// name of 5 units an entry ends at 104 + 10 = 114, so the next one starts 120 bytes on. The folder
// listing leaves FileIndex, EaSize and the short name at zero.
struct FILE_ID_BOTH_DIR_INFO
{
    DWORD NextEntryOffset; // 0 on the last entry of a buffer
    DWORD FileIndex;
    LARGE_INTEGER CreationTime;
    LARGE_INTEGER LastAccessTime;
    LARGE_INTEGER LastWriteTime;
    LARGE_INTEGER ChangeTime;
    LARGE_INTEGER EndOfFile;
    LARGE_INTEGER AllocationSize;
    DWORD FileAttributes;
    DWORD FileNameLength; // bytes
    DWORD EaSize;
    std::int8_t ShortNameLength;
    WCHAR ShortName[12];
    // The inode number, which is unique only within one file system.
    LARGE_INTEGER FileId;
    WCHAR FileName[1];
};

enum PRIORITY_HINT : std::int32_t
{
    IoPriorityHintVeryLow = 0,
    IoPriorityHintLow = 1,
    IoPriorityHintNormal = 2,
};

struct FILE_IO_PRIORITY_HINT_INFO
{
    PRIORITY_HINT PriorityHint;
};

enum FILE_ID_TYPE : std::int32_t
{
    FileIdType = 0,
    ObjectIdType = 1,
};

// The union starts at byte 8 for either kind of id, and its 16-byte member makes the size 24.
// dwSize must be at least that.
struct FILE_ID_DESCRIPTOR
{
    DWORD dwSize;
    FILE_ID_TYPE Type;
    union
    {
        LARGE_INTEGER FileId;
        std::uint8_t ObjectId[16];
    };
};

// File attributes reported and accepted.
constexpr DWORD FILE_ATTRIBUTE_READONLY = 0x1;
constexpr DWORD FILE_ATTRIBUTE_HIDDEN = 0x2;
constexpr DWORD FILE_ATTRIBUTE_DIRECTORY = 0x10;
constexpr DWORD FILE_ATTRIBUTE_NORMAL = 0x80;
constexpr DWORD FILE_ATTRIBUTE_REPARSE_POINT = 0x400;
constexpr DWORD IO_REPARSE_TAG_SYMLINK = 0xA000000C;

// Access rights, share modes and flags of OpenFileById.
constexpr DWORD GENERIC_READ = 0x80000000;
constexpr DWORD GENERIC_WRITE = 0x40000000;
constexpr DWORD GENERIC_ALL = 0x10000000;
constexpr DWORD FILE_READ_DATA = 0x1;
constexpr DWORD FILE_WRITE_DATA = 0x2;
constexpr DWORD FILE_APPEND_DATA = 0x4;
constexpr DWORD FILE_READ_ATTRIBUTES = 0x80;
constexpr DWORD DELETE = 0x10000;
constexpr DWORD SYNCHRONIZE = 0x100000;
// OpenFileById needs both read and write sharing, so a shareMode of 0 or of FILE_SHARE_READ alone
// fails; FILE_SHARE_DELETE may be given or left out.
constexpr DWORD FILE_SHARE_READ = 0x1;
constexpr DWORD FILE_SHARE_WRITE = 0x2;
constexpr DWORD FILE_SHARE_DELETE = 0x4;
// The flags reuse bits of the access rights, here that of GENERIC_READ, so the two must stay in
// their own parameters.
constexpr DWORD FILE_FLAG_WRITE_THROUGH = 0x80000000;
constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000;
constexpr DWORD FILE_FLAG_NO_BUFFERING = 0x20000000;
constexpr DWORD FILE_FLAG_RANDOM_ACCESS = 0x10000000;
constexpr DWORD FILE_FLAG_SEQUENTIAL_SCAN = 0x08000000;
constexpr DWORD FILE_FLAG_DELETE_ON_CLOSE = 0x04000000;
constexpr DWORD FILE_FLAG_BACKUP_SEMANTICS = 0x02000000;
constexpr DWORD FILE_FLAG_OPEN_REPARSE_POINT = 0x00200000;
constexpr DWORD FILE_FLAG_OPEN_NO_RECALL = 0x00100000;

// Windows error codes the functions report.
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NO_MORE_FILES = 18;
constexpr DWORD ERROR_BAD_LENGTH = 24;
constexpr DWORD ERROR_HANDLE_EOF = 38;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_DIR_NOT_EMPTY = 145;
constexpr DWORD ERROR_ALREADY_EXISTS = 183;
constexpr DWORD ERROR_MORE_DATA = 234;

// A 32-bit build fails below, as a 4-byte handle would move RootDirectory to byte 4.
static_assert(sizeof(FILE_BASIC_INFO) == 40 && sizeof(FILE_STANDARD_INFO) == 24);
static_assert(sizeof(FILE_NAME_INFO) == 8 && sizeof(FILE_RENAME_INFO) == 24);
static_assert(offsetof(FILE_RENAME_INFO, RootDirectory) == 8 && offsetof(FILE_RENAME_INFO, FileName) == 20);
static_assert(sizeof(FILE_STREAM_INFO) == 32 && offsetof(FILE_STREAM_INFO, StreamName) == 24);
static_assert(sizeof(FILE_COMPRESSION_INFO) == 16 && sizeof(FILE_ATTRIBUTE_TAG_INFO) == 8);
static_assert(sizeof(FILE_ID_BOTH_DIR_INFO) == 112 && offsetof(FILE_ID_BOTH_DIR_INFO, FileId) == 96 &&
              offsetof(FILE_ID_BOTH_DIR_INFO, FileName) == 104 && offsetof(FILE_ID_BOTH_DIR_INFO, ShortName) == 70);
static_assert(sizeof(FILE_ID_DESCRIPTOR) == 24 && offsetof(FILE_ID_DESCRIPTOR, FileId) == 8);
static_assert(sizeof(FILE_IO_PRIORITY_HINT_INFO) == 4 && sizeof(FILE_DISPOSITION_INFO) == 1);

using SetFileInformationByHandleFn = BOOL(HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass, void* info,
                                          DWORD size);
using GetFileInformationByHandleExFn = BOOL(HANDLE file, FILE_INFO_BY_HANDLE_CLASS infoClass, void* info,
                                            DWORD size);
// The security attributes are not used: the new handle is never inherited by child programs.
using OpenFileByIdFn = HANDLE(HANDLE volumeHint, const FILE_ID_DESCRIPTOR* fileId, DWORD desiredAccess,
                              DWORD shareMode, void* securityAttributes, DWORD flagsAndAttributes);
} // namespace nordshim

extern "C" {
// C linkage keeps the names unmangled, so they can be found by name. The definitions must match
// these types, or the compiler reports a conflict.
nordshim::SetFileInformationByHandleFn SetFileInformationByHandle;
nordshim::GetFileInformationByHandleExFn GetFileInformationByHandleEx;
nordshim::OpenFileByIdFn OpenFileById;
}
