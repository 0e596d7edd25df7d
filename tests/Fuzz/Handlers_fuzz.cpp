// libFuzzer target over every file-type handler's load. The first byte picks the type id (its
// low seven bits, HandlerSeed.h; ids without a handler end at once) and whether the rest is a
// whole body (bit 7: information block and chunks) or only the chunks, behind a valid information
// block. Either way the body is sealed with its digest, so the handler's own reading is what gets
// fuzzed.
// Every input must end in an object or the handler's own failure, never in a sanitizer report.

#include "HandlerSeed.h"

#include "Fwk/CErrorLog.h"
#include "Fwk/CanThrow.h"
#include "Fwk/Container.h"
#include "Fwk/GameMemoryBudget.h"
#include "Libs/7zCrypto/7zCrypto.h"
#include "Libs/Nvwa/debug_new.h"
#include "_FileTypeClasses/CFileInfo.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include <allegro.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

namespace
{
std::vector<U08> Sealed(const U08* data, std::size_t size, BIT wholeBody)
{
    std::vector<U08> body;
    if (!wholeBody) {
        body.assign(InfoBlockSize, 0);
        for (U32 i = 0, at = 0; i < 4; at += InfoTextWidths[i], ++i)
            std::copy_n("NULL", 4, body.begin() + at);
    }
    body.insert(body.end(), data, data + size);
    body.resize(body.size() + Sha256DigestSize);
    Sha256OfBuffer(body.data() + body.size() - Sha256DigestSize, body.data(), body.size() - Sha256DigestSize);
    return body;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    CErrorLog::SetModes(false, 0);
    // The decoded images of one input fit well inside the fuzzer's memory limit: a sprite beyond
    // this is the handler's own failure.
    GameMemoryBudget::SetLimit(U64(256) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const U08* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const U32 type = data[0] & HandlerSeedTypeMask;
    const BIT wholeBody = (data[0] & HandlerSeedWholeBody) != 0;
    const Sx<IQuilmFileHandler> handler = CGameDataMaster::MakeHandler(type);
    if (!handler || type >= FileTypeCount)
        return 0;
    const std::vector<U08> body = Sealed(data + 1, size - 1, wholeBody);
    Sx<CFileInfo> info(SITE_NEW CFileInfo());
    info->SetPath("fuzz." + std::string(FileTypeExtension(type)));
    info->SetType(type);
    info->SetData(body.data());
    info->SetDataSize(U32(body.size()));
    info->SetDataOffset(0);
    info->SetEntrySize(0xFFFFFFFFu);
    try {
        CanThrowScope scope;
        const Sx<IGameData> object = handler->Load(info, 0);
        (void)object;
    } catch (exception&) {
        // A refusing handler's own failure.
    }
    return 0;
}
