#pragma once
// Sx: the shared-ownership handle of the engine. The count of an object lives in one
// process-wide registry keyed by the object's address, so any raw pointer to an object can be
// wrapped at any time and joins the count its other handles share. Only objects made by the
// counted allocator are ever deleted. Main thread only: nothing here is locked.

#include "Libs/Nvwa/debug_new.h"
#include "Main/Types/QTypes.h"

// Finds (or appends with count 0) the registry node of an address; returns its count.
// Nodes are never removed: a later object at the same address goes on with the old node.
S32* SxRegistryLookup(const void* object);
// How many registry nodes exist: each is one live block of the counted allocator for good.
S32 SxRegistryNodeCount();

template <class T>
class Sx
{
public:
    Sx() = default;
    Sx(T* object) { Attach(object); }
    // A reference that never deletes the object, whatever block it lies in: for records embedded
    // in another object or in a container's storage.
    static Sx Borrowed(T* object)
    {
        Sx held;
        held.object_ = object;
        return held;
    }
    // What a handle made from an object holds besides the address: the object's count in the
    // registry and whether the object is counted. Both stay the same for the object's life, so
    // an object that hands out handles of itself often may look them up once.
    struct Share
    {
        S32* counter = nullptr;
        BIT counted = false;
    };
    static Share ShareOf(T* object) { return object ? Share{SxRegistryLookup(object), DebugNewIsCounted(object)} : Share{}; }
    // The same handle as Sx(object), from the object's share looked up before.
    Sx(T* object, const Share& share)
    {
        if (!object || !share.counter)
            return;
        object_ = object;
        counter_ = share.counter;
        uncounted_ = !share.counted;
        ++*counter_;
    }
    Sx(const Sx& other) : object_(other.object_), counter_(other.counter_), uncounted_(other.uncounted_)
    {
        if (object_ && counter_)
            ++*counter_;
    }
    // A move hands the share over: the count does not change and the source is left empty.
    Sx(Sx&& other) noexcept : object_(other.object_), counter_(other.counter_), uncounted_(other.uncounted_)
    {
        other.object_ = nullptr, other.counter_ = nullptr, other.uncounted_ = true;
    }
    ~Sx() { Drop(); }

    Sx& operator=(Sx&& other) noexcept
    {
        if (&other == this)
            return *this;
        // Taken first: dropping the old object may destroy the source.
        T* object = other.object_;
        S32* counter = other.counter_;
        const BIT uncounted = other.uncounted_;
        other.object_ = nullptr, other.counter_ = nullptr, other.uncounted_ = true;
        Drop();
        object_ = object, counter_ = counter, uncounted_ = uncounted;
        return *this;
    }

    Sx& operator=(const Sx& other)
    {
        if (&other == this || other.object_ == object_)
            return *this;
        // The new share is taken before the old one goes: dropping it may destroy the source.
        T* object = other.object_;
        S32* counter = other.counter_;
        const BIT uncounted = other.uncounted_;
        if (object && counter)
            ++*counter;
        Drop();
        object_ = object;
        counter_ = counter;
        uncounted_ = uncounted;
        return *this;
    }

    Sx& operator=(T* object)
    {
        if (!object) {
            Release();
            return *this;
        }
        if (object == object_)
            return *this;
        if (Drop())
            counter_ = nullptr;
        Attach(object);
        return *this;
    }

    // Gives up this handle's share and leaves it empty.
    void Release()
    {
        Drop();
        object_ = nullptr;
        counter_ = nullptr;
        uncounted_ = true;
    }

    // Exchanges two handles; no count changes.
    friend void swap(Sx& a, Sx& b) noexcept
    {
        T* const object = a.object_;
        S32* const counter = a.counter_;
        const BIT uncounted = a.uncounted_;
        a.object_ = b.object_, a.counter_ = b.counter_, a.uncounted_ = b.uncounted_;
        b.object_ = object, b.counter_ = counter, b.uncounted_ = uncounted;
    }

    T* Get() const { return object_; }
    T* operator->() const { return object_; }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    BIT IsCounted() const { return !uncounted_; }
    // The shared count, or 0 for an empty handle.
    S32 Count() const { return counter_ ? *counter_ : 0; }
    // Where the shared count lives (null for an empty handle): for cache hints.
    const void* CountAddress() const { return counter_; }
    // What a handle holds, without a share of its own: a table may keep it beside a key so that
    // a look-up makes the handle without reading the object the handle lives in. FromParts gives
    // what copying the handle gives, as long as the handle the parts came from holds them.
    struct Parts
    {
        T* object = nullptr;
        S32* counter = nullptr;
        BIT uncounted = true;
    };
    Parts PartsOf() const { return {object_, counter_, uncounted_}; }
    static Sx FromParts(const Parts& parts)
    {
        Sx held;
        held.object_ = parts.object, held.counter_ = parts.counter, held.uncounted_ = parts.uncounted;
        if (held.object_ && held.counter_)
            ++*held.counter_;
        return held;
    }
    // A cache hint for a walk that will copy this handle soon: the copy changes the count.
    void PrefetchCount() const
    {
        if (counter_)
            __builtin_prefetch(counter_, 1);
    }

private:
    void Attach(T* object)
    {
        if (!object) {
            object_ = nullptr, counter_ = nullptr, uncounted_ = true;
            return;
        }
        object_ = object;
        counter_ = SxRegistryLookup(object);
        uncounted_ = !DebugNewIsCounted(object);
        ++*counter_;
    }

    // Drops this handle's share; true when that deleted the object.
    BIT Drop()
    {
        if (uncounted_ || !counter_ || *counter_ <= 0)
            return false;
        if (--*counter_ != 0 || !object_)
            return false;
        // Only counted blocks reach this point; the compiler cannot see that test.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wfree-nonheap-object"
        delete object_;
#pragma GCC diagnostic pop
        return true;
    }

    T* object_ = nullptr;
    S32* counter_ = nullptr;
    BIT uncounted_ = true;
};
