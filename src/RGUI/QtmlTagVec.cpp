#include "RGUI/QtmlTagVec.h"

#include "RGUI/IQtmlTag.h"

QtmlTagVec::QtmlTagVec() : items_(std::make_shared<List>()) {}

QtmlTagVec::QtmlTagVec(const QtmlTagVec& other) : items_(std::make_shared<List>(*other.items_)) {}

QtmlTagVec& QtmlTagVec::operator=(const QtmlTagVec& other)
{
    if (shared_)
        items_ = other.items_;
    else if (items_ != other.items_)
        *items_ = *other.items_;
    return *this;
}

QtmlTagVec::~QtmlTagVec() = default;

void QtmlTagVec::Borrow(const QtmlTagVec& owner)
{
    items_ = owner.items_;
    shared_ = true;
}

void QtmlTagVec::ReleaseOwned()
{
    if (!shared_) {
        // Moved out first: a child's destructor may look at this list while it goes.
        List gone;
        gone.swap(*items_);
    }
}
