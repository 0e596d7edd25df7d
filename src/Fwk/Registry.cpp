/*
 * Keeps typed registry values in a per-root text store that is parsed afresh for each operation. A
 * read fetches the text through PlatRegistryRead, builds a Store, finds the section and then the
 * value key, and decodes the "<type>:<data>" text into bytes, which the typed getters then
 * interpret. A write does its lookup, change and re-rendering inside the PlatRegistryUpdate
 * callback, so that all of it works on the same text. Value reads of the local machine below
 * DeviceEnumKey bypass the store and ask the raw-input source. Errors travel through the
 * last-error slot, set by Fail.
 */
#include "Fwk/Registry.h"

#include "Fwk/CFileIO.h"
#include "Fwk/Config/CConfigManager.h"
#include "Fwk/StringUtils.h"
#include "Platform/PlatLastError.h"
#include "Platform/PlatRawInput.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

namespace
{
// The store keeps each key as a section named by its path (parts joined by '\', the root as a
// lone '\') and each value as a key whose text is "<type>:<data>": dword and qword data in
// hexadecimal, sz data as the text itself, hex data as hexadecimal bytes. The default value is
// the key "@"; a value name starting with '@' gets one more. The store keeps no empty section,
// so every key holds the marker "@+" (no value name maps to it).
constexpr std::string_view RootSection = "\\";
constexpr std::string_view DefaultValueKey = "@";
constexpr std::string_view KeyMarker = "@+";

struct Value
{
    // The value in memory layout whatever its stored type: numbers low byte first, strings as
    // UTF-16 low byte first with a two-byte terminator. This common form lets a getter read a
    // value that was written as another type.
    std::vector<U08> bytes;
};

// Only A to Z are folded, so the bytes of a non-ASCII UTF-8 character must match exactly.
BIT SameText(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

BIT LessText(const std::string& a, const std::string& b)
{
    return ToLower(a) < ToLower(b);
}

// Dropping the empty parts makes leading, trailing and doubled separators harmless: "\A\\B\" gives
// A and B, and a path of separators alone gives no parts, which means the root.
std::vector<std::string> PathParts(const std::string& path)
{
    std::vector<std::string> parts;
    for (std::string& part : SplitText(path, '\\'))
        if (!part.empty())
            parts.push_back(std::move(part));
    return parts;
}

// Joins the first count parts, which must not exceed the size of the list. CreateKey uses shorter
// counts to get the parents of a path.
std::string Join(const std::vector<std::string>& parts, std::size_t count)
{
    std::string joined;
    for (std::size_t i = 0; i < count; ++i)
        joined += (i ? "\\" : "") + parts[i];
    return joined;
}

// Maps "" to "@", "@x" to "@@x" and "x" to itself. A value really named "@+" becomes "@@+", so it
// cannot collide with the key marker.
std::string ValueKey(const std::string& name)
{
    return name.empty() ? std::string(DefaultValueKey) : name[0] == '@' ? "@" + name : name;
}

// The inverse of ValueKey. The lone "@" must be tested before the general '@' case, though both
// would strip it to an empty name. The marker must already be filtered out, as ValueKeys does, or
// it would show up as a value named "+".
std::string ValueName(const std::string& key) { return key == DefaultValueKey ? std::string() : key[0] == '@' ? key.substr(1) : key; }

std::string Hex(const U08* data, std::size_t size)
{
    constexpr std::string_view Digits = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first, so the byte 0x1F becomes "1f", the order in which ParseValue reads
        // the pairs back.
        text += Digits[data[i] >> 4];
        text += Digits[data[i] & 15];
    }
    return text;
}

BIT AllHexDigits(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    });
}

// The bytes a stored value text stands for; nothing for a text of no known form.
std::optional<Value> ParseValue(std::string_view text)
{
    // Decodes the number after a prefix into exactly width bytes, low byte first. Fewer digits are
    // accepted and zero-extended: "dword:1f" gives 1F 00 00 00. No digits, a foreign character or
    // more than two digits per byte make the text invalid, so the conversion never gets a number
    // too wide for its type.
    const auto fixed = [&](std::size_t prefix, std::size_t width) -> std::optional<Value> {
        const std::string_view digits = text.substr(prefix);
        if (digits.empty() || digits.size() > width * 2 || !AllHexDigits(digits))
            return std::nullopt;
        const U64 number = HexTextToU64(std::string(digits));
        Value v;
        for (std::size_t i = 0; i < width; ++i)
            v.bytes.push_back(static_cast<U08>(number >> (8 * i)));
        return v;
    };
    if (text.starts_with("dword:"))
        return fixed(6, 4);
    if (text.starts_with("qword:"))
        return fixed(6, 8);
    // Each UTF-16 unit is stored low byte first and a zero unit closes the text, so "sz:A" gives
    // 41 00 00 00. This branch succeeds for any text, which ReadDeviceValue relies on.
    if (text.starts_with("sz:")) {
        Value v;
        for (char16_t unit : Utf8ToWide(text.substr(3))) {
            v.bytes.push_back(static_cast<U08>(unit));
            v.bytes.push_back(static_cast<U08>(unit >> 8));
        }
        v.bytes.insert(v.bytes.end(), {0, 0});
        return v;
    }
    if (text.starts_with("hex:")) {
        const std::string_view digits = text.substr(4);
        // An odd digit count would leave half a byte, so it is refused. No digits at all is a
        // valid value of zero bytes, distinct from the nullopt of a malformed text.
        if (digits.size() % 2 || !AllHexDigits(digits))
            return std::nullopt;
        Value v;
        for (std::size_t i = 0; i < digits.size(); i += 2)
            v.bytes.push_back(static_cast<U08>(HexTextToU64(std::string(digits.substr(i, 2)))));
        return v;
    }
    return std::nullopt;
}

// One root's store, read into a configuration store.
class Store
{
public:
    explicit Store(const std::string& text) { config_.ReadText(text, CConfigManager::OwnOrigin); }

    // The stored name of a key, matched without regard to case; empty when missing.
    std::string FindKey(const std::string& path) const
    {
        // The root is answered without a search, so it is found even in an empty store, and its
        // name "\" can't be confused with the empty result for a missing key.
        const std::vector<std::string> parts = PathParts(path);
        if (parts.empty())
            return std::string(RootSection);
        const std::string wanted = Join(parts, parts.size());
        // The stored spelling is returned rather than the caller's, so that later calls on config_
        // name the section exactly as it is held.
        for (const Sx<CConfigSection>& section : config_.SectionList())
            if (SameText(section->GetName(), wanted))
                return section->GetName();
        return {};
    }

    // The key and its missing parents; false when it had to be made and the name is unusable.
    void CreateKey(const std::string& path)
    {
        const std::vector<std::string> parts = PathParts(path);
        // Works from the outermost parent inwards: for "A\B\C" it checks "A", "A\B" and "A\B\C",
        // and gives each missing one a marker so that it survives as a section. Existing keys are
        // left alone. A new section takes the caller's spelling of its parents too, which is why
        // Subkeys compares prefixes without regard to case.
        for (std::size_t n = 1; n <= parts.size(); ++n) {
            const std::string prefix = Join(parts, n);
            if (FindKey(prefix).empty())
                config_.SetString(prefix, std::string(KeyMarker), "key");
        }
    }

    // Returns the key as it is spelled in the store, or an empty string when there is none. No
    // real value key is empty, since ValueKey turns the empty name into "@".
    std::string FindValueKey(const std::string& section, const std::string& name) const
    {
        const std::string wanted = ValueKey(name);
        for (const std::string& key : ValueKeys(section))
            if (SameText(key, wanted))
                return key;
        return {};
    }

    // Expects the section name as FindKey returned it. The marker is skipped here, so lookups and
    // listings built on this list never see it as a value.
    std::vector<std::string> ValueKeys(const std::string& section) const
    {
        const Sx<CConfigEntry>* first = nullptr;
        const U32 count = config_.GetKeyList(section, first);
        std::vector<std::string> keys;
        for (U32 i = 0; i < count; ++i)
            if (std::string name = ConfigKeyNameAt(first, i); name != KeyMarker)
                keys.push_back(std::move(name));
        return keys;
    }

    std::string Text(const std::string& section, const std::string& key) const
    {
        return config_.GetString(section, key, "");
    }

    // Overwrites under the existing spelling if there is one. Writing "Size" after "size"
    // therefore changes the old value instead of adding a second one that differs only in case.
    void SetText(const std::string& section, const std::string& name, const std::string& text)
    {
        const std::string existing = FindValueKey(section, name);
        config_.SetString(section, existing.empty() ? ValueKey(name) : existing, text);
    }

    std::vector<std::string> Subkeys(const std::string& path) const
    {
        const std::string key = FindKey(path);
        std::vector<std::string> names;
        if (key.empty())
            return names;
        // Top-level names have no leading separator, so the root needs an empty prefix. Other keys
        // need the trailing '\': with "A\" the section "AB" is not taken for a child of "A".
        const std::string prefix = key == RootSection ? std::string() : key + "\\";
        for (const Sx<CConfigSection>& section : config_.SectionList()) {
            const std::string& name = section->GetName();
            // A direct child has the prefix, something after it and no further separator: below
            // "A", "A\B" gives "B" while "A\B\C" is left to the listing of "A\B". The root and
            // unnamed sections are excluded by name because the empty root prefix would otherwise
            // match them.
            if (name != RootSection && name != CConfigManager::UnnamedSection && name.size() > prefix.size() && SameText(name.substr(0, prefix.size()), prefix) &&
                name.find('\\', prefix.size()) == std::string::npos)
                names.push_back(name.substr(prefix.size()));
        }
        std::sort(names.begin(), names.end(), LessText);
        return names;
    }

    // Renders the whole store through a CFileIO image and returns its bytes as text. Update
    // callbacks assign this to the file text, so a change in the Store counts only after this
    // step.
    std::string Written() const
    {
        CFileIO image;
        config_.WriteAll(image);
        std::vector<U08> bytes;
        image.GetBytes(bytes);
        return {bytes.begin(), bytes.end()};
    }

private:
    CConfigManager config_;
};

// Common failure rule: the code goes to the last-error slot, the operation gives its failure.
BIT Fail(U32 code)
{
    PlatSetLastError(code);
    return false;
}

// Keys below this one of the local machine describe input devices; the raw-input source
// answers them, read-only.
constexpr std::string_view DeviceEnumKey = "System\\CurrentControlSet\\Enum\\";

// The path must begin with DeviceEnumKey and be longer than it, as ReadValue has checked. The text
// goes through the "sz:" form so that its bytes look like those of a stored string.
BIT ReadDeviceValue(const std::string& path, const std::string& name, Value& value)
{
    std::string text;
    if (!PlatRawInput::DeviceText(path.substr(DeviceEnumKey.size()), name, text))
        return Fail(ENOENT);
    value = *ParseValue("sz:" + text);
    return true;
}

// The bytes of a value, or false with the last error set.
BIT ReadValue(RegistryRoot root, const std::string& path, const std::string& name, Value& value)
{
    if (root == RegistryLocalMachine && path.size() > DeviceEnumKey.size() &&
        SameText(std::string_view(path).substr(0, DeviceEnumKey.size()), DeviceEnumKey))
        return ReadDeviceValue(path, name, value);
    std::string text;
    if (!PlatRegistryRead(root, text))
        return false;
    const Store store(text);
    const std::string key = store.FindKey(path);
    if (key.empty())
        return Fail(ENOENT);
    const std::string valueKey = store.FindValueKey(key, name);
    if (valueKey.empty())
        return Fail(ENOENT);
    // An entry that exists but has no recognizable type or data is reported as EINVAL, which sets
    // it apart from the ENOENT of a missing key or value.
    std::optional<Value> parsed = ParseValue(store.Text(key, valueKey));
    if (!parsed)
        return Fail(EINVAL);
    value = std::move(*parsed);
    return true;
}

// Writes one value text into an existing key; true when that failed.
BIT WriteValue(RegistryRoot root, const std::string& path, const std::string& name, const std::string& text)
{
    // Recorded outside the callback so that a missing key counts as a failure whatever the update
    // returns for a refused change. ENOENT is set after the update has returned, so nothing done
    // in it can overwrite the code.
    BIT missing = false;
    const BIT stored = PlatRegistryUpdate(root, [&](std::string& file) {
        Store store(file);
        const std::string key = store.FindKey(path);
        if (key.empty()) {
            missing = true;
            return false;
        }
        store.SetText(key, name, text);
        file = store.Written();
        return true;
    });
    if (missing)
        Fail(ENOENT);
    return !stored || missing;
}
} // namespace

BIT RegistryKeyExists(RegistryRoot root, const std::string& path)
{
    // The last error is put back afterwards, so this query leaves no trace in it, even when the
    // read fails.
    const U32 saved = PlatGetLastError();
    std::string text;
    const BIT exists = PlatRegistryRead(root, text) && !Store(text).FindKey(path).empty();
    PlatSetLastError(saved);
    return exists;
}

BIT RegistryCreateKey(RegistryRoot root, const std::string& path)
{
    return !PlatRegistryUpdate(root, [&](std::string& file) {
        Store store(file);
        // Looked up inside the callback, so the check and the creation see the same text. The root
        // always counts as existing.
        if (!store.FindKey(path).empty())
            return false;
        store.CreateKey(path);
        file = store.Written();
        return true;
    });
}

U32 RegistryCreateKeyPath(RegistryRoot root, const std::string& path)
{
    if (path.size() > RegistryMaxPath) {
        Fail(ENAMETOOLONG);
        return 1;
    }
    U32 failed = 0;
    // For "A/B\C" this creates "A", then "A/B", and after the loop "A/B\C". A leading separator
    // gives an empty prefix, which is the root. Later creations are still tried after one fails,
    // and the failures add up.
    for (std::size_t i = 0; i < path.size(); ++i)
        if (path[i] == '\\' || path[i] == '/')
            failed += RegistryCreateKey(root, path.substr(0, i));
    return failed + RegistryCreateKey(root, path);
}

BIT RegistrySetU32(RegistryRoot root, const std::string& path, const std::string& name, U32 value)
{
    return WriteValue(root, path, name, "dword:" + IntToHexText(value, 8));
}

BIT RegistrySetU64(RegistryRoot root, const std::string& path, const std::string& name, U64 value)
{
    return WriteValue(root, path, name, "qword:" + IntToHexText(value, 16));
}

BIT RegistrySetBool(RegistryRoot root, const std::string& path, const std::string& name, BIT value)
{
    return RegistrySetU32(root, path, name, value ? 1 : 0);
}

BIT RegistrySetString(RegistryRoot root, const std::string& path, const std::string& name, const std::string& text)
{
    // Cuts at the first NUL, as readers stop there as well. Without one, find gives npos and
    // substr keeps the whole text.
    return WriteValue(root, path, name, "sz:" + text.substr(0, text.find('\0')));
}

BIT RegistrySetBinary(RegistryRoot root, const std::string& path, const std::string& name, const U08* data, U32 size)
{
    // A null pointer is accepted with size 0 and stores an empty value. With any other size the
    // negated Fail reports the failure as true.
    if (!data && size)
        return !Fail(EINVAL);
    return WriteValue(root, path, name, "hex:" + Hex(data, size));
}

U32 RegistryNextCount(RegistryRoot root, const std::string& path, const std::string& name, U32 modulus)
{
    U32 next = 0;
    PlatRegistryUpdate(root, [&](std::string& file) {
        Store store(file);
        const std::string key = store.FindKey(path);
        const std::string valueKey = key.empty() ? std::string() : store.FindValueKey(key, name);
        // Starting from all ones makes a missing, unreadable or over-long value count as
        // 0xFFFFFFFF, so the next count is 0. A shorter value replaces only the first bytes in
        // memory.
        U32 last = 0xFFFFFFFF;
        if (!valueKey.empty())
            if (std::optional<Value> value = ParseValue(store.Text(key, valueKey)); value && value->bytes.size() <= 4) {
                U08 buffer[4];
                std::memcpy(buffer, &last, sizeof buffer);
                std::copy(value->bytes.begin(), value->bytes.end(), buffer);
                std::memcpy(&last, buffer, sizeof last);
            }
        // With modulus 10 a stored 9 gives 0 and a stored 3 gives 4. A modulus of 0 means no limit
        // besides the 32-bit wrap. This comes before the key check so that the caller gets a count
        // even when it can't be stored.
        next = modulus ? (last + 1) % modulus : last + 1;  // 32-bit: a missing value gives 0
        if (key.empty()) {
            Fail(ENOENT);
            return false;
        }
        store.SetText(key, name, "dword:" + IntToHexText(next, 8));
        file = store.Written();
        return true;
    });
    return next;
}

U32 RegistryGetU32(RegistryRoot root, const std::string& path, const std::string& name, U32 fallback)
{
    Value value;
    if (!ReadValue(root, path, name, value))
        return fallback;
    // Fail returns false, so the result is the fallback, with EOVERFLOW as last error.
    if (value.bytes.size() > sizeof fallback)
        return Fail(EOVERFLOW) ? 0 : fallback;
    U08 buffer[sizeof fallback];
    // The fallback is laid down first and the value copied over it. On a little-endian machine a
    // fallback of 0x11223344 and the single byte AA give 0x112233AA; a dword always fills all four
    // bytes.
    std::memcpy(buffer, &fallback, sizeof buffer);
    std::copy(value.bytes.begin(), value.bytes.end(), buffer);
    U32 result;
    std::memcpy(&result, buffer, sizeof result);
    return result;
}

U64 RegistryGetU64(RegistryRoot root, const std::string& path, const std::string& name, U64 fallback)
{
    Value value;
    if (!ReadValue(root, path, name, value))
        return fallback;
    if (value.bytes.size() > sizeof fallback)
        return Fail(EOVERFLOW) ? 0 : fallback;
    // Unlike in RegistryGetU32 the fallback does not show through: a dword read here has zero
    // upper bytes.
    U08 buffer[sizeof fallback] = {};
    std::copy(value.bytes.begin(), value.bytes.end(), buffer);
    U64 result;
    std::memcpy(&result, buffer, sizeof result);
    return result;
}

BIT RegistryGetBool(RegistryRoot root, const std::string& path, const std::string& name, BIT fallback)
{
    // Passed as the fallback to recognize a failed read. A value shorter than four bytes keeps the
    // upper bytes of this pattern, so one byte 01 reads as true, while one byte 00 reproduces the
    // pattern and gives the caller's fallback.
    constexpr U32 Unset = 0x80000000;
    const U32 value = RegistryGetU32(root, path, name, Unset);
    return value == Unset ? fallback : value != 0;
}

std::string RegistryGetString(RegistryRoot root, const std::string& path, const std::string& name,
                              const std::string& fallback)
{
    Value value;
    if (!ReadValue(root, path, name, value))
        return fallback;
    std::u16string units;
    // Takes whole units only, so a trailing odd byte is ignored and a value of one byte gives an
    // empty text, not the fallback.
    for (std::size_t i = 0; i + 1 < value.bytes.size(); i += 2) {
        const char16_t unit = static_cast<char16_t>(value.bytes[i] | value.bytes[i + 1] << 8);
        if (unit == 0)
            break;
        units += unit;
    }
    return WideToUtf8(units);
}

std::vector<U08> RegistryGetBinary(RegistryRoot root, const std::string& path, const std::string& name)
{
    Value value;
    // An empty result can mean a failed read or a stored value of zero bytes.
    return ReadValue(root, path, name, value) ? value.bytes : std::vector<U08>();
}

void RegistryListSubkeys(RegistryRoot root, const std::string& path, std::vector<std::string>& list)
{
    // Cleared before the read so that a failure can't leave old names. A missing key also gives an
    // empty list, without setting an error here.
    list.clear();
    std::string text;
    if (PlatRegistryRead(root, text))
        list = Store(text).Subkeys(path);
}

void RegistryListSubkeysStartingWith(RegistryRoot root, const std::string& path, std::vector<std::string>& list,
                                     char16_t first)
{
    RegistryListSubkeys(root, path, list);
    // Compares the first UTF-16 unit exactly, so case matters here, unlike in key lookup.
    std::erase_if(list, [first](const std::string& name) {
        const std::u16string wide = Utf8ToWide(name);
        return wide.empty() || wide[0] != first;
    });
}

void RegistryListValueNames(RegistryRoot root, const std::string& path, std::vector<std::string>& list)
{
    // The list is changed only once the key has been found; on either failure it keeps the
    // caller's contents.
    std::string text;
    if (!PlatRegistryRead(root, text))
        return;
    const Store store(text);
    const std::string key = store.FindKey(path);
    if (key.empty()) {
        Fail(ENOENT);
        return;
    }
    const std::vector<std::string> keys = store.ValueKeys(key);
    list.resize(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i)
        list[i] = ValueName(keys[i]);
}
