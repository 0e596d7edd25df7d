// CRavenGUI: the 256 state registers and 256 bit registers that markup and application code
// share. Every register reads 0 until written; touching one grows its table up to it.

#include "RGUI/CRavenGUI.h"

namespace CRavenGUI
{
namespace
{
constexpr S32 LastRegister = 255;
constexpr U32 LastBit = 8191;
constexpr S32 LastWord = 255;

struct Registers
{
    std::vector<S32> states;
    std::vector<std::vector<U32>> bits;
};

Registers& R()
{
    static Registers registers;
    return registers;
}

// Register numbers are outside values: a negative one counts as out of range too.
BIT InRange(S32 reg) { return reg >= 0 && reg <= LastRegister; }

S32& StateAt(S32 reg)
{
    std::vector<S32>& states = R().states;
    if (states.size() < std::size_t(reg) + 1)
        states.resize(std::size_t(reg) + 1, 0);
    return states[std::size_t(reg)];
}

std::vector<U32>& BitRegisterAt(S32 reg)
{
    std::vector<std::vector<U32>>& bits = R().bits;
    if (bits.size() < std::size_t(reg) + 1)
        bits.resize(std::size_t(reg) + 1);
    return bits[std::size_t(reg)];
}

U32& WordOf(S32 reg, U32 bit)
{
    std::vector<U32>& words = BitRegisterAt(reg);
    if (words.size() * 32 <= bit)
        words.resize((std::size_t(bit) + 32) / 32, 0);
    return words[bit / 32];
}
} // namespace

S32 GetGuiState(S32 reg) { return InRange(reg) ? StateAt(reg) : 0; }

S32 SetGuiState(S32 reg, S32 value)
{
    if (!InRange(reg))
        return 0;
    S32& at = StateAt(reg);
    const S32 old = at;
    at = value;
    return old;
}

S32 GetGuiBit(S32 reg, S32 bit)
{
    if (U32(bit) > LastBit || !InRange(reg))
        return 0;
    return S32((WordOf(reg, U32(bit)) >> (U32(bit) % 32)) & 1);
}

S32 SetGuiBit(S32 reg, S32 bit, S32 value)
{
    if (U32(bit) > LastBit || !InRange(reg))
        return 0;
    U32& word = WordOf(reg, U32(bit));
    const U32 shift = U32(bit) % 32;
    const S32 old = S32((word >> shift) & 1);
    word = (word & ~(1u << shift)) | ((U32(value) & 1) << shift);
    return old;
}

U32 GetGuiBitWord(S32 reg, S32 word)
{
    if (!InRange(reg) || word < 0 || word > LastWord)
        return 0;
    return WordOf(reg, U32(word) * 32);
}

std::vector<U32>& GetGuiBitRegister(S32 reg)
{
    // A number outside the table answers a scratch register instead of growing it without bound.
    static std::vector<U32> scratch;
    if (!InRange(reg)) {
        scratch.clear();
        return scratch;
    }
    return BitRegisterAt(reg);
}

void SetGuiBitRegister(S32 reg, const std::vector<U32>& words)
{
    if (InRange(reg))
        BitRegisterAt(reg) = words;
}

void ReleaseGuiRegisters()
{
    Registers& r = R();
    std::vector<std::vector<U32>>().swap(r.bits);
    std::vector<S32>().swap(r.states);
}

std::size_t CountGuiStateRegisters() { return R().states.size(); }
std::size_t CountGuiBitRegisters() { return R().bits.size(); }
} // namespace CRavenGUI
