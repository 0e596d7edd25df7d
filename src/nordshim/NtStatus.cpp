// Translation of native statuses into Windows error codes.

#include "NtNative.h"
#include "NtSupport.h"

namespace nordshim
{
namespace
{
struct StatusError
{
    NTSTATUS status;
    DWORD error;
};

// Searched from the top by RtlNtStatusToDosError. Each status constant in NtSupport.h has a row,
// and a new one needs its own or it falls to UnknownStatusError. The mapping cannot be reversed:
// STATUS_ACCESS_DENIED and STATUS_FILE_IS_A_DIRECTORY both give ERROR_ACCESS_DENIED.
constexpr StatusError StatusErrors[] = {
    {STATUS_SUCCESS, 0},
    {STATUS_BUFFER_OVERFLOW, ERROR_MORE_DATA},
    {STATUS_NO_MORE_FILES, ERROR_NO_MORE_FILES},
    {STATUS_UNSUCCESSFUL, 31},                  // ERROR_GEN_FAILURE
    {STATUS_INFO_LENGTH_MISMATCH, ERROR_BAD_LENGTH},
    {STATUS_INVALID_HANDLE, ERROR_INVALID_HANDLE},
    {STATUS_INVALID_PARAMETER, ERROR_INVALID_PARAMETER},
    {STATUS_END_OF_FILE, ERROR_HANDLE_EOF},
    {STATUS_NO_MEMORY, 8},                      // ERROR_NOT_ENOUGH_MEMORY
    {STATUS_ACCESS_DENIED, ERROR_ACCESS_DENIED},
    {STATUS_OBJECT_NAME_INVALID, 123},          // ERROR_INVALID_NAME
    {STATUS_OBJECT_NAME_NOT_FOUND, ERROR_FILE_NOT_FOUND},
    {STATUS_OBJECT_NAME_COLLISION, ERROR_ALREADY_EXISTS},
    {STATUS_OBJECT_PATH_NOT_FOUND, 3},          // ERROR_PATH_NOT_FOUND
    {STATUS_DISK_FULL, 112},                    // ERROR_DISK_FULL
    {STATUS_MEDIA_WRITE_PROTECTED, 19},         // ERROR_WRITE_PROTECT
    {STATUS_FILE_IS_A_DIRECTORY, ERROR_ACCESS_DENIED},
    {STATUS_NOT_SUPPORTED, ERROR_NOT_SUPPORTED},
    {STATUS_NOT_SAME_DEVICE, 17},               // ERROR_NOT_SAME_DEVICE
    {STATUS_DIRECTORY_NOT_EMPTY, ERROR_DIR_NOT_EMPTY},
    {STATUS_NOT_A_DIRECTORY, 267},              // ERROR_DIRECTORY
    {STATUS_NAME_TOO_LONG, 206},                // ERROR_FILENAME_EXCED_RANGE
    {STATUS_TOO_MANY_OPENED_FILES, 4},          // ERROR_TOO_MANY_OPEN_FILES
    {STATUS_IO_DEVICE_ERROR, 1117},             // ERROR_IO_DEVICE
};

// Not zero, so an unlisted status is not taken for success.
constexpr DWORD UnknownStatusError = 317; // ERROR_MR_MID_NOT_FOUND
} // namespace

// The second half of error translation, after StatusFromErrno: ENOTEMPTY becomes
// STATUS_DIRECTORY_NOT_EMPTY there and ERROR_DIR_NOT_EMPTY here. STATUS_BUFFER_OVERFLOW gives
// ERROR_MORE_DATA, although part of the data may have been delivered.
DWORD RtlNtStatusToDosError(NTSTATUS status)
{
    for (const StatusError& row : StatusErrors)
        if (row.status == status)
            return row.error;
    return UnknownStatusError;
}
} // namespace nordshim
