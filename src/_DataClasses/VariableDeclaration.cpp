#include "_DataClasses/VariableDeclaration.h"

#include "Fwk/Config/CConfigManager.h"

#include <bit>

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

VariableDeclaration* FindDeclaredVariable(std::vector<VariableDeclaration>& list, std::string_view name)
{
    S64 low = 0;
    S64 high = S64(list.size()) - 1;
    while (low <= high) {
        const S64 middle = (low + high) / 2;
        VariableDeclaration& probe = list[std::size_t(middle)];
        const S32 order = name.compare(probe.name); // char traits compare chars as unsigned bytes
        if (order == 0)
            return &probe;
        if (order < 0)
            high = middle - 1;
        else
            low = middle + 1;
    }
    return nullptr;
}
