// libFuzzer target over the catalogue's mapping of folder and file names: the input, split at NUL
// bytes, makes a small tree in a folder of its own (folders, files and links whose names and
// targets come from the input, '\' included), inside a program folder beside an outside one.
// Then the tree is listed and watched as the catalogue does, and every listed path and every
// input path is judged by the folder rule. A path the rule lets through must, once resolved, lie
// inside the program folder; a path with a ".." part or an absolute one never passes.
#include "Platform/PlatFiles.h"
#include "Platform/PlatFolderList.h"
#include "Platform/PlatFolderWatch.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
fs::path base;
std::string program, resolvedProgram;

void Setup()
{
    if (!base.empty())
        return;
    std::string folder = fs::is_directory("/dev/shm") ? "/dev/shm/quilm-fuzz-paths-XXXXXX" : "/tmp/quilm-fuzz-paths-XXXXXX";
    base = ::mkdtemp(folder.data());
    std::atexit([] { fs::remove_all(base); });
    fs::create_directories(base / "outside/deep");
    std::ofstream(base / "outside/secret.qgs") << "secret";
    program = (base / "program").string() + "/";
    char resolved[PATH_MAX];
    fs::create_directories(program);
    resolvedProgram = std::string(::realpath(program.c_str(), resolved)) + "/";
}

// Whether making `at` would go through a link already in the tree (and so perhaps out of it).
BIT ThroughLink(const fs::path& at)
{
    fs::path walked = program;
    for (const fs::path& part : at.lexically_relative(program)) {
        walked /= part;
        std::error_code error;
        if (fs::is_symlink(fs::symlink_status(walked, error)))
            return true;   // a link on the way, or at the name itself
    }
    return false;
}

// Whether what the native path resolves to lies inside the program folder (true when nothing
// answers under it).
BIT ResolvesInside(const std::string& native)
{
    char resolved[PATH_MAX];
    if (::realpath(native.c_str(), resolved) == nullptr)
        return true;
    const std::string text = std::string(resolved) + "/";
    return text.starts_with(resolvedProgram);
}

BIT HasDotDotOrIsAbsolute(std::string_view rest)
{
    const std::string native = PlatNativePath(rest);
    return native.starts_with('/') || ("/" + native + "/").find("/../") != std::string::npos;
}

void Judge(const std::string& path)
{
    if (!path.starts_with(program))
        return;
    const BIT passes = PlatStaysInside(program, path);
    if (passes && HasDotDotOrIsAbsolute(std::string_view(path).substr(program.size())))
        std::abort();
    if (passes && !ResolvesInside(PlatNativePath(path)))
        std::abort();
}
} // namespace

// Seeds: the hostile names of the catalogue's tests, links out and in, and folders to walk.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const fs::path corpus = (*argv)[*argc - 1];
    if (!fs::is_directory(corpus) || !fs::is_empty(corpus))
        return 0;
    using namespace std::string_literals;
    const std::string seeds[] = {
        "0Games/real"s + '\0' + "1Games/real/game.qgs"s + '\0' + "0Games/..\\..\\..\\usr"s + '\0' +
            "1Games/..\\..\\outside\\secret.qgs"s,
        "2Games/out"s + '\0' + "../../outside"s + '\0' + "3Games/abs"s + '\0' + "outside/deep"s + '\0' + "1Games/abs/x"s +
            '\0' + "2Games/in"s + '\0' + "../Games"s + '\0' + "1Games/in/in/x"s,
        "2a"s + '\0' + "b"s + '\0' + "2b"s + '\0' + "a"s + '\0' + "1a/x"s + '\0' + "1\\etc\\passwd"s + '\0' + "1/etc/passwd"s,
    };
    int n = 0;
    for (const std::string& seed : seeds)
        std::ofstream(corpus / ("seed" + std::to_string(n++)), std::ios::binary) << seed;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Setup();
    if (size > 512)
        return 0;   // a dozen names and links: each run makes and walks a real tree
    fs::remove_all(program);
    fs::create_directories(program);
    std::vector<std::string> asked;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    // Pieces: a kind letter then a relative name ('/' makes folders on the way); links take the
    // next piece as their target.
    for (U32 count = 0; !input.empty() && count < 12; ++count) {
        const std::size_t end = input.find('\0');
        const std::string piece(input.substr(0, end));
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
        if (piece.size() < 2)
            continue;
        const std::string name = piece.substr(1);
        asked.push_back(program + name);
        const fs::path at = fs::path(program) / name;
        if (name.find("..") != std::string::npos || name.starts_with('/') || ThroughLink(at))
            continue;   // the tree itself is made only inside
        std::error_code ignored;
        fs::create_directories(at.parent_path(), ignored);
        switch (piece[0] & 3) {
        case 0: fs::create_directories(at, ignored); break;
        case 1: std::ofstream(at) << "QUILM"; break;
        default: {
            const std::size_t next = input.find('\0');
            const std::string target(input.substr(0, next));
            input = next == std::string_view::npos ? std::string_view() : input.substr(next + 1);
            fs::create_symlink((piece[0] & 3) == 2 ? target : (base / target).string(), at, ignored);
        }
        }
    }
    std::vector<std::string> listed;
    (void)PlatListFilesRecursive(program, listed);
    for (const std::string& path : listed)
        Judge(path);
    for (const std::string& path : asked)
        Judge(path);
    PlatFolderWatch watch;
    (void)watch.Open(program);
    return 0;
}
