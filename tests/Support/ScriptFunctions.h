#pragma once
// A small engine function table for script tests: the runner's own operations, the dialog
// functions, a few arithmetic and test functions, and a recording dispatcher that answers with
// canned results. Install it with ScriptFunctionsScope; main thread only.

#include "Main/Types/CValuePacket.h"
#include "_InstanceClasses/EasyScriptFunctions.h"

#include <deque>
#include <map>
#include <string>
#include <vector>

namespace TestFunctionId {
constexpr U32 Add = 0x0E10;      // program_add: the sum of every integer argument
constexpr U32 Get = 0x01F0;      // test_get: the test counter
constexpr U32 Set = 0x02F0;      // test_set(value): sets the test counter
constexpr U32 Less = 0x03F0;     // test_less(a, b): 1 when a < b
constexpr U32 Ids = 0x04F0;      // test_ids(ids...): the arguments as one object id list
constexpr U32 Record = 0x05F0;   // test_record(...): no result
constexpr U32 Pair = 0x06F0;     // test_pair: two integers, 1 and 2
constexpr U32 Text = 0x07F0;     // test_text: the text "abc"
constexpr U32 Counted = 0x08F0;  // test_counted: how often it was called, from 1
constexpr U32 Slow = 0x0608;     // test_slow: takes 2 ms, under the id of a function that writes a file
constexpr U32 Message = 0x106;   // gui_show_message
constexpr U32 OpenDialog = 0x306; // gui_show_open_dialog
constexpr U32 ColorPicker = 0x606; // gui_show_color_picker
} // namespace TestFunctionId

// One recorded call: the function and its integer view of the arguments.
struct ScriptCall
{
    U32 id = 0;
    U32 count = 0;
    std::vector<S64> ints;
    std::string firstText;
};

struct ScriptRecorder
{
    std::vector<ScriptCall> calls; // the first MaxCalls calls
    std::map<U32, U64> callCount;  // every call
    // Results handed out in order, per function id, before its own behaviour; a dialog with
    // no canned result left answers "pending".
    std::map<U32, std::deque<CValuePacket>> canned;
    S64 counter = 0;
    static constexpr std::size_t MaxCalls = 10000;

    void Reset() { *this = ScriptRecorder(); }
    U64 Count(U32 id) const
    {
        const auto found = callCount.find(id);
        return found == callCount.end() ? 0 : found->second;
    }
    // The ids of the recorded calls, in order.
    std::vector<U32> Ids() const;
};

ScriptRecorder& TestScriptRecorder();
void RecordingDispatch(CValuePacket& arguments, CValuePacket& result);

// Every descriptor of the test table, in table order.
const std::vector<const EngineFunctionDescriptor*>& TestScriptDescriptors();
const EasyScriptFunctions& TestScriptFunctions();

// Installs the test table for the scope's life and resets the recorder.
class ScriptFunctionsScope
{
public:
    ScriptFunctionsScope();
    ~ScriptFunctionsScope();
    ScriptFunctionsScope(const ScriptFunctionsScope&) = delete;
    ScriptFunctionsScope& operator=(const ScriptFunctionsScope&) = delete;

private:
    const EasyScriptFunctions* before_;
};
