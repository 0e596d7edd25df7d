// The descriptor table and its registry: the record counts, the stored and the registered forms
// of the none code, sample rows of every kind, and lookups of ids without a function.
#include "___Game/EngineFunctionRegistry.h"
#include "___Game/EngineFunctionRows.h"
#include "_InstanceClasses/EasyScriptFunctions.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Types = std::vector<U08>;
using Names = std::vector<std::string>;

// Each test starts from a freshly built registry. SetUp therefore repeats the build within one
// process, which works only because a further build leaves the finished registry as it is;
// RegisteredFormHasNoLoneNone checks that.
class EngineFunctionRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { BuildEngineFunctionRegistry(); }

    // A failed lookup is reported with the id in hex and answered with an empty descriptor instead
    // of a null pointer, so the caller's comparisons fail in turn and the remaining rows still
    // run. The empty descriptor is static because a reference to it is returned.
    static const EngineFunctionDescriptor& Registered(U16 id)
    {
        const EngineFunctionDescriptor* d = GetEngineFunctionDescriptor(id);
        EXPECT_NE(d, nullptr) << std::hex << id;
        static const EngineFunctionDescriptor none;
        return d ? *d : none;
    }
    // The descriptor holds its names as C strings; as std::string they compare by text, where the
    // bare pointers would compare by address.
    static Names NamesOf(const EngineFunctionDescriptor& d) { return Names(d.argumentNames.begin(), d.argumentNames.end()); }
};

TEST_F(EngineFunctionRegistryTest, RowsAsStored)
{
    // The extra row is the closing one. A row added without raising EngineFunctionCount, or the
    // reverse, stops the compilation here.
    static_assert(std::size(EngineFunctionRows) == EngineFunctionCount + 1);
    // The stored form, before registration: the lone none code and the single empty name.
    const EngineFunctionRow* available = FindEngineFunctionRow(0x0103);
    ASSERT_NE(available, nullptr);
    EXPECT_STREQ(available->name, "audio_is_available");
    ASSERT_EQ(available->resultTypes.size(), 1u);
    EXPECT_EQ(available->resultTypes[0], ValueType::Integer);
    ASSERT_EQ(available->arguments.size(), 1u);
    EXPECT_EQ(available->arguments[0].type, ValueType::None);
    EXPECT_STREQ(available->arguments[0].name, "");
    // The counterpart on the result side: 0x0103 stores a none code as its only argument, 0x0B03
    // stores one as its only result.
    const EngineFunctionRow* unload = FindEngineFunctionRow(0x0B03);
    ASSERT_NE(unload, nullptr);
    ASSERT_EQ(unload->resultTypes.size(), 1u);
    EXPECT_EQ(unload->resultTypes[0], ValueType::None);

    // Only the closing record has id 0 and empty lists; the records keep the row order.
    const std::vector<EngineFunctionDescriptor>& records = EngineFunctionDescriptorRecords();
    // Unlike the list that GetEngineFunctionDescriptorList returns, the records include the
    // closing one, so they match the stored rows one to one.
    ASSERT_EQ(records.size(), EngineFunctionCount + 1);
    EXPECT_EQ(records.back().id, 0u);
    EXPECT_STREQ(records.back().name, "END");
    EXPECT_TRUE(records.back().resultTypes.empty() && records.back().argumentTypes.empty() &&
                records.back().argumentNames.empty());
    // The bound leaves out the closing record, whose id is 0. Writing it as i + 1 < size also
    // keeps an empty vector from wrapping the unsigned size around.
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
        EXPECT_NE(records[i].id, 0u);
        EXPECT_EQ(records[i].id, EngineFunctionRows[i].id);
        // Types and names are parallel lists: entry n of one describes the same argument as entry
        // n of the other.
        EXPECT_EQ(records[i].argumentTypes.size(), records[i].argumentNames.size());
    }
}

TEST_F(EngineFunctionRegistryTest, ListCountsOrderAndNames)
{
    const std::vector<const EngineFunctionDescriptor*>& list = GetEngineFunctionDescriptorList();
    // One fewer than the records, since the closing record is not listed.
    ASSERT_EQ(list.size(), EngineFunctionCount);
    EXPECT_EQ(list.front()->id, 0x0102u);
    EXPECT_STREQ(list.front()->name, "input_keytext");
    ASSERT_NE(GetEngineFunctionDescriptor(0x0318), nullptr);
    EXPECT_STREQ(GetEngineFunctionDescriptor(0x0318)->name, "surface_render");
    ASSERT_NE(GetEngineFunctionDescriptor(0x440A), nullptr);
    EXPECT_STREQ(GetEngineFunctionDescriptor(0x440A)->name, "object_collisions_get_coords");

    // The stored catalogue's functions of each category: a category may gain rows, never lose one.
    const std::map<U32, std::pair<std::string, U32>> perCategory = {
        {2, {"input", 23}},    {3, {"audio", 45}},     {4, {"video", 9}},     {5, {"stats", 3}},
        {6, {"gui", 6}},       {8, {"game", 36}},      {9, {"level", 17}},    {10, {"object", 51}},
        {11, {"physics", 5}},  {12, {"layer", 10}},    {14, {"path", 11}},    {15, {"resources", 3}},
        {16, {"program", 63}}, {17, {"text", 2}},      {18, {"config", 12}},  {19, {"math", 12}},
        {20, {"datetime", 13}}, {21, {"clock", 16}},   {22, {"camera", 10}},  {23, {"highscore", 6}},
        {24, {"surface", 3}},
    };
    // These three carry over from one descriptor to the next: the functions seen in each category,
    // the names already met, and the sort key of the descriptor before. A previous of 0 lets the
    // first key pass, which is 0x0201 for id 0x0102.
    std::map<U32, U32> counted;
    std::set<std::string_view> names;
    U32 previous = 0;
    for (const EngineFunctionDescriptor* d : list) {
        // The id keeps the category in its low byte and the index in its high byte, so ids
        // themselves do not sort by category. The key swaps the bytes: 0x1702 gives 2 << 8 | 23 =
        // 535 and 0x0103 gives 3 << 8 | 1 = 769. Because each key must be strictly greater than
        // the last, a repeated id fails too.
        const U32 category = d->id & 0xFF, index = d->id >> 8;
        SCOPED_TRACE(d->name);
        // The highest index in use is 0x47, as in 0x4710; the bound has to move when a category
        // grows past it.
        EXPECT_LT(d->id, 0x4800u);
        EXPECT_GE(index, 1u);
        // Ascending by category, then index: 0x1702 comes before 0x0103.
        EXPECT_GT(category << 8 | index, previous);
        previous = category << 8 | index;
        // The insertion reports false for a name that is already in the set, so this checks that
        // names are unique across all categories.
        EXPECT_TRUE(names.insert(d->name).second);
        ++counted[category];
        const auto expected = perCategory.find(category);
        // This has to stop the test, because the next line dereferences the iterator. A new
        // category needs an entry in perCategory first.
        ASSERT_NE(expected, perCategory.end());
        // The underscore is part of the comparison: for "input" the first 6 characters must be
        // "input_", so a longer word that merely begins with the category's name does not pass.
        EXPECT_EQ(std::string_view(d->name).substr(0, expected->second.first.size() + 1), expected->second.first + "_");
        // Compares addresses: lookup and list must hand out the same descriptor, not two equal
        // ones.
        EXPECT_EQ(GetEngineFunctionDescriptor(U16(d->id)), d);
    }
    for (const auto& [category, expected] : perCategory)
        EXPECT_GE(counted[category], expected.second) << expected.first;

    // Six stored names end in one space; no other name has a leading or trailing blank.
    std::set<std::string> spaced;
    for (const EngineFunctionDescriptor* d : list) {
        const std::string_view name = d->name;
        if (name.front() == ' ' || name.back() == ' ')
            spaced.insert(std::string(name));
    }
    // Comparing whole sets catches both a name that gained a blank and one of the six that lost
    // its own. The space belongs to the name, so a search by name has to include it.
    EXPECT_EQ(spaced, (std::set<std::string>{"config_set_hex ", "config_set_int ", "config_set_flo ",
                                             "config_get_hex ", "config_get_int ", "config_get_flo "}));
}

TEST_F(EngineFunctionRegistryTest, RegisteredFormHasNoLoneNone)
{
    for (const EngineFunctionDescriptor* d : GetEngineFunctionDescriptorList()) {
        SCOPED_TRACE(d->name);
        // Stricter than removing a lone none code: the code may not stand anywhere in a registered
        // list, not even beside other types.
        for (U08 type : d->resultTypes)
            EXPECT_NE(type, ValueType::None);
        for (U08 type : d->argumentTypes)
            EXPECT_NE(type, ValueType::None);
        EXPECT_EQ(d->argumentTypes.size(), d->argumentNames.size());
        for (const char* name : d->argumentNames)
            EXPECT_STRNE(name, "");
    }
    // A second build finds nothing to change and lists every descriptor once.
    BuildEngineFunctionRegistry();
    // A build that appended to the list without clearing it would show twice the count here.
    EXPECT_EQ(GetEngineFunctionDescriptorList().size(), EngineFunctionCount);
    // The stored row of 0x0103 has one none argument; after two builds its list must still be
    // empty.
    EXPECT_TRUE(Registered(0x0103).argumentTypes.empty());
}

TEST_F(EngineFunctionRegistryTest, SampleRows)
{
    // The expected registered form of one function. An empty list here stands for a stored none
    // code, as with the results of 0x0B03.
    struct Row
    {
        U16 id;
        const char* name;
        Types results;
        Types arguments;
        Names names;
    };
    using namespace ValueType;
    // Ids read as index, then category: 0x360A is index 54 of category 10. The order inside the
    // lists counts, since the vectors are compared element by element.
    const std::vector<Row> rows = {
        {0x0103, "audio_is_available", {Integer}, {}, {}},
        {0x0B03, "audio_music_unload", {}, {Integer}, {"id"}},
        {0x0703, "audio_music_init", {Integer}, {Lucid}, {"lucid"}},
        {0x2103, "audio_sfx_init", {Integer}, {Lucid}, {"lucid"}},
        {0x1202, "input_position", {Integer, Integer}, {Integer}, {"player"}},
        {0x0304, "video_get_resolution", {Integer, Integer}, {}, {}},
        {0x0404, "video_get_game_resolution", {Integer, Integer}, {}, {}},
        {0x170A, "object_get_nearest_tile_coords", {Integer, Integer}, {Integer, Integer}, {"obj", "layer"}},
        {0x0904, "video_get_game_resolution_fine", {Float, Float}, {}, {}},
        {0x340A, "object_get_position", {Float, Float}, {Integer}, {"obj"}},
        {0x350A, "object_get_startup_position", {Float, Float}, {Integer}, {"obj"}},
        {0x360A, "object_find_all_in_area", {ObjectList},
         {Integer, Float, Float, Float, Float, Integer, Text, Integer},
         {"obj", "L", "T", "R", "B", "qgeid", "name", "flags"}},
        {0x370A, "object_find_all_in_radius", {ObjectList}, {Integer, Float, Float, Float, Integer, Text, Integer},
         {"obj", "X", "Y", "radius", "qgeid", "name", "flags"}},
        {0x010B, "physics_move_to_point", {Float, Float, Float, Float}, {Float, Float}, {"X2", "Y2"}},
        {0x030C, "layer_get_tile_size", {Integer, Integer}, {Integer}, {"layer"}},
        {0x0E0C, "layer_get_tile_coords", {Integer, Integer}, {Integer, Float, Float}, {"layer", "X", "Y"}},
        {0x0110, "program_simultaneous", {Code}, {Code}, {"code"}},
        {0x0E10, "program_add", {Integer}, {Integer, IntegerList}, {"X", "Y"}},
        {0x1010, "program_multiply", {Integer}, {Integer, IntegerList}, {"X", "Y"}},
        {0x1310, "program_are_equal", {Integer}, {Integer, IntegerList}, {"X", "Y"}},
        {0x1610, "program_add_flo", {Float}, {Float, FloatList}, {"X", "Y"}},
        {0x1B10, "program_are_equal_flo", {Integer}, {Float, FloatList}, {"X", "Y"}},
        {0x3210, "program_for_each_object", {}, {ObjectList, Integer}, {"objs", "code"}},
        {0x4610, "program_constant_array", {IntegerList}, {}, {}},
        {0x4710, "program_constant_array_flo", {FloatList}, {}, {}},
        {0x0213, "math_compute_centroid", {Float, Float}, {ObjectList}, {"node0"}},
        {0x0B13, "math_keep_angle_between_points", {Float, Float},
         {Integer, Integer, Float, Float, Float, Float, Float},
         {"start", "target", "angle", "one_x", "one_y", "two_x", "two_y"}},
        {0x0412, "config_set_hex ", {Integer}, {Text, Text, Integer}, {"section", "variable", "value"}},
        {0x0812, "config_get_hex ", {Integer}, {Text, Text, Integer}, {"section", "variable", "def"}},
        {0x0114, "datetime_get_date_text", {Text}, {}, {}},
        {0x0115, "clock_game_start", {}, {}, {}},
        {0x0617, "highscore_reset_all", {}, {}, {}},
        {0x0716, "camera_get_position", {Float, Float}, {}, {}},
        {0x0318, "surface_render", {}, {Integer, Integer, Integer, Integer, Integer, Integer, Integer},
         {"surface", "x1", "y1", "color", "mode", "flags", "flip"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const EngineFunctionDescriptor& d = Registered(row.id);
        EXPECT_STREQ(d.name, row.name);
        EXPECT_EQ(d.resultTypes, row.results);
        EXPECT_EQ(d.argumentTypes, row.arguments);
        EXPECT_EQ(NamesOf(d), row.names);
    }
}

TEST_F(EngineFunctionRegistryTest, IdsWithoutFunction)
{
    const EngineFunctionDescriptor* add = GetEngineFunctionDescriptor(0x0E10);
    ASSERT_NE(add, nullptr);
    EXPECT_STREQ(add->name, "program_add");
    // 0x0102 is entry 258 of the lookup: category 2 in byte 0, index 1 in byte 1.
    EXPECT_EQ(GetEngineFunctionDescriptor(258), GetEngineFunctionDescriptorList().front());

    // 0x0000 is the closing record's id and must not be found through it. 0x0610 and 0x0706 fall
    // in categories that have functions, 0x4810 is one index past the last in use, 0x0119 is
    // category 25, one past the last, and 0xFFFF is the largest id a U16 can hold.
    for (U16 id : {0x0000, 0x0610, 0x040B, 0x020C, 0x0111, 0x0418, 0x050A, 0x0706, 0x4810, 0x0119, 0xFFFF})
        EXPECT_EQ(GetEngineFunctionDescriptor(id), nullptr) << std::hex << id;
    // Categories 0, 1, 7 and 13 have no functions at all, so each of their 256 possible indices is
    // tried.
    for (U32 index = 0; index < 256; ++index) {
        EXPECT_EQ(GetEngineFunctionDescriptor(U16(index << 8 | 13)), nullptr) << index;
        for (U32 empty : {0u, 1u, 7u})
            EXPECT_EQ(GetEngineFunctionDescriptor(U16(index << 8 | empty)), nullptr);
    }
}

TEST_F(EngineFunctionRegistryTest, ScriptRunnerSeesTheRegistry)
{
    const EasyScriptFunctions* functions = GetEasyScriptFunctions();
    ASSERT_NE(functions, nullptr);
    // The elements are pointers, so equality means the very same descriptors in the same order.
    EXPECT_EQ(functions->All(), GetEngineFunctionDescriptorList());
    EXPECT_EQ(functions->FindById(0x0E10), GetEngineFunctionDescriptor(0x0E10));
    // The search yields positions in All(), not ids, which is why the last check goes through
    // All() to reach 0x0912, index 9 of category 18.
    const std::vector<U32>* spaced = functions->FindByName("config_get_int ");
    ASSERT_NE(spaced, nullptr);
    EXPECT_EQ(functions->All()[spaced->front()]->id, 0x0912u);
}

} // namespace
