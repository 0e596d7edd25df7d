#include "RGUI/QtmlWalkHints.h"

#include "RGUI/IQtmlTag.h"

#include <initializer_list>
#include <vector>

namespace
{
// Lines noted at the most (256 KiB of them, half a common L2): a walk over more (long lists) is
// hinted in part rather than pushing its own first lines out again.
constexpr std::size_t MaxNoted = 4096;

std::vector<const void*> Last, Current;

void Add(std::initializer_list<const void*> lines)
{
    if (Current.size() + lines.size() > MaxNoted)
        return;
    for (const void* line : lines)
        if (line)
            Current.push_back(line);
}

template <class T>
const void* DataOf(const std::vector<T>& v, std::size_t index = 0)
{
    return index < v.size() ? v.data() + index : nullptr;
}
} // namespace

namespace QtmlWalkHints
{
void Note(const Sx<IQtmlTag>& handle)
{
    if (!handle)
        return;
    const IQtmlTag& tag = *handle;
    // The first two properties are the enabled and visible flags that every pass reads.
    Add({handle.CountAddress(), &tag, &tag.rect, &tag.children, &tag.visualState, &tag.passive,
         DataOf(tag.children.Items()), DataOf(tag.properties), DataOf(tag.properties, 1)});
}

void Warm()
{
    for (const void* line : Last)
        __builtin_prefetch(line);
    Last.swap(Current);
    Current.clear();
    if (Current.capacity() < Last.size())
        Current.reserve(Last.size());
}
} // namespace QtmlWalkHints
