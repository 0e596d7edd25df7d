/*
 * Checks the static table of drawing operations that DrawOpDescriptor looks up by operation
 * number. Some tests compare chosen entries with literal names and identity values, while others
 * walk the numbers up to DrawOpCount and check a rule on each entry. The tests share no state, so
 * they can run in any order.
 */
#include "Main/Engine/Render/DrawOpDesc.h"

#include <gtest/gtest.h>

#include <string>

TEST(DrawOpTable, NamesAreMnemonicDashesDescription)
{
    struct Row
    {
        U32 op;
        const char* name;
    };
    const Row rows[] = {
        {0, "NOP -- Does Nothing"},
        {1, "NRM -- Normal Draw Operation"},
        {12, "QSS -- Dissolve Pixels (Blend Alpha% of Pixels Randomly)"},
        {18, "ADD/SUB -- Additive/Subtractive"},
        {31, "ABSc -- Absolute Value (From $80)"},
        {81, "SIN -- Trig Function y=((cos(2pi x)+1)/2); (Already Softened)"},
        {110, "OVL -- Overlay (PDN/PSD) (x = (Hard Light PSD/WP))"},
        {149, "**ACR -- Active Color Replacer"},
        {162, "HDMLX -- HD Blending (Fast Alpha, Multiply-X Mode)"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.op);
        EXPECT_STREQ(DrawOpDescriptor(row.op).name, row.name);
    }
    // The mnemonic is the name's text before the dashes, and it keeps slashes and leading stars.
    EXPECT_EQ(DrawOpMnemonic(1), "NRM");
    EXPECT_EQ(DrawOpMnemonic(115), "CLD/CLB");
    EXPECT_EQ(DrawOpMnemonic(150), "**ACRW");
}

// Producers recognise the operations that carry an extension by the leading "*".
TEST(DrawOpTable, StarMarksExactlyTheExtensionOperations)
{
    for (U32 op = 0; op < DrawOpCount; ++op) {
        SCOPED_TRACE(op);
        // Only the first character counts, so the double star of 149 passes as well.
        EXPECT_EQ(DrawOpDescriptor(op).name[0] == '*', CarriesExtension(op));
        EXPECT_NE(std::string(DrawOpDescriptor(op).name).find(" -- "), std::string::npos);
    }
}

TEST(DrawOpTable, ForcedFlagsIdentityValuesAndKinds)
{
    for (U32 op = 0; op < DrawOpCount; ++op) {
        SCOPED_TRACE(op);
        const OpDesc& desc = DrawOpDescriptor(op);
        const U32 forced[] = {0, 0, 0, FlagAlphaBlend, FlagOpacity | FlagAlphaBlend, FlagTextColor | FlagAlphaBlend,
                              FlagTextColor | FlagOpacity | FlagAlphaBlend, FlagRecolor};
        // The array ends at operation 7, so the range test must come before the index.
        EXPECT_EQ(desc.forcedFlags, op < 8 ? forced[op] : 0u);
        EXPECT_EQ(desc.noTransparency, op == 1);
        const OpKind kind = op == 0 ? OpKind::Nop : op >= FirstHdOp ? OpKind::Hd : OpKind::Pipeline;
        EXPECT_EQ(desc.kind, kind);
    }
    struct Row
    {
        U32 op;
        U32 identity;
    };
    // The identity stands in for a transparent B pixel: for operation 9, an XOR, 0xFF00000F ^ 0
    // leaves A as it was.
    const Row identities[] = {{2, 0},           {8, 0xFFFFFFFF},  {9, 0},          {21, 0xFFFFFFFF},
                              {22, 0xFF000000}, {40, 0xFF7F7F7F}, {50, 0xFF010101}, {110, 0xFF808080},
                              {117, 0xFF2A2A2A}, {118, 0xFFEEEEEE}, {144, 0xFF000000}, {152, 0}};
    for (const Row& row : identities) {
        SCOPED_TRACE(row.op);
        EXPECT_EQ(DrawOpDescriptor(row.op).identity, row.identity);
    }
}

TEST(DrawOpTable, OperationsZeroToSeventeenAndHdHaveKernels)
{
    for (U32 op = 1; op < DrawOpCount; ++op) {
        // Operation 0 is left out because its kind is Nop; from 18 up to FirstHdOp nothing is
        // asserted.
        const BIT built = op <= 17 || op >= FirstHdOp;
        if (built) {
            SCOPED_TRACE(op);
            EXPECT_NE(DrawOpDescriptor(op).core, nullptr);
        }
    }
    // These two need a setup pointer in addition to the core checked above.
    EXPECT_NE(DrawOpDescriptor(12).setup, nullptr);
    EXPECT_NE(DrawOpDescriptor(13).setup, nullptr);
}
