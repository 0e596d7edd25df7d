#include "Main/Engine/Render/DissolveRandom.h"

namespace DissolveRandom
{
namespace
{
constexpr U64 K = 0x72E98F431F4A7C4B;
// K with the 16-bit lanes of each half exchanged, and that with its halves exchanged.
constexpr U64 K1 = 0x8F4372E97C4B1F4A;
constexpr U64 K2 = 0x7C4B1F4A8F4372E9;
constexpr U64 StepConstant = 0x413DAC36413DAC36;
constexpr U64 ChangingConstant = 0x4EF8629C4EF8629C;

constexpr U32 Lane(U64 x, U32 i) { return static_cast<U32>(x >> (16 * i)) & 0xFFFF; }

constexpr U64 Lanes(U32 l0, U32 l1, U32 l2, U32 l3)
{
    return U64(l0 & 0xFFFF) | (U64(l1 & 0xFFFF) << 16) | (U64(l2 & 0xFFFF) << 32) |
           (U64(l3 & 0xFFFF) << 48);
}

constexpr U64 Broadcast(U32 lane) { return Lanes(lane, lane, lane, lane); }

// Each lane squared as a signed 16-bit number; at most 2^30, so the product fits.
constexpr U32 Square(U32 lane)
{
    const S32 v = static_cast<S32>(static_cast<std::int16_t>(static_cast<U16>(lane)));
    return static_cast<U32>(v * v);
}

constexpr U64 SquareHigh(U64 x)
{
    return Lanes(Square(Lane(x, 0)) >> 16, Square(Lane(x, 1)) >> 16, Square(Lane(x, 2)) >> 16,
                 Square(Lane(x, 3)) >> 16);
}

constexpr U64 SquareLow(U64 x)
{
    return Lanes(Square(Lane(x, 0)), Square(Lane(x, 1)), Square(Lane(x, 2)), Square(Lane(x, 3)));
}

// Lanes 0..3 become lanes 2, 0, 0, 1.
constexpr U64 Shuffle(U64 x) { return Lanes(Lane(x, 2), Lane(x, 0), Lane(x, 0), Lane(x, 1)); }

constexpr U64 ByteSubtract(U64 x, U64 y)
{
    U64 out = 0;
    for (U32 k = 0; k < 8; ++k)
        out |= U64((static_cast<U32>(x >> (8 * k)) - static_cast<U32>(y >> (8 * k))) & 0xFF) << (8 * k);
    return out;
}
} // namespace

U64 Step(U64 state) { return Shuffle(SquareHigh(state)) ^ SquareLow(state) ^ StepConstant; }

U64 SeedChanging(U64& changing)
{
    const U64 x = changing ^ K;
    changing = Shuffle(SquareHigh(x) ^ K) ^ SquareLow(x) ^ ChangingConstant;
    return changing;
}

U64 SeedFromAddress(U32 t)
{
    U32 low = t & 0xFFFF;
    low ^= (low & 0xFF) << 8; // the low byte folds into the high byte
    U64 x = ByteSubtract(Broadcast(low), K);
    x ^= K ^ K1;
    const U64 y = Broadcast((t >> 8) & 0xFFFF) ^ K1 ^ x ^ K2;
    return Shuffle(SquareHigh(y) ^ K2) ^ SquareLow(y);
}
} // namespace DissolveRandom
