// A program suite runs on an X server of its own: it drives the pointer through XTest and reads
// the screen, and a window of a suite running beside it on a shared server (or a root it
// painted) would take its presses or show in its captures.
#include "Support/PrivateXServerSuite.h"

namespace
{
[[maybe_unused]] ::testing::Environment* const Registered =
    ::testing::AddGlobalTestEnvironment(new PrivateXServerSuite("1280x1024x24"));
} // namespace
