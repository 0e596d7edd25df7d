#pragma once
// A tag's snapshot as it was kept before it held only the fields change detection compares: a
// copy of the tag's class made once by its copy constructor, then refreshed with the whole base
// part, without children or references; and the comparison against it. Kept as the reference the
// lean snapshot is compared against; the snapshot handle here is the test's own, not the tag's.

#include "RGUI/TQtmlTags.h"
#include "RGUI/TQtmlTagsEdit.h"

#include <typeinfo>

namespace OldTagSnapshot
{
inline void Strip(IQtmlTag& shot)
{
    shot.snapshot.Release();
    shot.children.ReleaseOwned();
    shot.popupChildren.ReleaseOwned();
    shot.parent = nullptr;
    shot.cloneSource = nullptr;
    shot.lastClone.Release();
    shot.listEntry.Release();
    shot.listBinding.Release();
    shot.popupWindow.Release();
    shot.rowTemplate.Release();
    shot.rowSource1.Release();
    shot.rowSource2.Release();
    shot.rowRoot.Release();
    shot.rowNode.Release();
    shot.registrySlot = -1;
    shot.registerPending = false;
}

template <class Derived>
void Take(const Derived& tag, Sx<IQtmlTag>& shot)
{
    const BIT fresh = !shot || shot.Count() == 0;
    if (fresh)
        shot = Sx<IQtmlTag>(new Derived(tag));
    else
        static_cast<IQtmlTag&>(*shot) = tag;
    Strip(*shot);
    if (fresh)
        static_cast<Derived&>(*shot).OnSnapshot();
}

template <class... T>
struct ClassList
{
    // The old snapshot of a tag of one of the classes into `shot`; false for another class.
    static BIT Snapshot(const IQtmlTag& tag, Sx<IQtmlTag>& shot)
    {
        return ((typeid(tag) == typeid(T) ? (Take(static_cast<const T&>(tag), shot), true) : false) || ...);
    }
};
using Classes = ClassList<Tfolder, Tcustom, Twin, Ttable, Tbig, Texp, Tdiv, Tstate, Tmulti, Titem, Tcheck, Tradio, Tif,
                          Ttool, Tbmp, Timg, Ticon, Trect, Trectfill, Tdock, Ttext, Tbar, Ttrack, Tsub, Tnext, Ttree,
                          Tedit, Tline, Trsz, Tarea>;

inline BIT Snapshot(const IQtmlTag& tag, Sx<IQtmlTag>& shot) { return Classes::Snapshot(tag, shot); }

// The comparison of the tag against the old snapshot (a tag without one counts as changed).
inline BIT Differs(IQtmlTag& tag, const Sx<IQtmlTag>& shot, S32 childCountAtShot)
{
    if (tag.changed || !shot)
        return true;
    IQtmlTag& was = *shot;
    return tag.Enabled() != was.Enabled() || tag.Visible() != was.Visible() || tag.visualState != was.visualState ||
           tag.rect != was.rect || S32(tag.children.Size()) != childCountAtShot;
}
} // namespace OldTagSnapshot
