#pragma once
// The bookkeeping shared by a store's sections and a section's keys: elements held through Sx
// in creation order and, once there are more than a few, an open-addressed hash index of their
// creation positions. Lookups and additions take constant time, so a file's worth of names is
// read in time proportional to its size; the list in name order (bytewise, unsigned, a prefix
// first) is sorted when asked for after a change.

#include "Fwk/Config/ConfigNameHash.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"

#include <algorithm>
#include <string_view>
#include <vector>

template <class T>
class CConfigNamedList
{
public:
    // Up to this many elements a lookup reads them in turn; beyond, the index answers.
    static constexpr std::size_t IndexFrom = 8;

    Sx<T> Find(std::string_view name) const
    {
        const std::size_t at = Position_(name);
        return at == NotFound ? Sx<T>() : byCreation_[at];
    }

    // The element of that name; `make` builds a new one, appended to the creation order.
    template <class Make>
    Sx<T> FindOrAdd(std::string_view name, Make make)
    {
        if (const std::size_t at = Position_(name); at != NotFound)
            return byCreation_[at];
        Sx<T> element = make();
        byCreation_.push_back(element);
        const U32 position = static_cast<U32>(byCreation_.size() - 1);
        if (!slots_.empty() && (byCreation_.size() + 1) * 2 <= slots_.size()) {
            Place_(ConfigNameHash()(element->GetName()), position);
        } else if (!slots_.empty()) {
            Grow_();
            Place_(ConfigNameHash()(element->GetName()), position);
        } else if (byCreation_.size() > IndexFrom) {
            Reindex_();
        }
        byNameStale_ = true;
        return element;
    }

    // Removes every element the predicate holds for, in one pass.
    template <class Predicate>
    void RemoveIf(Predicate remove)
    {
        std::size_t kept = 0;
        for (std::size_t i = 0; i < byCreation_.size(); ++i)
            if (!remove(*byCreation_[i]))
                byCreation_[kept++] = byCreation_[i];
        if (kept == byCreation_.size())
            return;
        slots_.clear();
        byCreation_.resize(kept);
        if (byCreation_.size() > IndexFrom)
            Reindex_();
        byNameStale_ = true;
    }

    void Clear()
    {
        slots_.clear();
        byName_.clear();
        byCreation_.clear();
        byNameStale_ = false;
    }

    std::size_t Size() const { return byCreation_.size(); }
    BIT Empty() const { return byCreation_.empty(); }
    // Valid until the list changes.
    const std::vector<Sx<T>>& ByName() const
    {
        if (byNameStale_) {
            byName_ = byCreation_;
            std::sort(byName_.begin(), byName_.end(), [](const Sx<T>& a, const Sx<T>& b) {
                return std::string_view(a->GetName()) < std::string_view(b->GetName());
            });
            byNameStale_ = false;
        }
        return byName_;
    }
    const std::vector<Sx<T>>& ByCreation() const { return byCreation_; }

private:
    static constexpr std::size_t NotFound = ~std::size_t(0);

    std::size_t Position_(std::string_view name) const
    {
        if (slots_.empty()) {
            for (std::size_t i = 0; i < byCreation_.size(); ++i)
                if (std::string_view(byCreation_[i]->GetName()) == name)
                    return i;
            return NotFound;
        }
        const U32 hash = U32(ConfigNameHash()(name));
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const U64 slot = slots_[at];
            if (slot == 0)
                return NotFound;
            const std::size_t position = std::size_t(U32(slot) - 1);
            if (U32(slot >> 32) == hash && std::string_view(byCreation_[position]->GetName()) == name)
                return position;
        }
    }

    // A slot holds the name's hash above and its creation position + 1 below; 0 is a free slot.
    void Place_(std::size_t hash, U32 position)
    {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = U32(hash) & mask;
        while (slots_[at] != 0)
            at = (at + 1) & mask;
        slots_[at] = U64(U32(hash)) << 32 | (U64(position) + 1);
    }

    // At most half the slots are taken.
    std::size_t IndexSize_() const
    {
        std::size_t size = 16;
        while (size < byCreation_.size() * 4)
            size *= 2;
        return size;
    }

    // A larger index from the slots of the old one, whose hashes they keep: no name is hashed
    // or read again. The newest element is placed by the caller.
    void Grow_()
    {
        const std::vector<U64> old = std::move(slots_);
        slots_.assign(IndexSize_(), 0);
        for (const U64 slot : old)
            if (slot != 0)
                Place_(std::size_t(slot >> 32), U32(slot) - 1);
    }

    void Reindex_()
    {
        slots_.assign(IndexSize_(), 0);
        for (std::size_t i = 0; i < byCreation_.size(); ++i)
            Place_(ConfigNameHash()(byCreation_[i]->GetName()), static_cast<U32>(i));
    }

    std::vector<U64> slots_;
    std::vector<Sx<T>> byCreation_;
    mutable std::vector<Sx<T>> byName_;
    mutable BIT byNameStale_ = false;
};
