// A program suite runs on an X server of its own: it drives the pointer through XTest and reads
// the screen, and a window of a suite running beside it on a shared server (or a root it
// painted) would take its presses or show in its captures.
#include "Support/PrivateXServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
class OwnXServer final : public ::testing::Environment
{
public:
    void SetUp() override { server_ = std::make_unique<PrivateXServer>("1280x1024x24"); }
    void TearDown() override { server_.reset(); }

private:
    std::unique_ptr<PrivateXServer> server_;
};

[[maybe_unused]] ::testing::Environment* const Registered = ::testing::AddGlobalTestEnvironment(new OwnXServer);
} // namespace
