/*
 * Makes an empty folder named after the running test and deletes it with its contents on
 * destruction. Put and Contents carry raw bytes, without newline translation.
 */
#pragma once
// A fresh folder for one test under the system's temporary folder, removed afterwards.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

class TempFolder
{
public:
    explicit TempFolder(const std::string& prefix = "quilm")
    {
        // Needs a running test: outside one, GoogleTest has no current suite or test to name.
        const ::testing::UnitTest& unit = *::testing::UnitTest::GetInstance();
        path_ = std::filesystem::temp_directory_path() /
                (prefix + "-" + std::to_string(unit.random_seed()) + "-" + unit.current_test_suite()->name() + "-" +
                 unit.current_test_info()->name());
        // Clears what an aborted run left under the same name. Two folders alive in one test need
        // different prefixes, or the second empties the first.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() { std::filesystem::remove_all(path_); }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    void Put(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(File(name), std::ios::binary) << bytes;
    }
    std::string Contents(const std::string& name) const
    {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

private:
    std::filesystem::path path_;
};
