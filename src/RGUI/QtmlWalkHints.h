#pragma once
// Cache hints for the GUI's per-tick walk over the tag tree. The walk reaches its tags one after
// another, each behind the last, from caches that the frame's sleep left cold: a few misses per
// tag in a row. The addresses the last walk read are noted as it goes and asked for all at once
// before the next one, so that they arrive together. Hints only: nothing is ever read through a
// noted address, so a tag released since costs nothing. Main thread only.

#include "RGUI/Sx/Sx.h"

class IQtmlTag;

namespace QtmlWalkHints
{
// Notes the lines of the handle's tag that the walk reads: the handle's count, the tag's hot
// fields, its child list and its property table. An empty handle notes nothing.
void Note(const Sx<IQtmlTag>& handle);
// Asks for the lines the last walk noted and starts a new record.
void Warm();
} // namespace QtmlWalkHints
