#pragma once
// Built-in object engine: the physics engine, number 2. Once per tick (pass 1) it renews an
// object's speed from its acceleration and moves it through the level's move-to-point function.

#include "_InstanceClasses/ObjectEngineContract.h"

namespace p_quilmplugin
{
void QuilmQloInit(QuilmRegisterFn* registerEngine, QuilmEngineCaller* callEngineFunction);
void QuilmQloRepo();
// The host's route for the messages of every tick (BuiltInEngine::Deliver).
BIT QuilmQloDeliver(void* block, U08 number);
// The messages Deliver leaves without effect (BuiltInEngine::QuietMessages).
U32 QuilmQloQuietMessages();
} // namespace p_quilmplugin
