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
