#pragma once
// What the input fuzz targets share: one HID report through a device's parser and its latch.

#include "Main/Engine/Input/CInputDevice.h"
#include "Platform/PlatRawInput.h"

#include <cstddef>
#include <vector>

inline void FuzzReport(CInputDevice& device, const U08* report, std::size_t size)
{
    const std::vector<U08> record = PlatRawInput::MakeHidRecord(device.Handle(), report, U32(size));
    (void)device.ParseInput(record.data(), U32(record.size()));
    device.Update();
}
