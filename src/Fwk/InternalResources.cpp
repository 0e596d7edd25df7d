/*
 * Finds a built-in resource by name and loads its bytes by the row's id. Table keeps the fixed
 * order that InternalResourceTable hands out, while Sorted holds a copy ordered by name for the
 * binary search in Lookup. Both find functions and LoadInternalResource go through Lookup, so an
 * unknown name throws the same exception from each.
 */
#include "Fwk/InternalResources.h"

#include "Platform/PlatResources.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
constexpr U32 EndRowId = 65535;

constexpr BuiltInResource Table[] = {
    {0, "ICON", "IDI_RAVENGUI_ICON", 0},
    {1, "CURSOR", "IDC_RAVENGUI_NORMAL", 0},
    {2, "RCDATA", "DLL_RAVENGUI_NORDSHIM", 0},
    {3, "LUCID", "LUCID_FONT_T20", 1},
    {4, "LUCID", "LUCID_FONT_T12", 1},
    {5, "LUCID", "LUCID_FONT_N12", 1},
    {6, "LUCID", "LUCID_FONT_COURIER_NEW", 1},
    {7, "LUCID", "LUCID_FONT_COURIER_NEW_BOLD", 1},
    {8, "LUCID", "LUCID_FONT_VARN", 1},
    {9, "LUCID", "LUCID_FONT_LUCIDA_CONSOLE", 1},
    {10, "RCDATA", "FILES_RGUI_FOLDER", 0},
    {11, "PNG", "PNG_TREEVIEW_FOLDER", 0},
    {12, "PNG", "PNG_TREEVIEW_FOLDER_OPEN", 0},
    {13, "PNG", "PNG_QUILMZK_SPLASH", 0},
    {EndRowId, "", "", 0},
};
constexpr std::size_t RowCount = std::size(Table) - 1;
// A new row goes before the end row, and the 14 here must grow with it or the build stops.
static_assert(RowCount == 14 && Table[RowCount].id == EndRowId);

// Names compare as unsigned bytes; a prefix sorts first.
BIT NameLess(const char* a, const char* b) { return std::strcmp(a, b) < 0; }

const std::array<BuiltInResource, RowCount>& Sorted()
{
    // A local static is initialised once even when several threads arrive together, and the rows
    // never change afterwards, so look-ups need no lock.
    static const std::array<BuiltInResource, RowCount> sorted = [] {
        std::array<BuiltInResource, RowCount> rows;
        std::copy(Table, Table + RowCount, rows.begin());
        std::sort(rows.begin(), rows.end(),
                  [](const BuiltInResource& a, const BuiltInResource& b) { return NameLess(a.name, b.name); });
        return rows;
    }();
    return sorted;
}

U32 Lookup(const std::string& name)
{
    const auto& rows = Sorted();
    const auto it = std::lower_bound(rows.begin(), rows.end(), name.c_str(),
                                     [](const BuiltInResource& row, const char* key) { return NameLess(row.name, key); });
    // The search gives the first name not below the key, which may be another one: "LUCID_FONT_T1"
    // lands on "LUCID_FONT_T12". strcmp also stops at a zero byte inside the name, so equality is
    // tested again over the full string.
    if (it == rows.end() || name.size() != std::strlen(it->name) || name != it->name)
        throw exception("Internal resource not found!");
    return it->id;
}
} // namespace

std::span<const BuiltInResource> InternalResourceTable() { return {Table, RowCount}; }

void SortInternalResources_() { (void)Sorted(); }

can_throw_tt<U32> FindInternalResource(const std::string& name) { return Lookup(name); }

can_throw_tt<U32> FindInternalResourceId(std::string name) { return Lookup(name); }

can_throw_tt<SResData> LoadInternalResource(const std::string& name)
{
    const U32 id = Lookup(name);
    const U08* data = nullptr;
    U32 size = 0;
    // A failed search and a null data pointer throw different texts; a size of 0 with a non-null
    // pointer is returned as it is.
    if (!PlatFindRawResource(id, data, size))
        throw exception("The requested internal resource doesn't exist!");
    if (data == nullptr)
        throw exception("There was an error loading an internal resource.");
    return SResData{data, size};
}
