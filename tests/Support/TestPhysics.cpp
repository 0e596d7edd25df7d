/*
 * Builds physics data from plain line lists and registers it without a file on disk. Register
 * parks the data in Pending, installs a handler source whose handler gives out that object, and
 * asks CGameDataMaster to make a record. Pending is shared by all calls, so registrations must run
 * one at a time.
 */
#include "Support/TestPhysics.h"

#include "Libs/Nvwa/debug_new.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_FileTypeClasses/IQuilmFileHandler.h"

#include <string>

namespace testphysics
{
namespace
{
// Hands out the data being registered, whatever the record.
Sx<DPhysics> Pending;

class PhysicsHandler : public IQuilmFileHandler
{
public:
    Sx<IGameData> Make(const Sx<CFileInfo>&, INT) override { return Sx<IGameData>(Pending.Get()); }
    Sx<IGameData> Load(const Sx<CFileInfo>&, INT) override { return {}; }
};

Sx<IQuilmFileHandler> Handlers(U32) { return Sx<IQuilmFileHandler>(SITE_NEW PhysicsHandler()); }

constexpr U32 PhysicsType = 8;
} // namespace

Sx<DPhysicsSet> Shape(U32 w, U32 h, const std::vector<Line>& lines)
{
    Sx<DPhysicsSet> shape(SITE_NEW DPhysicsSet(w, h));
    for (const Line& l : lines) {
        Sx<DPhysicsItem> item(SITE_NEW DPhysicsItem());
        item->x1 = l.x1, item->y1 = l.y1, item->x2 = l.x2, item->y2 = l.y2;
        item->value = l.value;
        shape->items.push_back(item);
    }
    return shape;
}

Sx<DPhysics> Physics(U32 cw, U32 ch, const std::vector<Sx<DPhysicsSet>>& shapes)
{
    Sx<DPhysics> physics(SITE_NEW DPhysics());
    physics->SetCellSize(cw, ch);
    for (const Sx<DPhysicsSet>& shape : shapes)
        physics->AddSet(shape);
    return physics;
}

QGEID Register(const Sx<DPhysics>& physics, const LUCID& id)
{
    static S32 serial = 0;
    // Set before Make, since the handler gives out whatever Pending holds at that moment.
    Pending = physics;
    CGameDataMaster::SetHandlerSource(&Handlers);
    // The serial gives each call its own path, test-physics-1.qpt and then test-physics-2.qpt, so
    // records do not share a name.
    const std::string path = "memory/test-physics-" + std::to_string(++serial) + ".qpt";
    const QGEID handle = CGameDataMaster::Make(checked_string(path), PhysicsType, 0, 0, id);
    CGameDataMaster::SetHandlerSource(nullptr);
    // Pending is static and would otherwise keep its reference after the call.
    Pending.Release();
    return handle;
}
} // namespace testphysics
