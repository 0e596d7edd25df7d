#include "RGUI/QtmlText.h"

#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/QtmlThemeRef.h"
#include "Support/AllegroTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace CRavenGUI;

namespace
{
// Two languages and one theme, as the markup declares them.
class MarkupValuesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureAllegro();
        ReleaseThemeTables();
        (void)AddLanguage("English");
        (void)InsertLangString("app.ok", 0, "OK");
        (void)InsertLangString("app.cancel", 0, "Cancel");
        (void)AddLanguage("Deutsch");
        (void)InsertLangString("app.cancel", 1, "Abbrechen");
        (void)AddTheme("Carbon");
        // The built-in default entry is made at the first look-up; its font is not loaded here.
        QtmlBoxes unloadedFont;
        (void)GetThemeEntry(U32(-1));
    }
    void TearDown() override { ReleaseThemeTables(); }

    static S32 Colour(const std::string& name, U32 background, BIT isDefault)
    {
        QtmlThemeEntry entry;
        entry.kind = QtmlEntryColour;
        entry.backColours = {background};
        (void)InsertThemeEntry(name, 0, entry, isDefault, isDefault ? QtmlDefault::Colour : QtmlDefault::None);
        return GetNamedValue(name);
    }

    // An attribute's text: quoted values are literals, bare ones language keys.
    static QtmlText Attribute(const std::string& value, BIT quoted)
    {
        QtmlText text;
        (void)text.Parse(value, quoted);
        return text;
    }
};

TEST_F(MarkupValuesTest, TextsAreLiteralsOrFollowTheLanguage)
{
    EXPECT_EQ(Attribute("Cut", true).GetString(), "Cut");
    EXPECT_EQ(Attribute("Cut", true).languageIndex, -1);

    const QtmlText cancel = Attribute("app.cancel", false);
    EXPECT_EQ(cancel.GetString(), "Cancel");
    (void)SelectLanguage("Deutsch");
    EXPECT_EQ(cancel.GetString(), "Abbrechen");
    EXPECT_EQ(Attribute("app.ok", false).GetString(), "OK"); // copied from the first language
    (void)SelectLanguage("English");
    EXPECT_EQ(cancel.GetString(), "Cancel");

    const QtmlText unknown = Attribute("app.none", false);
    EXPECT_EQ(unknown.languageIndex, -1);
    EXPECT_EQ(unknown.GetString(), "");

    const QtmlText empty = Attribute("", false);
    EXPECT_EQ(empty.GetString(), "");
    EXPECT_EQ(empty.IsParsed(), 1u);
    EXPECT_EQ(QtmlText().IsParsed(), 0u);
}

TEST_F(MarkupValuesTest, ProgramStringsAndKeyConstructor)
{
    const QtmlText unset{std::string()};
    EXPECT_EQ(unset.GetString(), "NOT LOADED 1");
    EXPECT_EQ(unset.IsParsed(), 1u);
    EXPECT_EQ(QtmlText(std::string("Open")).GetString(), "Open");

    const QtmlText keyed("app.cancel", 7);
    EXPECT_EQ(keyed.key, "app.cancel");
    EXPECT_EQ(keyed.keyNumber, 7u);
    EXPECT_EQ(keyed.languageIndex, -1); // the key is carried, not looked up
    EXPECT_EQ(keyed.GetString(), "");

    // IsLiteral: exactly what the program string constructor makes of the text.
    EXPECT_TRUE(QtmlText(std::string("Open")).IsLiteral("Open"));
    EXPECT_FALSE(QtmlText(std::string("Open")).IsLiteral("Opened"));
    EXPECT_TRUE(unset.IsLiteral(""));
    EXPECT_FALSE(keyed.IsLiteral(""));
    EXPECT_FALSE(QtmlText().IsLiteral("")); // not parsed
    EXPECT_FALSE(Attribute("app.cancel", false).IsLiteral("Cancel")); // a key, not a literal
}

TEST_F(MarkupValuesTest, ThemeReferencesResolveWithDefaults)
{
    const QtmlThemeEntry& builtIn = GetThemeEntry(U32(-1));
    ASSERT_EQ(builtIn.backColours, (std::vector<U32>{0xFF7F0000}));

    QtmlThemeRef early;
    (void)early.Parse("missing", QtmlRefColour);
    EXPECT_EQ(&early.Resolve(), &builtIn); // no default declared yet

    const S32 bg = Colour("form.bg", 0xFF112233, false);
    const S32 fallback = Colour("dflt", 0xFF445566, true);
    ASSERT_NE(bg, -1);
    ASSERT_EQ(GetDefaultColourIndex(), fallback);

    QtmlThemeRef named;
    (void)named.Parse("form.bg", QtmlRefColour);
    EXPECT_EQ(named.index, bg);
    EXPECT_EQ(named.GetKind(), QtmlRefColour);
    EXPECT_EQ(named.Resolve().backColours, (std::vector<U32>{0xFF112233}));

    // An undeclared name falls back to the default of its kind, which is read at resolution.
    EXPECT_EQ(&early.Resolve(), &GetThemeEntry(U32(fallback)));
    QtmlThemeRef font;
    (void)font.Parse("missing", QtmlRefFont);
    EXPECT_EQ(&font.Resolve(), &builtIn);

    // Absent or empty attributes never set a kind: the built-in entry, not the declared default.
    QtmlThemeRef absent;
    EXPECT_EQ(&absent.Resolve(), &builtIn);
    QtmlThemeRef empty;
    (void)empty.Parse("", QtmlRefColour);
    EXPECT_EQ(empty.GetKind(), QtmlRefNone);
    EXPECT_EQ(&empty.Resolve(), &builtIn);

    const QtmlThemeRef carried("form.bg", 3);
    EXPECT_EQ(carried.name, "form.bg");
    EXPECT_EQ(carried.extra, 3u);
    EXPECT_EQ(carried.index, -1);
}

TEST_F(MarkupValuesTest, LanguageDumpListsEveryString)
{
    testing::internal::CaptureStderr();
    DumpGuiLanguages();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "English\nOK\nCancel\nDeutsch\nOK\nAbbrechen\n");
}
} // namespace
