/*
 * Creates level object engines in two ways: Make binds a built-in one by number, while Load stores
 * a library image from the file and binds it once reading is over.
 */
#include "_FileTypeClasses/FileTypes/CQloHandler.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include "_FileTypeClasses/FileTypes/ByteImageFile.h"
#include "_InstanceClasses/CLevelObjectEngine.h"

Sx<IGameData> CQloHandler::Make(const Sx<CFileInfo>& info, INT number)
{
    auto* engine = SITE_NEW BLevelObjectEngine();
    const Sx<IGameData> held(engine);
    // Without a record the id is -1, which the registry's Toss reports as data that does not
    // exist.
    engine->SetId(info ? info->GetIndex() : -1);
    if (number >= 0)
        engine->InitBuiltIn(number);
    return held;
}

Sx<IGameData> CQloHandler::Load(const Sx<CFileInfo>& info, INT)
{
    // A null result skips the binding below and is returned as it is.
    const Sx<IGameData> held = ReadGameFile<BLevelObjectEngine>(
        "virtual Sx<IGameData> CQloHandler::Load(Sx<CFileInfo>, INT)", info, [](CFileIO& io, BLevelObjectEngine& engine) {
            std::vector<U08> image;
            (void)ReadByteImageChunks(io, image);
            engine.SetImage(std::move(image));
        });
    // Whether the library binds does not change the load's outcome.
    if (auto* engine = static_cast<BLevelObjectEngine*>(held.Get()))
        engine->InitFromImage();
    return held;
}

QUILM_FILE_TYPE_READER(CQloHandler)
