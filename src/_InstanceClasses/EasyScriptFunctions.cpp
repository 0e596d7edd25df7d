/*
 * Indexes the function descriptors by id and by name, and holds the pointer to the table that
 * script entries look them up in.
 */
#include "_InstanceClasses/EasyScriptFunctions.h"

#include "Main/Types/CValuePacket.h"

#include <algorithm>

namespace {

// A dispatcher that leaves the result as it was, for a table made without one.
void RunNothing(CValuePacket&, CValuePacket&) {}

const EasyScriptFunctions* installed = nullptr;

} // namespace

// One slot for each 16-bit id makes FindById a plain index. When ids repeat, the first descriptor
// keeps the slot.
EasyScriptFunctions::EasyScriptFunctions(std::vector<const EngineFunctionDescriptor*> descriptors,
                                         EngineFunctionDispatcher dispatcher)
    : byId_(0x10000, nullptr), dispatcher_(dispatcher ? dispatcher : RunNothing)
{
    all_.reserve(descriptors.size());
    for (const EngineFunctionDescriptor* d : descriptors) {
        if (!d)
            continue;
        // Null records are skipped, so positions count the kept descriptors, not the input.
        const U32 at = U32(all_.size());
        all_.push_back(d);
        if (!byId_[d->id & 0xFFFF])
            byId_[d->id & 0xFFFF] = d;
        // The map's keys view the descriptors' own name characters, which must stay unchanged
        // while the table lives.
        const std::string_view name = d->name ? d->name : "";
        byName_[name].push_back(at);
        longestName_ = std::max(longestName_, name.size());
        for (char c : name)
            nameBytes_[U08(c)] = true;
    }
}

const std::vector<U32>* EasyScriptFunctions::FindByName(std::string_view name) const
{
    const auto found = byName_.find(name);
    return found == byName_.end() ? nullptr : &found->second;
}

BIT EasyScriptFunctions::MayBeInAName(std::string_view text) const
{
    if (text.size() > longestName_)
        return false;
    // Passing proves nothing about order: "ba" passes if "ab" is the only name.
    for (char c : text)
        if (!nameBytes_[U08(c)])
            return false;
    return true;
}

void SetEasyScriptFunctions(const EasyScriptFunctions* functions)
{
    installed = functions;
}

const EasyScriptFunctions* GetEasyScriptFunctions()
{
    return installed;
}
