/*
 * Supplies script tests with a function table and the dispatcher behind it. ScriptFunctionsScope
 * installs the table, and RecordingDispatch then handles each call in a fixed order: count it, log
 * it, hand out a canned result if one is queued, answer a dialog as pending, and otherwise run the
 * small built-in behaviour. The recorder is one object for the whole process, so tests share it
 * and rely on the scope's constructor to reset it.
 */
#include "Support/ScriptFunctions.h"

#include "_InstanceClasses/CEasyScriptRunner.h"

#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace ValueType;

// The list must not grow or shrink once TestScriptDescriptors has run, because that function keeps
// pointers to these elements. A function added here with a result also needs a case in
// RecordingDispatch, or a canned result, to give one.
std::vector<EngineFunctionDescriptor>& Records()
{
    static std::vector<EngineFunctionDescriptor> records = {
        {0x106, {Integer}, "gui_show_message", {Text}, {"text"}},
        {0x206, {Integer}, "gui_show_message_ex", {Text, Integer}, {"text", "buttons"}},
        {0x306, {Text}, "gui_show_open_dialog", {Text}, {"title"}},
        {0x406, {Text}, "gui_show_save_dialog", {Text}, {"title"}},
        {0x506, {Text}, "gui_show_folder_picker", {Text}, {"title"}},
        {0x606, {Integer}, "gui_show_color_picker", {Text}, {"title"}},
        {0x0608, {}, "test_slow", {}, {}},
        {0x110, {}, "program_simultaneous", {Code}, {"code"}},
        {0x210, {}, "program_sequential", {Code}, {"code"}},
        {0x310, {}, "program_while", {Integer, Code}, {"condition", "code"}},
        {0x410, {}, "program_do_while", {Code, Integer}, {"code", "condition"}},
        {0x510, {}, "program_if", {Integer, Code}, {"condition", "code_true"}},
        {0xB10, {}, "program_repeat", {Integer, Code}, {"times", "code"}},
        {0xD10, {Integer}, "program_constant_value", {}, {}},
        {0xE10, {Integer}, "program_add", {IntegerList}, {"values"}},
        {0x1510, {Float}, "program_constant_value_flo", {}, {}},
        {0x2B10, {}, "program_wait", {Integer}, {"frames"}},
        {0x2C10, {}, "program_wait_seconds", {Float}, {"seconds"}},
        {0x2D10, {}, "program_wait_until_condition", {Integer}, {"condition"}},
        {0x2E10, {Lucid}, "program_constant_value_lucid", {}, {}},
        {0x2F10, {Text}, "program_constant_value_text", {}, {}},
        {0x3210, {}, "program_for_each_object", {ObjectList, Code}, {"objs", "code"}},
        {0x3310, {Integer}, "program_for_each_object_get_id", {}, {}},
        {0x4610, {IntegerList}, "program_constant_array", {Integer}, {"values"}},
        {0x4710, {FloatList}, "program_constant_array_flo", {Float}, {"values"}},
        {0x01F0, {Integer}, "test_get", {}, {}},
        {0x02F0, {}, "test_set", {Integer}, {"value"}},
        {0x03F0, {Integer}, "test_less", {Integer, Integer}, {"a", "b"}},
        {0x04F0, {ObjectList}, "test_ids", {IntegerList}, {"ids"}},
        {0x05F0, {}, "test_record", {Integer}, {"value"}},
        {0x06F0, {Integer, Integer}, "test_pair", {}, {}},
        {0x07F0, {Text}, "test_text", {}, {}},
        {0x08F0, {Integer}, "test_counted", {}, {}},
        {0, {}, "END", {}, {}},
    };
    return records;
}

// The low byte is the category and the bits above it the index, so 0x306 passes while 0x0608, the
// slow test function, fails on its low byte.
BIT IsDialog(U32 id)
{
    return (id & 0xFF) == 0x06 && id >= 0x106 && id <= 0x606;
}

// The result follows the dialog's declared type: 0 for the two messages, -1 for the colour picker,
// where 0 would be a colour, and an empty text for the rest.
void PendingAnswer(U32 id, CValuePacket& result)
{
    if (id == 0x106 || id == 0x206)
        result.SetResultInt(0);
    else if (id == 0x606)
        result.SetResultInt(-1);
    else
        result.SetResultText("");
}

} // namespace

std::vector<U32> ScriptRecorder::Ids() const
{
    std::vector<U32> ids;
    for (const ScriptCall& call : calls)
        ids.push_back(call.id);
    return ids;
}

ScriptRecorder& TestScriptRecorder()
{
    static ScriptRecorder recorder;
    return recorder;
}

void RecordingDispatch(CValuePacket& arguments, CValuePacket& result)
{
    ScriptRecorder& recorder = TestScriptRecorder();
    // Category 0x10 with index 0x0E gives 0x0E10, the form used in the table and in
    // TestFunctionId.
    const U32 id = U32(arguments.GetCategory()) | U32(arguments.GetIndex()) << 8;
    // Counted before the canned lookup, so canned calls count too: after one canned answer,
    // test_counted's own first answer is 2.
    const U64 calls = ++recorder.callCount[id];
    // The cap bounds the memory of a script that loops for long; callCount goes on past it.
    if (recorder.calls.size() < ScriptRecorder::MaxCalls)
        recorder.calls.push_back({id, arguments.GetCount(), arguments.GetIntArray(), arguments.GetFirstText()});

    // Each canned result serves one call, and an emptied queue falls through to the usual
    // behaviour. The early return skips side effects as well: a canned test_set leaves the counter
    // as it was.
    auto canned = recorder.canned.find(id);
    if (canned != recorder.canned.end() && !canned->second.empty()) {
        result = canned->second.front();
        canned->second.pop_front();
        return;
    }
    if (IsDialog(id)) {
        PendingAnswer(id, result);
        return;
    }
    switch (id) {
    case TestFunctionId::Add: {
        // Wraps as the words do: a script may add any values.
        U64 sum = 0;
        for (S64 v : arguments.GetIntArray())
            sum += U64(v);
        result.SetResultInt(S64(sum));
        break;
    }
    case TestFunctionId::Get:
        result.SetResultInt(recorder.counter);
        break;
    case TestFunctionId::Set:
        recorder.counter = arguments.GetInt(0);
        break;
    case TestFunctionId::Less:
        result.SetResultInt(arguments.GetInt(0) < arguments.GetInt(1) ? 1 : 0);
        break;
    case TestFunctionId::Ids: {
        std::vector<U32> ids;
        // Keeps the low 32 bits, so -1 becomes the id 0xFFFFFFFF.
        for (S64 v : arguments.GetIntArray())
            ids.push_back(U32(v));
        result.SetResultIdArray(ids);
        break;
    }
    case TestFunctionId::Pair:
        result.SetResultIntArray({1, 2});
        break;
    case TestFunctionId::Text:
        result.SetResultText("abc");
        break;
    case TestFunctionId::Counted:
        result.SetResultInt(S64(calls));
        break;
    case TestFunctionId::Slow:
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        break;
    // Calls without a case, such as test_record, are only recorded; their result stays as it came
    // in.
    default:
        break;
    }
}

const std::vector<const EngineFunctionDescriptor*>& TestScriptDescriptors()
{
    static const std::vector<const EngineFunctionDescriptor*> list = [] {
        std::vector<const EngineFunctionDescriptor*> all;
        for (const EngineFunctionDescriptor& d : Records())
            all.push_back(&d);
        return all;
    }();
    return list;
}

const EasyScriptFunctions& TestScriptFunctions()
{
    static const EasyScriptFunctions table(TestScriptDescriptors(), RecordingDispatch);
    return table;
}

// The table in force is read before the body replaces it, so nested scopes unwind to the outer
// one's table. The recorder is still reset for both.
ScriptFunctionsScope::ScriptFunctionsScope() : before_(GetEasyScriptFunctions())
{
    TestScriptRecorder().Reset();
    SetEasyScriptFunctions(&TestScriptFunctions());
    CEasyScriptRunner::EndTick();
    CEasyScriptRunner::ResetLog();
}

// The recorder is not reset here, so its calls can still be read after the scope ends.
ScriptFunctionsScope::~ScriptFunctionsScope()
{
    SetEasyScriptFunctions(before_);
    CEasyScriptRunner::EndTick();
}
