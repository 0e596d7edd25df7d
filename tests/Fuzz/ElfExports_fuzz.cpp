// libFuzzer target: the export reader of the memory loader on arbitrary bytes. Every accepted
// image's names must be found again by their own spelling.

#include "Libs/MemoryModule/ElfExports.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    ElfExports exports;
    if (exports.Read(data, size))
        for (const std::string& name : exports.Names())
            if (!exports.Find(name))
                std::abort();
    return 0;
}
