#pragma once
// The library files of audio plug-ins read from one plug-in file, with the names they are
// written out under. The plug-in host writes them into a folder of its own and loads them there.

#include "_DataClasses/IGameData.h"

#include <string>
#include <vector>

class DAudioPlugin final : public IGameData
{
public:
    void AddPlugin(const std::vector<U08>& image, const std::string& name);
    void Clear();
    U32 Count() const { return U32(images_.size()); }
    const std::vector<U08>& GetImage(U32 i) const { return images_.at(i); }
    const std::string& GetName(U32 i) const { return names_.at(i); }

    // Writes image i as the file `folder` + name i, bytes as they are, in order. A name that is
    // not a plain file name (empty, "." or "..", or holding a separator, ':' or NUL) would land
    // outside the folder: it is refused and reported, and the others are still written. A write
    // that fails is reported and ends the writing. Returns 0 when every image was written, 1
    // otherwise.
    BIT SavePlugins(const std::string& folder) const;

private:
    std::vector<std::vector<U08>> images_;
    std::vector<std::string> names_;
};
