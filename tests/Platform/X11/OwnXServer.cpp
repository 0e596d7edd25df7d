// The X11 suite runs on an X server of its own: its boxes are clicked through XTest at their
// place on the screen, where a window of a suite running beside it on a shared server may lie.
// The platform's own connections live until the process ends, so the server stops after them:
// its stop is registered before the first of them is made, and runs after their destructors.
#include "Support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace
{
PrivateXServer* Server = nullptr;

class OwnXServer final : public ::testing::Environment
{
public:
    void SetUp() override
    {
        Server = new PrivateXServer("1280x1024x24");
        std::atexit([] { delete Server; });
    }
};

[[maybe_unused]] ::testing::Environment* const Registered = ::testing::AddGlobalTestEnvironment(new OwnXServer);
} // namespace
