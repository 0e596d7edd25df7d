#pragma once
// The one place where tag objects are made from markup records: the record's kind name picks a
// row of the class table (the kinds in the order of QtmlTagKindTable, then the region row and
// the custom-use row), whose maker runs the class's constructor with a copy of the tracker. Each
// tag class fills its row when it is registered at start-up. Main thread only.

#include "RGUI/IQtmlTag.h"
#include "RGUI/Lexer/LQtmlTracker.h"
#include "RGUI/QtmlNameTables.h"

// Constructs a class from a record under a parent (null for a window root).
using QtmlTagMaker = Sx<IQtmlTag> (*)(LQtmlTagRef record, IQtmlTag* parent, const LQtmlTracker& tracker);

constexpr U32 QtmlKindRows = U32(QtmlTagKindTable.size());
constexpr U32 QtmlFolderRow = QtmlKindRows;     // a region: a name that is no kind, written with a leading "$"
constexpr U32 QtmlCustomRow = QtmlKindRows + 1; // the use of a custom tag
constexpr U32 QtmlClassRows = QtmlKindRows + 2;

void SetTagClassRow(U32 row, QtmlTagMaker maker);
// The row a record is built by.
U32 FindTagClassRow(const LQtmlTag& record);
// Whether a tag built from the record under a parent enters the path map: a region, or a tag
// with an instance name (a window root always does).
BIT IsPathRegistering(const LQtmlTag& record);
// A new tag for the record with its subtree; empty, after a markup error box naming the kind,
// when its row has no class. The tag is entered in the path map under its path.
Sx<IQtmlTag> CreateTag(LQtmlTagRef record, IQtmlTag* parent, const LQtmlTracker& tracker);
