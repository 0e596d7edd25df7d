/*
 * Turns a plug-in file into a DAudioPlugin, adding each record as soon as its image and name are
 * read.
 */
#include "_FileTypeClasses/FileTypes/CQapHandler.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include "_DataClasses/DAudioPlugin.h"
#include "_FileTypeClasses/FileTypes/GameFileReader.h"

namespace
{
can_throw_t ReadPluginChunks(CFileIO& io, DAudioPlugin& plugins)
{
    for (U32 id; (id = io.ReadChunkHeader().Value()) != 0;) {
        if (id != 1) {
            (void)io.SkipChunk();
            continue;
        }
        const S64 count = io.ReadSBE(4).Value();
        // The count is signed, so zero or a negative one adds nothing.
        for (S64 i = 0; i < count; ++i) {
            // Read in a statement of its own: as two arguments of one call, the blob and the name
            // could be read in either order.
            const std::vector<U08> image = io.ReadBlob().Value();
            plugins.AddPlugin(image, io.ReadString().Value());
        }
    }
    return {};
}
} // namespace

Sx<IGameData> CQapHandler::Load(const Sx<CFileInfo>& info, INT)
{
    return ReadGameFile<DAudioPlugin>("virtual Sx<IGameData> CQapHandler::Load(Sx<CFileInfo>, INT)", info,
                                      [](CFileIO& io, DAudioPlugin& plugins) { (void)ReadPluginChunks(io, plugins); });
}

QUILM_FILE_TYPE_READER(CQapHandler)
