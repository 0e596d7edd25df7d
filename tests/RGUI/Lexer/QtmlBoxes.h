#pragma once
// Captures the message boxes a markup test shows: the headless backend writes each as its
// caption line and its text to the standard error stream.

#include <gtest/gtest.h>

#include <string>

class QtmlBoxes
{
public:
    QtmlBoxes() { testing::internal::CaptureStderr(); }
    ~QtmlBoxes()
    {
        if (!taken_)
            (void)testing::internal::GetCapturedStderr();
    }
    // Everything shown since the capture began.
    std::string Take()
    {
        taken_ = true;
        return testing::internal::GetCapturedStderr();
    }
    // What one "QTML Error!!" box with this text leaves.
    static std::string One(const std::string& text) { return "Message box: QTML Error!!\n" + text + "\n"; }

private:
    bool taken_ = false;
};
