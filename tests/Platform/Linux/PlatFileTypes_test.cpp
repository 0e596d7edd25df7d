/*
 * Checks the Linux lookup that answers registry-style class keys from the MIME database. A fixture
 * writes a tiny data folder and points the XDG variables at it, so the answers do not depend on
 * the types installed on the machine. The test then asks PlatClassesRootValue for one key per
 * table row, where an empty string stands for no answer.
 */
#include "Platform/PlatFileTypes.h"
#include "Support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

// A data folder of its own holding a small MIME database and icon theme.
class PlatFileTypes : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::filesystem::create_directories(folder_.File("mime/text"));
        std::filesystem::create_directories(folder_.File("icons/hicolor/32x32/mimetypes"));
        // The weight leads, then the type and the glob. The weight-50 line for *.qx comes before
        // the weight-80 one, so a reader that took the first match would answer text/x-low.
        folder_.Put("mime/globs2", "# comment\n50:text/x-low:*.qx\n80:text/x-quilm:*.qx\n"
                                   "50:text/x-case:*.Qc:cs\n50:text/plain:*.txt\nbroken line\n");
        // The German comment comes first and the plain one holds an entity, so the expected text
        // needs both the language choice and the unescaping.
        folder_.Put("mime/text/x-quilm.xml",
                    "<?xml version=\"1.0\"?>\n<mime-type type=\"text/x-quilm\">\n"
                    "  <comment xml:lang=\"de\">QUILM-Datei</comment>\n"
                    "  <comment>QUILM &amp; friends</comment>\n</mime-type>\n");
        folder_.Put("mime/generic-icons", "text/plain:text-x-generic\n");
        // text/x-case gets neither an icon nor a generic name, which is why its DefaultIcon row
        // expects nothing.
        folder_.Put("icons/hicolor/32x32/mimetypes/text-x-quilm.png", "png");
        folder_.Put("icons/hicolor/32x32/mimetypes/text-x-generic.png", "png");
        ::setenv("XDG_DATA_HOME", folder_.File("").c_str(), 1);
        ::setenv("XDG_DATA_DIRS", folder_.File("none").c_str(), 1);
    }
    void TearDown() override
    {
        ::unsetenv("XDG_DATA_HOME");
        ::unsetenv("XDG_DATA_DIRS");
    }
    TempFolder folder_;
};

TEST_F(PlatFileTypes, AnswersTheClassesRootKeysFromTheMimeDatabase)
{
    const std::string icons = folder_.File("icons/hicolor/32x32/mimetypes/");
    struct Row { const char* key; std::string value; };
    const Row rows[] = {
        {".qx", "text/x-quilm"},              // the higher weight wins
        {".QX", "text/x-quilm"},              // globs match without case
        {".qc", ""},                          // unless marked case-sensitive
        {".Qc", "text/x-case"},
        {".none", ""},
        {"text/x-quilm", "QUILM & friends"},  // the untranslated comment
        {"text/x-quilm\\DefaultIcon", icons + "text-x-quilm.png,0"},
        {"text/plain\\DefaultIcon", icons + "text-x-generic.png,0"}, // the generic icon
        {"text/x-case\\DefaultIcon", ""},
        {"text/x-quilm\\CurVer", ""},
        {"../../etc/passwd", ""},             // class names never leave the data folders
        {"text/../../x\\DefaultIcon", ""},
        {".qx\\DefaultIcon", ""},          // an extension's subkey is no extension
        {".qx\\CurVer", ""},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(PlatClassesRootValue(row.key), row.value) << row.key;
}

} // namespace
