#pragma once
// Keeps a picture read back from the screen (0x00RRGGBB row after row) as a PNG for a look
// afterwards, and says where.

#include "Fwk/PngStoredWriter.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <vector>

inline void SaveScreenshotPng(const std::vector<U32>& rgb, S32 w, S32 h, const char* path, const char* what)
{
    std::vector<U32> opaque(rgb);
    for (U32& p : opaque)
        p |= 0xFF000000u;
    const std::vector<U08> png = EncodeStoredPNG(opaque.data(), U32(w), U32(h), U32(w));
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    std::cout << what << ": " << path << "\n";
}
