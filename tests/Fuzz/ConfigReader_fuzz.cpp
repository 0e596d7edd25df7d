// Fuzzes the configuration reader: any bytes read, write, read and write again; the second
// written text must read back to itself, and every key must answer its getters.
#include "Fwk/Config/CConfigManager.h"
#include "Support/ConfigWritten.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void AskEveryKey(const CConfigManager& store, const std::string& section)
{
    const Sx<CConfigEntry>* keys = nullptr;
    const U32 count = store.GetKeyList(section, keys);
    for (U32 i = 0; i < count; ++i) {
        const std::string name = ConfigKeyNameAt(keys, i);
        (void)store.GetString(section, name, "");
        (void)store.GetValue(section, name, 0);
        (void)store.GetS32(section, name, 0, 1);
        (void)store.GetU64(section, name, 0, 2);
        S16 x = 0, y = 0, w = 0, h = 0;
        BIT maximised = false;
        keys[i]->GetPlacement(x, y, w, h, maximised);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    CConfigManager first;
    first.ReadText({reinterpret_cast<const char*>(data), size}, -1);
    first.ReadText({reinterpret_cast<const char*>(data), size / 2}, 3);
    AskEveryKey(first, "");
    for (const char* section : {"Log", "S", "$Windows"})
        AskEveryKey(first, section);

    CConfigManager second;
    second.ReadText(ConfigWritten(first), -1);
    const std::string once = ConfigWritten(second);
    CConfigManager third;
    third.ReadText(once, -1);
    if (ConfigWritten(third) != once)
        std::abort();
    return 0;
}
