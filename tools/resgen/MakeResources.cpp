// Build-time maker of the built-in resources: the seven fonts, the GUI archive (the markup under
// resources/RavenGUI packed with the images drawn here) and the three PNG images.
//
// Usage: quilm_resgen <output folder> <resources folder> <folder of the DejaVu faces>

#include "resgen/ResFonts.h"
#include "resgen/ResImages.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace
{
void Put(ResBytes& out, U64 value, int width)
{
    for (int i = width - 1; i >= 0; --i)
        out.push_back(U08(value >> (8 * i)));
}

bool Save(const fs::path& path, const ResBytes& bytes)
{
    if (bytes.empty())
        return false;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(file);
}

// count, then per file: its name relative to the program folder with '\' separators and a 0
// byte, its length and its bytes, in name order so the output is reproducible. The markup files
// come from the resources folder, the images from `images`; a file on disk wins over a drawn one.
ResBytes GuiArchive(const fs::path& resources, std::map<std::string, ResBytes> entries)
{
    for (const auto& entry : fs::recursive_directory_iterator(resources / "RavenGUI")) {
        if (!entry.is_regular_file())
            continue;
        std::string name = fs::relative(entry.path(), resources).generic_string();
        std::replace(name.begin(), name.end(), '/', '\\');
        std::ifstream in(entry.path(), std::ios::binary);
        entries[name] = ResBytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    ResBytes out;
    Put(out, entries.size(), 4);
    for (const auto& [name, bytes] : entries) {
        out.insert(out.end(), name.begin(), name.end());
        out.push_back(0);
        Put(out, bytes.size(), 4);
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return out;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s <output folder> <resources folder> <font folder>\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out);
    bool ok = true;
    for (const SBuiltInFont& font : BuiltInFonts)
        ok &= Save(out / font.file, MakeFontFile(font, argv[3]));
    ok &= Save(out / "treeview_folder.png", TreeviewFolderPng(false));
    ok &= Save(out / "treeview_folder_open.png", TreeviewFolderPng(true));
    ok &= Save(out / "splash.png", SplashPng());
    ok &= Save(out / "rgui.archive", GuiArchive(argv[2], GuiImages()));
    if (!ok)
        std::fprintf(stderr, "%s: could not write the resources into %s\n", argv[0], argv[1]);
    return ok ? 0 : 1;
}
