// libFuzzer target over the two readers of the mount table: the program's volume list and the
// file-information shim's mount point of a mount id. The first eight input bytes give the mount
// id asked of the shim's reader, the rest is the table. Every volume must be an absolute folder
// ending in '/', listed once, the root first.
#include "NtSupport.h"
#include "Platform/PlatFolders.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::uint64_t id = 0;
    if (size >= 8) {
        std::memcpy(&id, data, 8);
        id %= 64;   // the small ids a table holds
    }
    const std::string_view table(reinterpret_cast<const char*>(data) + std::min<std::size_t>(size, 8),
                                 size - std::min<std::size_t>(size, 8));
    const std::vector<PlatVolume> volumes = PlatParseMountTable(table);
    if (volumes.empty() || volumes.front().root != "/")
        std::abort();
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const std::string& root = volumes[i].root;
        if (root.empty() || root.front() != '/' || root.back() != '/')
            std::abort();
        for (std::size_t j = 0; j < i; ++j)
            if (volumes[j].root == root)
                std::abort();
    }
    (void)nordshim::MountPointIn(table, id);
    return 0;
}
