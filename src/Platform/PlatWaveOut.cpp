// Picks the wave-output backend for a device name: the first available row makes the device.
#include "Platform/PlatWaveOutBackend.h"

#include "Platform/PlatLog.h"

#include <array>

namespace
{
BIT Always(const std::string&) { return true; }

std::unique_ptr<PlatWaveDevice> SilentSink(const std::string& deviceName)
{
    PlatLogLine("Audio device \"" + deviceName + "\" not found: playing into a silent sink.");
    return PlatWaveOutNullSink();
}

// The order matters: the last row accepts every name, so a row placed after it would never be
// tried.
constexpr std::array<PlatWaveOutRow, 2> Backends = {{
    {"alsa", PlatAlsaWaveOutAvailable, PlatAlsaWaveOutCreate},
    {"null", Always, SilentSink},
}};
static_assert(Backends.back().available == Always, "the silent sink serves when nothing else does");
} // namespace

std::unique_ptr<PlatWaveDevice> PlatWaveOutCreate(const std::string& deviceName)
{
    for (const PlatWaveOutRow& row : Backends)
        if (row.available(deviceName))
            return row.create(deviceName);
    // Not reached while the last row accepts every name, as the assertion above demands; it gives
    // the function a result on every path.
    return SilentSink(deviceName);
}
