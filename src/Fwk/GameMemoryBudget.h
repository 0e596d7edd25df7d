#pragma once
// One budget of bytes for what a running game makes: decoded images and sounds, music instances,
// live sound-effect instances, objects made at run time and their payload copies, texts and
// messages, map cells, the scripts' settings store. Whoever takes such memory reserves its size
// first and gives it back when the memory is freed; a reservation that would pass the limit takes
// nothing and fails, and the caller refuses its load or call through its own failure result.
// The first refusal writes one log line; the next refusals write none until a reservation
// succeeds again. Any thread.
//
// Before a reservation fails, the reclaimer installed by the data registry may give back what
// it keeps that nothing else uses (on the thread that installed it only); the reservation is then
// tried again.

#include "Main/Types/QTypes.h"

#include <string_view>

namespace GameMemoryBudget
{
constexpr U64 DefaultLimit = U64(1024) << 20;

// The bytes reservations may hold together ([Limits] GameMemoryMiB), and what they hold now.
void SetLimit(U64 bytes);
U64 Limit();
U64 Used();

// Takes bytes from the budget; false, taking nothing, when Used() + bytes would pass Limit().
// A refusal logs "<who>: refused: ..." once (see above).
BIT Reserve(U64 bytes, std::string_view who);
// The same without a log line.
BIT ReserveQuietly(U64 bytes);
// Gives back bytes taken by Reserve (never more than are held).
void Release(U64 bytes);

// Gives back memory held by data nothing uses, asked for room for `bytes` more; true when it
// gave back anything. It may itself release reservations, never take one.
using Reclaimer = BIT (*)(U64 bytes);
// Installs the reclaimer for reservations made on the calling thread; null removes it.
void SetReclaimer(Reclaimer reclaim);

// What one block of the counted allocator costs beyond its bytes: the allocator's header and
// malloc's record under it; and the whole of a block of `size` bytes.
constexpr U64 BlockOverhead = 160 + 16;
constexpr U64 BlockCost(U64 size) { return (size + 15) / 16 * 16 + BlockOverhead; }
// What an object shared through Sx costs beyond its block: the handle registry's node (a block
// of its own) and the table slots it takes at the table's fullest.
constexpr U64 SharedNodeCost = BlockCost(16) + 4 * 16;
// The whole of one such object of `size` bytes held in a vector of handles (a handle and the
// vector's room to grow).
constexpr U64 SharedObjectCost(U64 size) { return BlockCost(size) + SharedNodeCost + 2 * 24; }

// Bytes held for one owner, given back when it ends or is reset.
class Reservation
{
public:
    Reservation() = default;
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;
    Reservation(Reservation&& other) noexcept : Held(other.Held) { other.Held = 0; }
    Reservation& operator=(Reservation&& other) noexcept;
    ~Reservation() { Reset(); }

    // Adds bytes to what this holds; false, holding what it held, when the budget refuses.
    BIT Take(U64 bytes, std::string_view who);
    // The same without a log line, for a caller that reports the refusal itself.
    BIT TakeQuietly(U64 bytes);
    // Gives back up to `bytes` of what this holds.
    void Give(U64 bytes);
    // Gives back everything held.
    void Reset();
    U64 Bytes() const { return Held; }

private:
    U64 Held = 0;
};
} // namespace GameMemoryBudget
