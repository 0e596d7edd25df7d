// libFuzzer target over the container readers: container bodies (as given, and with a valid
// information block and digest put around the input so the chunk walk is reached), whole files
// with headers and bundle tables, and GUI archive blocks. Every input must end in a result or
// the readers' own failure, never in a sanitizer report.

#include "Fwk/CFileIO.h"
#include "Fwk/CResDataArchive.h"
#include "Fwk/Container.h"
#include "Libs/7zCrypto/7zCrypto.h"
#include "../Support/SealedBody.h"
#include "Support/ContainerWalk.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace
{
void WalkBodyAt(const U08* data, std::size_t size, U64 offset, U64 length)
{
    CFileIO body;
    (void)OpenContainerBody(body, "fuzz", offset, length, data, size);
    (void)WalkBody(body);
}

void WalkFile(const U08* data, std::size_t size)
{
    CFileIO header;
    (void)header.Open("fuzz", 0, 0xFFFFFFFFu, data, size);
    const SContainerHeader read = ReadContainerHeader(header);
    if (!read.IsContainer())
        return;
    if (!read.IsBundle()) {
        WalkBodyAt(data, size, ContainerHeaderSize, size - ContainerHeaderSize);
        return;
    }
    std::vector<SBundleEntry> entries;
    for (U32 i = 0; i < read.value; ++i) {
        CFileIO entry;
        (void)entry.Open("fuzz", ContainerHeaderSize + BundleEntrySize * i, BundleEntrySize, data, size);
        entries.push_back(ReadBundleEntry(entry));
    }
    for (const SBundleBody& place : BundleBodies(entries))
        if (!place.removed) {
            try {
                CanThrowScope scope;
                WalkBodyAt(data, size, place.offset, place.length);
            } catch (exception&) {
            }
        }
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const U08* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const U08 mode = data[0] % 4;
    ++data, --size;
    try {
        CanThrowScope scope;
        switch (mode) {
        case 0:
            WalkBodyAt(data, size, 0, 0xFFFFFFFFu);
            break;
        case 1: {
            const std::vector<U08> body = SealedBody(data, size);
            WalkBodyAt(body.data(), body.size(), 0, 0xFFFFFFFFu);
            break;
        }
        case 2:
            WalkFile(data, size);
            break;
        default: {
            CResDataArchive::Init(data, size);
            CFileIO entry;
            for (S32 i = 0; i < CResDataArchive::EntryCount() && i < 4; ++i)
                (void)CResDataArchive::Find("RavenGUI\\rgui2.qtml");
            CResDataArchive::Release();
            break;
        }
        }
    } catch (exception&) {
        // The readers' own failure: what a corrupt file must give.
    }
    return 0;
}
