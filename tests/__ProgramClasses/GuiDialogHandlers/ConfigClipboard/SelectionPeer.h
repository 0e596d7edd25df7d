#pragma once
// Another X client on the CLIPBOARD selection, over a connection of its own: reads a target while
// this process answers, or owns the selection with one target on a thread of its own. Apart from
// the engine's headers, whose key codes Xlib's clash with.

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace SelectionPeer
{
// The selection's contents in one target, asked for while this process answers; empty when the
// owner refused it or did not answer within 5 s.
std::vector<unsigned char> ReadSelection(const std::string& target);

// Another program that owns the selection with one target, answering on its own thread.
class SelectionOwner
{
public:
    SelectionOwner(std::string target, std::vector<unsigned char> bytes);
    ~SelectionOwner();
    bool Owned() const { return owned_; }

private:
    void Run();

    std::string target_;
    std::vector<unsigned char> bytes_;
    std::atomic<bool> owned_{false}, stop_{false};
    std::thread thread_;
};
} // namespace SelectionPeer
