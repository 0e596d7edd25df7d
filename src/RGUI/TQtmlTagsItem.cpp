// List rows: the light copy of an item template that the list view makes for each shown entry,
// filled with its cells when it first lies on the screen; and the sprite an image cell shows.

#include "RGUI/CRavenGUI.h"
#include "RGUI/TQtmlTags.h"

#include <new>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define QUILM_ITEM_BLOCKS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUILM_ITEM_BLOCKS_SANITIZED 1
#endif
#endif

namespace
{
// Off under the address sanitizer, whose view of every release reuse would hide.
#ifdef QUILM_ITEM_BLOCKS_SANITIZED
constexpr BIT ReuseItemBlocks = false;
#else
constexpr BIT ReuseItemBlocks = true;
#endif

struct ItemBlocks
{
    std::vector<void*> kept; // blocks of items let go, in the order they went
    std::size_t next = 0;    // the first not yet taken again
    S32 scopes = 0;
};
thread_local ItemBlocks Blocks;
} // namespace

Titem::BlockReuse::BlockReuse() { ++Blocks.scopes; }

Titem::BlockReuse::~BlockReuse()
{
    if (--Blocks.scopes != 0)
        return;
    for (std::size_t i = Blocks.next; i < Blocks.kept.size(); ++i)
        ::operator delete(Blocks.kept[i]);
    std::vector<void*>().swap(Blocks.kept);
    Blocks.next = 0;
}

void* Titem::operator new(std::size_t size)
{
    if (size == sizeof(Titem) && Blocks.next < Blocks.kept.size())
        return Blocks.kept[Blocks.next++];
    return ::operator new(size);
}

void Titem::operator delete(void* block, std::size_t size) noexcept
{
    if (ReuseItemBlocks && block != nullptr && Blocks.scopes > 0 && size == sizeof(Titem)) {
        try {
            Blocks.kept.push_back(block);
            return;
        } catch (const std::bad_alloc&) {
        }
    }
    ::operator delete(block);
}

Sx<IQtmlTag> Titem::CopyItem(IQtmlTag* newParent)
{
    Titem* copy;
    {
        const RowCopyScope rowCopy;
        copy = new Titem(*this);
    }
    Sx<IQtmlTag> made(copy);
    Titem& row = *copy;
    row.parent = newParent;
    // One registry slot belongs to one tag.
    row.registrySlot = -1;
    row.registerPending = true;
    row.DeferSnapshot_();
    if (row.cloneSource != nullptr)
        row.cloneSource->lastClone = made;
    row.rowPending = true;
    return made;
}

Sx<IQtmlTag> Titem::FillItem(IQtmlTag*)
{
    const Sx<IQtmlTag> self(this);
    if (rowTemplate)
        for (std::size_t i = 0; i < rowTemplate->children.Size(); ++i)
            if (const Sx<IQtmlTag> child = rowTemplate->children.At(i))
                children.Append(child->Clone(this));
    if (cloneSource != nullptr)
        cloneSource->lastClone = self;
    CRavenGUI::FillListRowCells(self, Sx<IQtmlTag>(rowSource1.Get()), Sx<IQtmlTag>(rowSource2.Get()), rowRoot,
                                rowNode, rowNumber);
    rowPending = false;
    Snapshot();
    return self;
}

void Tbmp::SetSprite(const Sx<CSpriteInstance>& instance)
{
    if (instance.Get() != sprite.Get())
        sprite = instance;
    if (sprite && sprite.Count() != 0)
        sprite->SetOwner(this);
}

Tbmp::~Tbmp()
{
    Unregister();
    if (sprite && sprite->GetOwner() == this)
        sprite->SetOwner(nullptr);
}
