#pragma once
// A fixture whose registry store starts empty: XDG_CONFIG_HOME points at a fresh folder for the
// length of each test.

#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

class TempConfigHomeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        home_ = std::make_unique<TempFolder>("quilm-config");
        folder = home_->Path().string();
        setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    void TearDown() override
    {
        unsetenv("XDG_CONFIG_HOME");
        home_.reset();
    }

    std::string folder;

private:
    std::unique_ptr<TempFolder> home_;
};
