#pragma once
// The engine function library as compiled scripts see it: the descriptors in table order, found
// by id and by exact name, and the dispatcher that runs a call's packets. The game runtime
// installs one table once its registry is built; scripts loaded before that, or with no table,
// get no descriptors and run as nothing. Main thread only.

#include "Main/Types/QTypes.h"
#include "_InstanceClasses/EngineFunctionDescriptor.h"

#include <array>
#include <cstddef>
#include <string_view>
#include <unordered_map>
#include <vector>

class CValuePacket;

// Calls the function whose category and index stand in bytes 0 and 1 of the argument packet; the
// function fills the result packet. Neither packet is kept.
using EngineFunctionDispatcher = void (*)(CValuePacket& arguments, CValuePacket& result);

class EasyScriptFunctions
{
public:
    // The records are not owned and must outlive the table and every script loaded with it.
    EasyScriptFunctions(std::vector<const EngineFunctionDescriptor*> descriptors,
                        EngineFunctionDispatcher dispatcher);

    // The descriptor with this id, or null.
    const EngineFunctionDescriptor* FindById(U32 id) const { return byId_[id & 0xFFFF]; }
    // Every descriptor in table order.
    const std::vector<const EngineFunctionDescriptor*>& All() const { return all_; }
    // Positions in All() of the descriptors named exactly `name`, in table order.
    const std::vector<U32>* FindByName(std::string_view name) const;
    // False when no name can contain the text: it has a byte no name has, or it is longer than
    // every name.
    BIT MayBeInAName(std::string_view text) const;

    void Run(CValuePacket& arguments, CValuePacket& result) const { dispatcher_(arguments, result); }

private:
    std::vector<const EngineFunctionDescriptor*> all_;
    std::vector<const EngineFunctionDescriptor*> byId_;
    std::unordered_map<std::string_view, std::vector<U32>> byName_;
    std::array<BIT, 256> nameBytes_{};
    std::size_t longestName_ = 0;
    EngineFunctionDispatcher dispatcher_;
};

// The table scripts load and run against; null removes it. Not owned.
void SetEasyScriptFunctions(const EasyScriptFunctions* functions);
const EasyScriptFunctions* GetEasyScriptFunctions();
