// The report-descriptor parser and the queries over its capability records.
#include "Platform/PlatHidParser.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
// These are the values of the two type bits in a short item's prefix. The fourth value, 3, has no
// reader, so such an item is stepped over with its data.
constexpr U32 ItemMain = 0;
constexpr U32 ItemGlobal = 1;
constexpr U32 ItemLocal = 2;
// As a short prefix this byte would decode to type 3 with two data bytes, so it has to be tested
// before the prefix is split.
constexpr U08 LongItemPrefix = 0xFE;

// Tags mean something only together with the item type: 0x8 is an input item among the main items
// but the report id among the global ones.
constexpr U32 MainInput = 0x8;
constexpr U32 MainOutput = 0x9;
constexpr U32 MainCollection = 0xA;
constexpr U32 MainFeature = 0xB;
constexpr U32 MainEndCollection = 0xC;

constexpr U32 GlobalUsagePage = 0x0;
constexpr U32 GlobalLogicalMin = 0x1;
constexpr U32 GlobalLogicalMax = 0x2;
constexpr U32 GlobalPhysicalMin = 0x3;
constexpr U32 GlobalPhysicalMax = 0x4;
constexpr U32 GlobalUnitExp = 0x5;
constexpr U32 GlobalUnit = 0x6;
constexpr U32 GlobalReportSize = 0x7;
constexpr U32 GlobalReportId = 0x8;
constexpr U32 GlobalReportCount = 0x9;
constexpr U32 GlobalPush = 0xA;
constexpr U32 GlobalPop = 0xB;

// The other local tags are not read; ReadLocal_ lets them pass without effect.
constexpr U32 LocalUsage = 0x0;
constexpr U32 LocalUsageMin = 0x1;
constexpr U32 LocalUsageMax = 0x2;

// Bits of a main item's data. Without DataConstant the field carries data, without DataVariable it
// is an array, and without DataRelative it is absolute.
constexpr U16 DataConstant = 0x01;
constexpr U16 DataVariable = 0x02;
constexpr U16 DataRelative = 0x04;
constexpr U16 DataNullState = 0x40;

// Bounds on what one descriptor may declare.
constexpr std::size_t MaxPushDepth = 16;
// Once this many entries wait for one main item, further local items are ignored until that main
// item clears the list.
constexpr std::size_t MaxUsagesPerItem = 256;
// ReadBits_ gathers a field into one U32, so wider fields get no capability record, though their
// bits still count towards the report.
constexpr U32 MaxFieldBits = 32;

// These values stay in force from one main item to the next until an item overwrites them or a pop
// restores an older set. Push and pop copy the whole struct, report id included.
struct Globals
{
    U16 usagePage = 0;
    S32 logicalMin = 0;
    S32 logicalMax = 0;
    S32 physicalMin = 0;
    S32 physicalMax = 0;
    U32 unitExp = 0;
    U32 unit = 0;
    U32 reportSize = 0;
    U32 reportCount = 0;
    U08 reportId = 0;
};

// One usage or usage range declared before a main item, with its page.
struct UsageEntry
{
    // A single usage is stored with min equal to max and range false, so its span works out as 1
    // without a special case.
    U16 page;
    U16 min;
    U16 max;
    BIT range;
};

// An open collection, as the fields inside it will name it. The index is its place in the order of
// opening and is not reused after the collection closes.
struct Collection
{
    U16 index;
    U16 usage;
    U16 usagePage;
};

// Widens an item's data from its own size, so the byte 0x81 gives -127 while the two bytes 81 00
// give 129. No data bytes give 0.
S32 SignedData(U32 data, U32 size)
{
    switch (size) {
    case 1: return static_cast<std::int8_t>(data);
    case 2: return static_cast<std::int16_t>(data);
    default: return S32(data);
    }
}

// A maximum written without its sign bit in mind (0..255 as FF in one byte) reads unsigned.
S32 MaximumData(U32 data, U32 size, S32 minimum)
{
    // The choice depends on the minimum, which must therefore have been read already. With minimum
    // 0 the byte FF gives -1, which is below 0, so 255 is returned; with minimum -127 the same
    // byte stays -1.
    const S32 value = SignedData(data, size);
    return minimum >= 0 && value < minimum ? S32(data) : value;
}

// The parser passes just the three named types. Queries take the type from the caller and check
// the result against 2 before going on.
std::size_t TypeIndex(PlatHidReportType type) { return static_cast<std::size_t>(type); }

// Because 0 is the wildcard, a link collection of 0 cannot pick out the fields of the first
// collection alone.
BIT Matches(const PlatHidCap& cap, U16 usagePage, U16 linkCollection)
{
    return (usagePage == 0 || cap.UsagePage == usagePage) && (linkCollection == 0 || cap.LinkCollection == linkCollection);
}

// The field of a capability that holds the usage, or -1.
S32 UsageIndex(const PlatHidCap& cap, U16 usage)
{
    // Range and NotRange share storage, so IsRange decides which of them may be read.
    if (!cap.IsRange)
        return cap.NotRange.Usage == usage ? 0 : -1;
    if (usage < cap.Range.UsageMin || usage > cap.Range.UsageMax)
        return -1;
    // Example: usage 0x32 in a range 0x30 to 0x35 gives 2, which is also the number of its field
    // in a variable capability.
    return usage - cap.Range.UsageMin;
}

U32 LoadU32(const U08* p)
{
    // Putting the value together byte by byte fixes the order as lowest byte first and asks no
    // alignment of the blob pointer.
    return U32(p[0]) | U32(p[1]) << 8 | U32(p[2]) << 16 | U32(p[3]) << 24;
}

// Writes the order LoadU32 reads, so a blob has the same bytes on every host.
void StoreU32(U08* p, U32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = U08(v >> (8 * i));
}
} // namespace

// Parsing -------------------------------------------------------------------------------------

// What the items read so far leave for the next: the global state with its pushed copies, the
// local usages of the coming main item, the open collections and each report's next free bit.
struct PlatHidDescription::Parse_
{
    Globals globals;
    std::array<Globals, MaxPushDepth> stack{};
    std::size_t depth = 0;
    // Kept in the order declared, since AddFields_ hands out fields and array indices in that
    // order.
    std::vector<UsageEntry> usages;
    BIT haveMin = false;
    // Page in the upper half and usage in the lower, held until the matching maximum arrives.
    U32 pendingMin = 0;
    std::vector<Collection> open;
    // Collections opened so far; it gives the next index and ends up as the node count in the
    // capabilities.
    U16 collections = 0;
    // Next free bit of every report, per report type and id.
    std::array<std::array<U32, 256>, 3> reportBits{};
    // Next data index for each report type. Every usage of a record takes one, so a range of eight
    // usages advances it by eight.
    U16 dataIndex[3] = {};
};

PlatHidDescription::PlatHidDescription(const U08* blob, std::size_t length)
{
    const U08* data = nullptr;
    std::size_t size = 0;
    // Every early return from here on leaves valid_ false. The queries test that first, so records
    // gathered before a broken item are not reported by them.
    if (!PlatHidParser::BlobDescriptor(blob, length, data, size) || size == 0)
        return;
    Parse_ parse;
    std::size_t at = 0;
    while (at < size) {
        const U08 prefix = data[at];
        if (prefix == LongItemPrefix) {
            // Long items carry nothing we read: skip them whole.
            if (at + 3 > size)
                return;
            // The header is three bytes: the prefix, the data size and a tag. A size byte of 5
            // thus moves on by 8.
            at += 3 + std::size_t(data[at + 1]);
            if (at > size)
                return;
            continue;
        }
        // The two size bits count 0, 1 or 2 data bytes, and 3 stands for 4. Example: prefix 0x95
        // splits into one data byte, type 1 (global) and tag 9, a report count.
        const U32 bytes = (prefix & 3) == 3 ? 4 : (prefix & 3);
        const U32 type = (prefix >> 2) & 3;
        const U32 tag = prefix >> 4;
        // The whole item must lie inside the descriptor before its data is read; a cut item makes
        // the descriptor invalid.
        if (at + 1 + bytes > size)
            return;
        U32 value = 0;
        // Data bytes come lowest first. The value is left unsigned here, and the readers that need
        // a sign get the byte count to widen it.
        for (U32 i = 0; i < bytes; ++i)
            value |= U32(data[at + 1 + i]) << (8 * i);
        at += 1 + bytes;
        if (type == ItemGlobal)
            ReadGlobal_(parse, tag, value, bytes);
        else if (type == ItemLocal)
            ReadLocal_(parse, tag, value, bytes);
        else if (type == ItemMain)
            ReadMain_(parse, tag, value);
    }
    Finish_(parse);
}

void PlatHidDescription::ReadGlobal_(Parse_& parse, U32 tag, U32 value, U32 bytes)
{
    Globals& globals = parse.globals;
    switch (tag) {
    case GlobalUsagePage: globals.usagePage = U16(value); break;
    case GlobalLogicalMin: globals.logicalMin = SignedData(value, bytes); break;
    // Uses the logical minimum in force at this moment, so a minimum that comes later does not
    // change how this maximum was read.
    case GlobalLogicalMax: globals.logicalMax = MaximumData(value, bytes, globals.logicalMin); break;
    case GlobalPhysicalMin: globals.physicalMin = SignedData(value, bytes); break;
    case GlobalPhysicalMax: globals.physicalMax = MaximumData(value, bytes, globals.physicalMin); break;
    case GlobalUnitExp: globals.unitExp = value; break;
    case GlobalUnit: globals.unit = value; break;
    case GlobalReportSize: globals.reportSize = value; break;
    case GlobalReportCount: globals.reportCount = value; break;
    case GlobalReportId:
        // The id picks one of 256 counters in reportBits, so larger values are held at 255.
        globals.reportId = U08(std::min<U32>(value, 255));
        // From now on Begin_ takes the id from a report's first byte. A pop does not undo this, as
        // the flag is not part of the global state.
        hasReportIds_ = true;
        break;
    case GlobalPush:
        // A push saves a copy and leaves the current values in force. With the stack full it does
        // nothing.
        if (parse.depth < MaxPushDepth)
            parse.stack[parse.depth++] = globals;
        break;
    case GlobalPop:
        // A pop without a saved copy leaves the globals as they are.
        if (parse.depth > 0)
            globals = parse.stack[--parse.depth];
        break;
    default: break;
    }
}

void PlatHidDescription::ReadLocal_(Parse_& parse, U32 tag, U32 value, U32 bytes)
{
    // Four data bytes are an extended usage: the page is in the upper half.
    const U16 page = bytes == 4 ? U16(value >> 16) : parse.globals.usagePage;
    // For an extended usage this keeps the lower half; the page is fixed now, so a usage page item
    // that follows does not alter entries already stored.
    const U16 usage = U16(value);
    if (parse.usages.size() >= MaxUsagesPerItem)
        return;
    if (tag == LocalUsage) {
        parse.usages.push_back({page, usage, usage, false});
    } else if (tag == LocalUsageMin) {
        // A minimum only waits here; the entry is made when its maximum comes. A second minimum
        // before that replaces the first.
        parse.haveMin = true;
        parse.pendingMin = bytes == 4 ? value : (U32(page) << 16 | usage);
    } else if (tag == LocalUsageMax && parse.haveMin) {
        const U16 min = U16(parse.pendingMin);
        // The page comes from the minimum. A maximum below the minimum is raised to it, so a range
        // never has a span under 1. Example: minimum 1 and maximum 3 make one entry of three
        // usages.
        parse.usages.push_back({U16(parse.pendingMin >> 16), min, std::max(min, usage), true});
        parse.haveMin = false;
    }
}

void PlatHidDescription::ReadMain_(Parse_& parse, U32 tag, U32 value)
{
    if (tag == MainCollection) {
        // A collection is named by the first usage declared before it, or by usage 0 on the
        // current page when there is none.
        const UsageEntry first =
            parse.usages.empty() ? UsageEntry{parse.globals.usagePage, 0, 0, false} : parse.usages.front();
        // True for the first collection of the descriptor alone, so later top-level collections do
        // not replace the device's usage.
        if (parse.open.empty() && parse.collections == 0) {
            caps_.Usage = first.min;
            caps_.UsagePage = first.page;
        }
        // The limit keeps the U16 index from wrapping round to numbers already given out.
        if (parse.collections < 0xFFFF)
            parse.open.push_back({parse.collections++, first.min, first.page});
    } else if (tag == MainEndCollection) {
        // An end without an open collection is ignored.
        if (!parse.open.empty())
            parse.open.pop_back();
    } else if (tag == MainInput || tag == MainOutput || tag == MainFeature) {
        AddFields_(parse,
                   tag == MainInput    ? PlatHidReportType::Input
                   : tag == MainOutput ? PlatHidReportType::Output
                                       : PlatHidReportType::Feature,
                   U16(value));
    }
    // The local items belong to this main item only.
    parse.usages.clear();
    // A minimum left without its maximum must not pair up with one declared for the next main
    // item.
    parse.haveMin = false;
}

// Claims the item's bits in its report first, then turns its usages into records. The order
// matters: padding and fields without a usage give no record but still push later fields along.
void PlatHidDescription::AddFields_(Parse_& parse, PlatHidReportType reportType, U16 flags)
{
    const Globals& globals = parse.globals;
    const std::vector<UsageEntry>& usages = parse.usages;
    // Each pair of type and id has its own position, so items of different reports may alternate
    // in the descriptor without disturbing each other's offsets.
    U32& next = parse.reportBits[TypeIndex(reportType)][globals.reportId];
    // Fields that would end beyond the longest report are dropped.
    const U64 room = next < MaxReportBits ? MaxReportBits - next : 0;
    U64 count = globals.reportCount;
    // Example: with 8 bits of room, four fields of 8 bits are cut to 8 / 8 = 1. The test for size
    // 0 also guards the division.
    if (globals.reportSize != 0 && count * globals.reportSize > room)
        count = room / globals.reportSize;
    const U64 bits = count * U64(globals.reportSize);
    const U32 offset = next;
    next = U32(next + bits);

    // Constant, empty, too wide or unnamed fields yield no record; the loop below is then skipped
    // altogether.
    const BIT readable = !(flags & DataConstant) && globals.reportSize != 0 && globals.reportSize <= MaxFieldBits &&
                         count != 0 && !usages.empty();
    const BIT variable = flags & DataVariable;
    // The innermost open collection. Outside any collection the index is 0, the same as that of
    // the first one.
    const Collection link = parse.open.empty() ? Collection{0, 0, 0} : parse.open.back();

    // Variable fields go to the usages in turn, the last usage taking any that remain; every usage
    // of an array field names one value of its indices.
    U64 field = 0;
    U32 arrayIndex = 0;
    for (std::size_t u = 0; readable && u < usages.size(); ++u) {
        if (variable && field >= count)
            break;
        const UsageEntry& e = usages[u];
        const U32 span = U32(e.max) - e.min + 1;
        // Example: eight variable fields with the range 1 to 3 and then the single usage 9. The
        // range takes three fields, and usage 9, being last, takes the other five.
        U32 fields = variable ? U32(std::min<U64>(span, count - field)) : span;
        if (variable && u + 1 == usages.size())
            fields = U32(count - field);
        // The limit counts records of all report types together. The report's length stays right,
        // since the bits were claimed above.
        if (fields_.size() >= MaxFields)
            break;

        // Zeroed, so the string, designator and reserved members, which are not filled in here,
        // read as 0.
        Field f{};
        PlatHidCap& cap = f.cap;
        cap.UsagePage = e.page;
        cap.ReportID = globals.reportId;
        cap.BitField = flags;
        cap.LinkCollection = link.index;
        cap.LinkUsage = link.usage;
        cap.LinkUsagePage = link.usagePage;
        cap.IsAbsolute = !(flags & DataRelative);
        cap.HasNull = (flags & DataNullState) != 0;
        cap.BitSize = U16(globals.reportSize);
        // A variable record counts only its own fields, while each record of an array counts all
        // the slots, because any slot may name one of its usages.
        cap.ReportCount = U16(std::min<U64>(variable ? fields : count, 0xFFFF));
        cap.UnitsExp = globals.unitExp;
        cap.Units = globals.unit;
        cap.LogicalMin = globals.logicalMin;
        cap.LogicalMax = globals.logicalMax;
        cap.PhysicalMin = globals.physicalMin;
        cap.PhysicalMax = globals.physicalMax;
        U16& index = parse.dataIndex[TypeIndex(reportType)];
        // A range longer than its fields is cut to them: usages 1 to 10 over four fields give 1 to
        // 4. With more fields than usages it keeps its full range, and GetUsages gives the extra
        // fields the last usage.
        const U32 usageSpan = variable && e.range ? std::min(span, fields) : span;
        cap.IsRange = e.range;
        if (e.range) {
            cap.Range.UsageMin = e.min;
            cap.Range.UsageMax = U16(e.min + usageSpan - 1);
            cap.Range.DataIndexMin = index;
            cap.Range.DataIndexMax = U16(index + usageSpan - 1);
        } else {
            cap.NotRange.Usage = e.min;
            cap.NotRange.DataIndex = index;
        }
        // Advances by usages and not by fields, so a record's lowest data index tells it from its
        // neighbours of the same type.
        index = U16(index + usageSpan);
        f.type = reportType;
        f.array = !variable;
        // Splits the records between the button and the value queries; every array counts as
        // buttons, whatever its field size.
        f.button = !variable || globals.reportSize == 1;
        // Records of an array all start at the item's first slot, since they look at the same
        // slots. Variable records start after the fields given out before: the third field of 8
        // bits lies 16 bits on.
        f.bitOffset = U32(offset + (variable ? field * globals.reportSize : 0));
        f.arrayStart = U16(std::min<U32>(arrayIndex, 0xFFFF));
        fields_.push_back(f);
        field += fields;
        // Counts the item's usages passed so far, which becomes arrayStart of the next record.
        arrayIndex += span;
    }
}

void PlatHidDescription::Finish_(const Parse_& parse)
{
    // Report lengths count the report id byte, which every report carries (0 without ids).
    const auto longest = [&](PlatHidReportType type) -> U16 {
        const auto& bits = parse.reportBits[TypeIndex(type)];
        // The longest of the 256 ids decides, as one length has to fit every report of the type.
        const U32 most = *std::max_element(bits.begin(), bits.end());
        // Bits are rounded up to bytes and the id byte added: 20 bits need 3 bytes, so the length
        // is 4. A type without any bits has length 0, not 1.
        return most == 0 ? 0 : U16(1 + (most + 7) / 8);
    };
    caps_.InputReportByteLength = longest(PlatHidReportType::Input);
    for (std::size_t id = 0; id < 256; ++id) {
        const U32 bits = parse.reportBits[TypeIndex(PlatHidReportType::Input)][id];
        // The same sum for each input id apart, so that 0 marks an id without an input report.
        inputLengths_[id] = bits == 0 ? 0 : U16(1 + (bits + 7) / 8);
    }
    caps_.OutputReportByteLength = longest(PlatHidReportType::Output);
    caps_.FeatureReportByteLength = longest(PlatHidReportType::Feature);
    caps_.NumberLinkCollectionNodes = parse.collections;
    for (const Field& f : fields_) {
        const BIT input = f.type == PlatHidReportType::Input, output = f.type == PlatHidReportType::Output;
        // The reference picks one of six counters from the type and the button flag, so each
        // record is counted once.
        U16& counter = f.button ? (input ? caps_.NumberInputButtonCaps : output ? caps_.NumberOutputButtonCaps : caps_.NumberFeatureButtonCaps)
                                : (input ? caps_.NumberInputValueCaps : output ? caps_.NumberOutputValueCaps : caps_.NumberFeatureValueCaps);
        ++counter;
    }
    caps_.NumberInputDataIndices = parse.dataIndex[0];
    caps_.NumberOutputDataIndices = parse.dataIndex[1];
    caps_.NumberFeatureDataIndices = parse.dataIndex[2];
    // Set last, after the whole descriptor has been walked and the totals are in place.
    valid_ = true;
}

// Queries -------------------------------------------------------------------------------------

PlatHidStatus PlatHidDescription::GetCaps(PlatHidCaps& caps) const
{
    if (!valid_)
        return PlatHidStatus::InvalidPreparsedData;
    caps = caps_;
    return PlatHidStatus::Success;
}

// Does the work of both capability queries, which differ in the button flag alone. count is room
// on entry and records written on return, and is 0 on the errors tested first.
PlatHidStatus PlatHidDescription::Match_(PlatHidReportType type, BIT button, U16 usagePage, U16 linkCollection,
                                         U16 usage, PlatHidCap* caps, U16& count) const
{
    if (!valid_) {
        count = 0;
        return PlatHidStatus::InvalidPreparsedData;
    }
    if (TypeIndex(type) > 2) {
        count = 0;
        return PlatHidStatus::InvalidReportType;
    }
    U16 written = 0;
    BIT more = false;
    for (const Field& f : fields_) {
        if (f.type != type || f.button != button || !Matches(f.cap, usagePage, linkCollection))
            continue;
        // A usage of 0 skips this test. Otherwise a range matches when the usage lies anywhere
        // inside it, and the whole range record is returned.
        if (usage != 0 && UsageIndex(f.cap, usage) < 0)
            continue;
        // A null caps leaves no room, so any match then ends in BufferTooSmall with a count of 0.
        // With room for two and three matches, two are written and the status is the same.
        if (written < count && caps)
            caps[written++] = f.cap;
        else
            more = true;
    }
    count = written;
    if (more)
        return PlatHidStatus::BufferTooSmall;
    return written ? PlatHidStatus::Success : PlatHidStatus::UsageNotFound;
}

PlatHidStatus PlatHidDescription::GetSpecificButtonCaps(PlatHidReportType type, U16 usagePage, U16 linkCollection,
                                                        U16 usage, PlatHidCap* caps, U16& count) const
{
    return Match_(type, true, usagePage, linkCollection, usage, caps, count);
}

PlatHidStatus PlatHidDescription::GetSpecificValueCaps(PlatHidReportType type, U16 usagePage, U16 linkCollection,
                                                       U16 usage, PlatHidCap* caps, U16& count) const
{
    return Match_(type, false, usagePage, linkCollection, usage, caps, count);
}

// What every report query checks first; the report's id.
PlatHidStatus PlatHidDescription::Begin_(PlatHidReportType type, const U08* report, std::size_t reportLength, U08& id) const
{
    // The order of the tests decides the status when several things are wrong. id is set only on
    // success.
    if (!valid_)
        return PlatHidStatus::InvalidPreparsedData;
    if (TypeIndex(type) > 2)
        return PlatHidStatus::InvalidReportType;
    if (!report || reportLength == 0)
        return PlatHidStatus::InvalidReportLength;
    // Without declared ids the first byte is not looked at; the records carry id 0 then and so
    // match.
    id = hasReportIds_ ? report[0] : 0;
    return PlatHidStatus::Success;
}

BIT PlatHidDescription::ReadBits_(const U08* report, std::size_t reportLength, U64 bitOffset, U16 bitSize, U32& value)
{
    // Report data begins after the report id byte.
    const U64 end = bitOffset + bitSize;
    // The last bit needed is rounded up to a byte and the id byte added: 8 bits from offset 12 end
    // at 20 and need 1 + 3 = 4 bytes. On failure value is left unchanged.
    if (bitSize == 0 || bitSize > MaxFieldBits || 1 + (end + 7) / 8 > reportLength)
        return false;
    const U08* data = report + 1;
    value = 0;
    for (U32 i = 0; i < bitSize;) {
        const U64 bit = bitOffset + i;
        const U32 inByte = U32(bit & 7);
        // Takes no more than the rest of the current byte. For 8 bits at offset 12 the first pass
        // takes the upper four bits of data[1], the second the lower four of data[2] and places
        // them at bit 4.
        const U32 take = std::min<U32>(8 - inByte, bitSize - i);
        const U32 part = (U32(data[bit >> 3]) >> inByte) & ((1u << take) - 1);
        value |= part << i;
        i += take;
    }
    return true;
}

PlatHidStatus PlatHidDescription::GetUsages(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16* usages,
                                            U32& count, const U08* report, std::size_t reportLength) const
{
    // The room is saved before count becomes the running total, so an early error returns a count
    // of 0.
    const U32 room = count;
    count = 0;
    U08 id = 0;
    if (const PlatHidStatus status = Begin_(type, report, reportLength, id); status != PlatHidStatus::Success)
        return status;

    BIT found = false, otherReport = false, full = false;
    // Usages beyond the room are dropped and only noted, and those already written stay. Repeats
    // are not removed: two array slots with the same index give the usage twice.
    const auto add = [&](U16 usage) {
        if (count < room && usages)
            usages[count++] = usage;
        else
            full = true;
    };
    for (const Field& f : fields_) {
        if (f.type != type || !f.button || !Matches(f.cap, usagePage, linkCollection))
            continue;
        if (f.cap.ReportID != id) {
            otherReport = true;
            continue;
        }
        // Marks that the report has such buttons, pressed or not, so a report with none down gives
        // Success and a count of 0.
        found = true;
        const PlatHidCap& cap = f.cap;
        const U16 first = cap.IsRange ? cap.Range.UsageMin : cap.NotRange.Usage;
        for (U32 j = 0; j < cap.ReportCount; ++j) {
            U32 bits = 0;
            // A report that ends too early stops the query; count then still covers the usages
            // written before that field.
            if (!ReadBits_(report, reportLength, f.bitOffset + U64(j) * cap.BitSize, cap.BitSize, bits))
                return PlatHidStatus::InvalidReportLength;
            if (!f.array) {
                if (bits == 0)
                    continue;
                const U32 last = cap.IsRange ? cap.Range.UsageMax : first;
                // Field j belongs to usage first + j, held at the last one: in a range 1 to 3 over
                // eight fields, field 5 reports usage 3.
                add(U16(std::min<U32>(first + j, last)));
                continue;
            }
            // An array slot holds the index of a usage among the item's usages, offset by
            // the logical minimum; values outside the logical range mean nothing pressed.
            const S64 index = S64(cap.LogicalMin < 0 ? S64(PlatHidSignExtend(bits, cap.BitSize)) : S64(bits));
            if (index < cap.LogicalMin || index > cap.LogicalMax)
                continue;
            // Example: an item lists usages 0xE0 to 0xE7 and then 0x04 to 0x65, with logical
            // minimum 0. Slot value 10 is n = 10 for the first record, outside its span of 8, and
            // n = 10 - 8 = 2 for the second, giving 0x06.
            const S64 n = index - cap.LogicalMin - f.arrayStart;
            const S64 span = cap.IsRange ? S64(cap.Range.UsageMax) - cap.Range.UsageMin + 1 : 1;
            if (n >= 0 && n < span)
                add(U16(first + n));
        }
    }
    // Tested before found, since a full list also means that matching fields were found.
    if (full)
        return PlatHidStatus::BufferTooSmall;
    if (found)
        return PlatHidStatus::Success;
    return otherReport ? PlatHidStatus::IncompatibleReportId : PlatHidStatus::UsageNotFound;
}

PlatHidStatus PlatHidDescription::GetUsageValue(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16 usage,
                                                U32& value, const U08* report, std::size_t reportLength) const
{
    value = 0;
    U08 id = 0;
    if (const PlatHidStatus status = Begin_(type, report, reportLength, id); status != PlatHidStatus::Success)
        return status;
    BIT otherReport = false;
    for (const Field& f : fields_) {
        if (f.type != type || f.button || !Matches(f.cap, usagePage, linkCollection))
            continue;
        // Unlike in Match_, a usage of 0 is not a wildcard here but is looked up as it stands.
        const S32 index = UsageIndex(f.cap, usage);
        if (index < 0 || U32(index) >= f.cap.ReportCount)
            continue;
        if (f.cap.ReportID != id) {
            // The search goes on, because the same usage may appear again in the report with this
            // id.
            otherReport = true;
            continue;
        }
        // The first matching record decides, even when its read fails. Index 2 of a range with
        // 8-bit fields lies 16 bits after the record's first bit.
        return ReadBits_(report, reportLength, f.bitOffset + U64(index) * f.cap.BitSize, f.cap.BitSize, value)
                   ? PlatHidStatus::Success
                   : PlatHidStatus::InvalidReportLength;
    }
    return otherReport ? PlatHidStatus::IncompatibleReportId : PlatHidStatus::UsageNotFound;
}

PlatHidStatus PlatHidDescription::GetCapValue(PlatHidReportType type, const PlatHidCap& cap, U32& value,
                                              const U08* report, std::size_t reportLength) const
{
    value = 0;
    U08 id = 0;
    if (const PlatHidStatus status = Begin_(type, report, reportLength, id); status != PlatHidStatus::Success)
        return status;
    // Only the data index of the caller's record is used to find the field, so the record must
    // come from this same description and report type.
    const U16 dataIndex = cap.IsRange ? cap.Range.DataIndexMin : cap.NotRange.DataIndex;
    for (const Field& f : fields_) {
        if (f.type != type || f.button)
            continue;
        if ((f.cap.IsRange ? f.cap.Range.DataIndexMin : f.cap.NotRange.DataIndex) != dataIndex)
            continue;
        // The record is already identified, so another id ends the query here, where GetUsageValue
        // would look further.
        if (f.cap.ReportID != id)
            return PlatHidStatus::IncompatibleReportId;
        return ReadBits_(report, reportLength, f.bitOffset, f.cap.BitSize, value) ? PlatHidStatus::Success
                                                                                  : PlatHidStatus::InvalidReportLength;
    }
    return PlatHidStatus::UsageNotFound;
}

// Blobs and the parse-per-call forms ----------------------------------------------------------

namespace PlatHidParser
{
std::vector<U08> MakeBlob(const U08* descriptor, std::size_t length)
{
    // Cut before anything is sized, so the length in the header and the bytes that follow it
    // agree.
    length = std::min(length, PlatHidDescription::MaxDescriptor);
    std::vector<U08> blob(BlobHeaderSize + length);
    StoreU32(blob.data(), BlobMagic);
    StoreU32(blob.data() + 4, BlobVersion);
    StoreU32(blob.data() + 8, U32(length));
    // An empty descriptor may come with a null pointer, which memcpy must not be given even for 0
    // bytes.
    if (length)
        std::memcpy(blob.data() + BlobHeaderSize, descriptor, length);
    return blob;
}

BIT BlobDescriptor(const U08* blob, std::size_t length, const U08*& descriptor, std::size_t& descriptorLength)
{
    // The length is tested before the loads, which read the first 12 bytes. On false the outputs
    // are left as they were.
    if (!blob || length < BlobHeaderSize || LoadU32(blob) != BlobMagic || LoadU32(blob + 4) != BlobVersion)
        return false;
    const U64 size = LoadU32(blob + 8);
    // Bytes after the descriptor are accepted; only a blob shorter than its header states is
    // refused.
    if (size > PlatHidDescription::MaxDescriptor || BlobHeaderSize + size > length)
        return false;
    // Points into the caller's blob without a copy, so it holds only as long as the blob does.
    descriptor = blob + BlobHeaderSize;
    descriptorLength = std::size_t(size);
    return true;
}

PlatHidStatus GetCaps(const U08* blob, std::size_t length, PlatHidCaps& caps)
{
    // The description lives for this one call. A blob that does not parse comes back as
    // InvalidPreparsedData through its valid_ flag.
    return PlatHidDescription(blob, length).GetCaps(caps);
}

PlatHidStatus GetSpecificButtonCaps(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16 usage,
                                    PlatHidCap* caps, U16& count, const U08* blob, std::size_t length)
{
    return PlatHidDescription(blob, length).GetSpecificButtonCaps(type, usagePage, linkCollection, usage, caps, count);
}

PlatHidStatus GetSpecificValueCaps(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16 usage,
                                   PlatHidCap* caps, U16& count, const U08* blob, std::size_t length)
{
    return PlatHidDescription(blob, length).GetSpecificValueCaps(type, usagePage, linkCollection, usage, caps, count);
}

PlatHidStatus GetUsages(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16* usages, U32& count,
                        const U08* blob, std::size_t length, const U08* report, std::size_t reportLength)
{
    // Blob and report are separate buffers with their own lengths; the blob is judged first, so a
    // bad one hides any error in the report.
    return PlatHidDescription(blob, length).GetUsages(type, usagePage, linkCollection, usages, count, report, reportLength);
}

PlatHidStatus GetUsageValue(PlatHidReportType type, U16 usagePage, U16 linkCollection, U16 usage, U32& value,
                            const U08* blob, std::size_t length, const U08* report, std::size_t reportLength)
{
    return PlatHidDescription(blob, length).GetUsageValue(type, usagePage, linkCollection, usage, value, report, reportLength);
}
} // namespace PlatHidParser
