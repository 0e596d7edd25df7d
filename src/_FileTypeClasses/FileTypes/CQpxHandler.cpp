#include "Fwk/FileTypeIds.h"
#include "_FileTypeClasses/FileTypes/CQpxHandler.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include "Fwk/LoadingFrames.h"
#include "Fwk/PngImages.h"
#include "Main/Engine/BitmapEffects.h"
#include "Platform/PlatWindow.h"
#include "_DataClasses/DSprite.h"
#include "_FileTypeClasses/FileTypes/GameFileReader.h"

#include <allegro.h>

#include <algorithm>

namespace {

constexpr U32 SpriteHeaderChunk = 1;
constexpr U32 AnimationHeaderChunk = 2;
constexpr U32 FrameImageChunk = 3;
constexpr U32 PaletteVariantsChunk = 8;
constexpr U32 BoxesChunk = 9;
constexpr U32 ObjectDataChunk = 10;
constexpr INT ThumbnailTable = 3;

S32 ReadS32(CFileIO& io) { return S32(io.ReadSBE(4)); }
U32 ReadU32(CFileIO& io) { return U32(io.ReadUBE(4)); }

// `count` U32 colours; the count is checked against the bytes left before anything is made.
std::vector<U32> ReadColours(CFileIO& io, U32 count)
{
    (void)io.CheckReadable(count, 4);
    std::vector<U32> colours(count);
    for (U32& colour : colours)
        colour = ReadU32(io);
    return colours;
}

void ReadScriptWords(CFileIO& io, std::vector<U64>& words)
{
    const S32 count = ReadS32(io);
    if (count <= 0)
        return;
    (void)io.CheckReadable(U64(count), 8);
    words.reserve(words.size() + U32(count));
    for (S32 i = 0; i < count; ++i)
        words.push_back(io.ReadUBE(8));
}

void ReadObjectData(CFileIO& io, DSprite& sprite)
{
    sprite.SetLucid(io.ReadLUCID());
    ReadScriptWords(io, sprite.GetValuesA());
    ReadScriptWords(io, sprite.GetValuesB());
}

[[noreturn]] void RefuseMemory()
{
    throw exception("The sprite's frames would take more than the " + std::to_string(GameMemoryBudget::Limit() >> 20) +
                    " MiB of the game's memory budget ([Limits] GameMemoryMiB).");
}

constexpr const char* StoppedText = "The sprite's load was stopped: the program is closing.";

// A game's sprite keeps the loading frames coming while it is read, and stops at a close.
BIT Stopping() { return !LoadingFrames::Pulse() || PlatWindow::CloseRequested(); }
BIT NeverStopping() { return false; }

// What tells the reading of one sprite file that the program is closing. The program's own
// sprites (its fonts, held in memory) are small and always read whole, so a close during start-up
// leaves them whole; a game's are stopped by a close.
struct FrameReading
{
    BIT (*stopping)() = &NeverStopping;
};

// What the records of a sprite cost the game's memory: an animation's and a frame's own (a
// frame's with its boxes), and a frame's image as the blob at the read position claims it (its
// pixels, the bitmap's header and its row table).
constexpr U64 AnimationRecord = GameMemoryBudget::SharedObjectCost(sizeof(DAnimation));
constexpr U64 FrameRecord = GameMemoryBudget::SharedObjectCost(sizeof(DGraphic));
U64 ImageBytes(U64 w, U64 h)
{
    constexpr U64 BitmapRecord = 128;
    return w * h * 4 + h * sizeof(void*) + BitmapRecord;
}
U64 ClaimedImageBytes(const CFileIO& io)
{
    const auto [w, h] = PeekPNGSize(io);
    return ImageBytes(w, h);
}

void ReadFrameImage(CFileIO& io, DAnimation& animation, const Sx<DGraphic>& frame, FrameReading& reading)
{
    // A frame is decoded only when what it claims fits the game's memory budget; a close request
    // ends the load between frames and between a frame's rows.
    if (reading.stopping())
        throw exception(StoppedText);
    if (!frame->Memory().TakeQuietly(ClaimedImageBytes(io)))
        RefuseMemory();
    BITMAP* image = nullptr;
    try {
        image = GvPNG(io, reading.stopping);
    } catch (exception&) {
        if (reading.stopping())
            throw exception(StoppedText);
        throw;
    }
    if (image != nullptr)
        frame->SetBitmap(image);
    frame->SetHotspotX(ReadS32(io));
    frame->SetHotspotY(ReadS32(io));
    if (!frame->BoundsFit())
        throw exception("A frame's hotspot places its image outside the coordinate range.");
    frame->SetValue1(ReadU32(io));
    frame->SetDuration(io.ReadF64());
    frame->SetValue2(ReadU32(io));
    frame->SetColour(ReadU32(io));
    frame->SetName(io.ReadString());
    frame->SetPalette(ReadColours(io, ReadU32(io)), 0);
    animation.AddFrame(frame);
}

void ReadPaletteVariants(CFileIO& io, DGraphic& frame)
{
    const U32 count = ReadU32(io);
    (void)io.CheckReadable(count, 4);
    for (U32 v = 1; v <= count; ++v)
        frame.SetPalette(ReadColours(io, ReadU32(io)), v);
}

void ReadBoxes(CFileIO& io, DGraphic& frame)
{
    const U32 count = ReadU32(io);
    frame.SetBoxCount(count);
    (void)io.CheckReadable(count, 36);
    for (U32 i = 0; i < count; ++i) {
        FrameBox box;
        box.kind = ReadU32(io);
        box.x1 = io.ReadF64();
        box.y1 = io.ReadF64();
        box.x2 = io.ReadF64();
        box.y2 = io.ReadF64();
        frame.SetBox(box, i);
    }
}

void ReadFrame(CFileIO& io, DAnimation& animation, const Sx<DGraphic>& frame, FrameReading& reading)
{
    while (const U32 id = io.ReadChunkHeader()) {
        if (id == FrameImageChunk)
            ReadFrameImage(io, animation, frame, reading);
        else if (id == PaletteVariantsChunk)
            ReadPaletteVariants(io, *frame);
        else if (id == BoxesChunk)
            ReadBoxes(io, *frame);
        else
            (void)io.SkipChunk();
    }
    frame->ClampPaletteIndices();
}

// Whether the animations and frames ahead claim more together than the whole game's memory
// budget could ever hold, walking them as ReadAnimations does but over each chunk by its table
// length, from the PNG headers alone. A walk the file does not let through, or a close, ends with
// what it has summed: the reads then fail the load, and each record and image reserves its own
// bytes before it is made.
BIT FramesClaimTooMuch(CFileIO& io, const FrameReading& reading)
{
    const CFileIO::ReadMark mark = io.Mark();
    const U64 limit = GameMemoryBudget::Limit();
    U64 claimed = 0;
    const auto goesOn = [&] { return claimed <= limit && io.ChunksRemain() && !reading.stopping(); };
    try {
        BIT headerSeen = false;
        while (goesOn()) {
            claimed += AnimationRecord;
            while (const U32 id = io.ReadChunkHeader()) {
                headerSeen = headerSeen || id == AnimationHeaderChunk;
                (void)io.SkipChunk();
            }
            if (!headerSeen)
                continue;
            while (goesOn()) {
                claimed += FrameRecord;
                while (const U32 id = io.ReadChunkHeader()) {
                    if (id == FrameImageChunk)
                        claimed += ClaimedImageBytes(io);
                    (void)io.SkipChunk();
                }
            }
        }
    } catch (exception&) {
    }
    io.ReturnTo(mark);
    return claimed > limit;
}

void ReadAnimations(CFileIO& io, DSprite& sprite, FrameReading& reading)
{
    if (FramesClaimTooMuch(io, reading))
        RefuseMemory();
    BIT headerSeen = false; // once set, every later animation reads frames
    while (io.ChunksRemain()) {
        if (!sprite.Memory().TakeQuietly(AnimationRecord))
            RefuseMemory();
        Sx<DAnimation> animation(SITE_NEW DAnimation());
        sprite.AddAnimation(animation);
        while (const U32 id = io.ReadChunkHeader()) {
            if (id == AnimationHeaderChunk) {
                animation->SetValue1(ReadS32(io));
                animation->SetValue2(ReadS32(io));
                animation->SetName(io.ReadString());
                headerSeen = true;
            } else {
                (void)io.SkipChunk();
            }
        }
        if (!headerSeen)
            continue;
        while (io.ChunksRemain()) {
            if (reading.stopping())
                throw exception(StoppedText);
            Sx<DGraphic> frame(SITE_NEW DGraphic());
            if (!frame->Memory().TakeQuietly(FrameRecord))
                RefuseMemory();
            animation->PushFrame(frame);
            ReadFrame(io, *animation, frame, reading);
        }
    }
}

void ReadSprite(CFileIO& io, DSprite& sprite, FrameReading reading)
{
    BIT headerSeen = false;
    while (const U32 id = io.ReadChunkHeader()) {
        if (id == SpriteHeaderChunk) {
            sprite.SetValue1(ReadS32(io));
            sprite.SetValue2(ReadS32(io));
            sprite.SetName(io.ReadString());
            headerSeen = true;
        } else if (id == ObjectDataChunk) {
            ReadObjectData(io, sprite);
        } else {
            (void)io.SkipChunk();
        }
    }
    if (headerSeen)
        ReadAnimations(io, sprite, reading);
}

// Every frame becomes a thumbnail; its reservation then holds its record and the thumbnail, the
// full-size images it claimed having gone.
void MakeThumbnails(DSprite& sprite, BIT small)
{
    sprite.MakeThumbnails(small);
    for (U32 a = 0; a < sprite.GetAnimationCount(); ++a)
        if (const Sx<DAnimation> animation = sprite.GetAnimation(a))
            for (U32 f = 0; f < animation->GetFrameCount(); ++f)
                if (const Sx<DGraphic> frame = animation->GetFrame(f)) {
                    frame->Memory().Reset();
                    if (!frame->Memory().TakeQuietly(FrameRecord + ImageBytes(U64(frame->GetWidth()), U64(frame->GetHeight()))))
                        RefuseMemory();
                }
}

} // namespace

Sx<IGameData> CQpxHandler::Load(const Sx<CFileInfo>& info, INT table)
{
    // A file held in memory is one of the program's own resources; a game's are read from disk.
    FrameReading reading;
    if (info->GetData() == nullptr)
        reading.stopping = &Stopping;
    const BIT thumbnails = table == ThumbnailTable, small = info->GetType() == FileType::Qts;
    return ReadGameFile<DSprite>("virtual Sx<IGameData> CQpxHandler::Load(Sx<CFileInfo>, INT)", info,
                                 [reading, thumbnails, small](CFileIO& io, DSprite& sprite) {
                                     ReadSprite(io, sprite, reading);
                                     if (thumbnails)
                                         MakeThumbnails(sprite, small);
                                 });
}

QUILM_FILE_TYPE_READER(CQpxHandler)
