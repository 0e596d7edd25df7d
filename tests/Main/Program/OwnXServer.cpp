// The program suites run on an X server of their own: they drive the pointer through XTest and
// read the screen, and a window of a suite running beside them on a shared server (or a root
// it painted) would take their presses or show in their captures.
#include "Support/PrivateXServer.h"

#include <gtest/gtest.h>

namespace
{
class OwnXServer final : public ::testing::Environment
{
public:
    void SetUp() override { server_ = new PrivateXServer("1280x1024x24"); }
    void TearDown() override
    {
        delete server_;
        server_ = nullptr;
    }

private:
    PrivateXServer* server_ = nullptr;
};

[[maybe_unused]] ::testing::Environment* const Registered = ::testing::AddGlobalTestEnvironment(new OwnXServer);
} // namespace
