/*
 * Opens a game file and reads the counted lists inside its chunks, throwing on failure.
 * ReadGameFile calls OpenGameFile before the type's own reader and passes a caught exception's
 * message to ReportReadFailure. The list readers start with ReadCount, so a count is checked
 * against the bytes left before it sizes anything, and they append to what the vector already
 * holds.
 */
#include "_FileTypeClasses/FileTypes/GameFileReader.h"

#include "Fwk/Container.h"
#include "Fwk/Log.h"
#include "_FileTypeClasses/CFileInfoManager.h"

can_throw_t OpenGameFile(CFileIO& io, CFileInfo& info)
{
    // A record with its data in memory skips the path check. The throw stands outside the try, so
    // a refused path leaves the damaged mark unchanged.
    if (info.GetData() == nullptr && !CFileInfoManager::IsGamePath(info.Path()))
        throw exception("Could not open \"" + LogQuoted(info.Path()) + "\": the path leaves the program's folder.");
    try {
        (void)OpenContainerBody(io, info.Path(), info.GetDataOffset(), info.GetEntrySize(), info.GetData(),
                                info.GetDataSize());
        (void)info.ReadInfoBlock(io);
        info.SetDamaged(false);
    } catch (exception&) {
        // The file itself is at fault, not what a reader made of its chunks: only then may
        // another file of its LUCID stand in for it.
        info.SetDamaged(true);
        throw;
    }
    return {};
}

void ReportReadFailure(const char* where, const CFileInfo& info, const std::string& message)
{
    ReportError(where, "In file \"" + LogQuoted(info.Path()) + "\":\r\n\r\n" + message);
}

can_throw_tt<U32> ReadCount(CFileIO& io, U64 minRecordSize)
{
    // Read as signed: four FF bytes give -1, hence an empty list, not 4,294,967,295 records.
    const S32 count = S32(io.ReadSBE(4));
    if (count <= 0)
        return U32(0);
    (void)io.CheckReadable(U64(count), minRecordSize);
    return U32(count);
}

can_throw_t ReadWords(CFileIO& io, std::vector<U64>& words)
{
    const U32 count = ReadCount(io, 8);
    words.reserve(words.size() + count);
    for (U32 i = 0; i < count; ++i)
        words.push_back(io.ReadUBE(8));
    return {};
}

can_throw_t ReadSpeedRules(CFileIO& io, std::vector<SpeedRule>& rules)
{
    // Seven F64 and one U64 make 64 bytes, so the struct's size is also the record's size in the
    // file.
    const U32 count = ReadCount(io, sizeof(SpeedRule));
    rules.reserve(rules.size() + count);
    for (U32 i = 0; i < count; ++i) {
        SpeedRule r;
        // The order of this list is the order of the fields in the file.
        for (F64* field : {&r.dx1, &r.dy1, &r.dx2, &r.dy2, &r.multiplier, &r.offset, &r.divisor})
            *field = io.ReadF64();
        r.spare = io.ReadUBE(8);
        rules.push_back(r);
    }
    return {};
}

can_throw_t ReadEventNames(CFileIO& io, std::vector<std::string>& names, std::vector<U32>& bits)
{
    // Even an empty text takes one byte, hence the smallest size of 1.
    const U32 count = ReadCount(io, 1);
    for (U32 i = 0; i < count; ++i)
        names.push_back(io.ReadString());
    // Rounds up to whole words: 32 names need one U32, 33 need two. Bits set earlier are cleared
    // too.
    bits.assign((U64(names.size()) + 31) / 32, 0);
    return {};
}

can_throw_t ReadVariables(CFileIO& io, std::vector<VariableDeclaration>& variables)
{
    // The smallest record: two empty texts and the four numbers.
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
    return {};
}
