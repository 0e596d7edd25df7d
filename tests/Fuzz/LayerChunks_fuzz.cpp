// libFuzzer target over the layer chunk readers: the first byte picks the chunk (10 background,
// 11 base backing, 13 composition, 8 level object; the readers of chunks 9 and 12 join as they
// land), the rest
// is its payload. Every input must end in a filled layer or the reader's own failure; the layer
// is then drawn once through the render queue.
#include "Fwk/CErrorLog.h"
#include "Fwk/CFileIO.h"
#include "Main/Engine/Render/CRender.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_FileTypeClasses/FileTypes/SerializeChunk.h"
#include "_InstanceClasses/CLevelBackground.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/CLevelComposition.h"
#include "_InstanceClasses/CLevelObject.h"

#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    CErrorLog::SetModes(false, 0);
    CGameDataMaster::Init();
    CRender::Init();
    CRender::SetGameResolution(320, 240);
    return 0;
}

namespace {

template <class Layer, class Read>
void ReadAndDraw(CFileIO& io, Read&& read)
{
    Sx<Layer> layer(SITE_NEW Layer());
    try {
        CanThrowScope scope;
        (void)read(io, layer, 0);
    } catch (exception&) {
        // The reader's own failure: what a corrupt chunk must give.
    }
    CRender::BeginFrame();
    layer->Draw(nullptr, layer->GetX(), layer->GetY(), 0.5);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) // an image without bytes would be read from disk
        return 0;
    CFileIO io;
    {
        CanThrowScope scope;
        (void)io.Open("fuzz", 0, U32(size - 1), data + 1, size - 1);
    }
    switch (data[0] % 4) {
    case 0:
        ReadAndDraw<BLevelBackground>(io, SerializeChunk::ReadBackground);
        break;
    case 1:
        ReadAndDraw<BLevelBaseBacking>(io, SerializeChunk::ReadBaseBacking);
        break;
    case 3:
        ReadAndDraw<BLevelObject>(io, SerializeChunk::ReadObjects);
        break;
    default:
        ReadAndDraw<BLevelComposition>(io, SerializeChunk::ReadComposition);
        break;
    }
    return 0;
}
