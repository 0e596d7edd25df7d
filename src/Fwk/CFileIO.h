#pragma once
// The in-memory image of a file, or of a byte range of one: big-endian typed reads from a read
// cursor, typed writes at a write cursor, the container's chunk bookkeeping and its SHA-256
// check. Owned by value (stack or member); main thread only.
//
// Every offset and size is checked in 64 bits before anything is read, copied or allocated.
// Once the chunk-length table is in use (after CheckSHA256 or the first chunk header), reads
// stop in front of the table entries already consumed, so a damaged table cannot make the
// reader walk into the table or the digest.

#include "Fwk/CanThrow.h"
#include "Fwk/LUCID.h"
#include "Fwk/SStampRecord.h"
#include "Main/Types/QTypes.h"

#include <string>
#include <vector>

struct BITMAP;

// Address of one element of a byte vector and its width class, (width - 1) mod 4.
struct SElementRef
{
    U08* address;
    U32 widthClass;
};

class CFileIO
{
public:
    CFileIO();
    ~CFileIO();
    CFileIO(const CFileIO&) = default;
    CFileIO& operator=(const CFileIO&) = default;

    void Close();
    U32 Size() const { return U32(bytes_.size()); }
    std::vector<U08>& GetBuffer() { return bytes_; }
    const std::vector<U08>& GetBuffer() const { return bytes_; }
    U08* ByteAt(U32 i) { return bytes_.data() + i; }

    U32 GetReadPos() const { return readPos_; }
    void SetReadPos(U32 p) { readPos_ = p; }
    U32 GetWritePos() const { return writePos_; }
    void SetWritePos(U32 p) { writePos_ = p; }

    static can_throw_tt<SElementRef> ElementAt(std::vector<U08>& bytes, U64 i, U32 width);

    // Filling and saving.
    can_throw_t Load(const std::string& path);
    can_throw_t LoadRange_(const std::string& path, U32 offset, U32 length);
    can_throw_t Open(const std::string& path, U32 offset, U32 length, const U08* data, U64 dataSize);
    void FromMemory(const void* data, U32 length);
    can_throw_t Save(const std::string& path) const;
    void AppendBytes(const std::vector<U08>& bytes);
    void AppendMemory(const void* data, U32 length);
    can_throw_t AppendFile(const std::string& path);
    void SetBytes(const std::vector<U08>& bytes);
    void GetBytes(std::vector<U08>& bytes) const { bytes = bytes_; }
    void Grow(U32 n);

    // Typed reads at the read position.
    can_throw_tt<U64> ReadUBE(U32 n);
    can_throw_tt<S64> ReadSBE(U32 n);
    can_throw_tt<U64> ReadULE(U32 n);
    can_throw_tt<S64> ReadSLE(U32 n);
    can_throw_tt<U32> ReadU32();
    can_throw_tt<F64> ReadF64();
    can_throw_tt<std::string> ReadString();
    can_throw_tt<std::string> ReadChars(U32 n);
    can_throw_tt<std::string> ReadFixedString(U32 n);
    can_throw_tt<LUCID> ReadLUCID();
    can_throw_tt<SStampRecord> ReadStamps();
    can_throw_t Skip(U32 n);
    // The read failure unless `count` records of `size` bytes can still be read: lets a reader
    // refuse a count from the file before it allocates for it.
    can_throw_t CheckReadable(U64 count, U64 size) const;
    can_throw_tt<std::vector<U08>> ReadBlob();
    // A 32-bit bitmap of w x h (null when either is 0 or less); the caller destroys it.
    can_throw_tt<BITMAP*> ReadRawBitmap(S32 w, S32 h);
    can_throw_tt<U32> ReadHeader(const std::string& magic);

    // Typed writes at the write position.
    void WriteUBE(U64 value, U32 n);
    void WriteSBE(S64 value, U32 n) { WriteUBE(U64(value), n); }
    void WriteULE(U64 value, U32 n);
    void WriteU32(U32 value) { WriteUBE(value, 4); }
    void WriteF64(F64 d);
    void WriteString(const std::string& text);
    void WriteChars(const std::string& text);
    void WriteFixedString(const std::string& text, U32 n);
    void WriteLUCID(const LUCID& id);
    void WriteStamps(const SStampRecord& record);
    void WriteBlob(const std::vector<U08>& bytes);
    can_throw_t WriteFileBlob(const std::string& path);
    can_throw_t WriteRawBitmap(BITMAP* bitmap, S32 w, S32 h);
    can_throw_t WriteHeader(const std::string& magic, U32 type, U32 count, U32 hashStart);

    // Chunk lists.
    can_throw_tt<U32> ReadChunkHeader();
    can_throw_tt<U32> PeekU32();
    can_throw_t SkipChunk();
    can_throw_tt<BIT> ChunksRemain();
    can_throw_t CheckSHA256(U32 start);
    U32 CurrentChunkLength() const { return chunkLength_; }
    // Byte index of the next chunk-length table entry to be read (negative once a damaged
    // file has used up more entries than the image holds).
    S64 LengthCursor() const { return lengthCursor_; }
    void BeginChunk(U32 id);
    void EndChunkList() { BeginChunk(0); }
    void FinishChunks();
    void StoreSHA256();

    // Where reading stands (read position and chunk-table cursor), for a reader that looks ahead
    // and comes back with ReturnTo.
    struct ReadMark
    {
        U32 readPos;
        S64 lengthCursor;
        U32 chunkLength;
        BIT tableInUse;
    };
    ReadMark Mark() const { return {readPos_, lengthCursor_, chunkLength_, tableInUse_}; }
    void ReturnTo(const ReadMark& mark)
    {
        readPos_ = mark.readPos;
        lengthCursor_ = mark.lengthCursor;
        chunkLength_ = mark.chunkLength;
        tableInUse_ = mark.tableInUse;
    }

    // Resets the chunk state: empties the length list and points the length cursor at the
    // image's last four bytes. The read and write positions stay.
    void ResetChunks();

private:
    // The end of what reads may consume: the image's end, or the lowest table entry in use.
    U64 ReadLimit_() const
    {
        const U64 size = bytes_.size();
        if (!tableInUse_)
            return size;
        const S64 lowestEntry = lengthCursor_ + 4;
        return lowestEntry < 0 ? 0 : U64(lowestEntry) < size ? U64(lowestEntry) : size;
    }
    // Address of the next n bytes, or a throw of the read failure; moves nothing.
    const U08* Peek_(U64 n) const
    {
        const U64 limit = ReadLimit_();
        if (readPos_ >= limit || n > limit - readPos_)
            FailRead_();
        return bytes_.data() + readPos_;
    }
    const U08* Take_(U64 n)
    {
        const U08* at = Peek_(n);
        readPos_ += U32(n);
        return at;
    }
    [[noreturn]] static void FailRead_();
    U64 ReadUBE_(U32 n);
    U64 ReadULE_(U32 n);
    U32 PeekU32_() const;
    U08* WriteSpace_(U64 n);
    void LoadDiskOrArchive_(const std::string& path, std::vector<U08>& out) const;

    std::vector<U08> bytes_;
    U32 readPos_ = 0;
    U32 writePos_ = 0;
    std::vector<U32> chunkLengths_;
    S64 lengthCursor_ = -4;      // may pass the image's front on a damaged file
    U32 openChunkStart_ = 0;
    U32 chunkLength_ = 0;
    U32 openChunkId_ = 0;
    U32 hashStart_ = 0;
    BIT tableInUse_ = false;
};

// The size of a file in bytes; 0 when it cannot be opened.
S64 GetFileSize(const std::string& path);
