#pragma once
// The shim's native layer: the Windows native file calls it needs, built on Linux system calls.
// Every call answers with an NTSTATUS; negative values are failures. Internal to the shim.

#include "NordShim.h"

#include <string>

namespace nordshim
{
// Kept out of the public header: the graphics library defines TRUE and FALSE as macros.
constexpr BOOL TRUE = 1;
constexpr BOOL FALSE = 0;

struct IO_STATUS_BLOCK
{
    NTSTATUS Status;
    std::uint64_t Information; // bytes returned
};

// Native information classes.
constexpr std::int32_t FileBasicInformation = 4;
constexpr std::int32_t FileStandardInformation = 5;
constexpr std::int32_t FileNameInformation = 9;
constexpr std::int32_t FileRenameInformation = 10;
constexpr std::int32_t FileDispositionInformation = 13;
constexpr std::int32_t FileAllocationInformation = 19;
constexpr std::int32_t FileEndOfFileInformation = 20;
constexpr std::int32_t FileStreamInformation = 22;
constexpr std::int32_t FileCompressionInformation = 28;
constexpr std::int32_t FileAttributeTagInformation = 35;
constexpr std::int32_t FileIdBothDirectoryInformation = 37;
constexpr std::int32_t FileIoPriorityHintInformation = 43;

// Create options of the open-by-id call.
constexpr DWORD FILE_WRITE_THROUGH = 0x2;
constexpr DWORD FILE_SEQUENTIAL_ONLY = 0x4;
constexpr DWORD FILE_NO_INTERMEDIATE_BUFFERING = 0x8;
constexpr DWORD FILE_SYNCHRONOUS_IO_NONALERT = 0x20;
constexpr DWORD FILE_RANDOM_ACCESS = 0x800;
constexpr DWORD FILE_DELETE_ON_CLOSE = 0x1000;
constexpr DWORD FILE_OPEN_BY_FILE_ID = 0x2000;
constexpr DWORD FILE_OPEN_FOR_BACKUP_INTENT = 0x4000;
constexpr DWORD FILE_OPEN_REPARSE_POINT = 0x200000;
constexpr DWORD FILE_OPEN_NO_RECALL = 0x400000;

// The open-by-id request: the id bytes stand in for a name, relative to a handle on the volume.
struct OpenByIdRequest
{
    HANDLE volumeHint;
    const void* id;
    DWORD idLength; // 8: a file id; 16: an object id
    DWORD desiredAccess;
    DWORD shareAccess;
    DWORD createOptions;
};

NTSTATUS NtQueryInformationFile(HANDLE file, IO_STATUS_BLOCK& io, void* info, DWORD size, std::int32_t infoClass);
NTSTATUS NtSetInformationFile(HANDLE file, IO_STATUS_BLOCK& io, const void* info, DWORD size,
                              std::int32_t infoClass);
NTSTATUS NtQueryDirectoryFile(HANDLE folder, IO_STATUS_BLOCK& io, void* info, DWORD size, std::int32_t infoClass,
                              BOOL restartScan);
NTSTATUS NtCreateFileById(HANDLE& result, IO_STATUS_BLOCK& io, const OpenByIdRequest& request);
DWORD RtlNtStatusToDosError(NTSTATUS status);
} // namespace nordshim
