#pragma once
// A stand-in for the engine function library behind the object engines' caller: it records every
// call and answers the functions a test gives canned answers for; any other call leaves the
// result as it came. Installed for its lifetime.

#include "Main/Types/CValuePacket.h"
#include "_InstanceClasses/CLevelObjectEngine.h"

#include <functional>
#include <map>
#include <vector>

class RecordingDispatcher
{
public:
    using AnswerFn = std::function<void(const CValuePacket& arguments, CValuePacket& result)>;

    struct Call
    {
        U08 category;
        U08 index;
        CValuePacket arguments;
    };

    RecordingDispatcher() { Install(); }
    ~RecordingDispatcher()
    {
        BLevelObjectEngine::SetEngineFunctionDispatcher(nullptr);
        active_ = nullptr;
    }
    RecordingDispatcher(const RecordingDispatcher&) = delete;
    RecordingDispatcher& operator=(const RecordingDispatcher&) = delete;

    // Takes the engines' caller back from whoever installed another since.
    void Install()
    {
        active_ = this;
        BLevelObjectEngine::SetEngineFunctionDispatcher(&Dispatch_);
    }
    void Answer(U08 category, U08 index, AnswerFn answer) { answers_[category << 8 | index] = std::move(answer); }

    std::vector<Call> calls;

private:
    static void Dispatch_(const CValuePacket* arguments, CValuePacket* result)
    {
        RecordingDispatcher& self = *active_;
        self.calls.push_back({arguments->GetCategory(), arguments->GetIndex(), *arguments});
        if (const auto found = self.answers_.find(arguments->GetCategory() << 8 | arguments->GetIndex());
            found != self.answers_.end())
            found->second(*arguments, *result);
    }

    static inline RecordingDispatcher* active_ = nullptr;
    std::map<U32, AnswerFn> answers_;
};
