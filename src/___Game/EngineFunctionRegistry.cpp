/*
 * Turns the constant rows into descriptor records at run time and hands out pointers to them, by
 * id and in table order. Compile-time checks first hold the rows to their order, unique names and
 * stored form. MakeRecords copies the rows once, on first use; BuildEngineFunctionRegistry then
 * empties the lone-none lists, fills the shared Registry and installs the script runner's table.
 * Until it has run, the lookup gives null and the list is empty.
 */
#include "___Game/EngineFunctionRegistry.h"

#include "___Game/EngineFunctionRows.h"
#include "___Game/EngineFunctionTable.h"
#include "_InstanceClasses/EasyScriptFunctions.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace {

// One entry for each value of a U16, so that an id indexes the lookup directly.
constexpr U32 IdCount = 0x10000;

// The rows' own rules, checked once here rather than in every unit that reads them.
constexpr BIT RowsAreOrdered()
{
    for (std::size_t i = 1; i < EngineFunctionCount; ++i) {
        const EngineFunctionRow& a = EngineFunctionRows[i - 1];
        const EngineFunctionRow& b = EngineFunctionRows[i];
        if (a.Category() > b.Category() || (a.Category() == b.Category() && a.Index() >= b.Index()))
            return false;
    }
    return true;
}

constexpr BIT NamesAreUnique()
{
    std::array<std::string_view, EngineFunctionCount> names;
    for (std::size_t i = 0; i < EngineFunctionCount; ++i)
        names[i] = EngineFunctionRows[i].name;
    // Equal names may stand far apart in row order; sorting brings them together, so one pass over
    // neighbours finds them.
    std::sort(names.begin(), names.end());
    return std::adjacent_find(names.begin(), names.end()) == names.end();
}

// Index 0 names nothing; None stands only alone, and so does an empty name.
constexpr BIT RowsKeepTheStoredForm()
{
    for (std::size_t i = 0; i < EngineFunctionCount; ++i) {
        const EngineFunctionRow& row = EngineFunctionRows[i];
        if (row.Index() == 0 || row.resultTypes.size() == 0 || row.arguments.size() == 0)
            return false;
        for (U08 type : row.resultTypes)
            if (type == ValueType::None && row.resultTypes.size() != 1)
                return false;
        for (const EngineFunctionRowArgument& argument : row.arguments) {
            const BIT none = argument.type == ValueType::None;
            const BIT unnamed = std::string_view(argument.name).empty();
            // The two flags must agree: None with an empty name passes if it is alone, while
            // Integer with an empty name or None with a name fails.
            if (none != unnamed || (none && row.arguments.size() != 1))
                return false;
        }
    }
    return true;
}

constexpr BIT ClosingRowIsLast()
{
    const EngineFunctionRow& end = EngineFunctionRows[EngineFunctionCount];
    return end.id == 0 && std::string_view(end.name) == "END" && end.resultTypes.size() == 0 &&
           end.arguments.size() == 0;
}

static_assert(RowsAreOrdered(), "rows stand in ascending order of category, then index");
static_assert(NamesAreUnique(), "function names are unique");
static_assert(RowsKeepTheStoredForm(), "a row lists None or an empty name only alone");
static_assert(ClosingRowIsLast(), "the table ends with the closing END row");

std::vector<EngineFunctionDescriptor> MakeRecords()
{
    std::vector<EngineFunctionDescriptor> records;
    // The closing row becomes a record too, hence one more than the functions.
    records.reserve(EngineFunctionCount + 1);
    for (const EngineFunctionRow& row : EngineFunctionRows) {
        EngineFunctionDescriptor& record = records.emplace_back();
        record.id = row.id;
        record.resultTypes.assign(row.resultTypes.begin(), row.resultTypes.end());
        record.name = row.name;
        for (const EngineFunctionRowArgument& argument : row.arguments) {
            record.argumentTypes.push_back(argument.type);
            record.argumentNames.push_back(argument.name);
        }
    }
    return records;
}

struct Registry
{
    std::vector<const EngineFunctionDescriptor*> list;
    std::vector<const EngineFunctionDescriptor*> byId;
};

Registry& TheRegistry()
{
    static Registry registry;
    return registry;
}

BIT IsLoneNone(const std::vector<U08>& types)
{
    return types.size() == 1 && types[0] == ValueType::None;
}

} // namespace

std::vector<EngineFunctionDescriptor>& EngineFunctionDescriptorRecords()
{
    static std::vector<EngineFunctionDescriptor> records = MakeRecords();
    return records;
}

void BuildEngineFunctionRegistry()
{
    std::vector<EngineFunctionDescriptor>& records = EngineFunctionDescriptorRecords();
    Registry& registry = TheRegistry();
    registry.byId.assign(IdCount, nullptr);
    registry.list.clear();
    for (EngineFunctionDescriptor& record : records) {
        if (record.id == 0)
            break;
        if (IsLoneNone(record.resultTypes))
            record.resultTypes.clear();
        if (IsLoneNone(record.argumentTypes)) {
            record.argumentTypes.clear();
            record.argumentNames.clear();
        }
        // Both tables point at elements of the static records vector, so that vector must not grow
        // or shrink once they are filled.
        registry.list.push_back(&record);
        registry.byId.at(record.id) = &record;
    }
    // The script runner's table copies the list, so it is made once the list stands.
    static const EasyScriptFunctions scriptFunctions(registry.list, &RunEngineFunctionForValues);
    // Only a pointer is passed, so the table is a function static that outlives this call. It is
    // constructed once: a later build installs the table made by the first.
    SetEasyScriptFunctions(&scriptFunctions);
}

const EngineFunctionDescriptor* GetEngineFunctionDescriptor(U16 id)
{
    const std::vector<const EngineFunctionDescriptor*>& byId = TheRegistry().byId;
    // Before the build byId has size 0 and the test fails for each id; afterwards it covers every
    // U16 value, and free ids hold null.
    return id < byId.size() ? byId[id] : nullptr;
}

const std::vector<const EngineFunctionDescriptor*>& GetEngineFunctionDescriptorList()
{
    return TheRegistry().list;
}
