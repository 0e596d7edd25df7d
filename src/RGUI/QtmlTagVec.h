#pragma once
// A tag's list of child tags. The owning tag makes its own list; a popup window or an alias
// borrows another tag's list and shares ownership of it, so a borrowed list never outlives its
// owner's storage. Assignment copies the elements into an owned list and only re-points a
// borrowed one.

#include "RGUI/Sx/Sx.h"

#include <memory>
#include <vector>

class IQtmlTag;

class QtmlTagVec
{
public:
    using List = std::vector<Sx<IQtmlTag>>;

    QtmlTagVec();
    QtmlTagVec(const QtmlTagVec& other);
    QtmlTagVec& operator=(const QtmlTagVec& other);
    ~QtmlTagVec();

    // Makes this list an alias of the owner's.
    void Borrow(const QtmlTagVec& owner);
    BIT IsShared() const { return shared_; }

    List& Items() { return *items_; }
    const List& Items() const { return *items_; }
    std::size_t Size() const { return items_->size(); }
    // Bounds-tested: a position beyond the list raises the standard out-of-range error.
    const Sx<IQtmlTag>& At(std::size_t position) const { return items_->at(position); }
    void Append(const Sx<IQtmlTag>& tag) { items_->push_back(tag); }
    // Releases every reference of an owned list; a borrowed list is left to its owner.
    void ReleaseOwned();

private:
    std::shared_ptr<List> items_;
    BIT shared_ = false;
};
