/*
 * Turns raw values that may change many times between ticks into one state per tick. Set stores
 * the newest value and counts presses, Latch moves a digital key through Pressed, Held, Released
 * and Idle, and the queries read what was latched.
 */
#include "Main/Engine/Input/CKeyState.h"

void CKeyState::Init(KeyCode code, KeyKind kind, U32* sink)
{
    code_ = code;
    kind_ = kind;
    sink_ = sink;
    state_ = kind == KeyKind::Position ? -1 : 0;
    hold_ = NeverPressed;
    pending_ = 0;
    raw_ = 0;
}

BIT CKeyState::Set(S32 value)
{
    if (value == raw_)
        return false;
    // Counting presses keeps a tap that is over before the next latch.
    if (kind_ == KeyKind::Digital && value != 0)
        ++pending_;
    raw_ = value;
    return true;
}

void CKeyState::Latch()
{
    if (kind_ != KeyKind::Digital) {
        state_ = raw_;
        return;
    }
    if (hold_ != NeverPressed)
        ++hold_;
    const S32 edge = state_ & 3;
    state_ &= ~3;
    // A release is shown before a further press is taken: two taps within one tick latch as
    // Pressed, Released, Pressed, Released.
    if (edge == Pressed || edge == Held) {
        state_ |= raw_ != 0 ? Held : Released;
        return;
    }
    if (pending_ > 0 || raw_ != 0) {
        if (sink_)
            *sink_ = code_;
        if (pending_ > 0)
            --pending_;
        if (hold_ < DoublePressTicks)
            state_ |= DoublePress;
        state_ |= Pressed;
        hold_ = 0;
    }
    // The double-press flag survives Held and Released and is dropped here.
    if ((state_ & 3) == Idle)
        state_ = 0;
}

S32 CKeyState::IsDown() const
{
    if (kind_ != KeyKind::Digital)
        return state_;
    const S32 edge = state_ & 3;
    return edge == Pressed || edge == Held ? 1 : 0;
}

S32 CKeyState::Force(S32 state)
{
    if (kind_ == KeyKind::Digital) {
        hold_ = NeverPressed;
        state_ = (state_ & ~3) | (state & 3);
    } else {
        state_ = state;
    }
    return state_;
}

void CKeyState::Reset()
{
    switch (kind_) {
    case KeyKind::Digital:
        raw_ = 0;
        pending_ = 0;
        state_ = 0;
        hold_ = NeverPressed;
        break;
    // The raw value stays, so the next Latch restores it.
    case KeyKind::Signed:
    case KeyKind::Unsigned:
        state_ = 0;
        break;
    case KeyKind::Position:
        break;
    }
}
