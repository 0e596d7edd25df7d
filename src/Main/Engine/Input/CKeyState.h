#pragma once
// One key of one input device: the raw value its report parser delivers and, once per logic
// tick, the latched state (edges for digital keys, the value for analog ones). Owned by its
// device; main thread only.

#include "Main/Engine/Input/KeyCodes.h"

class CKeyState
{
public:
    static constexpr S32 NeverPressed = 2147483647;
    // Edge states of a digital key (bits 0-1) and the double-press flag (bit 2).
    static constexpr S32 Idle = 0, Pressed = 1, Held = 2, Released = 3, DoublePress = 4;
    // A press at most this many ticks after the previous one is a double press.
    static constexpr S32 DoublePressTicks = 30;

    // `sink` receives the code whenever this key registers a press.
    void Init(KeyCode code, KeyKind kind, U32* sink);

    // Delivers a raw value; true when it differs from the previous one. Each change of a digital
    // key to a non-zero value counts one press, even when it is released before the next tick.
    BIT Set(S32 value);
    // The once-per-tick update.
    void Latch();

    S32 HoldTime() const { return hold_; }
    S32 IsDown() const;
    S32 State() const { return kind_ == KeyKind::Digital ? state_ & 3 : state_; }
    S32 StateEx() const { return kind_ == KeyKind::Digital ? state_ & 7 : state_; }
    // Replaces the edge state of a digital key (and forgets its last press), or the value.
    S32 Force(S32 state);
    void Reset();
    // A copy that tells no sink of its presses: what the next latch makes of further raw
    // values, tried out without touching the key.
    CKeyState Trial() const
    {
        CKeyState copy = *this;
        copy.sink_ = nullptr;
        return copy;
    }

    KeyCode Code() const { return code_; }
    KeyKind Kind() const { return kind_; }
    S32 Raw() const { return raw_; }
    U32 Pending() const { return pending_; }

private:
    KeyCode code_ = 0;
    U32* sink_ = nullptr;
    KeyKind kind_ = KeyKind::Digital;
    S32 state_ = 0;
    S32 hold_ = NeverPressed;
    U32 pending_ = 0;
    S32 raw_ = 0;
};
