// Fuzzes the file dialogs' type list and filter: the input up to its first NUL is a filter text,
// the rest file names separated by NUL. Every type is a non-empty piece without blanks, the types
// are the text's pieces in order, and a type shows a file exactly when it is "*" or equals the
// file's extension, lower-cased.
#include "Fwk/FilePaths.h"
#include "Fwk/StringUtils.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogs.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t end = input.find('\0');
    const std::string filter = input.substr(0, end);
    std::vector<std::string> names;
    for (std::size_t at = end; at != std::string::npos && at < input.size();) {
        const std::size_t next = input.find('\0', at + 1);
        names.push_back(input.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
        at = next;
    }

    const std::vector<std::string> types = FilterTypes(filter);
    std::string joined;
    for (const std::string& type : types) {
        if (type.empty() || type.find(' ') != std::string::npos)
            std::abort();
        joined += joined.empty() ? type : " " + type;
    }
    // The text with its runs of blanks joined and its ends trimmed.
    std::string tidy;
    for (char c : filter)
        if (c != ' ' || (!tidy.empty() && tidy.back() != ' '))
            tidy += c;
    if (!tidy.empty() && tidy.back() == ' ')
        tidy.pop_back();
    if (joined != tidy)
        std::abort();

    for (const std::string& type : types) {
        const std::string key = ToLower(type);
        for (const std::string& name : names) {
            const BIT shown = TypeShowsFile(key, name);
            if (shown != (key == "*" || ToLower(GetFileExtension(name)) == key))
                std::abort();
        }
    }
    return 0;
}
