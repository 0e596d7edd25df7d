#pragma once
// The counted allocator: every global new and delete of the process goes through it.
// Each block carries a header with its size, its allocation site and a magic number in the
// word just before the caller's bytes; Sx tests that magic before it deletes anything.

#include "Main/Types/QTypes.h"

#include <cstddef>
#include <new>

constexpr U32 DebugNewMagic = 0x4442474E;
constexpr std::size_t DebugNewOriginSize = 108;   // site text of at most 107 characters + NUL
constexpr U32 DebugNewArrayFlag = 0x80000000u;

struct DebugNewThreadBlocks;

// Header in front of every block. Sized to a multiple of 16 so objects keep the alignment
// malloc gives them; the magic is always the last four bytes. Each thread keeps the blocks it
// made in a list of its own, so the common case takes no lock.
struct DebugNewBlock
{
    DebugNewBlock* next;              // next older live block of the same thread
    DebugNewBlock* prev;              // next newer live block of the same thread
    DebugNewThreadBlocks* owner;      // the list the block is linked into
    DebugNewBlock* pending;           // next block released by another thread, to be unlinked
    std::size_t size;                 // bytes the caller asked for
    char origin[DebugNewOriginSize];  // site text, or (line 0) the caller's code address
    U32 offset;                       // bytes from malloc's pointer to this header (aligned forms)
    U32 line;                         // bits 0-30 line (0: origin is an address), bit 31 array form
    U32 magic;                        // DebugNewMagic while live, 0 once released
};
static_assert(sizeof(DebugNewBlock) == 160 && sizeof(DebugNewBlock) % 16 == 0);
static_assert(offsetof(DebugNewBlock, magic) + sizeof(U32) == sizeof(DebugNewBlock));

// Site of a `new` written through SITE_NEW; Record attaches it to the block just made.
struct DebugNewRecorder
{
    const char* site;
    int line;

    template <class T>
    T* operator->*(T* object) const
    {
        Record(object);
        return object;
    }
    void Record(const void* object) const;
};

#define DEBUG_NEW_STR2(x) #x
#define DEBUG_NEW_STR(x) DEBUG_NEW_STR2(x)
// Only a macro can turn the site's line and file into compile-time text.
#define SITE_NEW DebugNewRecorder{"On line " DEBUG_NEW_STR(__LINE__) " of " __FILE__, 1}->*new

// Placement-style site forms; the language calls the matching delete when a constructor throws.
void* operator new(std::size_t size, const char* site, int line);
void* operator new[](std::size_t size, const char* site, int line);
void operator delete(void* pointer, const char* site, int line) noexcept;
void operator delete[](void* pointer, const char* site, int line) noexcept;

// Live-block statistics.
S32 DebugNewLiveBlocks();
U64 DebugNewLiveBytes();

// Live blocks by size: class 0 holds sizes up to 16 bytes, class k (k > 0) sizes in
// (16 << (k - 1), 16 << k], the last class everything larger. Bytes are the callers' sizes.
constexpr std::size_t DebugNewSizeClasses = 24;
struct DebugNewClassTotal
{
    U64 blocks = 0;
    U64 bytes = 0;
};
void DebugNewSizeClassTotals(DebugNewClassTotal (&totals)[DebugNewSizeClasses]);
// Released blocks the calling thread keeps for its next allocations, headers included.
U64 DebugNewCachedBytes();
// What each thread keeps at most from now on (0: the default of 4 MiB); the calling thread's
// cache is cut to it at once, other threads' as they release. For tests.
void DebugNewSetCacheLimit(U64 bytes);

// Gives released memory back to the system: the calling thread's cache of released blocks and
// the free pages inside malloc's heap. For the moments when much of the data has just gone
// (a game stopped); it walks the whole heap.
void DebugNewReleaseFreeMemory();

// Counts the live blocks (and lists them while output is on). Run at exit.
S32 CheckLeaks();
// Counts live blocks whose magic is wrong.
S32 CheckMemCorruption();

// True when `object` starts a live block of the counted allocator. Reads the word before the
// object, which may lie outside any allocation: callers pass only pointers to real objects.
BIT DebugNewIsCounted(const void* object);
// True when `object` starts a live block made by an array form.
BIT DebugNewIsArrayBlock(const void* object);

// The output switch: every report of the allocator is written only while it is on.
// Nothing in the engine turns it on.
void DebugNewSetOutput(BIT on);

// The number of blocks the last exit check found (-1 before it has run).
S32 DebugNewExitLeakCount();

// One per source file that includes this header; the last one destroyed runs the leak check.
class DebugNewCounter
{
public:
    DebugNewCounter();
    ~DebugNewCounter();
};
static DebugNewCounter DebugNewFileCounter;
