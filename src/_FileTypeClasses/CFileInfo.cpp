/*
 * Fills, copies and replaces catalogue records, whose two icons are owned bitmaps that cannot
 * simply be shared. An icon stays null until ReadInfoBlock loads it or a getter makes a blank one,
 * and copying keeps that null. TakeFileOf lets a record change files while its identity and loaded
 * objects stay put.
 */
#include "_FileTypeClasses/CFileInfo.h"

#include "Fwk/CFileIO.h"

#include <allegro.h>

#include <cstring>
#include <new>

namespace
{
constexpr U32 MaskColour = 0x00FF00FFu;

ContainerBitmap MaskedIcon(S32 size)
{
    BITMAP* bitmap = create_bitmap_ex(32, size, size);
    if (bitmap == nullptr)
        throw std::bad_alloc();
    // A new Allegro bitmap has undefined pixels, so each one is written.
    for (S32 y = 0; y < size; ++y)
        for (S32 x = 0; x < size; ++x)
            reinterpret_cast<U32*>(bitmap->line[y])[x] = MaskColour;
    return ContainerBitmap(bitmap);
}

ContainerBitmap CopyIcon(const ContainerBitmap& from)
{
    if (!from)
        return {};
    BITMAP* bitmap = create_bitmap_ex(32, from->w, from->h);
    if (bitmap == nullptr)
        throw std::bad_alloc();
    // Rows are copied through their line pointers at four bytes a pixel, so 16 pixels take 64
    // bytes; the source must be 32-bit too.
    for (S32 y = 0; y < from->h; ++y)
        std::memcpy(bitmap->line[y], from->line[y], std::size_t(from->w) * 4);
    return ContainerBitmap(bitmap);
}
} // namespace

CFileInfo::CFileInfo() = default;

// The record keeps ownership: the pointer is good only until ReadInfoBlock or an assignment
// replaces the icon.
BITMAP* CFileInfo::GetIcon16() const
{
    if (!icon16_)
        icon16_ = MaskedIcon(InfoSmallIcon);
    return icon16_.get();
}

BITMAP* CFileInfo::GetIcon32() const
{
    if (!icon32_)
        icon32_ = MaskedIcon(InfoLargeIcon);
    return icon32_.get();
}

CFileInfo::CFileInfo(const CFileInfo& other)
    : index_(other.index_), path_(other.path_), count_(other.count_), dataOffset_(other.dataOffset_),
      entrySize_(other.entrySize_), type_(other.type_), data_(other.data_), dataSize_(other.dataSize_),
      lucid_(other.lucid_), stamp_(other.stamp_), icon16_(CopyIcon(other.icon16_)),
      icon32_(CopyIcon(other.icon32_)), texts_(other.texts_), loaded_(other.loaded_),
      removed_(other.removed_), memoryOnly_(other.memoryOnly_), inContainer_(other.inContainer_),
      generation_(other.generation_)
{
}

CFileInfo& CFileInfo::operator=(const CFileInfo& other)
{
    if (this != &other) {
        // The copy is finished first, so a failed allocation leaves this record unchanged.
        CFileInfo copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void CFileInfo::TakeFileOf(CFileInfo&& newer)
{
    // Set aside first, because the whole-record move below overwrites them.
    const S32 index = index_;
    const U32 generation = generation_;
    auto loaded = std::move(loaded_);
    *this = std::move(newer);
    index_ = index;
    generation_ = generation;
    loaded_ = std::move(loaded);
}

can_throw_t CFileInfo::ReadInfoBlock(CFileIO& io)
{
    for (U32 i = 0; i < 4; ++i)
        texts_[i] = io.ReadFixedString(InfoTextWidths[i]).Value();
    icon16_.reset(io.ReadRawBitmap(InfoSmallIcon, InfoSmallIcon).Value());
    icon32_.reset(io.ReadRawBitmap(InfoLargeIcon, InfoLargeIcon).Value());
    return {};
}
