/*
 * Checks the table of built-in resources: a name must match exactly, and each row with an id of 2
 * or more must load as data, with known first bytes for the LUCID and PNG types and for id 2.
 */
#include "Fwk/CFileIO.h"
#include "Fwk/InternalResources.h"
#include "Support/Failure.h"

#include <gtest/gtest.h>

#include <string>

TEST(InternalResources, LookUpByExactName)
{
    CanThrowScope scope;
    EXPECT_EQ(FindInternalResourceId("IDC_RAVENGUI_NORMAL").Value(), 1u);
    EXPECT_EQ(FindInternalResource("PNG_QUILMZK_SPLASH").Value(), 13u);
    for (const char* name : {"idc_ravengui_normal", "", "LUCID_FONT_T2", "LUCID_FONT_T200"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(FailureOf([&] { (void)FindInternalResource(name); }), "Internal resource not found!");
        EXPECT_EQ(FailureOf([&] { (void)LoadInternalResource(name); }), "Internal resource not found!");
    }
    // This name passes the lookup but has no bytes to load, so the failure differs from that for
    // an unknown name.
    EXPECT_EQ(FailureOf([] { (void)LoadInternalResource("IDI_RAVENGUI_ICON"); }),
              "The requested internal resource doesn't exist!");
    EXPECT_EQ(InternalResourceTable().size(), 14u);
}

TEST(InternalResources, EveryRawDataRowHasItsBytes)
{
    CanThrowScope scope;
    for (const BuiltInResource& row : InternalResourceTable()) {
        // Low ids, such as 1 for IDC_RAVENGUI_NORMAL, are left out of the byte checks.
        if (row.id < 2)
            continue;
        SCOPED_TRACE(row.name);
        const SResData data = LoadInternalResource(row.name).Value();
        ASSERT_NE(data.data, nullptr);
        // More than 8 bytes also covers the 5 that start reads below.
        ASSERT_GT(data.size, 8u);
        const std::string start(reinterpret_cast<const char*>(data.data), 5);
        if (std::string(row.type) == "LUCID") {
            EXPECT_EQ(row.flag, 1u);
            EXPECT_EQ(start, "QUILM");
            CFileIO font;
            (void)font.Open(row.name, 0, 64, data.data, data.size);
            EXPECT_EQ(font.ReadHeader("QUILM").Value(), 0x0E0000u);
        } else if (std::string(row.type) == "PNG") {
            EXPECT_EQ(start, "\x89PNG\r");
        } else if (row.id == 2) {
            EXPECT_EQ(start.substr(0, 4), "\x7f" "ELF");   // the shim library, loaded from memory
        }
    }
}
