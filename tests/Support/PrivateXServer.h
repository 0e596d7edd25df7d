#pragma once
// A virtual X server of the test's own, so that fake input and focus changes reach no other
// suite's windows and theirs reach none of ours. DISPLAY names it while it runs.

#include <string>

class PrivateXServer
{
public:
    // Starts Xvfb on a free display with one screen of the given size and depth ("WxHxD");
    // Running() is false when it could not be started.
    explicit PrivateXServer(const char* screen = "640x480x24");
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    bool Running() const { return pid_ > 0; }
    const std::string& Name() const { return name_; }

private:
    int pid_ = -1;
    std::string name_;
    std::string previous_;
    bool hadPrevious_ = false;
};
