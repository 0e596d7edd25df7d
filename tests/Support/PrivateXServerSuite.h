#pragma once
// Runs every test of a suite binary on an X server of its own (PrivateXServer): started before
// the first test, stopped after the last. A suite registers it once, with its screen:
//   ::testing::AddGlobalTestEnvironment(new PrivateXServerSuite("640x480x24"));
#include "Support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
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

// The same for a suite whose code under test keeps X connections of its own until the process
// ends (the platform's desktop, the graphics library): the server is stopped only after them,
// its stop registered before the first of them is made, so it runs after their destructors.
class PrivateXServerUntilExit final : public ::testing::Environment
{
public:
    explicit PrivateXServerUntilExit(const char* screen) : screen_(screen) {}
    void SetUp() override
    {
        if (Server())
            return;
        Server() = new PrivateXServer(screen_);
        std::atexit([] {
            delete Server();
            Server() = nullptr;
        });
    }

private:
    static PrivateXServer*& Server()
    {
        static PrivateXServer* server = nullptr;
        return server;
    }
    const char* screen_;
};
