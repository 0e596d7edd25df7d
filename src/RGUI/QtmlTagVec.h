#pragma once
// A tag's list of child tags. The owning tag makes its own list; a popup window or an alias
// borrows another tag's list and shares ownership of it, so a borrowed list never outlives its
// owner's storage. Assignment copies the elements into an owned list and only re-points a
// borrowed one. The list itself is made at its first use that needs one: most tags hold no popup
// rows, and a list row holds no children until it first shows.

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

    List& Items() { return Made_(); }
    const List& Items() const { return items_ ? *items_ : Empty_(); }
    std::size_t Size() const { return items_ ? items_->size() : 0; }
    // Bounds-tested: a position beyond the list raises the standard out-of-range error.
    const Sx<IQtmlTag>& At(std::size_t position) const { return Items().at(position); }
    void Append(const Sx<IQtmlTag>& tag) { Made_().push_back(tag); }
    // Releases every reference of an owned list; a borrowed list is left to its owner.
    void ReleaseOwned();
    // The same, and an owned list that no other tag borrows goes too.
    void Discard();

private:
    List& Made_() const;
    static const List& Empty_();

    // Mutable: a borrower makes the owner's list, so that both hold the same one.
    mutable std::shared_ptr<List> items_;
    BIT shared_ = false;
};
