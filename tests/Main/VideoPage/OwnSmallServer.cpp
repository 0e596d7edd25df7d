// The page suite runs on a small X server of its own: it holds that server and reads the
// window back after every step.
#include "Support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class OwnSmallServer final : public ::testing::Environment
{
public:
    void SetUp() override { server_ = std::make_unique<PrivateXServer>("640x480x24"); }
    void TearDown() override { server_.reset(); }

private:
    std::unique_ptr<PrivateXServer> server_;
};

[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new OwnSmallServer);
} // namespace
