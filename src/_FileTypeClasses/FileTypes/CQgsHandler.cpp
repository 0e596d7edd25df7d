/*
 * Builds a DGameSettings from one chunk list: the identity chunk supplies the icon, author and
 * title, the settings chunk the scripts, sizes, LUCIDs, events, variables and texts. The two may
 * come in either order, since neither reader uses what the other stored. Inside a chunk the values
 * have no tags, so the order of the reads is the file layout, and a dropped or swapped read would
 * misread everything after it.
 */
#include "_FileTypeClasses/FileTypes/CQgsHandler.h"
#include "_FileTypeClasses/FileTypes/FileTypeTable.h"

#include "Fwk/Log.h"
#include "Fwk/PngImages.h"
#include "Main/Engine/BitmapEffects.h"
#include "Main/Types/BitmapLifetime.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/FileTypes/GameFileReader.h"

#include <allegro.h>

#include <cmath>

namespace {

constexpr U32 SettingsChunk = 1;
constexpr U32 IdentityChunk = 10;

void ReadTexts(CFileIO& io, std::vector<std::string>& texts, U32 count)
{
    for (U32 i = 0; i < count; ++i)
        texts.push_back(io.ReadString());
}

void ReadVariables(CFileIO& io, std::vector<VariableDeclaration>& variables, std::vector<VariableDeclaration>& defaults)
{
    (void)::ReadVariables(io, variables);
    // Copied after the read, so the defaults keep the declarations as read when elements of the
    // first list are changed later.
    defaults = variables;
}

// The picture resampled to the size the games list shows it, as the list's row would make it: a
// scan of many games keeps no more.
BITMAP* AtIconSize(BITMAP* picture)
{
    if (picture == nullptr)
        return nullptr;
    BITMAP* icon = create_bitmap_ex(32, DGameSettings::IconSide, DGameSettings::IconSide);
    if (icon != nullptr)
        ResampleBitmap(picture, icon, 0);
    // Runs on both paths: this function owns the picture it is given, so a failed icon allocation
    // returns null without leaking the original.
    DestroyBitmap(picture);
    return icon;
}

void ReadIdentity(CFileIO& io, DGameSettings& settings)
{
    // A picture is shown at 64 x 64 (the games list's scan decodes every game's). One beyond a
    // megapixel is decoded a row at a time into a picture at most about a megapixel large, so
    // it never takes more memory than a small one; one beyond the bound is not decoded at all,
    // and the game shows no icon.
    BITMAP* picture = nullptr;
    // The peek must leave the picture in the stream, because the branches then skip or decode it
    // and the author and title are read right after it.
    if (const U64 pixels = PeekPNGPixels(io); pixels > DGameSettings::MaxIconPixels) {
        LogLine("The game's icon of " + std::to_string(pixels) + " pixels is not shown: it has more than " +
                std::to_string(DGameSettings::MaxIconPixels) + ".");
        (void)SkipPNG(io);
    } else if (pixels > DGameSettings::WholeIconPixels) {
        // The pixel count falls with the square of the factor, hence the root, and rounding up
        // keeps the result within the bound. Four times the bound gives 2; five times gives 2.24,
        // so 3.
        const U32 factor = U32(std::ceil(std::sqrt(F64(pixels) / F64(DGameSettings::WholeIconPixels))));
        try {
            picture = AtIconSize(GvPNGReduced(io, factor));
        } catch (exception&) {
            LogLine("The game's icon of " + std::to_string(pixels) +
                    " pixels is not shown: it cannot be read a row at a time.");
        }
    } else {
        picture = AtIconSize(GvPNG(io));
    }
    // A second identity chunk replaces the icon, so the earlier bitmap is destroyed first.
    if (settings.image != nullptr)
        DestroyBitmap(settings.image);
    settings.image = picture;
    settings.author = io.ReadString();
    settings.title = io.ReadString();
}

void ReadSettings(CFileIO& io, DGameSettings& s)
{
    (void)ReadWords(io, s.startScriptA);
    (void)ReadWords(io, s.startScriptB);
    (void)ReadWords(io, s.stopScriptA);
    (void)ReadWords(io, s.stopScriptB);
    s.gameWidth = S32(io.ReadSBE(4));
    s.gameHeight = S32(io.ReadSBE(4));
    // Zero and negative sides are refused, while a side of exactly MaxGameSide passes. The throw
    // leaves the remaining fields unread.
    if (s.gameWidth <= 0 || s.gameHeight <= 0 || s.gameWidth > DGameSettings::MaxGameSide ||
        s.gameHeight > DGameSettings::MaxGameSide)
        throw exception("The game's screen size of " + std::to_string(s.gameWidth) + " x " +
                        std::to_string(s.gameHeight) + " pixels is not supported.");
    s.defaultEngineLucid = io.ReadLUCID();
    s.physicsEngineLucid = io.ReadLUCID();
    // The count is read once, in the loop's initialiser; calling ReadCount in the condition would
    // consume the LUCIDs themselves.
    for (U32 i = 0, n = ReadCount(io, sizeof(LUCID)); i < n; ++i)
        s.lucidList.push_back(io.ReadLUCID());
    (void)ReadSpeedRules(io, s.speedRules);
    s.startLevel = io.ReadLUCID();
    s.loadingLevel = io.ReadLUCID();
    s.pauseLevel = io.ReadLUCID();
    s.musicLucid = io.ReadLUCID();
    s.soundLucid = io.ReadLUCID();
    (void)ReadEventNames(io, s.globalEventNames, s.globalEventBits);
    (void)ReadEventNames(io, s.eventNames, s.eventBits);
    ReadVariables(io, s.globalVariables, s.globalVariableDefaults);
    ReadVariables(io, s.variables, s.variableDefaults);
    s.extraValue = S32(io.ReadSBE(4));
    ReadTexts(io, s.textList, ReadCount(io, 1));
    // Each inner list has its own count, so an empty one still adds an empty entry and the lists
    // after it keep their positions.
    for (U32 i = 0, n = ReadCount(io, 4); i < n; ++i) {
        s.textLists.emplace_back();
        ReadTexts(io, s.textLists.back(), ReadCount(io, 1));
    }
}

} // namespace

Sx<IGameData> CQgsHandler::Load(const Sx<CFileInfo>& info, INT)
{
    return ReadGameFile<DGameSettings>("virtual Sx<IGameData> CQgsHandler::Load(Sx<CFileInfo>, INT)", info,
                                       [](CFileIO& io, DGameSettings& settings) {
                                           while (const U32 id = io.ReadChunkHeader()) {
                                               if (id == IdentityChunk)
                                                   ReadIdentity(io, settings);
                                               else if (id == SettingsChunk)
                                                   ReadSettings(io, settings);
                                               else
                                                   (void)io.SkipChunk();
                                           }
                                       });
}

QUILM_FILE_TYPE_READER(CQgsHandler)
