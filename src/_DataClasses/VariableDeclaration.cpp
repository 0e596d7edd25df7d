#include "_DataClasses/VariableDeclaration.h"

#include "Fwk/Config/CConfigManager.h"

#include <bit>
#include <cstring>

std::string VariableDeclaration::Key_(const std::string& suffix) const
{
    return (flags & SuffixedFlag) != 0 ? name + "@" + suffix : name;
}

void VariableDeclaration::Write(CConfigManager& store, const std::string& section, const std::string& suffix) const
{
    if ((flags & SavedFlag) == 0)
        return;
    const std::string key = Key_(suffix);
    switch (type) {
    case 0:
        (void)store.SetS64(section, key, integerValue, 0);
        break;
    case 1:
        (void)store.SetU64(section, key, std::bit_cast<U64>(floatValue), 0);
        break;
    case 2:
        (void)store.SetString(section, key, textValue);
        break;
    default:
        break;
    }
}

void VariableDeclaration::Read(const CConfigManager& store, const std::string& section, const std::string& suffix)
{
    if ((flags & SavedFlag) == 0)
        return;
    const std::string key = Key_(suffix);
    switch (type) {
    case 0:
        integerValue = store.GetS64(section, key, integerValue, 0);
        break;
    case 1:
        floatValue = std::bit_cast<F64>(store.GetU64(section, key, std::bit_cast<U64>(floatValue), 0));
        break;
    case 2:
        textValue = store.GetString(section, key, textValue);
        break;
    default:
        break;
    }
}

namespace
{
// The first eight bytes of a name as a big-endian number, short names padded with zero bytes:
// two names whose numbers differ are in the order of their numbers.
U64 NamePrefix(std::string_view name)
{
    U64 bytes = 0;
    if (name.size() >= sizeof bytes) {
        std::memcpy(&bytes, name.data(), sizeof bytes);
        return std::endian::native == std::endian::little ? __builtin_bswap64(bytes) : bytes;
    }
    for (std::size_t i = 0; i < name.size(); ++i)
        bytes |= U64(U08(name[i])) << (56 - 8 * i);
    return bytes;
}
} // namespace

VariableDeclaration* FindDeclaredVariable(std::vector<VariableDeclaration>& list, std::string_view name)
{
    // The probes' order is mostly settled by the first eight bytes, without a call to compare.
    const U64 prefix = NamePrefix(name);
    S64 low = 0;
    S64 high = S64(list.size()) - 1;
    while (low <= high) {
        const S64 middle = (low + high) / 2;
        VariableDeclaration& probe = list[std::size_t(middle)];
        const U64 probePrefix = NamePrefix(probe.name);
        // char traits compare chars as unsigned bytes, as the prefixes do
        const S32 order = prefix != probePrefix ? (prefix < probePrefix ? -1 : 1) : name.compare(probe.name);
        if (order == 0)
            return &probe;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}
