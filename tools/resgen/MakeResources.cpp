// Build-time maker of the built-in resources that have no real content yet: placeholder fonts
// (empty type-14 containers) and placeholder PNG images; and the GUI archive packed from the
// resources/RavenGUI folder.
//
// Usage: quilm_resgen <output folder> <resources folder>

#include "Fwk/PngStoredWriter.h"
#include "Libs/7zCrypto/7zCrypto.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Bytes = std::vector<U08>;

namespace
{
void Put(Bytes& out, U64 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(U08(value >> (8 * i)));
}

void PutText(Bytes& out, const std::string& text, std::size_t width)
{
    for (std::size_t i = 0; i < width; ++i)
        out.push_back(i < text.size() ? U08(text[i]) : 0);
}

void PutBytes(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

bool Save(const fs::path& path, const Bytes& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

// An empty font container: header, information block naming the font, an end marker, no
// length entries, and the digest of the body.
Bytes PlaceholderFont(int index, const std::string& name)
{
    Bytes file = {'Q', 'U', 'I', 'L', 'M', 14, 0, 0};
    for (int i = 0; i < 24; ++i)   // a fixed identity per font
        file.push_back(U08(i < 8 ? 0xF0 + index : i * 7 + index));
    file.resize(file.size() + 32, 0);   // time-stamp record
    const std::size_t body = file.size();
    PutText(file, name, 256);
    PutText(file, "NULL", 256);
    PutText(file, "NULL", 1280);
    PutText(file, "NULL", 1280);
    for (int i = 0; i < 16 * 16 + 32 * 32; ++i)
        Put(file, 0x00FF00FF, 4);
    Put(file, 0, 4);
    U08 digest[32];
    Sha256OfBuffer(digest, file.data() + body, file.size() - body);
    file.insert(file.end(), digest, digest + 32);
    return file;
}

// A one-colour RGBA PNG with a darker frame.
Bytes PlaceholderPng(U32 w, U32 h, U32 argb)
{
    std::vector<U32> pixels(std::size_t(w) * h);
    for (U32 y = 0; y < h; ++y)
        for (U32 x = 0; x < w; ++x) {
            const bool frame = x == 0 || y == 0 || x + 1 == w || y + 1 == h;
            pixels[std::size_t(y) * w + x] = frame ? (argb & 0xFF000000u) | ((argb >> 1) & 0x7F7F7F) : argb;
        }
    return EncodeStoredPNG(pixels.data(), w, h, w);
}

// count, then per file: its name relative to the program folder with '\' separators and a 0
// byte, its length and its bytes. Files are taken in name order, so the output is reproducible.
Bytes GuiArchive(const fs::path& resources)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(resources / "RavenGUI"))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    Bytes out;
    Put(out, files.size(), 4);
    for (const fs::path& file : files) {
        std::string name = fs::relative(file, resources).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        std::ifstream in(file, std::ios::binary);
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        Put(out, bytes.size(), 4);
        PutBytes(out, bytes);
    }
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> <resources folder>\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);
    const char* fonts[] = {"T20", "T12", "N12", "COURIER_NEW", "COURIER_NEW_BOLD", "VARN", "LUCIDA_CONSOLE"};
    bool ok = true;
    for (int i = 0; i < 7; ++i)
        ok &= Save(out / ("font" + std::to_string(i) + ".qft"), PlaceholderFont(i, fonts[i]));
    ok &= Save(out / "treeview_folder.png", PlaceholderPng(16, 16, 0xFFE0B040));
    ok &= Save(out / "treeview_folder_open.png", PlaceholderPng(16, 16, 0xFFF0D070));
    ok &= Save(out / "splash.png", PlaceholderPng(320, 200, 0xFF203050));
    ok &= Save(out / "rgui.archive", GuiArchive(argv[2]));
    if (!ok)
        std::fprintf(stderr, "%s: could not write the resources into %s\n", argv[0], argv[1]);
    return ok ? 0 : 1;
}
