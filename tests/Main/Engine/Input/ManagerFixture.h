#pragma once
// A started input manager over a scripted source, with no device map beside the test program
// before or after each test, and an empty message queue afterwards.

#include "Main/Engine/Input/CInput.h"
#include "Main/Engine/Input/CInputDevice.h"
#include "Main/Engine/Input/CInputPlayer.h"

#include "Fwk/FilePaths.h"
#include "InputFixture.h"

namespace InputTest
{
class Manager : public ScriptedInput
{
protected:
    void SetUp() override
    {
        ScriptedInput::SetUp();
        (void)DeleteFileAt(CInput::DeviceMapFileName());
        ASSERT_EQ(CInput::Init(1), 0);
    }
    void TearDown() override
    {
        CInput::Exit();
        (void)DeleteFileAt(CInput::DeviceMapFileName());
        CInput::SetEnabled(true);
        PlatMessage m;
        while (PlatWindow::Peek(m)) {
        }
        ScriptedInput::TearDown();
    }

    void Push(const std::vector<U08>& record) { (void)source.PushRecord(record); }
    void Key(U32 device, U16 vk, BIT down, BIT e0 = false) { Push(KeyRecord(device, vk, down, e0)); }
    void Tap(U32 device, U16 vk, BIT e0 = false)
    {
        Key(device, vk, true, e0);
        Key(device, vk, false, e0);
    }
    CInputDevice& DeviceOf(U32 handle)
    {
        CInputDevice* d = CInput::FindDevice_(handle);
        EXPECT_NE(d, nullptr);
        return *d;
    }
    // The raw value of a key on a device, as its report parser left it.
    S32 Raw(U32 handle, U32 code) { return DeviceOf(handle).KeyState(code).Raw(); }
    CInputPlayer& Player(U32 index) { return *CInput::Player(index); }
};
} // namespace InputTest
