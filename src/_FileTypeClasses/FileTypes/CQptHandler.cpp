#include "_FileTypeClasses/FileTypes/CQptHandler.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include "_DataClasses/DPhysics.h"
#include "_FileTypeClasses/FileTypes/GameFileReader.h"

namespace {

constexpr U32 CellSizeChunk = 1;
constexpr U32 SetChunk = 2;
constexpr U32 ItemChunk = 3;

// Reads one list up to its end mark; `read` takes the chunks it knows and answers true for them,
// the rest are skipped by their length. True when the list held a chunk of `wanted`.
template <class Read>
BIT ReadList(CFileIO& io, U32 wanted, Read&& read)
{
    BIT seen = false;
    while (const U32 id = io.ReadChunkHeader()) {
        if (id == wanted) {
            read();
            seen = true;
        } else {
            (void)io.SkipChunk();
        }
    }
    return seen;
}

// As long as the next word is not the end mark, one more element; the end mark is consumed.
BIT NextElement(CFileIO& io)
{
    if (io.PeekU32() != 0)
        return true;
    (void)io.ReadUBE(4);
    return false;
}

} // namespace

void CQptHandler::ReadChunks(CFileIO& io, DPhysics& physics)
{
    const BIT sized = ReadList(io, CellSizeChunk, [&] {
        const U32 width = U32(io.ReadUBE(4));
        const U32 height = U32(io.ReadUBE(4));
        physics.SetCellSize(width, height);
    });
    if (!sized)
        return;
    while (NextElement(io)) {
        Sx<DPhysicsSet> set(SITE_NEW DPhysicsSet(16, 32));
        physics.AddSet(set);
        const BIT opened = ReadList(io, SetChunk, [&] {
            set->cellWidth = U32(io.ReadUBE(4));
            set->cellHeight = U32(io.ReadUBE(4));
        });
        if (!opened)
            continue;
        while (NextElement(io)) {
            Sx<DPhysicsItem> item(SITE_NEW DPhysicsItem());
            set->items.push_back(item);
            ReadList(io, ItemChunk, [&] { (void)item->Read(io); });
        }
    }
}

Sx<IGameData> CQptHandler::Load(const Sx<CFileInfo>& info, INT)
{
    return ReadGameFile<DPhysics>("virtual Sx<IGameData> CQptHandler::Load(Sx<CFileInfo>, INT)", info,
                                  [](CFileIO& io, DPhysics& physics) { ReadChunks(io, physics); });
}

QUILM_FILE_TYPE_READER(CQptHandler)
