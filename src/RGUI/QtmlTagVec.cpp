/*
 * Keeps child tags behind a shared pointer that stays null until a list is needed. The shared_
 * flag decides whether assignment copies elements or re-points, and whether a release empties
 * anything.
 */
#include "RGUI/QtmlTagVec.h"

#include "RGUI/IQtmlTag.h"

QtmlTagVec::QtmlTagVec() = default;

QtmlTagVec::QtmlTagVec(const QtmlTagVec& other)
{
    // The copy owns a separate list, even when the source is a borrower.
    if (other.Size() != 0)
        items_ = std::make_shared<List>(*other.items_);
}

QtmlTagVec& QtmlTagVec::operator=(const QtmlTagVec& other)
{
    if (shared_) {
        (void)other.Made_();
        // Made beforehand, so both sides hold one list even if it was empty.
        items_ = other.items_;
    } else if (items_ != other.items_) {
        if (other.Size() != 0)
            Made_() = *other.items_;
        else if (items_)
            items_->clear();
    }
    return *this;
}

QtmlTagVec::~QtmlTagVec() = default;

QtmlTagVec::List& QtmlTagVec::Made_() const
{
    if (!items_)
        items_ = std::make_shared<List>();
    return *items_;
}

const QtmlTagVec::List& QtmlTagVec::Empty_()
{
    static const List empty;
    return empty;
}

void QtmlTagVec::Borrow(const QtmlTagVec& owner)
{
    (void)owner.Made_();
    items_ = owner.items_;
    shared_ = true;
}

void QtmlTagVec::ReleaseOwned()
{
    if (!shared_ && items_) {
        // Moved out first: a child's destructor may look at this list while it goes.
        List gone;
        gone.swap(*items_);
    }
}

void QtmlTagVec::Discard()
{
    ReleaseOwned();
    // A count of 1 means no borrower; otherwise the emptied list stays common to all holders.
    if (!shared_ && items_.use_count() == 1)
        items_.reset();
}
