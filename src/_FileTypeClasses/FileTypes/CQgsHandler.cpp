#include "_FileTypeClasses/FileTypes/CQgsHandler.h"

#include "Fwk/PngImages.h"
#include "Main/Types/BitmapLifetime.h"
#include "_DataClasses/DGameSettings.h"
#include "_FileTypeClasses/FileTypes/GameFileReader.h"

#include <allegro.h>

namespace {

constexpr U32 SettingsChunk = 1;
constexpr U32 IdentityChunk = 10;

// A count from the file: 0 or below means none; more records than bytes left is a read failure.
U32 ReadCount(CFileIO& io, U64 minRecordSize)
{
    const S32 count = S32(io.ReadSBE(4));
    if (count <= 0)
        return 0;
    (void)io.CheckReadable(U64(count), minRecordSize);
    return U32(count);
}

void ReadWords(CFileIO& io, std::vector<U64>& words)
{
    const U32 count = ReadCount(io, 8);
    for (U32 i = 0; i < count; ++i)
        words.push_back(io.ReadUBE(8));
}

void ReadTexts(CFileIO& io, std::vector<std::string>& texts, U32 count)
{
    for (U32 i = 0; i < count; ++i)
        texts.push_back(io.ReadString());
}

// Names, then one zero bit per event: (n + 31) / 32 words for this chunk's n.
void ReadEvents(CFileIO& io, std::vector<std::string>& names, std::vector<U32>& bits)
{
    const U32 count = ReadCount(io, 1);
    ReadTexts(io, names, count);
    bits.resize((U64(count) + 31) / 32, 0);
}

void ReadVariables(CFileIO& io, std::vector<VariableDeclaration>& variables, std::vector<VariableDeclaration>& defaults)
{
    const U32 count = ReadCount(io, 1 + 8 + 4 + 8 + 8 + 1);
    for (U32 i = 0; i < count; ++i) {
        VariableDeclaration v;
        v.name = io.ReadString();
        v.flags = io.ReadUBE(8);
        v.type = U32(io.ReadUBE(4));
        v.integerValue = io.ReadSBE(8);
        v.floatValue = io.ReadF64();
        v.textValue = io.ReadString();
        variables.push_back(std::move(v));
    }
    defaults = variables;
}

void ReadIdentity(CFileIO& io, DGameSettings& settings)
{
    BITMAP* picture = GvPNG(io);
    if (settings.image != nullptr)
        DestroyBitmap(settings.image);
    settings.image = picture;
    settings.author = io.ReadString();
    settings.title = io.ReadString();
}

void ReadSettings(CFileIO& io, DGameSettings& s)
{
    ReadWords(io, s.startScriptA);
    ReadWords(io, s.startScriptB);
    ReadWords(io, s.stopScriptA);
    ReadWords(io, s.stopScriptB);
    s.gameWidth = S32(io.ReadSBE(4));
    s.gameHeight = S32(io.ReadSBE(4));
    if (s.gameWidth <= 0 || s.gameHeight <= 0 || s.gameWidth > DGameSettings::MaxGameSide ||
        s.gameHeight > DGameSettings::MaxGameSide)
        throw exception("The game's screen size of " + std::to_string(s.gameWidth) + " x " +
                        std::to_string(s.gameHeight) + " pixels is not supported.");
    s.defaultEngineLucid = io.ReadLUCID();
    s.physicsEngineLucid = io.ReadLUCID();
    for (U32 i = 0, n = ReadCount(io, sizeof(LUCID)); i < n; ++i)
        s.lucidList.push_back(io.ReadLUCID());
    for (U32 i = 0, n = ReadCount(io, sizeof(SpeedRule)); i < n; ++i) {
        SpeedRule r;
        for (F64* field : {&r.dx1, &r.dy1, &r.dx2, &r.dy2, &r.multiplier, &r.offset, &r.divisor})
            *field = io.ReadF64();
        r.spare = io.ReadUBE(8);
        s.speedRules.push_back(r);
    }
    s.startLevel = io.ReadLUCID();
    s.loadingLevel = io.ReadLUCID();
    s.pauseLevel = io.ReadLUCID();
    s.musicLucid = io.ReadLUCID();
    s.soundLucid = io.ReadLUCID();
    ReadEvents(io, s.globalEventNames, s.globalEventBits);
    ReadEvents(io, s.eventNames, s.eventBits);
    ReadVariables(io, s.globalVariables, s.globalVariableDefaults);
    ReadVariables(io, s.variables, s.variableDefaults);
    s.extraValue = S32(io.ReadSBE(4));
    ReadTexts(io, s.textList, ReadCount(io, 1));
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
