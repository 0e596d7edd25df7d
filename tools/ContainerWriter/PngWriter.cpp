/*
 * Copies caller pixels into a temporary Allegro bitmap, has the engine's PNG writer encode it into
 * a memory file, and returns those bytes.
 */
#include "ContainerWriter/PngWriter.h"

#include "Fwk/CFileIO.h"
#include "Fwk/PngImages.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

namespace levelbuilder
{
void EnsureBitmapLibrary()
{
    // A static's initialiser runs once per process, so later calls skip the Allegro setup.
    static const bool ready = [] {
        install_allegro(SYSTEM_NONE, &errno, std::atexit);
        set_color_depth(32);
        set_color_conversion(COLORCONV_TOTAL);
        return true;
    }();
    (void)ready;
}

// `pixels` needs at least w * h entries: with w = 4, pixel (1, 2) reads entry 9.
Bytes PngImage(S32 w, S32 h, const std::vector<U32>& pixels)
{
    EnsureBitmapLibrary();
    BITMAP* bitmap = create_bitmap_ex(32, w, h);
    for (S32 y = 0; y < h; ++y)
        for (S32 x = 0; x < w; ++x)
            reinterpret_cast<U32*>(bitmap->line[y])[x] = pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    CFileIO io;
    {
        CanThrowScope scope;
        (void)WritePNG(io, bitmap);
    }
    destroy_bitmap(bitmap);
    return io.GetBuffer();
}

Bytes PngBlob(S32 w, S32 h, U32 colour) { return PngImage(w, h, std::vector<U32>(std::size_t(w) * std::size_t(h), colour)); }
} // namespace levelbuilder
