#pragma once
// Built-in object engine: the base engine, number 0. It keeps the bookkeeping of the engine contract
// (its id, the selected record, a record cleared at creation) and otherwise does nothing.

#include "_InstanceClasses/ObjectEngineContract.h"

namespace b_quilmplugin
{
void QuilmQloInit(QuilmRegisterFn* registerEngine, QuilmEngineCaller* callEngineFunction);
void QuilmQloRepo();
// The host's route for the messages of every tick (BuiltInEngine::Deliver).
BIT QuilmQloDeliver(void* block, U08 number);
// The messages Deliver leaves without effect (BuiltInEngine::QuietMessages).
U32 QuilmQloQuietMessages();
} // namespace b_quilmplugin
