// List rows: the light copy of an item template that the list view makes for each shown entry,
// filled with its cells when it first lies on the screen; and the sprite an image cell shows.

#include "RGUI/CRavenGUI.h"
#include "RGUI/TQtmlTags.h"

Sx<IQtmlTag> Titem::CopyItem(IQtmlTag* newParent)
{
    Sx<IQtmlTag> made(new Titem(*this));
    Titem& row = static_cast<Titem&>(*made);
    row.parent = newParent;
    // One registry slot belongs to one tag.
    row.registrySlot = -1;
    row.registerPending = true;
    row.lastClone.Release();
    row.children.ReleaseOwned();
    row.snapshot.Release();
    row.Snapshot();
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
