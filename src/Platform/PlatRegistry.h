#pragma once
// The store behind the registry: one text file per root under $XDG_CONFIG_HOME/quilm/
// ($HOME/.config/quilm/ when unset, the home from the password database when $HOME is unset
// too; with neither the store fails to open), both roots kept per user. Writers serialise through an
// exclusive lock on a companion lock file, so read-modify-write never loses another process's
// change; a new text replaces the old one by rename, so readers never see half a file.

#include "Main/Types/QTypes.h"

#include <functional>
#include <string>

enum class PlatRegistryRoot : U08
{
    CurrentUser,
    LocalMachine,
};

// The root's store file (which may not exist yet).
std::string PlatRegistryFile(PlatRegistryRoot root);

// The store's text; empty when there is no store yet. False when it exists but cannot be read.
BIT PlatRegistryRead(PlatRegistryRoot root, std::string& text);

// Locks the root, hands its current text to `edit`, and writes the text back when `edit`
// returns true. False when the store could not be locked, read or written.
BIT PlatRegistryUpdate(PlatRegistryRoot root, const std::function<BIT(std::string&)>& edit);
