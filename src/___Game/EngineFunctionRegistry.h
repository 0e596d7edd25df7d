#pragma once
// The registry of engine function descriptors: the records built from the constant rows, found by
// id and listed in table order. The script loader resolves every node's id here and the script
// view walks the list. Records live until the process ends; everything here hands out
// non-owning pointers to them. Main thread only.

#include "Main/Types/QTypes.h"
#include "_InstanceClasses/EngineFunctionDescriptor.h"

#include <vector>

// Every record as built from the rows, the closing "END" record last (357 in all). Built on
// first use; BuildEngineFunctionRegistry changes the lone-none lists in place.
std::vector<EngineFunctionDescriptor>& EngineFunctionDescriptorRecords();

// Sizes the id lookup to 65536 entries, empties each record's result list that is the single
// type None and each argument list that is the single type None together with its names, and
// registers every record before the closing one by id and in table order. A second call finds
// nothing left to change and registers the same records again, without duplicates. Installs the
// registry as the script runner's function table.
void BuildEngineFunctionRegistry();

// The registered descriptor of an id, or null: for id 0, a free index, a category without
// functions, and before the registry is built.
const EngineFunctionDescriptor* GetEngineFunctionDescriptor(U16 id);

// The registered descriptors in table order (ascending category, then index).
const std::vector<const EngineFunctionDescriptor*>& GetEngineFunctionDescriptorList();
