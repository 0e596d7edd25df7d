#pragma once
// The program's built-in resources, always asked for by name: icon, cursor, the shim library
// image, seven fonts, the GUI archive and three PNG images. Their bytes are read-only and live
// as long as the process.

#include "Fwk/CanThrow.h"
#include "Main/Types/QTypes.h"

#include <span>
#include <string>

// A block of bytes in memory.
struct SResData
{
    const U08* data;
    U32 size;
};

// One row of the resource table.
struct BuiltInResource
{
    U32 id;
    const char* type;   // "ICON", "CURSOR", "RCDATA", "LUCID" or "PNG"; describes the content only
    const char* name;
    U32 flag;           // 1 for a built-in game file the file catalogue registers
};

// The table in its fixed order, without its end row; the catalogue walks it.
std::span<const BuiltInResource> InternalResourceTable();

can_throw_tt<U32> FindInternalResource(const std::string& name);
can_throw_tt<U32> FindInternalResourceId(std::string name);
can_throw_tt<SResData> LoadInternalResource(const std::string& name);

// Builds the sorted look-up copy; the look-ups also build it on first use.
void SortInternalResources_();
