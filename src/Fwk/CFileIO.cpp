/*
 * Keeps a file as one byte image in memory and reads and writes typed values in it, with a read
 * position and a write position that move separately. Loads replace the image from disk, from the
 * resource archive or from a buffer; Save writes it out whole. A chunked image holds ids and
 * payloads from the front, while the chunk lengths stand in a table near the end, in reverse order
 * and followed by a SHA256 digest. Reading therefore moves forward through the chunks and backward
 * through the table. Where there is a digest, CheckSHA256 has to run before the first
 * ReadChunkHeader, because it moves the table cursor past the digest.
 */
#include "Fwk/CFileIO.h"

#include "Fwk/CResDataArchive.h"
#include "Fwk/FilePaths.h"
#include "Fwk/LoadingFrames.h"
#include "Libs/7zCrypto/7zCrypto.h"
#include "Platform/PlatFileIO.h"

#include <allegro.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace
{
constexpr const char* ReadPastEnd = "Trying to read past end of file!!";
constexpr const char* SkipPastEnd = "There aren't enough bytes in the file to be skipped over!";
constexpr const char* CorruptOrEmpty = "The file is either corrupt, or is empty.";
constexpr const char* BadMagic = "Programmer Error: File header magic text must be exactly 5 characters.";
constexpr const char* TooSmallForDigest = "Error: The file isn't large enough to have a SHA256 checksum!!";
constexpr const char* DigestMismatch = "Error: SHA256 checksum doesn't match saved value. The file is corrupt!!";
constexpr const char* BadRawBitmap = "Programmer Error: Raw BITMAP* dimensions do not match expected values.";
// As a length, this stands for everything from the offset to the end.
constexpr U32 WholeRange = 0xFFFFFFFFu;
// Written for every pixel when WriteRawBitmap is given no bitmap: magenta with a zero top byte.
constexpr U32 TransparentPixel = 0x00FF00FFu;
constexpr U64 MaxImageSize = 0xFFFFFFFFu;   // positions are 32-bit
constexpr const char* Closing = "The program is closing.";

[[noreturn]] void Fail(std::string message) { throw exception(std::move(message)); }

std::string CouldNotOpen(const std::string& path)
{
    return "Could not open \"" + path +
           "\".\nPlease make sure that the file exists and is not in use by another program.";
}

// The whole file from disk; false when it cannot be opened or is too large for an image. A load's
// close ends the read.
BIT ReadWholeFile(const std::string& path, std::vector<U08>& out)
{
    std::vector<U08> bytes;
    const S64 size =
        PlatReadFileSpan(ProgramRelativePath(path), 0, PlatToEndOfFile, MaxImageSize, bytes, LoadingFrames::Pulse);
    // A negative size can mean a failed read or one ended by closing. Asking Pulse again tells
    // them apart, so that closing is not reported as a file that could not be opened.
    if (size < 0 && !LoadingFrames::Pulse())
        Fail(Closing);
    if (size < 0 || U64(size) > MaxImageSize)
        return false;
    out.swap(bytes);
    return true;
}
} // namespace

CFileIO::CFileIO() { ResetChunks(); }

CFileIO::~CFileIO() = default;

// Call this after the new bytes are in place, since the cursor is derived from their size. It
// starts at the last four bytes, and at -4 for an empty image, which is why it is signed.
void CFileIO::ResetChunks()
{
    chunkLengths_.clear();
    lengthCursor_ = S64(bytes_.size()) - 4;
    chunkLength_ = 0;
    openChunkId_ = 0;
    openChunkStart_ = 0;
    hashStart_ = 0;
    tableInUse_ = false;
}

void CFileIO::Close()
{
    bytes_.clear();
    bytes_.shrink_to_fit();
    readPos_ = writePos_ = 0;
    ResetChunks();
}

// The range is tested by subtraction, after i is known to be below the size, so a huge index
// cannot wrap around. Widths 1 to 4 give the second field 0 to 3, and width 8 gives 3 again.
can_throw_tt<SElementRef> CFileIO::ElementAt(std::vector<U08>& bytes, U64 i, U32 width)
{
    const U64 span = width == 0 ? 1 : width;
    if (i >= bytes.size() || span > bytes.size() - i)
        Fail(ReadPastEnd);
    return SElementRef{bytes.data() + i, (width - 1) % 4};
}

// ---- Filling and saving ----------------------------------------------------------------

void CFileIO::LoadDiskOrArchive_(const std::string& path, std::vector<U08>& out) const
{
    // A file on disk takes precedence over an archive entry of the same path.
    if (FileExists(path)) {
        if (!ReadWholeFile(path, out))
            Fail(CouldNotOpen(path));
        return;
    }
    CFileIO entry;
    (void)CResDataArchive::LoadInto(entry, path);
    out.swap(entry.bytes_);
}

can_throw_t CFileIO::Load(const std::string& path)
{
    if (!FileExists(path))
        return CResDataArchive::LoadInto(*this, path);
    // Read into a local vector first, so a failed read leaves the present image and its positions
    // as they were.
    std::vector<U08> bytes;
    if (!ReadWholeFile(path, bytes))
        Fail(CouldNotOpen(path));
    bytes_.swap(bytes);
    readPos_ = 0;
    ResetChunks();
    return {};
}

can_throw_t CFileIO::LoadRange_(const std::string& path, U32 offset, U32 length)
{
    // One descriptor learns the size and reads the range; a range past the end leaves it empty.
    std::vector<U08> bytes;
    const U64 want = length == WholeRange ? PlatToEndOfFile : length;
    const S64 size =
        PlatReadFileSpan(ProgramRelativePath(path), offset, want, MaxImageSize, bytes, LoadingFrames::Pulse);
    if (size < 0)
        Fail(LoadingFrames::Pulse() ? CouldNotOpen(path) : std::string(Closing));
    bytes_.swap(bytes);
    readPos_ = 0;
    ResetChunks();
    return {};
}

can_throw_t CFileIO::Open(const std::string& path, U32 offset, U32 length, const U08* data, U64 dataSize)
{
    if (data == nullptr || dataSize == 0)
        return LoadRange_(path, offset, length);
    // U64(-1) marks an offset beyond the buffer. It is tested before the sum below, which would
    // wrap: offset 10 plus U64(-1) is 9 and would pass as in range.
    const U64 want = length == WholeRange ? (dataSize >= offset ? dataSize - offset : U64(-1)) : length;
    if (want == U64(-1) || U64(offset) + want > dataSize || want > MaxImageSize)
        Fail("Could not open \"" + path + "\". There is not enough data in the resource buffer.");
    bytes_.assign(data + offset, data + offset + want);
    writePos_ = Size();
    ResetChunks();
    return {};
}

void CFileIO::FromMemory(const void* data, U32 length)
{
    const U08* bytes = static_cast<const U08*>(data);
    bytes_.assign(bytes, bytes + length);
    writePos_ = length;
}

can_throw_t CFileIO::Save(const std::string& path) const
{
    if (path.empty())
        Fail("Empty Filename");
    if (!PlatReplaceFile(ProgramRelativePath(path), bytes_.data(), bytes_.size()))
        Fail("Could not create \"" + path + "\".");
    return {};
}

// Adds at the end of the image wherever the write position stands, then moves that position to the
// new end. The Write methods built on WriteSpace_ start at the write position instead and may
// overwrite.
void CFileIO::AppendMemory(const void* data, U32 length)
{
    if (U64(bytes_.size()) + length > MaxImageSize)
        throw std::bad_alloc();   // positions are 32-bit: no image grows beyond 4 GiB
    if (length == 0)
        return;
    const U08* bytes = static_cast<const U08*>(data);
    bytes_.insert(bytes_.end(), bytes, bytes + length);
    writePos_ = Size();
}

void CFileIO::AppendBytes(const std::vector<U08>& bytes) { AppendMemory(bytes.data(), U32(bytes.size())); }

can_throw_t CFileIO::AppendFile(const std::string& path)
{
    std::vector<U08> bytes;
    LoadDiskOrArchive_(path, bytes);
    AppendBytes(bytes);
    return {};
}

void CFileIO::SetBytes(const std::vector<U08>& bytes)
{
    bytes_ = bytes;
    writePos_ = Size();
}

// The new bytes are zero. The write position advances by n, which is the new end only if it stood
// at the old one.
void CFileIO::Grow(U32 n)
{
    if (U64(bytes_.size()) + n > MaxImageSize)
        throw std::bad_alloc();
    bytes_.resize(bytes_.size() + n);
    writePos_ += n;
}

// ---- Reads -------------------------------------------------------------------------------

void CFileIO::FailRead_() { Fail(ReadPastEnd); }

// Most significant byte first: the bytes 01 02 with n = 2 give 0x0102.
U64 CFileIO::ReadUBE_(U32 n)
{
    const U08* at = Take_(n);
    U64 value = 0;
    for (U32 i = 0; i < n; ++i)
        value = (value << 8) | at[i];
    return value;
}

namespace
{
// Moves the value's sign bit up to bit 63 and shifts back arithmetically: 0xFFFE with n = 2 is
// shifted by 48 and comes back as -2. Sizes 0 and 8 or more return early; 0 would mean a shift by
// 64, which is undefined.
S64 SignExtend(U64 value, U32 n)
{
    if (n == 0 || n >= 8)
        return S64(value);
    const U32 shift = 64 - 8 * n;
    return S64(value << shift) >> shift;
}
} // namespace

can_throw_tt<U64> CFileIO::ReadUBE(U32 n) { return ReadUBE_(n); }

can_throw_tt<S64> CFileIO::ReadSBE(U32 n) { return SignExtend(ReadUBE_(n), n); }

U64 CFileIO::ReadULE_(U32 n)
{
    const U08* at = Take_(n);
    U64 value = 0;
    for (U32 i = n; i-- > 0;)
        value = (value << 8) | at[i];
    return value;
}

can_throw_tt<U64> CFileIO::ReadULE(U32 n) { return ReadULE_(n); }

can_throw_tt<S64> CFileIO::ReadSLE(U32 n) { return SignExtend(ReadULE_(n), n); }

can_throw_tt<U32> CFileIO::ReadU32() { return U32(ReadUBE_(4)); }

can_throw_tt<F64> CFileIO::ReadF64()
{
    const U64 bits = ReadUBE_(8);
    F64 d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

can_throw_tt<std::string> CFileIO::ReadString()
{
    const U08* start = Peek_(1);
    const U64 available = ReadLimit_() - readPos_;
    // The search stops at the read limit, so a string without its zero fails instead of running on
    // into the bytes behind. The position moves only once the zero is found, and then past it.
    const void* end = std::memchr(start, 0, available);
    if (end == nullptr)
        Fail(ReadPastEnd);
    const U64 length = static_cast<const U08*>(end) - start;
    readPos_ += U32(length + 1);
    return std::string(reinterpret_cast<const char*>(start), length);
}

// Consumes n bytes and drops the zeros wherever they stand: 'A', 0, 'B', 0 gives "AB", where
// ReadFixedString would stop at the first zero and give "A".
can_throw_tt<std::string> CFileIO::ReadChars(U32 n)
{
    const U08* at = Take_(n);
    std::string text;
    text.reserve(n);
    for (U32 i = 0; i < n; ++i)
        if (at[i] != 0)
            text += char(at[i]);
    return text;
}

can_throw_tt<std::string> CFileIO::ReadFixedString(U32 n)
{
    const char* at = reinterpret_cast<const char*>(Take_(n));
    return std::string(at, strnlen(at, n));
}

can_throw_tt<LUCID> CFileIO::ReadLUCID()
{
    LUCID id;
    std::memcpy(id.bytes.data(), Take_(id.bytes.size()), id.bytes.size());
    return id;
}

can_throw_tt<SStampRecord> CFileIO::ReadStamps()
{
    SStampRecord record;
    std::memcpy(record.bytes, Take_(sizeof record.bytes), sizeof record.bytes);
    return record;
}

can_throw_t CFileIO::CheckReadable(U64 count, U64 size) const
{
    const U64 limit = ReadLimit_();
    const U64 left = readPos_ < limit ? limit - readPos_ : 0;
    // Dividing avoids the overflow that count * size could have. With 10 bytes left and size 4, a
    // count of 2 passes and 3 fails; size 0 passes with any count.
    if (size != 0 && count > left / size)
        FailRead_();
    return {};
}

can_throw_t CFileIO::Skip(U32 n)
{
    if (U64(readPos_) + n > ReadLimit_())
        Fail(SkipPastEnd);
    readPos_ += n;
    return {};
}

can_throw_tt<std::vector<U08>> CFileIO::ReadBlob()
{
    const U32 savedPos = readPos_;
    const U32 length = U32(ReadUBE_(4));
    if (length == 0)
        return std::vector<U08>();
    if (U64(readPos_) + length > ReadLimit_()) {
        // Puts the position back before the length, so a blob that is too long is left wholly
        // unread.
        readPos_ = savedPos;
        Fail(ReadPastEnd);
    }
    const U08* at = Take_(length);
    return std::vector<U08>(at, at + length);
}

// The caller owns the returned bitmap and must destroy it. A width or height of zero or less gives
// null and reads nothing, matching WriteRawBitmap, which writes nothing for such a size.
can_throw_tt<BITMAP*> CFileIO::ReadRawBitmap(S32 w, S32 h)
{
    if (w <= 0 || h <= 0)
        return static_cast<BITMAP*>(nullptr);
    // All pixels must be there before the bitmap is made.
    const U08* at = Take_(U64(w) * U64(h) * 4);
    BITMAP* bitmap = create_bitmap_ex(32, w, h);
    if (bitmap == nullptr)
        throw std::bad_alloc();
    for (S32 y = 0; y < h; ++y) {
        U32* row = reinterpret_cast<U32*>(bitmap->line[y]);
        for (S32 x = 0; x < w; ++x, at += 4)
            row[x] = (U32(at[0]) << 24) | (U32(at[1]) << 16) | (U32(at[2]) << 8) | U32(at[3]);
    }
    return bitmap;
}

can_throw_tt<U32> CFileIO::ReadHeader(const std::string& magic)
{
    if (Size() <= 8)
        Fail(CorruptOrEmpty);
    if (magic.size() != 5)
        Fail(BadMagic);
    const U08* at = Take_(8);
    std::string read;
    for (int i = 0; i < 5; ++i)
        if (at[i] != 0)
            read += char(at[i]);
    const U32 value = (U32(at[5]) << 16) | (U32(at[6]) << 8) | U32(at[7]);
    // A different magic does not throw but returns 0xFFFFFFFF, which no header can hold, as the
    // value has only 24 bits. The 8 bytes are consumed either way.
    return read == magic ? value : 0xFFFFFFFFu;
}

// ---- Writes ------------------------------------------------------------------------------

U08* CFileIO::WriteSpace_(U64 n)
{
    // Overwrites what lies inside the image and grows it only for the rest: with 10 bytes,
    // position 8 and n = 4, two bytes are overwritten and two added. The returned pointer is good
    // only until the image next grows.
    const U64 end = U64(writePos_) + n;
    if (end > MaxImageSize)
        throw std::bad_alloc();   // positions are 32-bit: no image grows beyond 4 GiB
    if (end > bytes_.size())
        bytes_.resize(end);
    U08* at = bytes_.empty() ? nullptr : bytes_.data() + writePos_;
    writePos_ = U32(end);
    return at;
}

void CFileIO::WriteUBE(U64 value, U32 n)
{
    U08* at = WriteSpace_(n);
    for (U32 i = n; i-- > 0; value >>= 8)
        at[i] = U08(value);
}

void CFileIO::WriteULE(U64 value, U32 n)
{
    U08* at = WriteSpace_(n);
    for (U32 i = 0; i < n; ++i, value >>= 8)
        at[i] = U08(value);
}

void CFileIO::WriteF64(F64 d)
{
    U64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    WriteUBE(bits, 8);
}

void CFileIO::WriteChars(const std::string& text)
{
    if (!text.empty())
        std::memcpy(WriteSpace_(text.size()), text.data(), text.size());
}

void CFileIO::WriteString(const std::string& text)
{
    WriteChars(text);
    WriteUBE(0, 1);
}

// Longer text is cut to n bytes, and text of n bytes or more gets no closing zero; ReadFixedString
// copes with both. "abc" with n = 5 is stored with two zeros behind it.
void CFileIO::WriteFixedString(const std::string& text, U32 n)
{
    if (n == 0)
        return;
    U08* at = WriteSpace_(n);
    const std::size_t copied = text.size() < n ? text.size() : n;
    std::memcpy(at, text.data(), copied);
    std::memset(at + copied, 0, n - copied);
}

void CFileIO::WriteLUCID(const LUCID& id) { std::memcpy(WriteSpace_(id.bytes.size()), id.bytes.data(), id.bytes.size()); }

void CFileIO::WriteStamps(const SStampRecord& record)
{
    std::memcpy(WriteSpace_(sizeof record.bytes), record.bytes, sizeof record.bytes);
}

void CFileIO::WriteBlob(const std::vector<U08>& bytes)
{
    // The length goes to the write position but the bytes go to the end of the image, so the write
    // position must be at the end for the two to be adjacent.
    WriteU32(U32(bytes.size()));
    AppendBytes(bytes);
}

can_throw_t CFileIO::WriteFileBlob(const std::string& path)
{
    std::vector<U08> bytes;
    LoadDiskOrArchive_(path, bytes);
    WriteBlob(bytes);
    return {};
}

can_throw_t CFileIO::WriteRawBitmap(BITMAP* bitmap, S32 w, S32 h)
{
    if (bitmap != nullptr && (bitmap->w != w || bitmap->h != h))
        Fail(BadRawBitmap);
    if (w <= 0 || h <= 0)
        return {};
    U08* at = WriteSpace_(U64(w) * U64(h) * 4);
    const int depth = bitmap ? bitmap_color_depth(bitmap) : 32;
    for (S32 y = 0; y < h; ++y)
        for (S32 x = 0; x < w; ++x, at += 4) {
            U32 pixel = TransparentPixel;
            // 32-bit pixels are copied as they are, top byte included. Other depths are converted
            // through Allegro's colour components and get a top byte of 0xFF.
            if (bitmap != nullptr && depth == 32) {
                pixel = reinterpret_cast<const U32*>(bitmap->line[y])[x];
            } else if (bitmap != nullptr) {
                const int c = getpixel(bitmap, x, y);
                pixel = 0xFF000000u | (U32(getr_depth(depth, c)) << 16) | (U32(getg_depth(depth, c)) << 8) |
                        U32(getb_depth(depth, c));
            }
            at[0] = U08(pixel >> 24);
            at[1] = U08(pixel >> 16);
            at[2] = U08(pixel >> 8);
            at[3] = U08(pixel);
        }
    return {};
}

can_throw_t CFileIO::WriteHeader(const std::string& magic, U32 type, U32 count, U32 hashStart)
{
    if (magic.size() != 5)
        Fail(BadMagic);
    WriteChars(magic);
    // The last three bytes hold either a type or a count. ReadHeader returns them as one number,
    // so type 2 with count 0 reads back as 0x020000 and count 2 as 2.
    if (count == 0) {
        WriteUBE(type, 1);
        WriteUBE(0, 2);
    } else {
        WriteUBE(count, 3);
    }
    hashStart_ = hashStart;
    return {};
}

// ---- Chunk lists ---------------------------------------------------------------------------

can_throw_tt<U32> CFileIO::ReadChunkHeader()
{
    const U32 id = U32(ReadUBE_(4));
    if (id == 0)
        return id;
    // The entry must lie behind everything read so far and inside what the table may still use.
    const S64 entry = lengthCursor_;
    // The signed comparison comes first and also catches a cursor that has gone below zero, before
    // the cast to U64 could turn it into a huge offset. On failure the id is unread again.
    if (entry < S64(readPos_) || U64(entry) + 4 > ReadLimit_()) {
        readPos_ -= 4;
        Fail(ReadPastEnd);
    }
    const U08* at = bytes_.data() + entry;
    chunkLength_ = (U32(at[0]) << 24) | (U32(at[1]) << 16) | (U32(at[2]) << 8) | U32(at[3]);
    lengthCursor_ -= 4;
    tableInUse_ = true;
    return id;
}

U32 CFileIO::PeekU32_() const
{
    const U08* at = Peek_(4);
    return (U32(at[0]) << 24) | (U32(at[1]) << 16) | (U32(at[2]) << 8) | U32(at[3]);
}

can_throw_tt<U32> CFileIO::PeekU32() { return PeekU32_(); }

// Counts from the read position, so it lands on the next id only when called straight after
// ReadChunkHeader, before any of the payload is read.
can_throw_t CFileIO::SkipChunk() { return Skip(chunkLength_); }

// Consumes the closing zero id but leaves any other id in place for ReadChunkHeader.
can_throw_tt<BIT> CFileIO::ChunksRemain()
{
    if (PeekU32_() != 0)
        return true;
    readPos_ += 4;
    return false;
}

can_throw_t CFileIO::CheckSHA256(U32 start)
{
    const U64 size = bytes_.size();
    if (U64(start) + 32 > size)
        Fail(TooSmallForDigest);
    // In blocks, with a loading frame between them; a load's close ends it.
    Sha256State state;
    Sha256Init(state);
    for (U64 at = start, end = size - 32; at < end;) {
        const U64 block = std::min(end - at, PlatReadBlock);
        Sha256Update(state, bytes_.data() + at, std::size_t(block));
        at += block;
        if (!LoadingFrames::Pulse())
            Fail(Closing);
    }
    U08 digest[Sha256DigestSize];
    Sha256Final(state, digest);
    // The table ends where the digest begins, so the cursor goes from size - 4 to size - 36, the
    // entry of the first chunk.
    lengthCursor_ -= 32;
    tableInUse_ = true;
    if (std::memcmp(digest, bytes_.data() + size - 32, 32) != 0)
        Fail(DigestMismatch);
    return {};
}

// A chunk's length is known only when the next one begins, and it excludes the 4-byte id. An id of
// 0 writes the end mark that ChunksRemain looks for and leaves no chunk open, so FinishChunks adds
// no length for it.
void CFileIO::BeginChunk(U32 id)
{
    if (openChunkId_ != 0)
        chunkLengths_.push_back(writePos_ - openChunkStart_);
    WriteUBE(id, 4);
    openChunkId_ = id;
    openChunkStart_ = writePos_;
}

void CFileIO::FinishChunks()
{
    if (openChunkId_ != 0)
        chunkLengths_.push_back(writePos_ - openChunkStart_);
    openChunkId_ = 0;
    // Written last to first because the reader walks backward: lengths 10, 20, 30 are stored as
    // 30, 20, 10, and the 10 next to the digest is read first.
    for (auto it = chunkLengths_.rbegin(); it != chunkLengths_.rend(); ++it)
        WriteUBE(*it, 4);
    U08 digest[Sha256DigestSize];
    // The digest covers everything from the header's hash start through the length table. A start
    // beyond the end is cut back to the end, which hashes no bytes.
    const U64 start = hashStart_ < bytes_.size() ? hashStart_ : bytes_.size();
    Sha256OfBuffer(digest, bytes_.data() + start, bytes_.size() - start);
    std::memcpy(WriteSpace_(32), digest, 32);
}

// Overwrites the last 32 bytes instead of adding any, so room for the digest must already be
// there. The first 64 bytes stay out of the hash, which matches CheckSHA256(64): an image of 100
// bytes hashes bytes 64 to 67. Anything under 96 bytes is left unchanged.
void CFileIO::StoreSHA256()
{
    if (bytes_.size() < 64 + 32)
        return;
    Sha256OfBuffer(bytes_.data() + bytes_.size() - 32, bytes_.data() + 64, bytes_.size() - 96);
}

S64 GetFileSize(const std::string& path)
{
    const S64 size = PlatFileSize(ProgramRelativePath(path));
    // A file whose size cannot be found gives 0, the same as an empty one.
    return size < 0 ? 0 : size;
}
