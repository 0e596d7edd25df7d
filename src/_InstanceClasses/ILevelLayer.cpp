#include "_InstanceClasses/ILevelLayer.h"

// Every layer class supplies its own destructor; this body runs after it.
ILevelLayer::~ILevelLayer() = default;
