#pragma once
// The GUI's tag registry: the tags that take part in the per-frame relayout, one slot each, with
// a free list of released slots reused last released first. Entries observe their tags without
// counting: a registered tag still reaches its destructor, which releases its slot. Main thread
// only.

#include "Main/Types/QTypes.h"

class IQtmlTag;

// Enters the tag (once) and answers its slot, which the tag keeps in `registrySlot`.
S32 RegisterTagSlot(IQtmlTag& tag);
// Releases the tag's slot; nothing for a tag without one (-1) or with a slot it does not hold.
void ReleaseTagSlot(IQtmlTag& tag);
// The tag in a slot, null for a free one; the slot must lie inside the registry.
IQtmlTag* TagInSlot(U32 slot);
U32 CountTagSlots();
