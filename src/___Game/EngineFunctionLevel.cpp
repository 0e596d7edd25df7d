/*
 * Finds entries of the current level through a chain of lookups, level to layer list to entry to
 * object, in which each step passes a null on to its caller.
 */
#include "___Game/EngineFunctionLevel.h"

#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/ILevelLayer.h"

BLevel* EngineLevel::Level() { return currentLevel.Get(); }

LayerList* EngineLevel::Layers()
{
    BLevel* level = Level();
    return level ? &level->layers : nullptr;
}

ILevelLayer* EngineLevel::Layer(U32 id)
{
    const LayerList* layers = Layers();
    if (!layers || id >= layers->size())
        return nullptr;
    return (*layers)[id].Get();
}

BLevelObject* EngineLevel::Object(U32 id)
{
    ILevelLayer* layer = Layer(id);
    // The type is tested first, so an entry of another layer type gives null without reaching the
    // cast.
    if (!layer || layer->GetLayerType() != LayerTypeObject)
        return nullptr;
    return dynamic_cast<BLevelObject*>(layer);
}

// -1 is tested before the conversion to U32, which would turn it into the id 4294967295.
BLevelObject* EngineLevel::CurrentObject() { return currentObjectId == -1 ? nullptr : Object(U32(currentObjectId)); }

Sx<BLevelObject> EngineLevel::HoldObject(U32 id) { return Sx<BLevelObject>(Object(id)); }

Sx<BLevelObject> EngineLevel::HoldCurrentObject() { return Sx<BLevelObject>(CurrentObject()); }
