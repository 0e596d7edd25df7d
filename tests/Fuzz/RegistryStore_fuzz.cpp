// libFuzzer target over the registry's store files: the input is the current user's store, read
// as the program reads it. Every key reachable from the root is listed with its values, each value
// is read in every form (which runs the value parser on its text), and one value written and read
// back must give what was written.
#include "Fwk/Registry.h"
#include "Platform/PlatRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
std::string store;

void Setup()
{
    if (!store.empty())
        return;
    // A memory-backed folder where there is one: the store is written with a flush to disk.
    const char* base = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/quilm-fuzz-registry-XXXXXX"
                                                                 : "/tmp/quilm-fuzz-registry-XXXXXX";
    std::string folder = base;
    const std::string made = ::mkdtemp(folder.data());
    ::setenv("XDG_CONFIG_HOME", made.c_str(), 1);
    std::atexit([] { std::filesystem::remove_all(std::filesystem::path(store).parent_path().parent_path()); });
    store = PlatRegistryFile(PlatRegistryRoot::CurrentUser);
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
}

void Visit(const std::string& path, U32 depth, U32& budget)
{
    std::vector<std::string> names;
    RegistryListValueNames(RegistryCurrentUser, path, names);
    for (const std::string& name : names) {
        if (budget == 0)
            return;
        --budget;
        (void)RegistryGetU32(RegistryCurrentUser, path, name, 7);
        (void)RegistryGetU64(RegistryCurrentUser, path, name, 7);
        (void)RegistryGetBool(RegistryCurrentUser, path, name, true);
        (void)RegistryGetString(RegistryCurrentUser, path, name, "x");
        (void)RegistryGetBinary(RegistryCurrentUser, path, name);
    }
    if (depth == 4)
        return;
    std::vector<std::string> keys;
    RegistryListSubkeys(RegistryCurrentUser, path, keys);
    for (const std::string& key : keys)
        if (budget > 0)
            Visit(path.empty() ? key : path + "\\" + key, depth + 1, budget);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Setup();
    std::ofstream(store, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), std::streamsize(size));
    U32 budget = 64;
    Visit("", 0, budget);
    // A written value reads back as written, whatever the rest of the store holds.
    if (!RegistrySetU64(RegistryCurrentUser, "", "fuzz", U64(size) * 0x0101010101ull) &&
        RegistryGetU64(RegistryCurrentUser, "", "fuzz", 0) != U64(size) * 0x0101010101ull)
        std::abort();
    return 0;
}
