#pragma once
// Lookups in tag trees built by the tag class tests.

#include "RGUI/IQtmlTag.h"

#include <gtest/gtest.h>

#include <string>

// A tag found by its value among the descendants of a tree, depth first.
inline IQtmlTag* Find(IQtmlTag& at, const std::string& id)
{
    if (at.tagId == id)
        return &at;
    for (std::size_t i = 0; i < at.children.Size(); ++i)
        if (IQtmlTag* found = Find(*at.children.At(i), id))
            return found;
    return nullptr;
}

template <class T>
T& As(IQtmlTag* tag)
{
    EXPECT_NE(tag, nullptr);
    return dynamic_cast<T&>(*tag);
}
