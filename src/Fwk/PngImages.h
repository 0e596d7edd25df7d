#pragma once
// PNG images: decoding into bitmaps of the graphics library (32 bits, with the transparent mask
// colour 0x00FF00FF for transparent and magenta pixels), encoding through libpng, and a writer
// of uncompressed PNG files that needs no compressor. Each image is decoded once, by libpng
// straight into the bitmap. Main thread only.

#include "Fwk/CanThrow.h"
#include "Fwk/InternalResources.h"
#include "Main/Types/QTypes.h"

#include <string>
#include <utility>

class CFileIO;
struct BITMAP;
struct RGB;

constexpr U32 MaskColour = 0x00FF00FFu;
// Images larger than this are refused before anything is allocated for their pixels.
constexpr U32 PngMaxSide = 16384;
constexpr U64 PngMaxPixels = U64(1) << 26;

// From disk when the file exists there, else from the GUI archive (null when neither has it).
// Either way the result is converted to 32 bits with the mask rules. The caller destroys it.
can_throw_tt<BITMAP*> LoadPNG(const std::string& path);
// A PNG file held in memory, converted to 32 bits.
can_throw_tt<BITMAP*> LoadPNG(const SResData& block);
// A PNG blob at the read position (U32 length, then the file); null for length 0. With `stop`,
// decoding asks it after every row and fails as soon as it answers true.
can_throw_tt<BITMAP*> GvPNG(CFileIO& image, BIT (*stop)() = nullptr);
// The same decoded a row at a time into a bitmap `factor` times smaller each way (each pixel the
// mean of its block, transparent pixels counting as 0), for pictures shown much smaller than
// they are: one source row is held, never the whole picture. Interlaced streams fail.
can_throw_tt<BITMAP*> GvPNGReduced(CFileIO& image, U32 factor);
// The pixels the PNG blob at the read position claims in its header (width times height), 0 for
// a blob of length 0 or one too short to tell; the read position stays.
U64 PeekPNGPixels(const CFileIO& image);
// The same claim as {width, height}; {0, 0} where PeekPNGPixels gives 0.
std::pair<U32, U32> PeekPNGSize(const CFileIO& image);
// Reads a blob length and skips the blob.
can_throw_t SkipPNG(CFileIO& image);

// Appends a PNG file of the bitmap to the image: palette for 8 bits (a palette is then needed),
// RGB with alpha for 32 bits, RGB otherwise. 0 on success.
S32 EncodePNG(CFileIO& image, BITMAP* bitmap, const RGB* palette);
can_throw_t FillPNG(CFileIO& image, BITMAP* bitmap);
can_throw_t AppendPNG(CFileIO& image, BITMAP* bitmap);
// A PNG blob at the write position, which must be the image's end; a null bitmap writes length 0.
can_throw_t WritePNG(CFileIO& image, BITMAP* bitmap);
can_throw_t SavePNG(BITMAP* bitmap, const std::string& path);
// Saves a copy whose every pixel has alpha 0xFF.
can_throw_t SavePNGOpaque(BITMAP* bitmap, const std::string& path);
// A 32-bit bitmap as an uncompressed PNG file.
can_throw_t SavePNGRaw(BITMAP* bitmap, const std::string& path);
