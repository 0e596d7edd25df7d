#pragma once
// One layer of a track: the audio file it plays. Held through Sx by its track.

#include "RGUI/Sx/Sx.h"
#include "_DataClasses/DAudioFile.h"

#include <string>

class DAudioDynamic
{
public:
    DAudioDynamic() = default;
    // The copy gets a copy of its own of the file (which still shares the decoded buffer).
    DAudioDynamic(const DAudioDynamic& other);
    DAudioDynamic& operator=(const DAudioDynamic&) = delete;

    // Assigning the handle already held changes nothing.
    void SetFile(const Sx<DAudioFile>& file) { file_ = file; }
    Sx<DAudioFile> GetFile() const { return file_; }
    void ClearFile() { file_.Release(); }
    void SetName(const std::string& name) { name_ = name; }
    std::string GetName() const { return name_; }

private:
    Sx<DAudioFile> file_;
    std::string name_;
};
