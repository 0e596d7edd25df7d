/*
 * Maps two-byte function ids to C++ entry points and runs engine calls through that map. A
 * packet's first byte selects the category and its second the index, so a call is two array
 * lookups followed by an indirect call. C++ callers pass packets and see exceptions, while
 * byte-pointer callers, including object engines, go through a noexcept path that turns failures
 * into error reports. The table builds itself on first use; initialization then checks it before
 * handing the dispatcher to the object engines.
 */
#include "___Game/EngineFunctionTable.h"

#include "Fwk/CanThrow.h"
#include "Fwk/StringUtils.h"
#include "Main/Types/CValuePacket.h"
#include "___Game/EngineFunctionRows.h"
#include "___Game/EngineFunctionWrapper.h"
#include "___Game/EngineFunctions_Audio.h"
#include "___Game/EngineFunctions_Gui.h"
#include "___Game/EngineFunctions_Input.h"
#include "___Game/EngineFunctions_Layer.h"
#include "___Game/EngineFunctions_Math.h"
#include "___Game/EngineFunctions_Path.h"
#include "___Game/EngineFunctions_Physics.h"
#include "___Game/EngineFunctions_Program.h"
#include "___Game/EngineFunctions_Time.h"
#include "___Game/EngineFunctions_Video.h"
#include "___Game/EngineFunctions_Object.h"
#include "___Game/EngineFunctions_Camera.h"
#include "___Game/EngineFunctions_Surface.h"
#include "___Game/EngineFunctions_Config.h"
#include "___Game/EngineFunctions_Game.h"
#include "___Game/EngineFunctions_HighScore.h"
#include "___Game/EngineFunctions_Level.h"
#include "_InstanceClasses/CLevelObjectEngine.h"

#include <exception>
#include <iterator>
#include <span>
#include <string>

namespace {

// Every function of the rows, bound to its C++ function; each binding is checked against its row.
#define QUILM_ENGINE_FUNCTION_BINDING(id, function, ...) BindEngineFunction<id, &function>(),
#define QUILM_ENGINE_FUNCTION_BINDING_AS(id, function, name, ...) BindEngineFunction<id, &function>(),
constexpr EngineFunctionBinding Bindings[] = {
    QUILM_ENGINE_FUNCTION_ROWS(QUILM_ENGINE_FUNCTION_BINDING, QUILM_ENGINE_FUNCTION_BINDING_AS)
};
#undef QUILM_ENGINE_FUNCTION_BINDING
#undef QUILM_ENGINE_FUNCTION_BINDING_AS
// Keeps the row list and the declared function count in step at compile time.
static_assert(std::size(Bindings) == EngineFunctionCount);

// Filled in place: the table is 512 KiB.
struct Table
{
    EngineFunctionSlots slots;

    Table()
    {
        // Stubs go in first so that unbound slots stay callable; the bindings then overwrite their
        // own slots.
        for (auto& row : slots)
            row.fill(&EngineFunctionStub);
        // The low byte of an id is the category and the high byte the index: id 0x0302 lands in
        // slots[2][3]. Two bindings with the same id would leave only the later one.
        for (const EngineFunctionBinding& binding : Bindings)
            slots[binding.id & 0xFF][binding.id >> 8] = binding.entry;
    }
};

// The host hands this to object engines; it forwards to the C dispatcher.
extern "C" void ObjectEngineCall(const CValuePacket* arguments, CValuePacket* result)
{
    // A null packet is passed on as a null byte pointer, which makes the dispatcher return without
    // calling anything.
    CallEngineFunction(arguments ? arguments->GetBytes() : nullptr, result ? result->GetBytes() : nullptr);
}

std::string IdText(U32 id) { return "0x" + IntToHexText(id, 4); }

} // namespace

// Leaves the result untouched, so calling an unbound id does nothing and reports nothing.
void EngineFunctionStub(const CValuePacket&, CValuePacket&) {}

const EngineFunctionSlots& EngineFunctionTable()
{
    // Built once, on the first call, and read-only afterwards; concurrent first callers wait for
    // the construction.
    static const Table table;
    return table.slots;
}

void InitEngineFunctionTable()
{
    const EngineFunctionSlots& table = EngineFunctionTable();
    for (U32 category = 0; category < 256; ++category)
        for (U32 index = 0; index < 256; ++index) {
            const EngineFunctionEntry entry = table[category][index];
            // Reverses the split made when the table was filled: category 2 and index 3 give
            // 0x0302.
            const U32 id = index << 8 | category;
            if (!entry)
                throw fatalexception("The engine function slot " + IdText(id) + " holds no entry point.");
            // Stubs are exempt because an unbound id needs no row.
            if (entry != &EngineFunctionStub && !FindEngineFunctionRow(id))
                throw fatalexception("The engine function slot " + IdText(id) + " holds a function without descriptor.");
        }
    // Comes last, so a failed check throws before the dispatcher is installed.
    BLevelObjectEngine::SetEngineFunctionDispatcher(&ObjectEngineCall);
}

void RunEngineFunction(CValuePacket& arguments, CValuePacket& result)
{
    EngineFunctionTable()[arguments.GetCategory()][arguments.GetIndex()](arguments, result);
}

void RunEngineFunctionForValues(CValuePacket& arguments, CValuePacket& result)
{
    // Restored on the way out, thrown or not: a nested call may be another runner's.
    struct Scope
    {
        const CValuePacket* outer = EngineFunctionWrapping::ValuesOnlyResult;
        ~Scope() { EngineFunctionWrapping::ValuesOnlyResult = outer; }
    } scope;
    // Must follow the construction of the scope, which has to save the outer pointer before it is
    // replaced.
    EngineFunctionWrapping::ValuesOnlyResult = &result;
    RunEngineFunction(arguments, result);
}

void CallEngineFunction(const U08* arguments, U08* result) noexcept
{
    // Both indices are single bytes, so they cannot leave the 256 by 256 table.
    if (arguments && result)
        CallEngineFunctionEntry(EngineFunctionTable()[arguments[0]][arguments[1]], arguments, result);
}

void CallEngineFunctionEntry(EngineFunctionEntry entry, const U08* arguments, U08* result) noexcept
{
    if (!entry || !arguments || !result)
        return;
    // Both are 4096-byte packets owned by the caller; the layout is the plug-in contract.
    const auto& packet = *reinterpret_cast<const CValuePacket*>(arguments);
    auto& answer = *reinterpret_cast<CValuePacket*>(result);
    const U08 category = arguments[0], index = arguments[1];
    const char* where = __PRETTY_FUNCTION__;
    const auto report = [&](const std::string& message) {
        ReportError(where, "Engine function " + IdText(U32(index) << 8 | category) + ": " + message);
    };
    try {
        // If the entry throws, the result keeps whatever was written before the throw; the caller
        // gets no status, only the report is made.
        entry(packet, answer);
    } catch (const exception& failure) {
        report(failure.message);
    } catch (const std::exception& failure) {
        report(failure.what());
    }
}
