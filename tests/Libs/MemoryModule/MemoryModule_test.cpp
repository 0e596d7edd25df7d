/*
 * Loads two fixture libraries from byte vectors through MemoryLoadLibrary, looks up their exports
 * and frees them again. SetUp gives each test fresh copies of both images, an empty event list and
 * an attach answer of 1. Construction, attach, detach and destruction are reported into that
 * shared list, so a test can check which stages ran and in what order. Tests of bad images patch
 * or cut a copy and expect a null module with no event recorded.
 */
#include "Libs/MemoryModule/ElfExports.h"
#include "Libs/MemoryModule/MemoryModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{
std::vector<int> events;
// An answer of 0 makes the library refuse to attach. SetUp puts back 1, so one test's refusal does
// not reach the next.
int attachAnswer = 1;
} // namespace

// C linkage keeps both names unmangled, so a loaded library can bind to them by their plain names.
extern "C" void MemoryFixtureEvent(int event) { events.push_back(event); }
extern "C" int MemoryFixtureAttachAnswer() { return attachAnswer; }

namespace
{
constexpr int Constructed = 1;
constexpr int Destructed = 2;
constexpr int Detached = 10;
constexpr int Attached = 11;

std::vector<U08> ReadImage(const char* path)
{
    // The empty braces make a default iterator, which marks the end of the stream. A file that
    // cannot be opened gives an empty vector, which the size checks in SetUp turn into a failure
    // before the test body runs.
    std::ifstream in(path, std::ios::binary);
    return std::vector<U08>(std::istreambuf_iterator<char>(in), {});
}

class MemoryModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        events.clear();
        attachAnswer = 1;
        withEntry = ReadImage(MEMORY_FIXTURE_ENTRY);
        plain = ReadImage(MEMORY_FIXTURE_PLAIN);
        ASSERT_GT(withEntry.size(), 1000u);
        ASSERT_GT(plain.size(), 1000u);
    }

    std::vector<U08> withEntry;
    std::vector<U08> plain;
};

using IntFn = int();

TEST_F(MemoryModuleTest, LoadsFindsExportsIgnoringCaseAndFrees)
{
    std::vector<U08> image = withEntry;
    MemoryModule* module = MemoryLoadLibrary(image.data(), image.size());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(events, (std::vector<int>{Constructed, Attached}));
    image.assign(image.size(), 0); // the mapped library no longer needs the bytes

    const struct
    {
        const char* name;
        int value;
    } rows[] = {{"QuilmQloInit", 41}, {"quilmqloinit", 41}, {"QUILMQLOREPO", 42}, {"Fixture_Lower_Case", 43}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        auto* fn = reinterpret_cast<IntFn*>(MemoryGetProcAddress(module, row.name));
        ASSERT_NE(fn, nullptr);
        EXPECT_EQ(fn(), row.value);
    }
    // Variables come through the same lookup as functions; the result is the address of the
    // variable inside the mapped library.
    auto* value = static_cast<int*>(MemoryGetProcAddress(module, "fixturevalue"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, 44);
    // Not exported by the library itself: its imports, its dependencies' symbols, near names.
    for (const char* name : {"MemoryFixtureEvent", "malloc", "QuilmQloIni", "", "QuilmQloInit2"})
        EXPECT_EQ(MemoryGetProcAddress(module, name), nullptr) << name;
    EXPECT_EQ(MemoryGetProcAddress(module, nullptr), nullptr);

    MemoryFreeLibrary(module);
    EXPECT_EQ(events, (std::vector<int>{Constructed, Attached, Detached, Destructed}));
}

TEST_F(MemoryModuleTest, RefusedAttachFreesEverythingWithoutDetach)
{
    // The refusal comes after the constructors and the attach call have run. The list must
    // therefore end with the destructor, but hold no detach, because the attach never succeeded.
    attachAnswer = 0;
    EXPECT_EQ(MemoryLoadLibrary(withEntry.data(), withEntry.size()), nullptr);
    EXPECT_EQ(events, (std::vector<int>{Constructed, Attached, Destructed}));
}

TEST_F(MemoryModuleTest, LibraryWithoutEntryAttachesThroughConstructors)
{
    MemoryModule* module = MemoryLoadLibrary(plain.data(), plain.size());
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(reinterpret_cast<IntFn*>(MemoryGetProcAddress(module, "QUILMQLOINIT"))(), 41);
    MemoryFreeLibrary(module);
    // Without an entry there is nobody to report attach or detach, so only the constructor and
    // destructor appear.
    EXPECT_EQ(events, (std::vector<int>{Constructed, Destructed}));
    MemoryFreeLibrary(nullptr);
    EXPECT_EQ(MemoryGetProcAddress(nullptr, "QuilmQloInit"), nullptr);
}

TEST_F(MemoryModuleTest, ImagesAreIndependentAndReloadable)
{
    // The same bytes twice are two libraries; freed and loaded again, a library starts afresh.
    MemoryModule* first = MemoryLoadLibrary(plain.data(), plain.size());
    MemoryModule* second = MemoryLoadLibrary(plain.data(), plain.size());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    auto* a = static_cast<int*>(MemoryGetProcAddress(first, "FixtureValue"));
    auto* b = static_cast<int*>(MemoryGetProcAddress(second, "FixtureValue"));
    // Different addresses show that each load has its own data; the write of 7 through one must
    // leave the other at 44.
    ASSERT_NE(a, b);
    *a = 7;
    EXPECT_EQ(*b, 44);
    MemoryFreeLibrary(first);
    MemoryFreeLibrary(second);
    for (int round = 0; round < 3; ++round) {
        MemoryModule* again = MemoryLoadLibrary(plain.data(), plain.size());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(*static_cast<int*>(MemoryGetProcAddress(again, "FixtureValue")), 44);
        MemoryFreeLibrary(again);
    }
    // Two side-by-side loads and three reloads make five libraries, each with one construction and
    // one destruction: 5 * 2 = 10.
    EXPECT_EQ(events.size(), 10u);
}

// Takes the image by value, so the caller's bytes stay as they were. The offset plus the size of T
// must lie within the image, as nothing here checks it; T decides how many bytes are overwritten.
template <class T>
std::vector<U08> Patched(std::vector<U08> image, size_t offset, T value)
{
    std::memcpy(image.data() + offset, &value, sizeof value);
    return image;
}

TEST_F(MemoryModuleTest, RefusesBadImagesAndLeavesNothingBehind)
{
    std::vector<U08> windows = plain;
    windows[0] = 'M';
    windows[1] = 'Z';
    const std::vector<U08> text = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'e', 'l', 'f'};
    // The patched offsets are fields of the 64-bit ELF header. A program header offset of size - 8
    // leaves too little room for even one entry. The wrapping section offset lies so near the top
    // of 64 bits that adding the table's length passes zero, and a plain comparison of the end
    // with the image size would accept it.
    const struct
    {
        const char* what;
        std::vector<U08> image;
    } rows[] = {
        {"empty", {}},
        {"Windows image", windows},
        {"only MZ", {'M', 'Z'}},
        {"not ELF", text},
        {"header only", std::vector<U08>(plain.begin(), plain.begin() + 64)},
        {"cut by one byte", std::vector<U08>(plain.begin(), plain.end() - 1)},
        {"32-bit class", Patched<U08>(plain, 4, 1)},
        {"other machine", Patched<U16>(plain, 18, 3)},
        {"executable type", Patched<U16>(plain, 16, 2)},
        {"section table outside", Patched<U64>(plain, 40, plain.size())},
        {"section table wraps", Patched<U64>(plain, 40, ~U64(0) - 8)},
        {"program headers outside", Patched<U64>(plain, 32, plain.size() - 8)},
        {"too many sections", Patched<U16>(plain, 60, 0xFFFF)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(MemoryLoadLibrary(row.image.data(), row.image.size()), nullptr);
    }
    EXPECT_EQ(MemoryLoadLibrary(nullptr, 100), nullptr);
    // Any cut of the image is refused before the system loader sees it.
    for (size_t length = 0; length < plain.size(); length += 97)
        ASSERT_EQ(MemoryLoadLibrary(plain.data(), length), nullptr) << length;
    // A constructor that ran before a refusal would have left an event here.
    EXPECT_TRUE(events.empty());
}

TEST_F(MemoryModuleTest, ExportReaderChecksSymbolTables)
{
    ElfExports exports;
    ASSERT_TRUE(exports.Read(plain.data(), plain.size()));
    // The search ignores case, but the result points to the name as the library spells it.
    EXPECT_NE(exports.Find("quilmqlorepo"), nullptr);
    EXPECT_EQ(*exports.Find("quilmqlorepo"), "QuilmQloRepo");

    // Corrupt the dynamic symbol table's section header: a link, a size and an entry size.
    U64 sectionOffset = 0;
    std::memcpy(&sectionOffset, plain.data() + 40, 8);
    U16 sectionCount = 0;
    std::memcpy(&sectionCount, plain.data() + 60, 2);
    // Zero can stand for "not found" because offset 0 holds the ELF header, never a section
    // header.
    size_t dynsym = 0;
    for (size_t i = 0; i < sectionCount; ++i) {
        U32 type = 0;
        // Section headers are 64 bytes each with the type at byte 4; type 11 is the dynamic symbol
        // table.
        std::memcpy(&type, plain.data() + sectionOffset + i * 64 + 4, 4);
        if (type == 11)
            dynsym = sectionOffset + i * 64;
    }
    ASSERT_NE(dynsym, 0u);
    U64 stringsHeader = 0;
    U32 link = 0;
    // The link field at byte 40 is the index of the section with the symbol names. With a link of
    // 5, that section's header starts at sectionOffset + 320.
    std::memcpy(&link, plain.data() + dynsym + 40, 4);
    stringsHeader = sectionOffset + link * 64;
    // The first four rows damage the symbol table's own header, the last two the header of its
    // string table. Turning the header's offset back into an index, (dynsym - sectionOffset) / 64,
    // makes the table name itself as its strings.
    const struct
    {
        const char* what;
        std::vector<U08> image;
    } rows[] = {
        {"link out of range", Patched<U32>(plain, dynsym + 40, 999)},
        {"link to itself", Patched<U32>(plain, dynsym + 40, U32((dynsym - sectionOffset) / 64))},
        {"symbols outside", Patched<U64>(plain, dynsym + 32, plain.size())},
        {"entry size", Patched<U64>(plain, dynsym + 56, 16)},
        {"strings outside", Patched<U64>(plain, stringsHeader + 24, plain.size() - 2)},
        {"strings cut short", Patched<U64>(plain, stringsHeader + 32, 3)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(exports.Read(row.image.data(), row.image.size()));
        // The loader must refuse the same images as the export reader, and before any constructor
        // runs, as the empty event list confirms.
        EXPECT_EQ(MemoryLoadLibrary(row.image.data(), row.image.size()), nullptr);
    }
    EXPECT_TRUE(events.empty());
}
} // namespace
