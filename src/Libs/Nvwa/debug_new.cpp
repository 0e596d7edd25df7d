#include "Libs/Nvwa/debug_new.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include <malloc.h>
#include <sched.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUILM_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILM_ADDRESS_SANITIZED 1
#endif
#endif

// Every piece of state here is constant-initialised: the operators serve the C++ runtime and
// every static constructor, which run before this file's own initialisers.
namespace
{
// The block list's lock: held for a few pointer updates only, so a spin of one atomic exchange
// in the common case; a waiter that keeps finding it taken gives its time slice away.
class ListSpinLock
{
public:
    void lock()
    {
        while (taken_.exchange(true, std::memory_order_acquire)) {
            for (U32 spins = 0; taken_.load(std::memory_order_relaxed); ++spins) {
                if (spins < 64)
                    __builtin_ia32_pause();
                else
                    sched_yield();
            }
        }
    }
    void unlock() { taken_.store(false, std::memory_order_release); }

private:
    std::atomic<bool> taken_{false};
};

constinit std::mutex OutputLock;  // messages and the exit check
constinit BIT Output = false;
constinit BIT Verbose = false;
constinit BIT AutoCheck = true;
constinit S32 CounterTotal = 0;
constinit S32 ExitLeakCount = -1;

// Marks a block released by a thread other than its owner, still linked until the owner (or,
// once the owner has ended, the releasing thread) unlinks it.
constexpr U32 PendingMagic = 0x444E4550;
} // namespace

// The blocks one thread made: linked and unlinked by that thread alone without a lock. Blocks
// that other threads release wait on `remote` until the owner takes them out. Once the thread
// has ended (`orphaned`), every change takes `lock`. Never freed: blocks outlive their threads.
struct DebugNewThreadBlocks
{
    DebugNewBlock* head = nullptr;
    std::atomic<DebugNewBlock*> remote{nullptr};
    std::atomic<bool> orphaned{false};
    ListSpinLock lock;
    DebugNewThreadBlocks* older = nullptr;
};

namespace
{
constinit std::atomic<DebugNewThreadBlocks*> AllLists{nullptr};   // newest thread first
constexpr std::size_t ListOffset = 4096 - 64 * 3;
// The calling thread's list while the thread runs (null before its first block and after its
// end, so the fast paths need test no more than this pointer); the list it left once ended.
constinit thread_local DebugNewThreadBlocks* MyList = nullptr;
constinit thread_local DebugNewThreadBlocks* MyEndedList = nullptr;

// Under the address sanitizer the list's links are kept inverted, so that its leak checker does
// not reach every block through the list itself and reports the blocks the program lost.
#ifdef QUILM_ADDRESS_SANITIZED
constexpr std::uintptr_t LinkMask = ~std::uintptr_t(0);
#else
constexpr std::uintptr_t LinkMask = 0;
#endif
[[gnu::always_inline]] inline DebugNewBlock* Hidden(DebugNewBlock* block)
{
    const auto bits = reinterpret_cast<std::uintptr_t>(block);
    return reinterpret_cast<DebugNewBlock*>(bits ? bits ^ LinkMask : 0);
}
[[gnu::always_inline]] inline DebugNewBlock* Shown(DebugNewBlock* link) { return Hidden(link); }

void Unlink(DebugNewThreadBlocks& list, DebugNewBlock* block)
{
    DebugNewBlock* const next = Shown(block->next);
    DebugNewBlock* const prev = Shown(block->prev);
    (prev ? prev->next : list.head) = Hidden(next);
    if (next)
        next->prev = Hidden(prev);
}

void Link(DebugNewThreadBlocks& list, DebugNewBlock* block)
{
    DebugNewBlock* const head = Shown(list.head);
    block->owner = &list;
    block->prev = nullptr;
    block->next = Hidden(head);
    if (head)
        head->prev = Hidden(block);
    list.head = Hidden(block);
}

void FreeBlock(DebugNewBlock* block) { std::free(reinterpret_cast<char*>(block) - block->offset); }

// Released small blocks of the thread, kept for its next allocation of the same size class
// (16 bytes each, up to CachedSizeMax): a block is taken and given back by its own thread with a
// few pointer moves, header room and all, where malloc and free would each do their own work.
// Off under the address sanitizer, whose view of every release it would hide.
#ifdef QUILM_ADDRESS_SANITIZED
constexpr BIT CacheReleases = false;
#else
constexpr BIT CacheReleases = true;
#endif
constexpr std::size_t CachedSizeMax = 512;
// What a thread keeps at most, headers included: a few megabytes serve the blocks released and
// made again between two frames; the releases beyond go back to malloc, so a long list let go
// does not stay resident with the thread.
constexpr std::size_t CachedBytesDefault = std::size_t(4) << 20;
constinit std::size_t CachedBytesMax = CachedBytesDefault;

struct CachedBlocks
{
    DebugNewBlock* head = nullptr;   // linked through `next`
};
constinit thread_local CachedBlocks Cached[CachedSizeMax / 16 + 1];
constinit thread_local std::size_t CachedBytes = 0;

constexpr std::size_t SizeClass(std::size_t size) { return (size + 15) / 16; }
constexpr std::size_t ClassBytes(std::size_t size) { return SizeClass(size) * 16 + sizeof(DebugNewBlock); }

void FreeCached()
{
    for (CachedBlocks& blocks : Cached) {
        while (DebugNewBlock* block = blocks.head) {
            blocks.head = block->next;
            FreeBlock(block);
        }
    }
    CachedBytes = 0;
}

// Unlinks and frees the blocks other threads released; by the owner, or under the lock.
void Drain(DebugNewThreadBlocks& list)
{
    for (DebugNewBlock* block = list.remote.exchange(nullptr, std::memory_order_acq_rel); block;) {
        DebugNewBlock* next = block->pending;
        Unlink(list, block);
        FreeBlock(block);
        block = next;
    }
}

// Orphans the thread's list when the thread ends.
struct ThreadEnd
{
    ~ThreadEnd()
    {
        if (DebugNewThreadBlocks* list = MyList) {
            MyEndedList = list;
            MyList = nullptr;   // from here on no release is cached
            FreeCached();
            list->orphaned.store(true, std::memory_order_seq_cst);
            std::lock_guard guard(list->lock);
            Drain(*list);
        }
    }
};
thread_local ThreadEnd EndOfThread;

[[gnu::noinline]] DebugNewThreadBlocks* NewList()
{
    // Aligned to a page and offset into it, so the list's fields rarely share their low address
    // bits with the blocks being linked (loads would wait on unrelated stores).
    void* room = std::aligned_alloc(4096, 4096);
    if (!room)
        std::abort();
    auto* list = new (static_cast<char*>(room) + ListOffset) DebugNewThreadBlocks();
    list->older = AllLists.load(std::memory_order_relaxed);
    while (!AllLists.compare_exchange_weak(list->older, list, std::memory_order_release, std::memory_order_relaxed)) {
    }
    MyList = list;
    (void)&EndOfThread;   // registers the orphaning for this thread's end
    return list;
}

DebugNewThreadBlocks& Mine()
{
    if (DebugNewThreadBlocks* list = MyList)
        return *list;
    return MyEndedList ? *MyEndedList : *NewList();
}

// Calls `visit` for every live block, list by list, newest first in each. The calling thread's
// pending releases and those of ended threads are taken out first; counts and totals are walked
// rather than kept, so the common case updates nothing but the list.
template <class Visit>
void ForEachBlock(Visit visit)
{
    if (DebugNewThreadBlocks* mine = MyList; mine && !mine->orphaned.load(std::memory_order_acquire))
        Drain(*mine);
    for (DebugNewThreadBlocks* list = AllLists.load(std::memory_order_acquire); list; list = list->older) {
        if (list->orphaned.load(std::memory_order_acquire) && list->remote.load(std::memory_order_relaxed)) {
            std::lock_guard guard(list->lock);
            Drain(*list);
        }
        for (DebugNewBlock* block = Shown(list->head); block; block = Shown(block->next))
            if (block->magic != PendingMagic)
                visit(block);
    }
}

void Totals(S64& count, U64& bytes)
{
    count = 0;
    bytes = 0;
    ForEachBlock([&](const DebugNewBlock* block) {
        ++count;
        bytes += block->size;
    });
}

DebugNewBlock* HeaderOf(const void* object)
{
    return reinterpret_cast<DebugNewBlock*>(const_cast<char*>(static_cast<const char*>(object)) -
                                            sizeof(DebugNewBlock));
}

void* ObjectOf(DebugNewBlock* block)
{
    return reinterpret_cast<char*>(block) + sizeof(DebugNewBlock);
}

// The word before an object that may not be ours: outside the sanitizer's view on purpose.
// Under the address sanitizer never inlined into its sanitised callers: that would check the
// read it exists to make.
#ifdef QUILM_ADDRESS_SANITIZED
[[gnu::noinline]] __attribute__((no_sanitize_address)) U32 WordBefore(const void* object)
#else
[[gnu::always_inline]] inline U32 WordBefore(const void* object)
#endif
{
    U32 word;
    std::memcpy(&word, static_cast<const char*>(object) - sizeof(U32), sizeof(word));
    return word;
}

BIT IsArray(const DebugNewBlock* block) { return (block->line & DebugNewArrayFlag) != 0; }
U32 LineOf(const DebugNewBlock* block) { return block->line & ~DebugNewArrayFlag; }

void PrintPosition(const char* origin, U32 line)
{
    if (line != 0) {
        std::fprintf(stderr, "%s:%u", origin, line);
        return;
    }
    void* address;
    std::memcpy(&address, origin, sizeof(address));
    if (address)
        std::fprintf(stderr, "%p", address);
    else
        std::fputs("<Unknown>", stderr);
}

void PrintPosition(const DebugNewBlock* block) { PrintPosition(block->origin, LineOf(block)); }

void SetOrigin(DebugNewBlock* block, const char* site, U32 line, const void* address)
{
    if (line != 0) {
        std::strncpy(block->origin, site ? site : "", DebugNewOriginSize - 1);
        block->origin[DebugNewOriginSize - 1] = '\0';
    } else {
        std::memcpy(block->origin, &address, sizeof(address));
    }
}

// Every allocation and release reports itself (output on and verbose): both switches in one.
constinit BIT Chatty = false;
void UpdateChatty() { Chatty = Output && Verbose; }

void ReportAllocation(const DebugNewBlock* block, BIT array)
{
    std::lock_guard lock(OutputLock);
    std::fprintf(stderr, "new%s: allocated %p (size %zu, ", array ? "[]" : "",
                 ObjectOf(const_cast<DebugNewBlock*>(block)), block->size);
    PrintPosition(block);
    std::fputs(")\n", stderr);
}

// Links a finished header into the calling thread's list: the cases the fast path leaves out
// (the thread's first block, releases from other threads waiting, an ended thread, reports).
[[gnu::noinline]] void* LinkSlow(DebugNewBlock* block, BIT array)
{
    DebugNewThreadBlocks& list = Mine();
    if (!list.orphaned.load(std::memory_order_relaxed)) [[likely]] {
        if (list.remote.load(std::memory_order_relaxed))
            Drain(list);
        Link(list, block);
    } else {
        std::lock_guard guard(list.lock);
        Link(list, block);
    }
    if (Chatty)
        ReportAllocation(block, array);
    return ObjectOf(block);
}

[[gnu::always_inline]] inline void* Allocate(std::size_t size, std::size_t alignment, const char* site, int line,
                                             const void* caller, BIT array)
{
    if (line < 0) [[unlikely]] {
        std::fputs("debug_new: assertion failed: line >= 0\n", stderr);
        std::abort();
    }
    // Room in front for the header, and for moving the object up to a larger alignment.
    const std::size_t slack = alignment > 16 ? alignment : 0;
    if (size > SIZE_MAX - sizeof(DebugNewBlock) - slack) [[unlikely]]
        return nullptr;
    char* raw;
    if (CacheReleases && size <= CachedSizeMax && !slack) {
        // Made to the size class's full room, so any block of the class serves.
        CachedBlocks& blocks = Cached[SizeClass(size)];
        if (DebugNewBlock* block = blocks.head) {
            blocks.head = block->next;
            CachedBytes -= ClassBytes(size);
            raw = reinterpret_cast<char*>(block);
        } else {
            raw = static_cast<char*>(std::malloc(ClassBytes(size)));
        }
    } else {
        raw = static_cast<char*>(std::malloc(size + sizeof(DebugNewBlock) + slack));
    }
    if (!raw) [[unlikely]]
        return nullptr;
    std::size_t offset = 0;
    if (slack) {
        const auto object = reinterpret_cast<std::uintptr_t>(raw + sizeof(DebugNewBlock));
        offset = ((object + alignment - 1) & ~(std::uintptr_t(alignment) - 1)) - object;
    }
    auto* block = reinterpret_cast<DebugNewBlock*>(raw + offset);
    SetOrigin(block, site, static_cast<U32>(line), caller);
    block->offset = static_cast<U32>(offset);
    block->line = static_cast<U32>(line) | (array ? DebugNewArrayFlag : 0);
    block->size = size;
    block->magic = DebugNewMagic;
    // The common case: the thread's own list, nothing waiting on it, nothing to report.
    DebugNewThreadBlocks* list = MyList;
    if (!list || list->remote.load(std::memory_order_relaxed) || Chatty) [[unlikely]]
        return LinkSlow(block, array);
    Link(*list, block);
    return ObjectOf(block);
}

[[noreturn]] void ReleaseFault(const char* what, void* pointer, const DebugNewBlock* block,
                               const void* caller)
{
    // Written whatever the output switch says: the process ends here.
    std::lock_guard lock(OutputLock);
    if (block) {
        std::fprintf(stderr, "%s: pointer %p (size %zu)\n\tat ", what, pointer, block->size);
        char origin[DebugNewOriginSize] = {};
        std::memcpy(origin, &caller, sizeof(caller));
        PrintPosition(origin, 0);
        std::fputs("\n\toriginally allocated at ", stderr);
        PrintPosition(block);
        std::fputs("\n", stderr);
    } else {
        std::fprintf(stderr, "%s: pointer %p\n", what, pointer);
    }
    std::fflush(stderr);
    std::abort();
}

// Releases a checked block in the cases the fast path leaves out: another thread's block, an
// ended thread's, or one to report.
[[gnu::noinline]] void ReleaseSlow(DebugNewBlock* block, BIT array)
{
    DebugNewThreadBlocks& list = *block->owner;
    void* pointer = ObjectOf(block);
    const std::size_t size = block->size;
    if (&list == MyList && !list.orphaned.load(std::memory_order_relaxed)) {
        block->magic = 0;
        Unlink(list, block);
        FreeBlock(block);
    } else if (list.orphaned.load(std::memory_order_acquire)) {
        block->magic = 0;
        std::lock_guard guard(list.lock);
        Unlink(list, block);
        FreeBlock(block);
    } else {
        // Another thread's block: its owner unlinks it. Should the owner end meanwhile, the
        // release is finished here (one of the two sees the other's store).
        block->magic = PendingMagic;
        block->pending = list.remote.load(std::memory_order_relaxed);
        while (!list.remote.compare_exchange_weak(block->pending, block, std::memory_order_seq_cst)) {
        }
        if (list.orphaned.load(std::memory_order_seq_cst)) {
            std::lock_guard guard(list.lock);
            Drain(list);
        }
    }
    if (Chatty) {
        S64 count;
        U64 remaining;
        Totals(count, remaining);
        std::lock_guard lock(OutputLock);
        std::fprintf(stderr, "delete%s: freed %p (size %zu, %llu bytes still allocated)\n", array ? "[]" : "",
                     pointer, size, static_cast<unsigned long long>(remaining));
    }
}

[[gnu::noinline, noreturn]] void ForeignRelease(void* pointer, const void* caller)
{
    ReleaseFault("delete of memory the allocator does not own (freed twice, or never made by new)", pointer,
                 nullptr, caller);
}

[[gnu::noinline, noreturn]] void MismatchedRelease(DebugNewBlock* block, const void* caller, BIT array)
{
    ReleaseFault(array ? "delete[] after new" : "delete after new[]", ObjectOf(block), block, caller);
}

[[gnu::always_inline]] inline void Release(void* pointer, const void* caller, BIT array)
{
    if (!pointer)
        return;
    if (WordBefore(pointer) != DebugNewMagic) [[unlikely]]
        ForeignRelease(pointer, caller);
    DebugNewBlock* block = HeaderOf(pointer);
    if (IsArray(block) != array) [[unlikely]]
        MismatchedRelease(block, caller, array);
    // The common case: a block of the thread's own list, nothing to report.
    DebugNewThreadBlocks* list = block->owner;
    if (list != MyList || Chatty) [[unlikely]]
        return ReleaseSlow(block, array);
    block->magic = 0;
    Unlink(*list, block);
    if (CacheReleases && block->size <= CachedSizeMax && block->offset == 0) {
        if (CachedBytes < CachedBytesMax) {
            CachedBlocks& blocks = Cached[SizeClass(block->size)];
            block->next = blocks.head;
            blocks.head = block;
            CachedBytes += ClassBytes(block->size);
            return;
        }
    }
    FreeBlock(block);
}

[[gnu::always_inline]] inline void* AllocateOrThrow(std::size_t size, std::size_t alignment, const char* site, int line,
                                                    const void* caller, BIT array)
{
    void* object = Allocate(size, alignment, site, line, caller, array);
    if (!object) [[unlikely]]
        throw std::bad_alloc();
    return object;
}
} // namespace

#define CALLER __builtin_return_address(0)

void* operator new(std::size_t size) { return AllocateOrThrow(size, 0, nullptr, 0, CALLER, false); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size, 0, nullptr, 0, CALLER, true); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, 0, nullptr, 0, CALLER, false);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Allocate(size, 0, nullptr, 0, CALLER, true);
}
void* operator new(std::size_t size, std::align_val_t align)
{
    return AllocateOrThrow(size, std::size_t(align), nullptr, 0, CALLER, false);
}
void* operator new[](std::size_t size, std::align_val_t align)
{
    return AllocateOrThrow(size, std::size_t(align), nullptr, 0, CALLER, true);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return Allocate(size, std::size_t(align), nullptr, 0, CALLER, false);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept
{
    return Allocate(size, std::size_t(align), nullptr, 0, CALLER, true);
}
void* operator new(std::size_t size, const char* site, int line)
{
    return AllocateOrThrow(size, 0, site, line, CALLER, false);
}
void* operator new[](std::size_t size, const char* site, int line)
{
    return AllocateOrThrow(size, 0, site, line, CALLER, true);
}

void operator delete(void* p) noexcept { Release(p, CALLER, false); }
void operator delete[](void* p) noexcept { Release(p, CALLER, true); }
void operator delete(void* p, std::size_t) noexcept { Release(p, CALLER, false); }
void operator delete[](void* p, std::size_t) noexcept { Release(p, CALLER, true); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p, CALLER, false); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p, CALLER, true); }
void operator delete(void* p, std::align_val_t) noexcept { Release(p, CALLER, false); }
void operator delete[](void* p, std::align_val_t) noexcept { Release(p, CALLER, true); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Release(p, CALLER, false); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Release(p, CALLER, true); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p, CALLER, false); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Release(p, CALLER, true); }

void operator delete(void* p, const char* site, int line) noexcept
{
    if (Chatty && p) {
        std::lock_guard lock(OutputLock);
        std::fprintf(stderr, "info: exception thrown on initializing object at %p (", p);
        PrintPosition(site, static_cast<U32>(line));
        std::fputs(")\n", stderr);
    }
    Release(p, CALLER, false);
}
void operator delete[](void* p, const char* site, int line) noexcept
{
    if (Chatty && p) {
        std::lock_guard lock(OutputLock);
        std::fprintf(stderr, "info: exception thrown on initializing objects at %p (", p);
        PrintPosition(site, static_cast<U32>(line));
        std::fputs(")\n", stderr);
    }
    Release(p, CALLER, true);
}

void DebugNewRecorder::Record(const void* object) const
{
    if (!object)
        return;
    if (WordBefore(object) == DebugNewMagic) {
        DebugNewBlock* block = HeaderOf(object);
        if (LineOf(block) == 0) {
            SetOrigin(block, site, static_cast<U32>(line), nullptr);
            block->line = static_cast<U32>(line) | (block->line & DebugNewArrayFlag);
            return;
        }
    }
    if (Output) {
        std::lock_guard lock(OutputLock);
        std::fprintf(stderr, "warning: debug_new used with placement new (%s:%d)\n", site, line);
    }
}

S32 DebugNewLiveBlocks()
{
    S64 count;
    U64 bytes;
    Totals(count, bytes);
    return S32(count);
}

U64 DebugNewLiveBytes()
{
    S64 count;
    U64 bytes;
    Totals(count, bytes);
    return bytes;
}

void DebugNewSizeClassTotals(DebugNewClassTotal (&totals)[DebugNewSizeClasses])
{
    for (DebugNewClassTotal& total : totals)
        total = {};
    ForEachBlock([&](const DebugNewBlock* block) {
        std::size_t k = 0;
        while (k + 1 < DebugNewSizeClasses && block->size > (std::size_t(16) << k))
            ++k;
        ++totals[k].blocks;
        totals[k].bytes += block->size;
    });
}

U64 DebugNewCachedBytes() { return CachedBytes; }

void DebugNewReleaseFreeMemory()
{
    if (MyList)
        FreeCached();
    malloc_trim(0);
}

void DebugNewSetCacheLimit(U64 bytes)
{
    CachedBytesMax = bytes == 0 ? CachedBytesDefault : std::size_t(bytes);
    // The calling thread's cache is cut to the new bound at once.
    for (std::size_t k = CachedSizeMax / 16 + 1; k-- > 0 && CachedBytes > CachedBytesMax;) {
        CachedBlocks& blocks = Cached[k];
        while (DebugNewBlock* block = blocks.head) {
            if (CachedBytes <= CachedBytesMax)
                break;
            blocks.head = block->next;
            CachedBytes -= k * 16 + sizeof(DebugNewBlock);
            FreeBlock(block);
        }
    }
}

BIT DebugNewIsCounted(const void* object)
{
    if (!object || WordBefore(object) != DebugNewMagic)
        return false;
    // The magic alone could be stray data: a live block is also linked into the list.
    DebugNewBlock* block = HeaderOf(object);
    DebugNewBlock* const prev = Shown(block->prev);
    return prev ? Shown(prev->next) == block : block->owner && Shown(block->owner->head) == block;
}

BIT DebugNewIsArrayBlock(const void* object) { return DebugNewIsCounted(object) && IsArray(HeaderOf(object)); }

void DebugNewSetOutput(BIT on)
{
    Output = on;
    UpdateChatty();
}

S32 DebugNewExitLeakCount() { return ExitLeakCount; }

S32 CheckLeaks()
{
    std::lock_guard output(OutputLock);
    if (Output)
        std::fputs("\n\n================================================\nChecking For Memory Leaks...\n", stderr);
    if (DebugNewLiveBlocks() == 0) {
        if (Output)
            std::fputs("Zero Leaks! Awesome!\n", stderr);
        return 0;
    }
    S32 leaks = 0;
    ForEachBlock([&](const DebugNewBlock* block) {
        if (Output) {
            if (block->magic != DebugNewMagic)
                std::fprintf(stderr, "warning: heap data corrupt near %p\n", ObjectOf(const_cast<DebugNewBlock*>(block)));
            std::fprintf(stderr, "Leaked object at %p (size %zu, ", ObjectOf(const_cast<DebugNewBlock*>(block)),
                         block->size);
            PrintPosition(block);
            std::fputs(")\n", stderr);
        }
        ++leaks;
    });
    if (Output)
        std::fprintf(stderr, "%d memory leaks found. Looks like something went wrong!\n", leaks);
    return leaks;
}

S32 CheckMemCorruption()
{
    std::lock_guard output(OutputLock);
    if (Output)
        std::fputs("*** Checking for memory corruption: START\n", stderr);
    S32 corrupt = 0;
    ForEachBlock([&](DebugNewBlock* block) {
        if (block->magic == DebugNewMagic)
            return;
        if (Output) {
            std::fprintf(stderr, "Heap data corrupt near %p (size %zu, ", ObjectOf(block), block->size);
            PrintPosition(block);
            std::fputs(")\n", stderr);
        }
        ++corrupt;
    });
    if (Output)
        std::fprintf(stderr, "*** Checking for memory corruption: %d FOUND\n", corrupt);
    return corrupt;
}

DebugNewCounter::DebugNewCounter() { ++CounterTotal; }

DebugNewCounter::~DebugNewCounter()
{
    if (--CounterTotal != 0 || !AutoCheck)
        return;
    ExitLeakCount = CheckLeaks();
    if (ExitLeakCount > 0) {
        Verbose = true;
        UpdateChatty();
        if (Output && !std::getenv("GLIBCPP_FORCE_NEW") && !std::getenv("GLIBCXX_FORCE_NEW")) {
            std::fputs("warning: memory blocks were still allocated at exit.\n"
                       "Blocks pooled by the C++ library may be counted among them: define\n"
                       "GLIBCPP_FORCE_NEW or GLIBCXX_FORCE_NEW so that it releases them.\n"
                       "The README file has the details.\n",
                       stderr);
        }
    }
}

#ifdef QUILM_ADDRESS_SANITIZED
// Blocks the leak checker must not report: fontconfig loses a few of its own while it parses its
// configuration files (the X11 message box's fonts), out of reach of any caller.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Quiet about them too: the program's standard error is its log, whose last line is its own.
extern "C" const char* __lsan_default_options() { return "print_suppressions=0"; }
#endif
