// Fuzzes the file dialogs' folder texts and folder names: the input is one typed path and, after
// its first NUL, one name. Every folder text is absolute, ends in '/', and has no empty, "." or
// ".." component; every accepted name is one component without a separator or NUL.
#include "__ProgramClasses/GuiDialogHandlers/FileDialogs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\0');
    const std::string typed = input.substr(0, end);
    const std::string name = end == std::string::npos ? std::string() : input.substr(end + 1);

    const std::string folder = DialogFolderText(typed);
    if (typed == "My Computer") {
        if (folder != typed)
            std::abort();
    } else {
        if (folder.empty() || folder.front() != '/' || folder.back() != '/' || folder.find('\\') != std::string::npos)
            std::abort();
        for (std::size_t at = 1; at < folder.size();) {
            const std::size_t next = folder.find('/', at);
            const std::string part = folder.substr(at, next - at);
            if (part.empty() || part == "." || part == "..")
                std::abort();
            at = next + 1;
        }
        if (DialogFolderText(folder) != folder)
            std::abort();
    }

    if (IsPlainName(name) &&
        (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos))
        std::abort();
    return 0;
}
