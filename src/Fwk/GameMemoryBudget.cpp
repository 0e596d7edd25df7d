/*
 * Counts the bytes of one shared budget with atomics, so reservations need no lock. Reserve and
 * both Take methods go through ReserveQuietly, which tries TryReserve, then lets the reclaimer
 * free memory and tries again. A Reservation keeps its own share in Held, a plain number, so one
 * object must not be changed from two threads at once.
 */
#include "Fwk/GameMemoryBudget.h"

#include "Fwk/Log.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

namespace GameMemoryBudget
{
namespace
{
std::atomic<U64> LimitBytes{DefaultLimit};
std::atomic<U64> UsedBytes{0};
std::atomic<BIT> RefusalLogged{false};
std::atomic<Reclaimer> Reclaim{nullptr};
std::atomic<std::thread::id> ReclaimThread{};
thread_local BIT Reclaiming = false;

BIT TryReserve(U64 bytes)
{
    const U64 limit = LimitBytes.load();
    U64 used = UsedBytes.load();
    do {
        // Subtracting from the limit cannot overflow as used + bytes could: with limit 100, used
        // 90 and bytes 20, 90 > 80 refuses. A failed exchange reloads used for the next test.
        if (bytes > limit || used > limit - bytes)
            return false;
    } while (!UsedBytes.compare_exchange_weak(used, used + bytes));
    return true;
}
} // namespace

void SetReclaimer(Reclaimer reclaim)
{
    // Stored before the reclaimer, so a thread that sees the new reclaimer also sees its owner.
    ReclaimThread.store(std::this_thread::get_id());
    Reclaim.store(reclaim);
}

void SetLimit(U64 bytes) { LimitBytes.store(bytes); }
U64 Limit() { return LimitBytes.load(); }
U64 Used() { return UsedBytes.load(); }

BIT ReserveQuietly(U64 bytes)
{
    BIT reserved = TryReserve(bytes);
    // What the registry keeps for no one goes first; a request larger than the whole limit
    // could never be met, so nothing is given back for it.
    const Reclaimer reclaim = Reclaim.load();
    if (!reserved && reclaim && !Reclaiming && bytes <= LimitBytes.load() &&
        ReclaimThread.load() == std::this_thread::get_id()) {
        struct Inside
        {
            // Keeps a reservation made inside the reclaimer from calling it again.
            Inside() { Reclaiming = true; }
            ~Inside() { Reclaiming = false; }
        } inside;
        while (!reserved && reclaim(bytes))
            reserved = TryReserve(bytes);
    }
    if (reserved)
        RefusalLogged.store(false);
    return reserved;
}

BIT Reserve(U64 bytes, std::string_view who)
{
    if (ReserveQuietly(bytes))
        return true;
    if (!RefusalLogged.exchange(true))
        LogLine(std::string(who) + ": refused: the game's memory would pass the " + std::to_string(Limit() >> 20) +
                " MiB of its budget ([Limits] GameMemoryMiB).");
    return false;
}

void Release(U64 bytes)
{
    U64 used = UsedBytes.load();
    // Clamped, so giving back too much ends at 0 instead of wrapping to a huge count.
    while (!UsedBytes.compare_exchange_weak(used, used - std::min(used, bytes))) {
    }
}

Reservation& Reservation::operator=(Reservation&& other) noexcept
{
    if (this != &other) {
        Reset();
        Held = other.Held;
        other.Held = 0;
    }
    return *this;
}

BIT Reservation::Take(U64 bytes, std::string_view who)
{
    if (!Reserve(bytes, who))
        return false;
    Held += bytes;
    return true;
}

BIT Reservation::TakeQuietly(U64 bytes)
{
    if (!ReserveQuietly(bytes))
        return false;
    Held += bytes;
    return true;
}

void Reservation::Give(U64 bytes)
{
    bytes = std::min(bytes, Held);
    Release(bytes);
    Held -= bytes;
}

void Reservation::Reset()
{
    Release(Held);
    Held = 0;
}
} // namespace GameMemoryBudget
