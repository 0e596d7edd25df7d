#pragma once
// Runs every test of a suite binary on an X server of its own (PrivateXServer): started before
// the first test, stopped after the last. A suite registers it once, with its screen:
//   ::testing::AddGlobalTestEnvironment(new PrivateXServerSuite("640x480x24"));
#include "Support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <memory>

class PrivateXServerSuite final : public ::testing::Environment
{
public:
    explicit PrivateXServerSuite(const char* screen) : screen_(screen) {}
    void SetUp() override { server_ = std::make_unique<PrivateXServer>(screen_); }
    void TearDown() override { server_.reset(); }

private:
    const char* screen_;
    std::unique_ptr<PrivateXServer> server_;
};
