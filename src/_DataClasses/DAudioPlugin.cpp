/*
 * Keeps plug-in images and their names in two parallel lists and writes them to disk, checking
 * each name before a path is built from it.
 */
#include "_DataClasses/DAudioPlugin.h"

#include "Fwk/CFileIO.h"
#include "Fwk/Log.h"

namespace
{
constexpr const char* SavePluginsWhere = "BIT DAudioPlugin::SavePlugins(checked_string) const";

BIT IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    // The length 4 makes the NUL part of the set; without it the string would end after the colon.
    return name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}
} // namespace

void DAudioPlugin::AddPlugin(const std::vector<U08>& image, const std::string& name)
{
    // Both lists grow together, because index i must name image i.
    images_.push_back(image);
    names_.push_back(name);
}

void DAudioPlugin::Clear()
{
    images_.clear();
    names_.clear();
}

BIT DAudioPlugin::SavePlugins(const std::string& folder) const
{
    BIT failed = false;
    for (std::size_t i = 0; i < images_.size(); ++i) {
        if (!IsPlainFileName(names_[i])) {
            ReportError(SavePluginsWhere, "Refused to write the audio plug-in \"" + LogQuoted(names_[i]) +
                                              "\": its name is not a plain file name.");
            failed = true;
            continue;
        }
        // Folder and name are joined as they are, so the folder must end with its separator.
        try {
            CanThrowScope scope;
            CFileIO io;
            io.AppendBytes(images_[i]);
            (void)io.Save(folder + names_[i]);
        } catch (exception& e) {
            ReportError(SavePluginsWhere, e.message);
            return true;
        }
    }
    return failed;
}
