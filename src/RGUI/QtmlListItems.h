#pragma once
// What the multi-column list and the tree do alike with the entries behind their rows: the
// selected entries, copies of entries for a paste or drop, and the paste report. Main thread only.

#include "RGUI/IQtmlTag.h"
#include "RGUI/UList.h"

#include <vector>

// The entries of the list tag's selected rows in row order; a row below a selected one (deeper,
// until the depth comes back) is left out, since its entry goes with its folder's.
std::vector<Sx<UList>> SelectedListItems(IQtmlTag& list);
// Copies of the items for insertion into `into`; without copy (a cut or a move) the items are
// marked for removal. None when a move would put an item into itself or its own descendant.
std::vector<Sx<UList>> CopyListItems(const Sx<UList>& into, const std::vector<Sx<UList>>& items, BIT copy);
// The paste report: the callback for the node and everything below it, children first;
// folders are left out.
void TellPastedItems(const Sx<UList>& node, UListCallback callback);
