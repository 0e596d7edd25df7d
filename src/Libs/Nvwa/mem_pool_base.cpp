/*
 * Keeps a process-wide list of pools behind one mutex, so that adding, counting and recycling from
 * several threads run one at a time.
 */
#include "Libs/Nvwa/mem_pool_base.h"

#include <mutex>
#include <new>

namespace
{
std::mutex& SetLock()
{
    static std::mutex lock;
    return lock;
}
} // namespace

mem_pool_base::~mem_pool_base() = default;

void* mem_pool_base::alloc_sys(std::size_t size) { return ::operator new(size, std::nothrow); }

void mem_pool_base::dealloc_sys(void* pointer) { ::operator delete(pointer); }

mem_pool_set& mem_pool_set::instance()
{
    // A function-local static: made once, by whichever thread comes first, the others waiting.
    static mem_pool_set set;
    return set;
}

void mem_pool_set::add(mem_pool_base* pool)
{
    std::lock_guard guard(SetLock());
    pools_.push_back(pool);
}

void mem_pool_set::recycle()
{
    // The lock is held across every pool's recycle, and std::mutex is not recursive, so a pool
    // must not call back into the set from there.
    std::lock_guard guard(SetLock());
    for (mem_pool_base* pool : pools_)
        pool->recycle();
}

std::size_t mem_pool_set::size() const
{
    std::lock_guard guard(SetLock());
    return pools_.size();
}

mem_pool_set::~mem_pool_set()
{
    for (auto pool = pools_.rbegin(); pool != pools_.rend(); ++pool)
        delete *pool;
}
