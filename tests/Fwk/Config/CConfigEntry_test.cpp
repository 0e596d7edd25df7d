// The entry that reads its hexadecimal lists from the value text when asked against the one that
// stored them when the text was read, over random sequences of reads and changes.
#include "Fwk/Config/CConfigEntry.h"
#include "OldConfigEntry.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace
{
// Value texts of every form a file gives: hexadecimal runs of any length (digits only, letters,
// both cases), decimals with signs, placements, mixed and empty texts.
std::string RandomValueText(std::mt19937_64& random)
{
    static const char* const alphabets[] = {"0123456789", "0123456789ABCDEF", "0123456789abcdefABCDEF", "+-0123456789",
                                            "0123456789ABCDEFGMW xyz=#"};
    const auto pick = [&](std::size_t n) { return std::size_t(random() % n); };
    std::string text;
    // One draw in six gives a placement and one an empty text; the other four give a run of
    // characters from one alphabet.
    switch (pick(6)) {
    case 0: {
        // Four groups of four hexadecimal digits and a closing M or W, seventeen characters in
        // all, such as FFFF0002028001E0M.
        for (int i = 0; i < 4; ++i)
            for (int d = 0; d < 4; ++d)
                text += "0123456789ABCDEF"[pick(16)];
        text += pick(2) ? 'M' : 'W';
        return text;
    }
    case 1:
        return {};
    default: {
        const std::string alphabet = alphabets[pick(std::size(alphabets))];
        // Usually 1 to 12 characters, but one time in four 0 to 39, long enough for lists of
        // several 8-digit or 16-digit values.
        const std::size_t length = pick(4) == 0 ? pick(40) : 1 + pick(12);
        for (std::size_t i = 0; i < length; ++i)
            text += alphabet[pick(alphabet.size())];
        return text;
    }
    }
}

// Returns the bytes WriteLine produces in memory. The auto parameter makes this a template, so it
// serves both entry classes, which need no common base.
std::string Written(const auto& entry)
{
    CFileIO image;
    entry.WriteLine(image);
    return {image.GetBuffer().begin(), image.GetBuffer().end()};
}

// Runs every reader on both entries and compares return values and outputs. A failed ASSERT only
// leaves this function, so the caller must check for fatal failures itself.
void ExpectSameReads(const CConfigEntry& now, const OldConfigEntry& old, int step)
{
    SCOPED_TRACE(step);
    // Outputs start equal, so that one left untouched shows as well as one written.
    S32 a32 = 12345, b32 = 12345;
    S64 a64 = 0, b64 = 0;
    ASSERT_EQ(now.FindValue(a32), old.FindValue(b32));
    ASSERT_EQ(a32, b32);
    ASSERT_EQ(now.GetValue(), old.GetValue());
    // The setters in the test reach index 5 at most, so index 6 also reads one past the highest
    // they can fill.
    for (U32 i = 0; i < 7; ++i) {
        a32 = b32 = 0, a64 = b64 = 0;
        ASSERT_EQ(now.FindS32At(i, a32), old.FindS32At(i, b32)) << i;
        ASSERT_EQ(a32, b32) << i;
        ASSERT_EQ(now.FindS64At(i, a64), old.FindS64At(i, b64)) << i;
        ASSERT_EQ(a64, b64) << i;
        ASSERT_EQ(now.GetS32At(i), old.GetS32At(i));
        ASSERT_EQ(now.GetU32At(i), old.GetU32At(i));
        ASSERT_EQ(now.GetS64At(i), old.GetS64At(i));
        ASSERT_EQ(now.GetU64At(i), old.GetU64At(i));
    }
    // Row 0 receives the output of the new entry and row 1 that of the old one. Both rows start
    // alike, and the comparison comes after both placement readers have run.
    S16 p[2][4] = {{1, 2, 3, 4}, {1, 2, 3, 4}};
    BIT m[2] = {true, true};
    ASSERT_EQ(now.HasPlacement(), old.HasPlacement());
    now.ReadPlacement(p[0][0], p[0][1], p[0][2], p[0][3], m[0]);
    old.ReadPlacement(p[1][0], p[1][1], p[1][2], p[1][3], m[1]);
    now.GetPlacement(p[0][0], p[0][1], p[0][2], p[0][3], m[0]);
    old.GetPlacement(p[1][0], p[1][1], p[1][2], p[1][3], m[1]);
    for (int k = 0; k < 4; ++k)
        ASSERT_EQ(p[0][k], p[1][k]);
    ASSERT_EQ(m[0], m[1]);
    ASSERT_EQ(now.ToText(), old.ToText());
    ASSERT_EQ(Written(now), Written(old));
}
} // namespace

TEST(CConfigEntry, ListsReadFromTheTextMatchTheStoredLists)
{
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937_64 random(83);
    for (int round = 0; round < 400; ++round) {
        // The pair lives for a whole round of 40 steps, so each change meets the state that the
        // earlier ones left behind.
        CConfigEntry now("key", -1);
        OldConfigEntry old("key", -1);
        for (int step = 0; step < 40; ++step) {
            const U32 index = U32(random() % 6);
            // Drawn once and given to both entries; separate draws would make them differ for no
            // reason of their own.
            const U64 bits = random();
            switch (random() % 10) {
            case 0:
            case 1:
            case 2:
            case 3: {
                const std::string text = RandomValueText(random);
                now.SetFromText(text), old.SetFromText(text);
                break;
            }
            case 4: now.SetS32At(S32(bits), index), old.SetS32At(S32(bits), index); break;
            case 5: now.SetU64At(bits, index), old.SetU64At(bits, index); break;
            case 6: now.SetS64At(S64(bits), index), old.SetS64At(S64(bits), index); break;
            case 7: now.SetValue(S32(bits)), old.SetValue(S32(bits)); break;
            case 8: {
                const std::string text = RandomValueText(random);
                now.SetText(text), old.SetText(text);
                break;
            }
            default: {
                const BIT maximised = bits & 1;
                // One draw is cut into four 16-bit fields from the low end: 0x0004000300020001
                // gives 1, 2, 3, 4. Its lowest bit doubles as the maximised flag.
                now.SetPlacement(S16(bits), S16(bits >> 16), S16(bits >> 32), S16(bits >> 48), maximised);
                old.SetPlacement(S16(bits), S16(bits >> 16), S16(bits >> 32), S16(bits >> 48), maximised);
                break;
            }
            }
            // Steps stay below 40, so the trace number names one place: 1205 is round 12, step 5.
            // The macro ends the test at the first difference, before later steps build on entries
            // that no longer agree.
            ASSERT_NO_FATAL_FAILURE(ExpectSameReads(now, old, round * 100 + step));
        }
    }
}
