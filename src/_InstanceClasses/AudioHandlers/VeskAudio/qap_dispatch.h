#pragma once
// The 16 capture slots of audio plug-ins: one output record and one capture object each. A
// plug-in's call on a slot's record tells the slot only by which function it called, so every
// operation has 16 entry points, one per slot, each handing its slot number to the capture
// object. The tables exist from audio start-up to shut-down; records never move while they do.

#include "Main/Types/QTypes.h"
#include "_InstanceClasses/AudioHandlers/QapModules.h"
#include "_InstanceClasses/AudioHandlers/VeskAudio/CPluginOutputCapture.h"

constexpr U32 CaptureSlotCount = 16;
constexpr const char* OutputModuleDescription = "QUILM Internal Output Plug-In";

// 16 zeroed records and 16 new capture objects; nothing when the tables are present.
void SetUpCaptureSlots();
// Destroys the capture objects and empties the tables; entry points called afterwards do
// nothing (and refuse writes).
void ReleaseCaptureSlots();
// Fills the record of slot mod 16 with its entry points and returns it; null without tables.
Out_Module* BuildOutputModule(U32 slot);
// The capture object of slot mod 16; null without tables.
CPluginOutputCapture* GetCaptureSlot(U32 slot);
