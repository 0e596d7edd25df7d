#pragma once
// The named list as it was before its index became a tree: a sorted vector with an insertion per
// new name (quadratic over a file's worth of names). Kept as the reference the new list must
// match operation for operation.

#include "Main/Types/QTypes.h"
#include "RGUI/Sx/Sx.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

template <class T>
class OldConfigNamedList
{
public:
    Sx<T> Find(std::string_view name) const
    {
        const std::size_t i = LowerBound_(name);
        if (i < byName_.size() && byName_[i]->GetName() == name)
            return byName_[i];
        return {};
    }

    // The element of that name; `make` builds a new one, appended to the creation order.
    template <class Make>
    Sx<T> FindOrAdd(std::string_view name, Make make)
    {
        const std::size_t i = LowerBound_(name);
        if (i < byName_.size() && byName_[i]->GetName() == name)
            return byName_[i];
        Sx<T> element = make();
        byCreation_.push_back(element);
        byName_.insert(byName_.begin() + static_cast<std::ptrdiff_t>(i), element);
        creationIndex_.insert(creationIndex_.begin() + static_cast<std::ptrdiff_t>(i),
                              static_cast<U32>(byCreation_.size() - 1));
        return element;
    }

    // Removes every element the predicate holds for.
    template <class Predicate>
    void RemoveIf(Predicate remove)
    {
        for (std::size_t i = byName_.size(); i-- > 0;)
            if (remove(*byName_[i]))
                RemoveAt_(i);
    }

    void Clear()
    {
        byName_.clear();
        creationIndex_.clear();
        byCreation_.clear();
    }

    std::size_t Size() const { return byCreation_.size(); }
    BIT Empty() const { return byCreation_.empty(); }
    const std::vector<Sx<T>>& ByName() const { return byName_; }
    const std::vector<Sx<T>>& ByCreation() const { return byCreation_; }

private:
    std::size_t LowerBound_(std::string_view name) const
    {
        const auto it = std::lower_bound(byName_.begin(), byName_.end(), name,
                                         [](const Sx<T>& e, std::string_view n) { return std::string_view(e->GetName()) < n; });
        return static_cast<std::size_t>(it - byName_.begin());
    }

    void RemoveAt_(std::size_t i)
    {
        const U32 c = creationIndex_[i];
        byCreation_.erase(byCreation_.begin() + c);
        creationIndex_.erase(creationIndex_.begin() + static_cast<std::ptrdiff_t>(i));
        byName_.erase(byName_.begin() + static_cast<std::ptrdiff_t>(i));
        for (U32& index : creationIndex_)
            if (index >= c)
                --index;
    }

    std::vector<Sx<T>> byName_;
    std::vector<U32> creationIndex_;
    std::vector<Sx<T>> byCreation_;
};
