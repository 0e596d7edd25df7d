#include "___Game/EngineFunctionLevel.h"

#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/ILevelLayer.h"

namespace {
LayerList* currentLayers = nullptr;
} // namespace

void EngineLevel::SetLayers(LayerList* layers) { currentLayers = layers; }

LayerList* EngineLevel::Layers() { return currentLayers; }

ILevelLayer* EngineLevel::Layer(U32 id)
{
    if (!currentLayers || id >= currentLayers->size())
        return nullptr;
    return (*currentLayers)[id].Get();
}

BLevelObject* EngineLevel::Object(U32 id)
{
    ILevelLayer* layer = Layer(id);
    if (!layer || layer->GetLayerType() != LayerTypeObject)
        return nullptr;
    return dynamic_cast<BLevelObject*>(layer);
}
