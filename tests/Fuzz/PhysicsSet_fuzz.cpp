// libFuzzer target over the physics set reader: the input is the chunk stream of a qpt body,
// sealed with a valid information block and digest so that the nested lists of sets and items are
// reached. Every input must end in a physics object or the reader's own failure.
#include "Fwk/CFileIO.h"
#include "../Support/SealedBody.h"
#include "_DataClasses/DPhysics.h"
#include "_FileTypeClasses/FileTypes/CQptHandler.h"

#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <vector>

// The information block's icons are bitmaps.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::vector<U08> body = SealedBody(data, size);
    CFileIO io;
    DPhysics physics;
    try {
        CanThrowScope scope;
        (void)OpenContainerBody(io, "fuzz", 0, 0xFFFFFFFFu, body.data(), body.size());
        (void)ReadInfoBlock(io);
        CQptHandler::ReadChunks(io, physics);
    } catch (exception&) {
        // The reader's own failure: what a corrupt file must give.
    }
    for (U32 i = 0; i < physics.GetSetCount(); ++i)
        for (const Sx<DPhysicsItem>& item : physics.GetSet(i)->items)
            if (!item)
                __builtin_trap();
    return 0;
}
