// libFuzzer target over the layer chunk readers: the first byte less '0', modulo 6, picks the
// chunk (10 background, 11 base backing, 13 composition, 9 tile map, 8 level object, 12 physics
// map), the rest is its payload. A tile map naming the all-zero LUCID gets a tile set of four
// tiles; a physics map naming the LUCID of 24 bytes 01 gets three shapes, one larger than the
// cells. Every input must end in a filled layer or the reader's own failure; the layer is then
// drawn once through the render queue (the physics map with its debug view on, and its preview).
#include "Fwk/CErrorLog.h"
#include "Fwk/CFileIO.h"
#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "_FileTypeClasses/CGameDataMaster.h"
#include "_FileTypeClasses/FileTypes/SerializeChunk.h"
#include "_InstanceClasses/CLevelBackground.h"
#include "_InstanceClasses/CLevelBaseBacking.h"
#include "_InstanceClasses/CLevelComposition.h"
#include "_InstanceClasses/CLevelObject.h"
#include "_InstanceClasses/CLevelPhysMap.h"
#include "_InstanceClasses/CLevelTileMap.h"
#include "Support/TestPhysics.h"
#include "Support/TestSprites.h"
#include "_FileTypeClasses/IQuilmFileHandler.h"

#include <allegro.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>

namespace {

Sx<DSprite> TileSprite;

// Four 16 x 16 tiles, the second of two frames, registered as a qts file under the zero LUCID.
void RegisterTileSet()
{
    using namespace testsprites;
    TileSprite = Sprite({Animation({Frame(16, 16, 0xFF0000FF)}),
                         Animation({Frame(16, 16, 0xFF00FF00), Frame(16, 16, 0xFFFF0000)}),
                         Animation({Frame(16, 16, 0xFF808080, 8, 8)}), Animation({Frame(16, 16, 0xFFFFFFFF)})});
    CGameDataMaster::SetHandlerSource([](U32) {
        class Maker final : public IQuilmFileHandler
        {
        public:
            Sx<IGameData> Make(const Sx<CFileInfo>&, INT) override { return Sx<IGameData>(TileSprite.Get()); }
            Sx<IGameData> Load(const Sx<CFileInfo>&, INT) override { return {}; }
        };
        return Sx<IQuilmFileHandler>(SITE_NEW Maker());
    });
    (void)CGameDataMaster::Make(checked_string("memory/tiles.qts"), 12, 0, 0, LUCID{});
    CGameDataMaster::SetHandlerSource(nullptr);
    TileSprite.Release();
}

// Three shapes on 16 x 32 cells, the last one 24 wide, registered as a qpt file.
void RegisterPhysics()
{
    using namespace testphysics;
    LUCID id;
    id.bytes.fill(1);
    (void)Register(Physics(16, 32, {Shape(16, 32), Shape(16, 32, {{0, 31, 16, 31}, {15, 0, 15, 32, 1}}),
                                    Shape(24, 32, {{0, 0, 24, 32}})}),
                   id);
}


template <class Layer, class Read>
Sx<Layer> ReadAndDraw(CFileIO& io, Read&& read)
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
    return layer;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    install_allegro(SYSTEM_NONE, &errno, std::atexit);
    set_color_depth(32);
    CErrorLog::SetModes(false, 0);
    CGameDataMaster::Init();
    CRender::Init();
    CRender::SetGameResolution(320, 240);
    RegisterTileSet();
    RegisterPhysics();
    (void)CRavenGUI::SetGuiBit(8, 4, 1); // physics shapes shown
    // The registry lets its sprites go before the graphics library shuts down.
    std::atexit([] { CGameDataMaster::Exit(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) // an image without bytes would be read from disk
        return 0;
    CFileIO io;
    {
        CanThrowScope scope;
        (void)io.Open("fuzz", 0, U32(size - 1), data + 1, size - 1);
    }
    switch (U08(data[0] - '0') % 6) {
    case 0:
        ReadAndDraw<BLevelBackground>(io, SerializeChunk::ReadBackground);
        break;
    case 1:
        ReadAndDraw<BLevelBaseBacking>(io, SerializeChunk::ReadBaseBacking);
        break;
    case 2:
        ReadAndDraw<BLevelComposition>(io, SerializeChunk::ReadComposition);
        break;
    case 3:
        ReadAndDraw<BLevelTileMap>(io, SerializeChunk::ReadTileMap);
        break;
    case 5:
        (void)ReadAndDraw<BLevelPhysMap>(io, SerializeChunk::ReadPhysMap)->RenderPreview(nullptr);
        break;
    default:
        ReadAndDraw<BLevelObject>(io, SerializeChunk::ReadObjects);
        // The current-object reference must not keep the object past the graphics library.
        currentObject = {};
        break;
    }
    return 0;
}
