/*
 * Assembles icon and program images in byte vectors, with Put appending fields and PutAt filling
 * in those whose values become known later. MakeSolidDib feeds MakeDib, whose images can go into
 * MakeIcoFile or, as resource data, into MakePeWithResources beside a directory from
 * MakeIconGroup. The builders do not check their input: a spec needs width x height pixels, and
 * counts are cut to the width of their field.
 */
#include "Support/IconWriter.h"

#include <algorithm>
#include <fstream>
#include <map>

namespace {

// Byte i of a little-endian field; fields wider than the value (zero runs of 12 or 16 bytes)
// are zero past its eighth byte.
U08 ByteOf(U64 value, U32 i) { return i < 8 ? U08(value >> (8 * i)) : 0; }

void Put(Bytes& out, U64 value, U32 n)
{
    for (U32 i = 0; i < n; ++i)
        out.push_back(ByteOf(value, i));
}

// Overwrites bytes that must already exist; it never grows the vector.
void PutAt(Bytes& out, size_t at, U64 value, U32 n)
{
    for (U32 i = 0; i < n; ++i)
        out[at + i] = ByteOf(value, i);
}

// Pads relative to rowStart, not to the start of the vector, so a row is aligned within itself.
void PadTo4(Bytes& out, size_t rowStart)
{
    while ((out.size() - rowStart) % 4 != 0)
        out.push_back(0);
}

} // namespace

Bytes MakeDib(const SDibSpec& spec)
{
    Bytes out;
    const S32 colours = spec.coloursUsed >= 0 ? spec.coloursUsed : S32(spec.palette.size());
    Put(out, 40, 4);
    Put(out, U32(spec.width), 4);
    // The height in the header covers the colour rows and the mask rows together, so a 16-pixel
    // icon stores 32.
    Put(out, U32(spec.height * 2), 4);
    Put(out, 1, 2);
    Put(out, U32(spec.bits), 2);
    Put(out, 0, 4);  // compression
    Put(out, 0, 4);  // image size
    Put(out, 0, 8);  // resolution
    Put(out, U32(colours), 4);
    Put(out, 0, 4);  // important colours
    for (const U32 c : spec.palette)
        Put(out, c, 4);
    for (S32 y = spec.height - 1; y >= 0; --y) {
        const size_t start = out.size();
        U32 acc = 0, filled = 0;
        for (S32 x = 0; x < spec.width; ++x) {
            const U32 v = spec.pixels[size_t(y * spec.width + x)];
            if (spec.bits < 8) {
                // The leftmost pixel ends up in the highest bits: 4-bit values 0xA and 3 make the
                // byte 0xA3.
                acc = acc << spec.bits | v;
                filled += U32(spec.bits);
                if (filled == 8) {
                    out.push_back(U08(acc));
                    acc = filled = 0;
                }
            } else {
                Put(out, v, U32(spec.bits / 8));
            }
        }
        // A partly filled last byte is shifted up so its pixels start at the top bit: 1-bit pixels
        // 1, 0, 1 give 0xA0.
        if (filled != 0)
            out.push_back(U08(acc << (8 - filled)));
        PadTo4(out, start);
    }
    // The mask has one bit per pixel at every colour depth, also bottom-up and padded to 4 bytes:
    // 33 pixels need 5 bytes and take 8.
    for (S32 y = spec.height - 1; y >= 0; --y) {
        const size_t start = out.size();
        for (S32 x = 0; x < spec.width; x += 8) {
            U08 byte = 0;
            for (S32 k = 0; k < 8 && x + k < spec.width; ++k)
                if (!spec.transparent.empty() && spec.transparent[size_t(y * spec.width + x + k)])
                    byte |= U08(0x80 >> k);
            out.push_back(byte);
        }
        PadTo4(out, start);
    }
    return out;
}

Bytes MakeSolidDib(S32 width, S32 height, S32 bits, U32 rgb)
{
    SDibSpec spec;
    spec.width = width;
    spec.height = height;
    spec.bits = bits;
    // At 32 bits the alpha is set to opaque; at 8 or fewer every pixel is index 0 of the one-entry
    // palette.
    const U32 value = bits == 32 ? 0xFF000000u | rgb : bits <= 8 ? 0 : rgb;
    spec.pixels.assign(size_t(width * height), value);
    if (bits <= 8)
        spec.palette = {rgb};
    return MakeDib(spec);
}

Bytes MakeIcoFile(const std::vector<Bytes>& images, U16 type)
{
    Bytes out;
    Put(out, 0, 2);
    Put(out, type, 2);
    Put(out, images.size(), 2);
    // Image data starts after the 6-byte header and the 16-byte entries, so with two images the
    // first lies at 38.
    U32 offset = U32(6 + 16 * images.size());
    for (const Bytes& image : images) {
        // Size, colour count and depth stay zero here; only the image's own header carries them.
        Put(out, 0, 8);
        Put(out, image.size(), 4);
        Put(out, offset, 4);
        offset += U32(image.size());
    }
    for (const Bytes& image : images)
        out.insert(out.end(), image.begin(), image.end());
    return out;
}

Bytes MakeIconGroup(const std::vector<U16>& iconIds)
{
    Bytes out;
    Put(out, 0, 2);
    Put(out, 1, 2);
    Put(out, iconIds.size(), 2);
    for (const U16 id : iconIds) {
        // Entries are 14 bytes, two fewer than in an icon file, because a 2-byte id replaces the
        // 4-byte offset.
        Put(out, 0, 12);
        Put(out, id, 2);
    }
    return out;
}

Bytes MakePeWithResources(const std::vector<SPeResource>& resources)
{
    constexpr U32 peOffset = 0x80, sectionRva = 0x1000, fileAlign = 0x200;
    // The resource tree: type -> name -> one language, every directory written in its own block.
    std::map<U32, std::vector<const SPeResource*>> byType;
    for (const SPeResource& r : resources)
        byType[r.type].push_back(&r);
    // The stable sort moves named entries to the front and otherwise keeps the caller's order, so
    // ids are not sorted within a type.
    for (auto& [type, list] : byType)
        std::stable_sort(list.begin(), list.end(), [](const SPeResource* a, const SPeResource* b) {
            return !a->name.empty() && b->name.empty();
        });

    Bytes rsrc;
    // Reserves a 16-byte header and 8 zeroed bytes per entry, to be filled by PutAt. It returns an
    // offset because rsrc may reallocate as it grows.
    const auto directory = [&](U16 named, U16 ids) {
        const size_t at = rsrc.size();
        Put(rsrc, 0, 12);
        Put(rsrc, named, 2);
        Put(rsrc, ids, 2);
        rsrc.resize(rsrc.size() + 8 * size_t(named + ids));
        return at;
    };
    const size_t root = directory(0, U16(byType.size()));
    std::vector<std::pair<size_t, const SPeResource*>> dataEntries;
    size_t typeIndex = 0;
    for (auto& [type, list] : byType) {
        const U16 named = U16(std::count_if(list.begin(), list.end(), [](auto* r) { return !r->name.empty(); }));
        const size_t names = directory(named, U16(list.size() - named));
        PutAt(rsrc, root + 16 + 8 * typeIndex, type, 4);
        // The top bit marks an offset to another directory; without it, as in the language entry
        // below, the offset leads to a data entry.
        PutAt(rsrc, root + 16 + 8 * typeIndex + 4, 0x80000000u | names, 4);
        ++typeIndex;
        for (size_t i = 0; i < list.size(); ++i) {
            const SPeResource* r = list[i];
            U32 nameField = r->id;
            if (!r->name.empty()) {
                // Here the top bit marks an offset to a name, stored as a count of 16-bit units
                // and then the units, without a terminator.
                nameField = 0x80000000u | U32(rsrc.size());
                Put(rsrc, r->name.size(), 2);
                for (const char16_t c : r->name)
                    Put(rsrc, c, 2);
                PadTo4(rsrc, 0);
            }
            const size_t languages = directory(0, 1);
            PutAt(rsrc, names + 16 + 8 * i, nameField, 4);
            PutAt(rsrc, names + 16 + 8 * i + 4, 0x80000000u | languages, 4);
            const size_t dataEntry = rsrc.size();
            Put(rsrc, 0, 16);
            PutAt(rsrc, languages + 16, 0x409, 4);
            PutAt(rsrc, languages + 20, dataEntry, 4);
            // Payloads are placed after the whole tree, so each entry's address and size wait for
            // the loop below.
            dataEntries.push_back({dataEntry, r});
        }
    }
    for (auto& [entry, r] : dataEntries) {
        PadTo4(rsrc, 0);
        // A data entry holds an address in the loaded image, unlike the directory offsets, which
        // count from the section's start.
        PutAt(rsrc, entry, sectionRva + rsrc.size(), 4);
        PutAt(rsrc, entry + 4, r->data.size(), 4);
        rsrc.insert(rsrc.end(), r->data.begin(), r->data.end());
    }
    // Rounds up to whole file blocks: 0x234 bytes become 0x400.
    const U32 rawSize = U32((rsrc.size() + fileAlign - 1) / fileAlign * fileAlign);
    rsrc.resize(rawSize);

    // All headers fit in this one block (they end at 0x1A0), so the section's data begins at
    // fileAlign.
    Bytes out(fileAlign, 0);
    PutAt(out, 0, 0x5A4D, 2);
    PutAt(out, 0x3C, peOffset, 4);
    size_t at = peOffset;
    PutAt(out, at, 0x00004550, 4);
    PutAt(out, at + 4, 0x14C, 2);  // i386
    PutAt(out, at + 6, 1, 2);      // one section
    PutAt(out, at + 20, 224, 2);   // optional header size
    PutAt(out, at + 22, 0x2102, 2);
    const size_t optional = at + 24;
    PutAt(out, optional, 0x10B, 2);
    PutAt(out, optional + 32, 0x1000, 4);
    PutAt(out, optional + 36, fileAlign, 4);
    PutAt(out, optional + 56, sectionRva + rawSize, 4);
    PutAt(out, optional + 60, fileAlign, 4);
    PutAt(out, optional + 92, 16, 4);                // data directories
    // Directory entries take 8 bytes, so 16 bytes in is the third, the resource table.
    PutAt(out, optional + 96 + 16, sectionRva, 4);   // resource table
    PutAt(out, optional + 96 + 20, U32(rsrc.size()), 4);
    const size_t section = optional + 224;
    const char name[8] = {'.', 'r', 's', 'r', 'c'};
    std::copy(name, name + 8, out.begin() + ptrdiff_t(section));
    PutAt(out, section + 8, rsrc.size(), 4);
    PutAt(out, section + 12, sectionRva, 4);
    PutAt(out, section + 16, rawSize, 4);
    PutAt(out, section + 20, fileAlign, 4);
    PutAt(out, section + 36, 0x40000040, 4);
    // Grown first and then filled: g++ 12 misjudges the bounds of a range insert here.
    const size_t end = out.size();
    out.resize(end + rsrc.size());
    std::copy(rsrc.begin(), rsrc.end(), out.begin() + ptrdiff_t(end));
    return out;
}

void WriteBytes(const std::string& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
