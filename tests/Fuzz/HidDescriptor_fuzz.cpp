// Fuzzes the report-descriptor parser: the first byte picks whether the bytes are a whole blob
// or a descriptor; the next two give the descriptor's length, the rest is a report. Every query
// runs over every capability the parse found. A descriptor's reports are also cut from a stream
// by the pad reader, and each cut report is queried in turn.
#include "Platform/Linux/PlatPadsHidraw.h"
#include "Platform/PlatHidParser.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace
{
constexpr PlatHidReportType Types[] = {PlatHidReportType::Input, PlatHidReportType::Output, PlatHidReportType::Feature};

void Query(const PlatHidDescription& d, const U08* report, std::size_t reportLength)
{
    PlatHidCaps caps{};
    d.GetCaps(caps);
    PlatHidCap table[PlatHidCapTableSize];
    U16 usages[128];
    for (PlatHidReportType type : Types) {
        U16 count = PlatHidCapTableSize;
        d.GetSpecificButtonCaps(type, 0, 0, 0, table, count);
        for (U16 i = 0; i < count; ++i) {
            U32 n = 128;
            d.GetUsages(type, table[i].UsagePage, table[i].LinkCollection, usages, n, report, reportLength);
        }
        count = PlatHidCapTableSize;
        d.GetSpecificValueCaps(type, 0, 0, 0, table, count);
        for (U16 i = 0; i < count; ++i) {
            U32 value = 0;
            const PlatHidCap& cap = table[i];
            d.GetCapValue(type, cap, value, report, reportLength);
            const U32 first = cap.IsRange ? cap.Range.UsageMin : cap.NotRange.Usage;
            const U32 last = cap.IsRange ? cap.Range.UsageMax : first;
            for (U32 u = first; u <= last && u < first + 64; ++u)
                d.GetUsageValue(type, cap.UsagePage, 0, U16(u), value, report, reportLength);
        }
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const BIT asBlob = data[0] & 1;
    const std::size_t length = std::min<std::size_t>(size - 3, data[1] | std::size_t(data[2]) << 8);
    const U08* body = data + 3;
    const U08* report = body + length;
    const std::size_t reportLength = size - 3 - length;
    if (asBlob) {
        Query(PlatHidDescription(body, length), report, reportLength);
        return 0;
    }
    const std::vector<U08> blob = PlatHidParser::MakeBlob(body, length);
    const PlatHidDescription description(blob.data(), blob.size());
    Query(description, report, reportLength);

    int fds[2];
    if (reportLength > 60000 || pipe2(fds, O_NONBLOCK | O_CLOEXEC) != 0)
        return 0;
    if (reportLength && write(fds[1], report, reportLength) != ssize_t(reportLength)) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    close(fds[1]);
    PlatRawInput::HidStream stream(fds[0], body, length, {}, true);
    std::size_t reports = 0;
    // Reads as the pumps would, until the stream's end removes the pad (two reads at most:
    // the pipe holds all the bytes and its writer is closed).
    for (int pump = 0; pump < 3; ++pump) {
        const BIT present = stream.Read([&](const U08* cut, U32 size) {
            if (size != stream.ReportLength())
                __builtin_trap();
            if (++reports < 64)
                Query(stream.Description(), cut, size);
        });
        if (!present)
            break;
        if (pump == 2 && stream.ReportLength() != 0)
            __builtin_trap(); // a closed stream must end
    }
    return 0;
}
