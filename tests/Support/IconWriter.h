#pragma once
// Builders of icon fixtures: bitmap icon images (header, palette, bottom-up rows, mask), icon
// files around them, icon-group directories, and a minimal PE program file whose resource
// section holds given resources. All little-endian, written byte by byte.

#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

using Bytes = std::vector<U08>;

// One bitmap image. `pixels` holds width x height values, row 0 at the top: palette indices for
// 1, 4 and 8 bits, 0x7RGB555 for 16, 0xRRGGBB for 24, 0xAARRGGBB for 32. `transparent` marks
// mask bits (empty: all opaque). `palette` entries are 0x00RRGGBB.
struct SDibSpec
{
    S32 width = 0, height = 0, bits = 32;
    std::vector<U32> pixels;
    std::vector<U32> palette;
    std::vector<BIT> transparent;
    S32 coloursUsed = -1; // -1: the palette's size
};

Bytes MakeDib(const SDibSpec& spec);
// A DIB of one colour (32 bits, or 24, or 8/4 with a palette of that colour).
Bytes MakeSolidDib(S32 width, S32 height, S32 bits, U32 rgb);
// An icon file holding the images in order; `type` 1 is an icon, 2 a cursor.
Bytes MakeIcoFile(const std::vector<Bytes>& images, U16 type = 1);
// An icon-group directory naming the icon resource ids.
Bytes MakeIconGroup(const std::vector<U16>& iconIds);

struct SPeResource
{
    U32 type = 0;
    U16 id = 0;
    std::u16string name; // a named resource when not empty
    Bytes data;
};
// A 32-bit PE image with one section ".rsrc" holding the resources, sorted as the format wants
// (named entries before ids within each directory).
Bytes MakePeWithResources(const std::vector<SPeResource>& resources);

void WriteBytes(const std::string& path, const Bytes& bytes);
