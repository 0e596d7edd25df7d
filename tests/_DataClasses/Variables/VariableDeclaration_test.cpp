// Declared variables in a configuration store: the keys, the three types written and read back
// bit-exact, the saved flag, missing keys and unknown types; and the unanswered dialog answer.
#include "_DataClasses/VariableDeclaration.h"

#include "Fwk/Config/CConfigManager.h"
#include "Fwk/StringUtils.h"
#include "Support/ConfigWritten.h"
#include "___Game/FileDialogResult.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <tuple>

namespace
{
constexpr U64 Saved = VariableDeclaration::SavedFlag, Qualified = VariableDeclaration::SuffixedFlag;

// The 64-bit content of element 0 of the key, or the store's "no value".
S64 Stored(const CConfigManager& store, const std::string& section, const std::string& key)
{
    return store.GetS64(section, key, CConfigEntry::NoValue64, 0);
}

TEST(VariableDeclaration, ValuesComeBackBitExact)
{
    const struct
    {
        U32 type;
        S64 i;
        F64 f;
        std::string t;
    } rows[] = {{0, -5, 0, ""}, {0, S64(1) << 40, 0, ""}, {0, INT64_MAX, 0, ""}, {1, 0, 0.1, ""},
                {1, 0, -1e300, ""}, {2, 0, 0, "a b=c"}, {2, 0, 0, ""}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.type << " " << r.i << " " << r.f << " " << r.t);
        CConfigManager store;
        const VariableDeclaration written{"v", Saved, r.type, r.i, r.f, r.t};
        written.Write(store, "GLOBAL", "x");
        VariableDeclaration read{"v", Saved, r.type, 77, 7.5, "old"};
        read.Read(store, "GLOBAL", "x");
        EXPECT_EQ(read.type, r.type);
        if (r.type == 0)
            EXPECT_EQ(read.integerValue, r.i);
        else
            EXPECT_EQ(read.integerValue, 77);
        if (r.type == 1)
            EXPECT_EQ(std::bit_cast<U64>(read.floatValue), std::bit_cast<U64>(r.f));
        else
            EXPECT_EQ(read.floatValue, 7.5);
        EXPECT_EQ(read.textValue, r.type == 2 ? r.t : "old");
    }
    // The bit patterns of -0.0 and of INT64_MIN are values like any other: read into variables
    // holding something else, in memory and after the file's text, they come back to the bit.
    CConfigManager store;
    VariableDeclaration{"z", Saved, 1, 0, -0.0, ""}.Write(store, "S", "");
    VariableDeclaration{"m", Saved, 0, INT64_MIN, 0, ""}.Write(store, "S", "");
    CConfigManager reread;
    reread.ReadText(ConfigWritten(store), -1);
    EXPECT_EQ(ConfigWritten(store), "[S]\r\nz = 8000000000000000\r\nm = 8000000000000000\r\n\r\n");
    for (const CConfigManager* from : {&store, &reread}) {
        VariableDeclaration zero{"z", Saved, 1, 0, 7.5, ""};
        VariableDeclaration least{"m", Saved, 0, 77, 0, ""};
        zero.Read(*from, "S", "");
        least.Read(*from, "S", "");
        EXPECT_EQ(std::bit_cast<U64>(zero.floatValue), 0x8000000000000000ull);
        EXPECT_EQ(least.integerValue, INT64_MIN);
    }
}

TEST(VariableDeclaration, KeysAndTheSavedFlag)
{
    CConfigManager store;
    VariableDeclaration{"lives", Saved | Qualified, 0, 3, 0, ""}.Write(store, "GLOBAL", IntToHexText(U64(S64(3)), 8));
    VariableDeclaration{"lives", Saved | Qualified, 0, 4, 0, ""}.Write(store, "LEVEL", "0");
    VariableDeclaration{"lives", Saved | Qualified, 0, 5, 0, ""}.Write(store, "GLOBAL", IntToHexText(U64(S64(-1)), 8));
    VariableDeclaration{"lives", Saved | Qualified, 0, 6, 0, ""}.Write(store, "GLOBAL", IntToHexText(10, 8));
    VariableDeclaration{"bare", Saved | 0xF0, 0, 7, 0, ""}.Write(store, "GLOBAL", "ignored");
    VariableDeclaration{"unsaved", Qualified, 0, 8, 0, ""}.Write(store, "GLOBAL", "0");
    VariableDeclaration{"odd", Saved, 3, 9, 0, "t"}.Write(store, "GLOBAL", "");
    EXPECT_EQ(Stored(store, "GLOBAL", "lives@00000003"), 3);
    EXPECT_EQ(Stored(store, "LEVEL", "lives@0"), 4);
    EXPECT_EQ(Stored(store, "GLOBAL", "lives@FFFFFFFF"), 5);
    EXPECT_EQ(Stored(store, "GLOBAL", "lives@0000000A"), 6);
    EXPECT_EQ(Stored(store, "GLOBAL", "bare"), 7);
    for (const char* key : {"unsaved", "unsaved@0", "odd"})
        EXPECT_EQ(Stored(store, "GLOBAL", key), CConfigEntry::NoValue64) << key;
    EXPECT_EQ(store.GetString("GLOBAL", "odd", "none"), "none");

    // Read: an unsaved variable ignores what the store holds; a missing key or section, and an
    // unknown type, leave value and type alone.
    store.SetS64("GLOBAL", "unsaved", 99, 0);
    VariableDeclaration unsaved{"unsaved", 0, 0, 1, 0, ""};
    unsaved.Read(store, "GLOBAL", "");
    EXPECT_EQ(unsaved.integerValue, 1);
    VariableDeclaration missing{"nothing", Saved, 1, 2, 2.5, "t"};
    missing.Read(store, "GLOBAL", "");
    missing.Read(store, "NOWHERE", "");
    EXPECT_EQ(std::make_tuple(missing.type, missing.integerValue, missing.floatValue, missing.textValue),
              std::make_tuple(1u, S64(2), 2.5, std::string("t")));
    VariableDeclaration odd{"bare", Saved, 3, 0, 0, ""};
    odd.Read(store, "GLOBAL", "");
    EXPECT_EQ(odd.integerValue, 0);
    // A present key does not change the type either.
    VariableDeclaration typed{"bare", Saved, 0, 0, 0, ""};
    typed.Read(store, "GLOBAL", "");
    EXPECT_EQ(typed.integerValue, 7);
    EXPECT_EQ(typed.type, 0u);
}

TEST(VariableDeclaration, FindsByExactNameInByteOrder)
{
    std::vector<VariableDeclaration> none;
    EXPECT_EQ(FindDeclaredVariable(none, "a"), nullptr);
    std::vector<VariableDeclaration> list = {{"A", 0, 0, 0, 0, ""}, {"a", 0, 0, 1, 0, ""}, {"ab", 0, 0, 2, 0, ""},
                                             {"b", 0, 0, 3, 0, ""}, {"\xE9", 0, 0, 4, 0, ""}};
    for (S64 i = 0; i < S64(list.size()); ++i)
        EXPECT_EQ(FindDeclaredVariable(list, list[std::size_t(i)].name), &list[std::size_t(i)]) << i;
    for (const char* name : {"", "aa", "B", "abc", "\xE9\xE9"})
        EXPECT_EQ(FindDeclaredVariable(list, name), nullptr) << name;
}

// Probes are ordered by the first eight bytes when those differ: names that agree in them, that
// end before them or hold a NUL byte there still meet in byte order.
TEST(VariableDeclaration, FindsNamesAroundTheirEighthByte)
{
    using namespace std::string_literals;
    const std::vector<std::string> names = {"vari"s,      "vari\0"s,     "vari\0\0x"s,   "variabl"s,  "variable"s,
                                            "variable1"s, "variable1x"s, "variable2"s, "variable\xFF"s, "variablf"s};
    std::vector<VariableDeclaration> list;
    for (const std::string& name : names)
        list.push_back({name, 0, 0, S64(list.size()), 0, ""});
    std::vector<VariableDeclaration> sorted = list;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    ASSERT_TRUE(std::equal(list.begin(), list.end(), sorted.begin(), [](const auto& a, const auto& b) { return a.name == b.name; }));
    for (VariableDeclaration& v : list)
        EXPECT_EQ(FindDeclaredVariable(list, v.name), &v) << v.name;
    for (const std::string& name : {"var"s, "vari\0\0"s, "variab"s, "variable0"s, "variable1y"s, "variable3"s, "variablg"s})
        EXPECT_EQ(FindDeclaredVariable(list, name), nullptr) << name;
}

TEST(FileDialogResult, AnUnansweredRecord)
{
    const FileDialogResult pending;
    EXPECT_EQ(pending.Status, -1);
    EXPECT_FALSE(pending.Multiple);
    EXPECT_FALSE(pending.ReservedFlag);
    EXPECT_EQ(pending.TypeIndex, 0);
    EXPECT_TRUE(pending.Path.empty());
    EXPECT_TRUE(pending.SelectedPaths.empty());
}
} // namespace
