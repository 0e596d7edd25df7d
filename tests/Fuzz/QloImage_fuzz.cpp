// libFuzzer target over what an object-engine file goes through before anything is mapped: the
// qlo chunk list read into the library image (inside a sealed container body), then the export
// reader's check of the image. An input that starts like a library image ("\x7F" "ELF" or "MZ")
// goes to the export reader directly. Loading the image is never fuzzed.

#include "Fwk/CFileIO.h"
#include "Fwk/Container.h"
#include "Libs/MemoryModule/ElfExports.h"
#include "Support/ContainerWalk.h"
#include "_FileTypeClasses/FileTypes/ByteImageFile.h"

#include <allegro.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
void CheckImage(const U08* image, std::size_t size)
{
    ElfExports exports;
    if (exports.Read(image, size))
        for (const std::string& name : exports.Names())
            if (!exports.Find(name))
                std::abort();
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const U08* data, std::size_t size)
{
    if ((size >= 4 && std::memcmp(data, "\x7F" "ELF", 4) == 0) || (size >= 2 && data[0] == 'M' && data[1] == 'Z')) {
        CheckImage(data, size);
        return 0;
    }
    const std::vector<U08> body = SealedBody(data, size);
    std::vector<U08> image;
    try {
        CanThrowScope scope;
        CFileIO io;
        (void)OpenContainerBody(io, "fuzz.qlo", 0, 0xFFFFFFFFu, body.data(), body.size());
        (void)ReadInfoBlock(io);
        (void)ReadByteImageChunks(io, image);
    } catch (exception&) {
        return 0; // the reader's own failure
    }
    CheckImage(image.data(), image.size());
    return 0;
}
