#pragma once
// Registry access: typed values under keys of two roots, kept in the platform's per-user store
// (PlatRegistry.h). Paths are key names below the root separated by '\' (an empty path is the
// root itself); an empty value name is the key's default value. Keys and value names match
// without regard to ASCII case. Nothing is cached: every operation reads the store, and every
// writer changes it under the store's lock. Failures show only in the results (writers return
// true when they FAILED, readers their default) and in the thread's last error.

#include "Main/Types/QTypes.h"
#include "Platform/PlatRegistry.h"

#include <string>
#include <vector>

using RegistryRoot = PlatRegistryRoot;
inline constexpr RegistryRoot RegistryCurrentUser = PlatRegistryRoot::CurrentUser;
inline constexpr RegistryRoot RegistryLocalMachine = PlatRegistryRoot::LocalMachine;

// Longest path RegistryCreateKeyPath accepts, in bytes.
inline constexpr std::size_t RegistryMaxPath = 259;

BIT RegistryKeyExists(RegistryRoot root, const std::string& path);
// Creates the key (and any missing parents); true when that failed.
BIT RegistryCreateKey(RegistryRoot root, const std::string& path);
// Creates the key at every '\' or '/' of the path and then the whole path; the number of
// creations that failed. A '/' is part of a key name. A path longer than RegistryMaxPath
// creates nothing and counts as one failure.
U32 RegistryCreateKeyPath(RegistryRoot root, const std::string& path);

// Writers need an existing key.
BIT RegistrySetU32(RegistryRoot root, const std::string& path, const std::string& name, U32 value);
BIT RegistrySetU64(RegistryRoot root, const std::string& path, const std::string& name, U64 value);
BIT RegistrySetBool(RegistryRoot root, const std::string& path, const std::string& name, BIT value);
BIT RegistrySetString(RegistryRoot root, const std::string& path, const std::string& name, const std::string& text);
BIT RegistrySetBinary(RegistryRoot root, const std::string& path, const std::string& name, const U08* data, U32 size);

// Read-modify-write of a counter under the store's lock, so concurrent processes never use one
// value twice: the stored value plus 1 (a missing value counts as 0xFFFFFFFF) modulo `modulus`
// is stored and returned. The key must exist; when storing fails the value is returned all the
// same.
U32 RegistryNextCount(RegistryRoot root, const std::string& path, const std::string& name, U32 modulus);

// A value of at most 4 bytes, of any type, replaces the default's first bytes (memory order).
U32 RegistryGetU32(RegistryRoot root, const std::string& path, const std::string& name, U32 fallback);
// A value of at most 8 bytes, of any type, read into a zeroed buffer; the default only when the
// key or the value is missing or longer.
U64 RegistryGetU64(RegistryRoot root, const std::string& path, const std::string& name, U64 fallback);
// A stored 0x80000000 reads as the default.
BIT RegistryGetBool(RegistryRoot root, const std::string& path, const std::string& name, BIT fallback);
// The value's bytes as UTF-16 text up to its first zero, control characters removed.
std::string RegistryGetString(RegistryRoot root, const std::string& path, const std::string& name,
                              const std::string& fallback);
std::vector<U08> RegistryGetBinary(RegistryRoot root, const std::string& path, const std::string& name);

// Subkey names in case-insensitive order; the list is emptied first.
void RegistryListSubkeys(RegistryRoot root, const std::string& path, std::vector<std::string>& list);
void RegistryListSubkeysStartingWith(RegistryRoot root, const std::string& path, std::vector<std::string>& list,
                                     char16_t first);
// The list is sized to the key's values and holds their names in the order they were made.
void RegistryListValueNames(RegistryRoot root, const std::string& path, std::vector<std::string>& list);
