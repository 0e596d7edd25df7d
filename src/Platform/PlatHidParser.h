#pragma once
// Our HID report-descriptor parser. A device's report description travels as a preparsed blob
// (magic "QHID", a version, the descriptor's length and bytes), which is what raw input hands
// out and what device maps store; the blob is outside input and every query checks it.
//
// The descriptor's main items become capability records in descriptor order: one per main item
// and usage or usage range. Variable fields of one bit and array fields are buttons, wider
// variable fields values; constant fields are padding. Usage page, link collection and usage
// filters of 0 match anything. Reports begin with their report id (0 when the descriptor
// declares none) and are read with every bit range checked against the report's length.
//
// Callers that read every report parse the blob once (PlatHidDescription) and ask it; the free
// functions parse on each call.

#include "Main/Types/QTypes.h"

#include <array>
#include <cstddef>
#include <vector>

enum class PlatHidStatus : U32
{
    Success,
    InvalidPreparsedData, // no blob of ours, or its descriptor does not parse
    InvalidReportType,
    InvalidReportLength,  // the report is shorter than the field asked for
    IncompatibleReportId, // the usage is there, but in reports of another id
    UsageNotFound,
    BufferTooSmall,       // more usages are down than fit; the list holds the first ones
};

enum class PlatHidReportType : U08
{
    Input,
    Output,
    Feature,
};

// The device's top-level capabilities: 64 bytes, stored as they are in device maps.
struct PlatHidCaps
{
    U16 Usage;                  // of the first top-level collection
    U16 UsagePage;
    U16 InputReportByteLength;  // longest report, report id byte included
    U16 OutputReportByteLength;
    U16 FeatureReportByteLength;
    U16 Reserved[17];
    U16 NumberLinkCollectionNodes;
    U16 NumberInputButtonCaps;
    U16 NumberInputValueCaps;
    U16 NumberInputDataIndices;
    U16 NumberOutputButtonCaps;
    U16 NumberOutputValueCaps;
    U16 NumberOutputDataIndices;
    U16 NumberFeatureButtonCaps;
    U16 NumberFeatureValueCaps;
    U16 NumberFeatureDataIndices;
};
static_assert(sizeof(PlatHidCaps) == 64 && offsetof(PlatHidCaps, NumberLinkCollectionNodes) == 44 &&
              offsetof(PlatHidCaps, NumberInputButtonCaps) == 46 && offsetof(PlatHidCaps, NumberInputValueCaps) == 48);

struct PlatHidUsageRange
{
    U16 UsageMin;
    U16 UsageMax;
    U16 StringMin;
    U16 StringMax;
    U16 DesignatorMin;
    U16 DesignatorMax;
    U16 DataIndexMin;
    U16 DataIndexMax;
};

struct PlatHidUsageSingle
{
    U16 Usage;
    U16 Reserved1;
    U16 StringIndex;
    U16 Reserved2;
    U16 DesignatorIndex;
    U16 Reserved3;
    U16 DataIndex;
    U16 Reserved4;
};

// One button or value capability: 72 bytes; the button and value tables of a device hold 14.
// The logical bounds of an array field's button capabilities are those of its indices.
struct PlatHidCap
{
    U16 UsagePage;
    U08 ReportID;
    U08 IsAlias;
    U16 BitField;         // the main item's data bits (bit 1 variable, bit 2 relative, bit 6 null state)
    U16 LinkCollection;   // index of the collection the field lies in; 0 the top one
    U16 LinkUsage;
    U16 LinkUsagePage;
    U08 IsRange;
    U08 IsStringRange;
    U08 IsDesignatorRange;
    U08 IsAbsolute;
    U08 HasNull;
    U08 Reserved;
    U16 BitSize;          // bits of one field
    U16 ReportCount;      // fields
    U16 Reserved2[5];
    U32 UnitsExp;
    U32 Units;
    S32 LogicalMin;
    S32 LogicalMax;
    S32 PhysicalMin;
    S32 PhysicalMax;
    union {
        PlatHidUsageRange Range;     // when IsRange
        PlatHidUsageSingle NotRange; // otherwise; Usage shares its place with Range.UsageMin
    };
};
static_assert(sizeof(PlatHidCap) == 72 && offsetof(PlatHidCap, IsAbsolute) == 15 &&
              offsetof(PlatHidCap, LogicalMin) == 40 && offsetof(PlatHidCap, LogicalMax) == 44 &&
              offsetof(PlatHidCap, Range) == 56);
// Capability records a device's table holds (1024 bytes of 72-byte records).
inline constexpr U32 PlatHidCapTableSize = 14;

// The parsed form of one blob.
class PlatHidDescription
{
public:
    PlatHidDescription() = default;
    // Parses a blob; IsValid tells whether it was one of ours with a descriptor that parses.
    PlatHidDescription(const U08* blob, std::size_t length);

    BIT IsValid() const { return valid_; }
    BIT HasReportIds() const { return hasReportIds_; }
    // Bytes of the input report of that id, its id byte included; 0 when there is none.
    U16 InputReportLength(U08 reportId) const { return inputLengths_[reportId]; }

    PlatHidStatus GetCaps(PlatHidCaps& caps) const;
    // The capabilities of the report type matching the filters, in descriptor order. `count`
    // gives the room and receives the number written; BufferTooSmall when more match.
    PlatHidStatus GetSpecificButtonCaps(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16 usage,
                                        PlatHidCap* caps, U16& count) const;
    PlatHidStatus GetSpecificValueCaps(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16 usage,
                                       PlatHidCap* caps, U16& count) const;
    // The usages of the given page whose buttons are down in the report, in descriptor order.
    // `count` gives the room and receives the number written.
    PlatHidStatus GetUsages(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16* usages, U32& count,
                            const U08* report, std::size_t reportLength) const;
    // The raw bits of the usage's field, zero-extended (the first field of a range capability
    // for its minimum usage, the next for the next usage, and so on).
    PlatHidStatus GetUsageValue(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16 usage, U32& value,
                                const U08* report, std::size_t reportLength) const;
    // The raw bits of the first field of one capability record of this description (found by
    // its data index), so that fields sharing a usage, such as several sliders, read apart.
    PlatHidStatus GetCapValue(PlatHidReportType type, const PlatHidCap& cap, U32& value, const U08* report,
                              std::size_t reportLength) const;

    // Limits on any input.
    static constexpr std::size_t MaxDescriptor = 16384; // bytes of a descriptor
    static constexpr std::size_t MaxFields = 1024;      // capability records of all types
    static constexpr U32 MaxReportBits = 8 * 4096;      // report length without its id byte

    struct Field
    {
        PlatHidCap cap;
        PlatHidReportType type;
        BIT button;
        BIT array;
        U32 bitOffset;   // first bit after the report id byte
        U16 arrayStart;  // array fields: index of the capability's first usage among the item's usages
    };
    const std::vector<Field>& Fields() const { return fields_; }

private:
    // The parse's phases, item by item, sharing one Parse_.
    struct Parse_;
    void ReadGlobal_(Parse_& parse, U32 tag, U32 value, U32 bytes);
    static void ReadLocal_(Parse_& parse, U32 tag, U32 value, U32 bytes);
    void ReadMain_(Parse_& parse, U32 tag, U32 value);
    // An input, output or feature item: its fields, one capability record per usage.
    void AddFields_(Parse_& parse, PlatHidReportType type, U16 flags);
    // The report lengths and the capability counts.
    void Finish_(const Parse_& parse);
    PlatHidStatus Match_(PlatHidReportType type, BIT button, U16 usagePage, U16 linkCollection, U16 usage,
                         PlatHidCap* caps, U16& count) const;
    PlatHidStatus Begin_(PlatHidReportType type, const U08* report, std::size_t reportLength, U08& id) const;
    static BIT ReadBits_(const U08* report, std::size_t reportLength, U64 bitOffset, U16 bitSize, U32& value);

    std::vector<Field> fields_;
    PlatHidCaps caps_{};
    std::array<U16, 256> inputLengths_{};
    BIT valid_ = false;
    BIT hasReportIds_ = false;
};

// A field's raw bits as a signed value (for fields whose LogicalMin is negative).
inline S32 PlatHidSignExtend(U32 value, U16 bitSize)
{
    if (bitSize == 0 || bitSize >= 32)
        return S32(value);
    const U32 sign = U32(1) << (bitSize - 1);
    value &= (sign << 1) - 1;
    return S32(value ^ sign) - S32(sign);
}

namespace PlatHidParser
{
inline constexpr U32 BlobMagic = 0x44494851; // "QHID"
inline constexpr U32 BlobVersion = 1;
inline constexpr std::size_t BlobHeaderSize = 12; // magic, version, descriptor length (U32 each)

// The blob of a report descriptor (cut to MaxDescriptor bytes).
std::vector<U08> MakeBlob(const U08* descriptor, std::size_t length);
// The descriptor inside a blob; false when the blob is not one of ours.
BIT BlobDescriptor(const U08* blob, std::size_t length, const U08*& descriptor, std::size_t& descriptorLength);

// The same queries over a blob, parsing it on each call.
PlatHidStatus GetCaps(const U08* blob, std::size_t length, PlatHidCaps& caps);
PlatHidStatus GetSpecificButtonCaps(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16 usage,
                                    PlatHidCap* caps, U16& count, const U08* blob, std::size_t length);
PlatHidStatus GetSpecificValueCaps(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16 usage,
                                   PlatHidCap* caps, U16& count, const U08* blob, std::size_t length);
PlatHidStatus GetUsages(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16* usages, U32& count,
                        const U08* blob, std::size_t length, const U08* report, std::size_t reportLength);
PlatHidStatus GetUsageValue(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16 usage, U32& value,
                            const U08* blob, std::size_t length, const U08* report, std::size_t reportLength);
} // namespace PlatHidParser
