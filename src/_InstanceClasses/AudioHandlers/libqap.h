#pragma once
// The plug-in stream layer: one stream record per open plug-in stream, a host on a capture slot
// of its own, and the reads out of that slot's capture ring. Main thread only; the plug-in
// writes into the ring on its own thread.

#include "Main/Types/QTypes.h"
#include "_InstanceClasses/AudioHandlers/CAudioPluginHost.h"
#include "_InstanceClasses/AudioHandlers/VeskAudio/CPluginOutputCapture.h"

#include <memory>
#include <string>

struct qap_stream
{
    std::string name;
    U32 slot = 0;
    std::unique_ptr<CAudioPluginHost> host;
    CPluginOutputCapture* capture = nullptr;
};

// Opens the stream on its name on the next free slot in turn. 0 open; 1 no output could be
// bound (no slots, or all 16 held by open streams); 2 no plug-in claims the file; 3 the file
// was not played. Exceptions of the game-data and file services pass to the caller, with no
// host left behind.
INT qap_open(qap_stream& stream);
// Up to `frames` frames of the capture into out (room for frames x channels floats); frames
// becomes the frames delivered. A capture with no channels or no rate delivers nothing.
INT qap_read(qap_stream& stream, F32* out, INT& frames, INT& rate, INT& channels);
// The plug-in starts the file again from its beginning, the ring emptied.
INT qap_reset(qap_stream& stream);
// Stops and unloads the plug-in and frees the slot.
INT qap_close(qap_stream& stream);

// The slot the next open tries first (tests).
U32 qap_next_slot();
