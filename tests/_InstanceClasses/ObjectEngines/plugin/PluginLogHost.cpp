// The test program's log that the plug-ins write.
#include "PluginLog.h"

PluginLog pluginLog;
extern "C" PluginLog* ObjectEngineTestLog() { return &pluginLog; }
