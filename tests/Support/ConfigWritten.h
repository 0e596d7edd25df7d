#pragma once
// The text a configuration store writes to its file, as a string.

#include "Fwk/CFileIO.h"
#include "Fwk/Config/CConfigManager.h"

#include <string>

inline std::string ConfigWritten(const CConfigManager& store)
{
    CFileIO image;
    store.WriteAll(image);
    const std::vector<U08>& bytes = image.GetBuffer();
    return {bytes.begin(), bytes.end()};
}
