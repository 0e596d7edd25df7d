#pragma once
// A data object that keeps one block of a game file's bytes unchanged for another subsystem.

#include "_DataClasses/IGameData.h"

#include <vector>

class DByteImage : public IGameData
{
public:
    void SetBytes(const std::vector<U08>& bytes) { bytes_ = bytes; }
    void SetBytes(std::vector<U08>&& bytes) { bytes_ = std::move(bytes); }
    // Valid while the object lives.
    const std::vector<U08>* GetBytes() const { return &bytes_; }

private:
    std::vector<U08> bytes_;
};
