// The page suite runs on a small X server of its own: it holds that server and reads the
// window back after every step.
#include "Support/PrivateXServerSuite.h"

namespace
{
[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new PrivateXServerSuite("640x480x24"));
} // namespace
