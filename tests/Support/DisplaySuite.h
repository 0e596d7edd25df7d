#pragma once
// A test suite on the real X server (DISPLAY): the graphics library is installed once for the
// suite and every test is skipped without a display.

#include "Main/Engine/CVideo.h"
#include "Platform/PlatWindow.h"

#include <allegro.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>

class DisplaySuite : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display || !PlatWindow::OpenDisplay())
            return;
        available = install_allegro(SYSTEM_XWINDOWS, &errno, nullptr) == 0;
    }
    static void TearDownTestSuite()
    {
        if (!available)
            return;
        CVideo::StopRetraceThread_();
        CVideo::DestroyBuffers_();
        allegro_exit();
        PlatWindow::Detach();
    }
    void SetUp() override
    {
        if (!available)
            GTEST_SKIP() << "no display";
    }
    static inline BIT available = false;
};
