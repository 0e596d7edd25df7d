#pragma once
// The level tick's walks as they ran before objects whose engines leave a message without effect
// were made current in place of a visit: every entry of the merged id-order walk is held and
// visited, and passes 2 and 3 send their message to every filled engine slot of every object.
// Kept as the reference for the comparison tests.

#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

namespace oldpasses
{
template <class Visit>
void VisitInIdOrder(BLevel& level, Visit&& visit)
{
    std::size_t i = 0, j = 0;
    for (;;) {
        const BIT haveObject = i < level.activeById.size();
        const BIT haveOther = j < level.otherLayers.size();
        if (!haveObject && !haveOther)
            return;
        const BIT takeOther = haveOther && (!haveObject || U32(level.activeById[i]->GetOrderKey()) >=
                                                               U32(level.otherLayers[j]->GetOrderKey()));
        const Sx<ILevelLayer> layer = takeOther ? level.otherLayers[j++] : level.activeById[i++];
        if (layer)
            visit(*layer);
    }
}

// The object made current, then each slot in order, read again after every message.
template <class Send>
void FanOut(BLevelObject& object, Send&& send)
{
    object.MakeCurrent();
    for (U32 i = 0; i < BLevelObject::EngineCount + BLevelObject::InheritedCount; ++i) {
        const EngineSlot& slot = object.GetEngineSlot(i);
        if (slot.engine && (!slot.engine.IsCounted() || slot.engine.Count() > 0))
            send(*slot.engine, slot.data);
    }
}

// Passes 2 and 3 as they were; any other layer gets its own pass.
inline void Pass2(ILevelLayer& layer)
{
    if (BLevelObject* o = layer.AsLevelObject())
        FanOut(*o, [](BLevelObjectEngine& engine, void* data) { engine.SendPass2(data); });
    else
        layer.UpdatePass2();
}
inline void Pass3(ILevelLayer& layer)
{
    if (BLevelObject* o = layer.AsLevelObject())
        FanOut(*o, [](BLevelObjectEngine& engine, void* data) { engine.SendPass3(data); });
    else
        layer.UpdatePass3();
}

// The tick of a level whose camera mode sets no target and that runs no fade.
inline void Update(BLevel& level)
{
    level.BeginTick();
    level.UpdateActivation();
    if (level.cameraSmoothing != 0.0) {
        level.cameraX += (level.cameraTargetX - level.cameraX) / level.cameraSmoothing;
        level.cameraY += (level.cameraTargetY - level.cameraY) / level.cameraSmoothing;
    }
    VisitInIdOrder(level, [&](ILevelLayer& layer) { layer.UpdatePass1(level.cameraX, level.cameraY); });
    level.RunCollisionStage();
    VisitInIdOrder(level, Pass2);
    VisitInIdOrder(level, Pass3);
    ++level.frameCounter;
}
} // namespace oldpasses
