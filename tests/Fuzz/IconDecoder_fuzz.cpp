// Fuzzes the icon decoder: the bytes as an icon file, as one icon image, or as the resource
// section of a program file, whose icon groups and icons are then all decoded.
#include "Fwk/FileTypeInfo/CIconModule.h"
#include "Fwk/FileTypeInfo/IconDecoding.h"

#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

void Release(const IconImageSet& set)
{
    for (BITMAP* image : set)
        if (image != nullptr)
            destroy_bitmap(image);
}

void Put(std::vector<U08>& out, size_t at, U32 value, U32 n)
{
    for (U32 i = 0; i < n; ++i)
        out[at + i] = U08(value >> (8 * i));
}

// A 32-bit PE image whose one section, at address 0x1000 and file offset 0x200, is the bytes.
std::vector<U08> WrapAsResourceSection(const U08* data, size_t size)
{
    std::vector<U08> image(0x200, 0);
    Put(image, 0, 0x5A4D, 2);
    Put(image, 0x3C, 0x40, 4);
    Put(image, 0x40, 0x00004550, 4);
    Put(image, 0x46, 1, 2);
    Put(image, 0x54, 224, 2);
    Put(image, 0x58, 0x10B, 2);
    Put(image, 0x58 + 92, 16, 4);
    Put(image, 0x58 + 112, 0x1000, 4);
    Put(image, 0x58 + 116, U32(size), 4);
    const size_t section = 0x58 + 224;
    Put(image, section + 8, U32(size), 4);
    Put(image, section + 12, 0x1000, 4);
    Put(image, section + 16, U32(size), 4);
    Put(image, section + 20, 0x200, 4);
    image.insert(image.end(), data, data + size);
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        return true;
    }();
    (void)ready;
    if (size < 1 || size > 1 << 20)
        return 0;
    const U08 mode = data[0];
    const U08* body = data + 1;
    const size_t length = size - 1;

    if (mode == 'm') {
        // One image, its fields taken from the bytes the way a directory's header read does.
        const auto le = [&](size_t at, U32 n) {
            U32 v = 0;
            for (U32 i = n; i-- > 0;)
                v = v << 8 | (at + i < length ? body[at + i] : 0);
            return v;
        };
        BITMAP* image = DecodeIconImage(body, S32(length), S32(le(14, 2)), S32(le(4, 4)),
                                        S32(le(8, 4)) >> 1, S32(le(32, 4)));
        if (image != nullptr)
            destroy_bitmap(image);
        (void)CountPaletteColors(body, S32(length), S32(le(4, 4)), S32(le(8, 4)) >> 1, S32(le(32, 4)));
        return 0;
    }
    if (mode != 'r') {
        Release(DecodeIcoFile(body, U32(length)));
        return 0;
    }
    CIconModule module;
    if (!module.OpenBytes(WrapAsResourceSection(body, length)))
        return 0;
    U32 decoded = 0;
    for (const U32 type : {ResourceTypeGroupIcon, ResourceTypeIcon}) {
        for (const SResourceName& name : module.Names(type)) {
            SResourceRef found;
            if (decoded < 8 && module.Find(type, name, found)) {
                Release(DecodeIconResource(module, found, type == ResourceTypeGroupIcon));
                ++decoded;
            }
        }
    }
    return 0;
}
