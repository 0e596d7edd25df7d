#pragma once
// Shared pieces of the shim's native layer: status codes, what a file descriptor's file is,
// name conversions and the id-to-path memory that opening by id relies on.

#include "NordShim.h"

#include "Utf16.h"

#include <optional>
#include <string>
#include <string_view>

namespace nordshim
{
constexpr NTSTATUS Status(std::uint32_t code) { return static_cast<NTSTATUS>(code); }

constexpr NTSTATUS STATUS_SUCCESS = 0;
constexpr NTSTATUS STATUS_BUFFER_OVERFLOW = Status(0x80000005);
constexpr NTSTATUS STATUS_NO_MORE_FILES = Status(0x80000006);
constexpr NTSTATUS STATUS_UNSUCCESSFUL = Status(0xC0000001);
constexpr NTSTATUS STATUS_INFO_LENGTH_MISMATCH = Status(0xC0000004);
constexpr NTSTATUS STATUS_INVALID_HANDLE = Status(0xC0000008);
constexpr NTSTATUS STATUS_INVALID_PARAMETER = Status(0xC000000D);
constexpr NTSTATUS STATUS_END_OF_FILE = Status(0xC0000011);
constexpr NTSTATUS STATUS_NO_MEMORY = Status(0xC0000017);
constexpr NTSTATUS STATUS_ACCESS_DENIED = Status(0xC0000022);
constexpr NTSTATUS STATUS_OBJECT_NAME_INVALID = Status(0xC0000033);
constexpr NTSTATUS STATUS_OBJECT_NAME_NOT_FOUND = Status(0xC0000034);
constexpr NTSTATUS STATUS_OBJECT_NAME_COLLISION = Status(0xC0000035);
constexpr NTSTATUS STATUS_OBJECT_PATH_NOT_FOUND = Status(0xC000003A);
constexpr NTSTATUS STATUS_DISK_FULL = Status(0xC000007F);
constexpr NTSTATUS STATUS_MEDIA_WRITE_PROTECTED = Status(0xC00000A2);
constexpr NTSTATUS STATUS_FILE_IS_A_DIRECTORY = Status(0xC00000BA);
constexpr NTSTATUS STATUS_NOT_SUPPORTED = Status(0xC00000BB);
constexpr NTSTATUS STATUS_NOT_SAME_DEVICE = Status(0xC00000D4);
constexpr NTSTATUS STATUS_DIRECTORY_NOT_EMPTY = Status(0xC0000101);
constexpr NTSTATUS STATUS_NOT_A_DIRECTORY = Status(0xC0000103);
constexpr NTSTATUS STATUS_NAME_TOO_LONG = Status(0xC0000106);
constexpr NTSTATUS STATUS_TOO_MANY_OPENED_FILES = Status(0xC000011F);
constexpr NTSTATUS STATUS_IO_DEVICE_ERROR = Status(0xC0000185);

NTSTATUS StatusFromErrno(int error);

// The descriptor a handle names; false for a value no descriptor can have.
bool DescriptorOf(HANDLE handle, int& fd);

// What the shim knows of one file, from statx.
struct FileFacts
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint32_t mode = 0;
    std::uint32_t links = 0;
    std::uint64_t size = 0;
    std::uint64_t allocated = 0; // bytes
    LARGE_INTEGER created = 0;   // 100 ns since 1601; the change time where no birth time is kept
    LARGE_INTEGER accessed = 0;
    LARGE_INTEGER written = 0;
    LARGE_INTEGER changed = 0;
    std::uint64_t mountId = 0;
    BOOL isDirectory() const;
    BOOL isSymlink() const;
};

// Facts of an open descriptor, or of `name` under the folder descriptor without following a
// final link. The status of a failure otherwise.
NTSTATUS StatFile(int fd, FileFacts& facts);
NTSTATUS StatEntry(int folder, const char* name, FileFacts& facts);

// Windows attributes of a file named `name` (its last component).
DWORD AttributesOf(const FileFacts& facts, std::string_view name);

// The path the descriptor was opened under (the file's current path for a file not deleted).
std::optional<std::string> PathOfDescriptor(int fd);
// The path of the mount that holds the file, from the mount table.
std::optional<std::string> MountPointOf(std::uint64_t mountId);
// The same answer from the text of a mount table.
std::optional<std::string> MountPointIn(std::string_view table, std::uint64_t mountId);
std::string_view LastComponent(std::string_view path);


// The id-to-path memory: enumeration records where it saw each file; opening by id looks there
// first and checks what it finds by device and inode. Thread-safe; bounded.
void RememberFileId(std::uint64_t device, std::uint64_t inode, std::string path);
std::optional<std::string> RecallFileId(std::uint64_t device, std::uint64_t inode);
void ForgetFileId(std::uint64_t device, std::uint64_t inode);
} // namespace nordshim
