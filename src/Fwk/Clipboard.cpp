/*
 * Moves blobs, text, file lists and bitmaps between the program and the platform clipboard. Blobs
 * carry a four-byte kind tag at their end. File lists travel as percent-encoded file URIs in two
 * forms, and only the copied-files form tells a cut from a copy. ClipboardPasteFiles joins these
 * pieces: it reads the cut state and the decoded paths, moves or copies each one, then empties the
 * clipboard. Bitmaps go out as PNG and are not read back here.
 */
#include "Fwk/Clipboard.h"

#include "Fwk/FileTree.h"
#include "Fwk/PngStoredWriter.h"
#include "Fwk/StringUtils.h"
#include "Platform/PlatClipboard.h"
#include "Platform/PlatFiles.h"

#include <allegro.h>

#include <algorithm>

namespace
{
constexpr std::size_t TagSize = 4;
constexpr std::string_view FileScheme = "file://";

// Writing and reading both map 0 through here, so a read with kind 0 matches blocks stored with 0
// or ClipboardAnyKind, not blocks of every kind.
U32 StoredKind(U32 kind) { return kind == 0 ? ClipboardAnyKind : kind; }

std::vector<U08> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

BIT IsUnreserved(U08 c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '/';
}

// A file URI of an absolute native path, every other byte percent-encoded.
std::string FileUri(const std::string& path)
{
    constexpr std::string_view Hex = "0123456789ABCDEF";
    std::string uri(FileScheme);
    // Unsigned, so a byte from 0x80 up still gives a valid index at c >> 4; a space, 0x20, becomes
    // %20.
    for (const U08 c : path) {
        if (IsUnreserved(c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += Hex[c >> 4];
            uri += Hex[c & 15];
        }
    }
    return uri;
}

S32 HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The local path of a file URI; empty for anything else (another scheme, another host).
std::string UriPath(std::string_view uri)
{
    if (!uri.starts_with(FileScheme))
        return {};
    uri.remove_prefix(FileScheme.size());
    // The host runs up to the first slash. With three slashes after the colon it is empty, and the
    // third slash stays as the start of the path.
    const std::size_t slash = uri.find('/');
    if (slash == std::string_view::npos)
        return {};
    const std::string_view host = uri.substr(0, slash);
    if (!host.empty() && host != "localhost")
        return {};
    uri.remove_prefix(slash);
    std::string path;
    for (std::size_t i = 0; i < uri.size(); ++i) {
        // Both digits must lie inside the text. A cut-short or malformed escape such as %4 or %zz
        // falls through and is kept as written.
        if (uri[i] == '%' && i + 2 < uri.size()) {
            const S32 high = HexValue(uri[i + 1]), low = HexValue(uri[i + 2]);
            if (high >= 0 && low >= 0) {
                path += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        path += uri[i];
    }
    // An escape %00 decodes to a NUL, which would end the path early in a C string call, so such a
    // URI yields no path.
    return path.find('\0') == std::string::npos ? path : std::string();
}

// The list of file URIs on the clipboard, one a line; the copied-files form has the marker
// line first.
std::vector<std::string> ListedUris()
{
    std::vector<U08> block;
    std::string text;
    if (PlatClipboardGet(PlatClipUriList, block)) {
        text.assign(block.begin(), block.end());
    } else if (PlatClipboardGet(PlatClipCopiedFiles, block)) {
        text.assign(block.begin(), block.end());
        const std::size_t firstLine = text.find('\n');
        // Drops the cut or copy marker; a block with no line break holds no URIs.
        text = firstLine == std::string::npos ? std::string() : text.substr(firstLine + 1);
    }
    std::vector<std::string> uris;
    for (std::string& line : SplitText(text, '\n')) {
        // The split is at the line feed alone, so a CRLF list leaves its carriage return here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            uris.push_back(std::move(line));
    }
    return uris;
}

std::string PreparedPath(const std::string& path)
{
    return PlatNativePath(AddLongPathPrefix(ProgramRelativePath(ExpandPath(path))));
}
} // namespace

void ClipboardPutBlob(const std::vector<U08>& bytes, U32 kind)
{
    if (bytes.empty())
        return;
    std::vector<U08> block = bytes;
    const U32 tag = StoredKind(kind);
    // Low byte first, whatever the machine's byte order: tag 0x01020304 is appended as 04 03 02
    // 01.
    for (std::size_t i = 0; i < TagSize; ++i)
        block.push_back(static_cast<U08>(tag >> (8 * i)));
    PlatClipboardSet({{std::string(ClipboardBlobFormat), std::move(block)}});
}

std::vector<U08> ClipboardGetBlob(U32 kind)
{
    std::vector<U08> block;
    if (!PlatClipboardGet(ClipboardBlobFormat, block) || block.size() <= TagSize)
        return {};
    const std::size_t end = block.size() - TagSize;
    U32 tag = 0;
    for (std::size_t i = 0; i < TagSize; ++i)
        tag |= U32(block[end + i]) << (8 * i);
    if (tag != StoredKind(kind))
        return {};
    block.resize(end);
    return block;
}

void ClipboardPutText(const std::string& text)
{
    // The text ends at its first NUL, as a platform text does.
    PlatClipboardSet({{std::string(PlatClipText), Bytes(std::string_view(text.c_str()))}});
}

std::string ClipboardGetText()
{
    std::vector<U08> block;
    if (!PlatClipboardGet(PlatClipText, block))
        return "[NULL]";
    const std::string text(block.begin(), std::find(block.begin(), block.end(), U08(0)));
    return WideToUtf8(Utf8ToWide(text));
}

BIT ClipboardHasFiles() { return PlatClipboardHas(PlatClipUriList) || PlatClipboardHas(PlatClipCopiedFiles); }

BIT ClipboardFilesCut()
{
    std::vector<U08> block;
    if (!PlatClipboardGet(PlatClipCopiedFiles, block))
        return false;
    const std::string text(block.begin(), block.end());
    // The line break keeps a longer first word that starts with cut from matching; bare cut is the
    // marker with no files.
    return text == "cut" || text.starts_with("cut\n");
}

void ClipboardGetFiles(std::vector<std::string>& list)
{
    // Appends to the list without clearing it, and skips URIs that give no local path.
    for (const std::string& uri : ListedUris()) {
        std::string path = UriPath(uri);
        if (!path.empty())
            list.push_back(std::move(path));
    }
}

// The URI list ends each line with CRLF; the copied-files text puts a line feed in front of each
// URI, leaving none at the end. Both go out in one call, so the two forms describe the same files.
void ClipboardPutFiles(const std::vector<std::string>& paths, BIT cut)
{
    std::string uriList, copied = cut ? "cut" : "copy";
    for (const std::string& path : paths) {
        const std::string uri = FileUri(PreparedPath(path));
        uriList += uri + "\r\n";
        copied += "\n" + uri;
    }
    PlatClipboardSet({{std::string(PlatClipUriList), Bytes(uriList)},
                      {std::string(PlatClipCopiedFiles), Bytes(copied)}});
}

void ClipboardPasteFiles(std::string destination, FailureList& failures)
{
    if (!ClipboardHasFiles())
        return;
    if (destination.empty() || (destination.back() != '\\' && destination.back() != '/'))
        destination += '\\';
    CreateFolderPath(destination);
    // Taken, like the paths, before any file is touched and before the clipboard is emptied.
    const BIT cut = ClipboardFilesCut();
    std::vector<std::string> paths;
    ClipboardGetFiles(paths);
    for (const std::string& listed : paths) {
        const std::string path = AddLongPathPrefix(ExpandPath(listed));
        if (FolderExists(path))
            cut ? MoveFolderTo(path, destination, failures) : CopyFolderTo(path, destination, failures);
        else
            cut ? MoveFileToFolder(path, destination, failures) : CopyFileToFolder(path, destination, failures);
    }
    PlatClipboardEmpty();
}

S32 ClipboardPutBitmap(BITMAP* bitmap)
{
    if (!bitmap || bitmap->w < 1 || bitmap->h < 1)
        return 1;
    const S32 depth = bitmap_color_depth(bitmap);
    std::vector<U32> pixels(static_cast<std::size_t>(bitmap->w) * static_cast<std::size_t>(bitmap->h));
    // 32-bit images hold 0xAARRGGBB; other depths go through the library's colour unpacking.
    for (S32 y = 0; y < bitmap->h; ++y)
        for (S32 x = 0; x < bitmap->w; ++x) {
            U32 rgb;
            if (depth == 32) {
                rgb = reinterpret_cast<const U32*>(bitmap->line[y])[x];
            } else {
                // For 8-bit images the library takes the colours from the current palette.
                const S32 c = getpixel(bitmap, x, y);
                rgb = U32(getr_depth(depth, c)) << 16 | U32(getg_depth(depth, c)) << 8 | U32(getb_depth(depth, c));
            }
            // Alpha is forced to opaque: 0x00123456 is stored as 0xFF123456.
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(bitmap->w) + x] = 0xFF000000u | rgb;
        }
    std::vector<U08> png = EncodeStoredPNG(pixels.data(), static_cast<U32>(bitmap->w), static_cast<U32>(bitmap->h),
                                           static_cast<U32>(bitmap->w));
    if (png.empty())
        return 1;
    PlatClipboardSet({{std::string(PlatClipPng), std::move(png)}});
    return 0;
}
