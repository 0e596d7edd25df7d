#pragma once
// The bookkeeping shared by a store's sections and a section's keys: elements held through Sx
// in creation order, with a hash index from each name to its creation position. Lookups and
// additions take constant time, so a file's worth of names is read in time proportional to its
// size; the list in name order (bytewise, unsigned, a prefix first) is sorted when asked for
// after a change.

#include "Fwk/Config/ConfigNameHash.h"
#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"

#include <algorithm>
#include <unordered_map>
#include <string_view>
#include <vector>

template <class T>
class CConfigNamedList
{
public:
    Sx<T> Find(std::string_view name) const
    {
        const auto it = index_.find(name);
        return it == index_.end() ? Sx<T>() : byCreation_[it->second];
    }

    // The element of that name; `make` builds a new one, appended to the creation order.
    template <class Make>
    Sx<T> FindOrAdd(std::string_view name, Make make)
    {
        if (const auto it = index_.find(name); it != index_.end())
            return byCreation_[it->second];
        Sx<T> element = make();
        byCreation_.push_back(element);
        // The key views the element's own name, which lives as long as the element.
        index_.emplace(std::string_view(element->GetName()), static_cast<U32>(byCreation_.size() - 1));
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
        byCreation_.resize(kept);
        index_.clear();
        for (std::size_t i = 0; i < byCreation_.size(); ++i)
            index_.emplace(std::string_view(byCreation_[i]->GetName()), static_cast<U32>(i));
        byNameStale_ = true;
    }

    void Clear()
    {
        index_.clear();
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
    std::unordered_map<std::string_view, U32, ConfigNameHash> index_;
    std::vector<Sx<T>> byCreation_;
    mutable std::vector<Sx<T>> byName_;
    mutable BIT byNameStale_ = false;
};
