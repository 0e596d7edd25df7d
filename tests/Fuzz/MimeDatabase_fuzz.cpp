// libFuzzer target over the desktop's file-type database as the program reads it: the input is
// split at NUL bytes into the glob table ("mime/globs2"), a type's description file, the icon and
// generic-icon tables and the asked names, written into a data folder of its own (the only one
// the reader is given). Each class-root question is asked; an icon answer must name a file of the
// data folder.
#include "Platform/PlatFileTypes.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace
{
fs::path data;

void Put(const fs::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc).write(bytes.data(), std::streamsize(bytes.size()));
}

void Setup()
{
    if (!data.empty())
        return;
    std::string folder = fs::is_directory("/dev/shm") ? "/dev/shm/quilm-fuzz-mime-XXXXXX" : "/tmp/quilm-fuzz-mime-XXXXXX";
    data = ::mkdtemp(folder.data());
    std::atexit([] { fs::remove_all(data); });
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    ::setenv("XDG_DATA_DIRS", (data / "none").c_str(), 1);
    fs::create_directories(data / "mime/text");
    fs::create_directories(data / "icons/hicolor/48x48/mimetypes");
    Put(data / "icons/hicolor/48x48/mimetypes/text-x-quilm.png", "png");
    Put(data / "icons/hicolor/48x48/mimetypes/generic.png", "png");
}

std::vector<std::string_view> Pieces(std::string_view input, std::size_t count)
{
    std::vector<std::string_view> pieces;
    while (pieces.size() + 1 < count) {
        const std::size_t end = input.find('\0');
        if (end == std::string_view::npos)
            break;
        pieces.push_back(input.substr(0, end));
        input.remove_prefix(end + 1);
    }
    pieces.push_back(input);
    pieces.resize(count);
    return pieces;
}

void Check(const std::string& answer)
{
    if (answer.empty())
        return;
    if (!answer.starts_with(data.string() + "/icons/") || !answer.ends_with(".png,0"))
        std::abort();
}
} // namespace

// Seeds: a database that knows the type, with entities in its description and both icon tables.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const fs::path corpus = (*argv)[*argc - 1];
    if (!fs::is_directory(corpus) || !fs::is_empty(corpus))
        return 0;
    using namespace std::string_literals;
    const std::string seeds[] = {
        "# comment\n50:text/x-quilm:*.qgs\n60:text/x-other:*.QGS:cs\n10:bad\n"s + '\0' +
            "<?xml?>\n<mime-type>\n<comment>Game &amp; &lt;settings&gt;</comment>\n"s + '\0' + "text/x-quilm:generic\n"s +
            '\0' + "text/x-quilm:text-x-quilm\n"s + '\0' + "qgs"s + '\0' + "text/x-quilm"s,
        "90:../../etc/passwd:*.x\n"s + '\0' + "<comment>cut"s + '\0' + "text/x-quilm:../generic\n"s + '\0' + ""s + '\0' +
            "x"s + '\0' + "text/../x"s,
    };
    int n = 0;
    for (const std::string& seed : seeds)
        Put(corpus / ("seed" + std::to_string(n++)), seed);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size)
{
    Setup();
    const auto p = Pieces(std::string_view(reinterpret_cast<const char*>(bytes), size), 6);
    Put(data / "mime/globs2", p[0]);
    Put(data / "mime/text/x-quilm.xml", p[1]);
    Put(data / "mime/icons", p[2]);
    Put(data / "mime/generic-icons", p[3]);
    const std::string extension(p[4]), type(p[5]);
    const std::string found = PlatClassesRootValue("." + extension);
    for (const std::string& asked : {found, type, std::string("text/x-quilm")}) {
        (void)PlatClassesRootValue(asked);
        Check(PlatClassesRootValue(asked + "\\DefaultIcon"));
    }
    return 0;
}
