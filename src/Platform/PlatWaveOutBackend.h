#pragma once
// What a wave-output backend supplies (private to the platform layer): its row of the table in
// PlatWaveOut.cpp, {name, available for a device name, create}, and the backends' entry points.

#include "Platform/PlatWaveOut.h"

#include <memory>
#include <string>

// The backend rows, in the order they are tried for a device name.
struct PlatWaveOutRow
{
    const char* name;
    BIT (*available)(const std::string& deviceName);
    std::unique_ptr<PlatWaveDevice> (*create)(const std::string& deviceName);
};

// Alsa/PlatWaveOutAlsa.cpp: an ALSA device of that name exists (it may be busy or refused: Open
// reports that), and the device.
BIT PlatAlsaWaveOutAvailable(const std::string& deviceName);
std::unique_ptr<PlatWaveDevice> PlatAlsaWaveOutCreate(const std::string& deviceName);
// Headless/PlatWaveOutNull.cpp: a sink that plays nothing and completes each buffer after its
// playing time.
std::unique_ptr<PlatWaveDevice> PlatWaveOutNullSink();
