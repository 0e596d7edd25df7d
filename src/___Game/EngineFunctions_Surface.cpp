/*
 * Keeps script-made bitmaps in one table and hands out handles that are checked on every use.
 * Creation charges a surface to the byte budget and puts it in a slot; deletion empties the slot
 * at once but only moves the bitmap to a waiting list. EndFrame destroys that list, and only then
 * do the bytes return to the budget.
 */
#include "___Game/EngineFunctions_Surface.h"

#include "Fwk/Log.h"
#include "Main/Engine/DestroyIfAlive.h"
#include "Main/Engine/Render/CRender.h"

#include <allegro.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr U32 LastDrawOperation = 162;

// A slot keeps its generation when freed, so an old handle never names its next surface.
struct Slot
{
    // Null marks a free slot, which SlotOf treats as naming nothing.
    BITMAP* bitmap = nullptr;
    U32 generation = 0;
};

struct Table
{
    std::vector<Slot> slots;
    std::vector<U32> freeSlots;
    std::vector<BITMAP*> waiting;
    U64 bytes = 0; // of the live and the waiting surfaces
    U64 budget = EngineSurfaces::DefaultByteBudget;
    BIT refusalLogged = false; // since the last creation that succeeded
};

Table& Surfaces()
{
    static Table table;
    return table;
}

// Slot + 1 in the low 32 bits, the generation above.
S64 HandleOf(U32 slot, U32 generation) { return S64(U64(generation) << 32 | (U64(slot) + 1)); }

// The pointer leads into the vector and is invalid once surface_create adds a slot, so it must not
// be kept. Slot 0 of generation 1 has the handle 4294967297; after a deletion its next surface
// gets 8589934593, and the old number no longer matches.
Slot* SlotOf(S64 handle)
{
    Table& t = Surfaces();
    const U64 low = U64(handle) & 0xFFFFFFFFu;
    if (low == 0 || low > t.slots.size())
        return nullptr;
    Slot& slot = t.slots[low - 1];
    return slot.bitmap && slot.generation == U32(U64(handle) >> 32) ? &slot : nullptr;
}

U64 BytesOf(U64 w, U64 h) { return w * h * 4; }

void Free(BITMAP* bitmap)
{
    if (!bitmap)
        return;
    Table& t = Surfaces();
    // The size must be read before the bitmap is destroyed; the min keeps the unsigned count from
    // wrapping below zero.
    t.bytes -= std::min(t.bytes, BytesOf(U64(bitmap->w), U64(bitmap->h)));
    DestroyBitmapRef(bitmap);
}

} // namespace

S64 surface_create(U32 W, U32 H)
{
    if (W < 1 || W > EngineSurfaces::MaxSide || H < 1 || H > EngineSurfaces::MaxSide)
        return 0;
    Table& t = Surfaces();
    const U64 bytes = BytesOf(W, H);
    // Waiting surfaces still count, so replacing a surface within a frame needs room for both. An
    // 8192 x 8192 surface takes 256 MiB, and four of them exactly fill the default budget.
    if (t.bytes + bytes > t.budget) {
        if (!t.refusalLogged)
            LogLine("surface_create(" + std::to_string(W) + ", " + std::to_string(H) +
                    "): refused: the surfaces alive would take more than the " + std::to_string(t.budget >> 20) +
                    " MiB of their budget ([Limits] SurfaceMemoryMiB).");
        t.refusalLogged = true;
        return 0;
    }
    BITMAP* bitmap = create_bitmap_ex(32, S32(W), S32(H));
    if (!bitmap)
        return 0;
    t.bytes += bytes;
    t.refusalLogged = false;
    U32 slot;
    if (!t.freeSlots.empty()) {
        slot = t.freeSlots.back();
        t.freeSlots.pop_back();
    } else {
        slot = U32(t.slots.size());
        // New slots start at generation 1; reused ones keep the number surface_delete raised.
        t.slots.push_back({nullptr, 1});
    }
    t.slots[slot].bitmap = bitmap;
    return HandleOf(slot, t.slots[slot].generation);
}

void surface_delete(S64 surface)
{
    Slot* slot = SlotOf(surface);
    // During shutdown the surface stays in its slot, where EngineSurfaces::Shutdown finds and
    // frees it.
    if (!slot || IsShuttingDown())
        return;
    Table& t = Surfaces();
    t.waiting.push_back(slot->bitmap);
    slot->bitmap = nullptr;
    ++slot->generation;
    t.freeSlots.push_back(U32(slot - t.slots.data()));
}

void surface_render(S64 surface, S32 x1, S32 y1, U32 color, U32 mode, U32 flags, U32 flip)
{
    const Slot* slot = SlotOf(surface);
    if (!slot || mode > LastDrawOperation)
        return;
    CRender::DrawBitmap(slot->bitmap, x1, y1, color, mode, flags, flip);
}

BITMAP* EngineSurfaces::Find(S64 handle)
{
    const Slot* slot = SlotOf(handle);
    return slot ? slot->bitmap : nullptr;
}

U32 EngineSurfaces::LiveCount()
{
    U32 n = 0;
    for (const Slot& slot : Surfaces().slots)
        n += slot.bitmap != nullptr;
    return n;
}

U32 EngineSurfaces::WaitingCount() { return U32(Surfaces().waiting.size()); }

// Lowering the budget frees nothing; it only makes later creations fail until enough bytes are
// released.
void EngineSurfaces::SetByteBudget(U64 bytes) { Surfaces().budget = bytes; }
U64 EngineSurfaces::ByteBudget() { return Surfaces().budget; }
U64 EngineSurfaces::Bytes() { return Surfaces().bytes; }

void EngineSurfaces::EndFrame()
{
    Table& t = Surfaces();
    for (BITMAP* bitmap : t.waiting)
        Free(bitmap);
    t.waiting.clear();
}

void EngineSurfaces::Shutdown()
{
    EndFrame();
    Table& t = Surfaces();
    for (Slot& slot : t.slots)
        Free(slot.bitmap);
    // Dropping the slots drops their generations as well, and new slots begin at 1 again, so no
    // handle may be kept across this call.
    t.slots.clear();
    t.freeSlots.clear();
}
