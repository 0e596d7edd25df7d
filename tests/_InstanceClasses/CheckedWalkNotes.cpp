// Linked into every level suite: the walks check their notes against the live lists whenever
// they trust them, so that a change nobody counted stops the suite instead of passing objects by.
#include "_InstanceClasses/CLevel.h"

namespace
{
[[maybe_unused]] const BIT checked = (BLevel::checkWalkNotes = true);
} // namespace
