#pragma once
// The registry of memory pools: a pool class derives from mem_pool_base and adds itself to the
// process-wide mem_pool_set, which can ask every pool to give idle memory back and deletes them
// at exit, newest first. No pool class exists in the engine; nothing calls this.

#include <cstddef>
#include <vector>

class mem_pool_base
{
public:
    virtual ~mem_pool_base();
    // Gives memory that no object uses back to the system.
    virtual void recycle() = 0;
    // Raw memory for a pool: the nothrow operator new (null when there is none) and its release.
    static void* alloc_sys(std::size_t size);
    static void dealloc_sys(void* pointer);
};

class mem_pool_set
{
public:
    // Made on first use, once, under a lock of its own.
    static mem_pool_set& instance();
    // Appends the pool; the set deletes it at exit.
    void add(mem_pool_base* pool);
    // Every pool's recycle, in the order they were added.
    void recycle();
    std::size_t size() const;

    mem_pool_set(const mem_pool_set&) = delete;
    mem_pool_set& operator=(const mem_pool_set&) = delete;

private:
    mem_pool_set() = default;
    ~mem_pool_set();

    std::vector<mem_pool_base*> pools_;
};
