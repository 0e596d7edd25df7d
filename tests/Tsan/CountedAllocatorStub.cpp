// The counted allocator's interface for the sanitizer builds, whose runtime owns the
// global operators: every block comes from the runtime's new, counts as counted (so Sx frees
// what it owns), and carries no site record or leak statistics.
#include "Libs/Nvwa/debug_new.h"

#include <new>

void DebugNewRecorder::Record(const void*) const {}

void* operator new(std::size_t size, const char*, int) { return ::operator new(size); }
void* operator new[](std::size_t size, const char*, int) { return ::operator new[](size); }
void operator delete(void* pointer, const char*, int) noexcept { ::operator delete(pointer); }
void operator delete[](void* pointer, const char*, int) noexcept { ::operator delete[](pointer); }

S32 DebugNewLiveBlocks() { return 0; }
U64 DebugNewLiveBytes() { return 0; }
S32 CheckLeaks() { return 0; }
S32 CheckMemCorruption() { return 0; }
BIT DebugNewIsCounted(const void*) { return true; }
BIT DebugNewIsArrayBlock(const void*) { return false; }
void DebugNewSetOutput(BIT) {}
S32 DebugNewExitLeakCount() { return -1; }
void DebugNewReleaseFreeMemory() {}
DebugNewCounter::DebugNewCounter() = default;
DebugNewCounter::~DebugNewCounter() = default;
