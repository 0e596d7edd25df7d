#include "Fwk/Container.h"

#include <allegro.h>

void SContainerBitmapDeleter::operator()(BITMAP* bitmap) const { destroy_bitmap(bitmap); }

can_throw_tt<SInfoBlock> ReadInfoBlock(CFileIO& io)
{
    SInfoBlock block;
    for (int i = 0; i < 4; ++i)
        block.texts[i] = io.ReadFixedString(InfoTextWidths[i]).Value();
    block.smallIcon.reset(io.ReadRawBitmap(InfoSmallIcon, InfoSmallIcon).Value());
    block.largeIcon.reset(io.ReadRawBitmap(InfoLargeIcon, InfoLargeIcon).Value());
    return block;
}

std::vector<SBundleBody> BundleBodies(const std::vector<U32>& sizes, const std::vector<U32>& types)
{
    std::vector<SBundleBody> bodies;
    U64 next = ContainerHeaderSize + U64(BundleEntrySize) * sizes.size();
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const BIT removed = i < types.size() && types[i] == RemovedBundleEntry;
        bodies.push_back({next, removed ? 0 : sizes[i], removed});
        if (!removed)
            next += sizes[i];
    }
    return bodies;
}

can_throw_t OpenContainerBody(CFileIO& io, const std::string& path, U64 offset, U64 length,
                              const U08* data, U64 dataSize)
{
    constexpr U64 Limit = 0xFFFFFFFFu;
    const BIT toTheEnd = length == Limit;
    if (offset > Limit || (!toTheEnd && offset + length > Limit)) {
        // Past the end of any file the image can hold: the same outcome as a range past the end.
        if (data != nullptr && dataSize != 0)
            (void)io.Open(path, Limit, 1, data, dataSize);
        else
            (void)io.LoadRange_(path, Limit, 1);
    } else {
        (void)io.Open(path, U32(offset), U32(length), data, dataSize);
    }
    (void)io.CheckSHA256(0);
    return {};
}
