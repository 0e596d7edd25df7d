#pragma once
// Windows icons as the three 32-bit images (16x16, 32x32, 48x48) of a file-type entry: icon
// files, and the icon resources of other program files read as data (nothing in them runs).
// For each size the best image of the icon is chosen, decoded (PNG, or a bitmap of 1, 4, 8, 16,
// 24 or 32 bits with its mask) and scaled. Pixels are 0xAARRGGBB; blank pixels are the mask
// colour 0x00FF00FF. Every image returned is new and belongs to the caller. Main thread only.
//
// Sizes and offsets inside the icon are checked before use: an image whose header, palette,
// bitmap or mask reaches past its bytes does not decode, and its target keeps its blank image.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

struct BITMAP;
class CIconModule;
struct SResourceRef;

using IconImageSet = std::vector<BITMAP*>;

constexpr S32 IconSizes[3] = {16, 32, 48};
// Bit 31 of an icon index: the low 16 bits are a resource id, not a number.
constexpr U32 IconIndexIsId = 0x80000000u;

// The icons of an icon file (".ico"), of an icon theme's image (".png", scaled into each size),
// or of the icon group the index names in any other file. Blank images when the file cannot be
// read; empty when a program file has no such icon.
IconImageSet LoadFileIcons(const std::string& path, U32 iconIndex);
// Always three images, blank where nothing decodes.
IconImageSet DecodeIcoFile(const U08* bytes, U32 size);
// group set: the resource is an icon-group directory; clear: it is one icon image.
IconImageSet DecodeIconResource(const CIconModule& module, const SResourceRef& resource, BIT group);
// Three new blank images.
IconImageSet BlankIconImages();

// One image of an icon as a new 32-bit bitmap, or null: fewer than 8 bytes, a PNG that does not
// decode, an unsupported bit count, a size below 1, or data that reaches past `size`. `height`
// is the image's own height (half the header's height field).
BITMAP* DecodeIconImage(const U08* bytes, S32 size, S32 bitCount, S32 width, S32 height,
                        S32 coloursUsed);
// The number of distinct palette colours that the pixels of an 8-bit image use (0 when its
// pixels reach past `size`).
U32 CountPaletteColors(const U08* bytes, S32 size, S32 width, S32 height, S32 coloursUsed);

// The 8-byte PNG signature is at the start (the caller guarantees 8 bytes).
BIT IsPngSignature(const U08* bytes);
BIT IsPngData(const U08* bytes, S32 length);

// Pixel rules of the bitmaps; pixel (x, y) lies in stored row height - 1 - y.
U32 Rgb555ToArgb(U16 pixel);
// 0xFFFFFFFF when the mask marks the pixel opaque, 0 when transparent.
U32 IconMaskValue(const U08* mask, S32 x, S32 y, S32 width, S32 height);
// The table entry (colour bit x 2 + mask bit) of a 1-bit pixel.
U32 IconMonoPixel(const U08* colourBits, const U08* maskBits, S32 x, S32 y, S32 width, S32 height,
                  const U32 table[4]);
