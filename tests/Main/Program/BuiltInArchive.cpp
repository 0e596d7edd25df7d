/*
 * Reads the whole archive into memory and walks its entries in order until one has the wanted
 * name, then decodes that entry's bytes and copies the pixels out. An archive that cannot be read,
 * a truncated entry, an unknown name and a failed decode all end in an empty picture.
 */
#include "BuiltInArchive.h"

#include "Fwk/InternalResources.h"
#include "Fwk/PngImages.h"
#include "Support/AllegroTest.h"
#include "Support/Failure.h"

#include <allegro.h>

#include <fstream>
#include <iterator>

namespace builtin
{
Picture ArchiveImage(const std::string& name)
{
    std::ifstream in(QUILM_GUI_ARCHIVE, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A big-endian count, then per entry its name and a zero, a big-endian length and the bytes.
    std::size_t at = 0;
    const auto be32 = [&](std::uint64_t& v) {
        // The subtraction is unsigned, so callers must make sure that the position is not past the
        // end.
        if (bytes.size() - at < 4)
            return false;
        v = std::uint64_t(bytes[at]) << 24 | std::uint64_t(bytes[at + 1]) << 16 | std::uint64_t(bytes[at + 2]) << 8 |
            bytes[at + 3];
        at += 4;
        return true;
    };
    std::uint64_t count = 0;
    if (!be32(count))
        return {};
    for (std::uint64_t k = 0; k < count; ++k) {
        std::string entry;
        while (at < bytes.size() && bytes[at] != 0)
            entry += char(bytes[at++]);
        ++at;
        std::uint64_t length = 0;
        // A name without its zero leaves the position one past the end, so that test has to come
        // before be32. Comparing the length with the bytes left avoids an overflowing sum.
        if (at > bytes.size() || !be32(length) || length > bytes.size() - at)
            return {};
        if (entry == name) {
            EnsureAllegro();
            BITMAP* bitmap = nullptr;
            if (FailureOf([&] { bitmap = LoadPNG(SResData{bytes.data() + at, U32(length)}).Value(); }) != "" || !bitmap)
                return {};
            Picture picture{bitmap->w, bitmap->h, {}};
            for (int y = 0; y < bitmap->h; ++y)
                for (int x = 0; x < bitmap->w; ++x)
                    picture.argb.push_back(std::uint32_t(getpixel(bitmap, x, y)));
            destroy_bitmap(bitmap);
            return picture;
        }
        at += std::size_t(length);
    }
    return {};
}
} // namespace builtin
