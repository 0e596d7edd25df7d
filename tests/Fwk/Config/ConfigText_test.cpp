// The configuration text format: reading files into a store and writing it back.
#include "Fwk/Config/CConfigManager.h"

#include "Support/ConfigWritten.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Reads with origin -1, the origin whose keys are written back. Content read under 5 in the
// merging test can be queried but is absent from the written text, so a helper reading under
// another origin would break the written comparisons.
CConfigManager Read(std::string_view text)
{
    CConfigManager store;
    store.ReadText(text, -1);
    return store;
}

auto Written = ConfigWritten;

TEST(ConfigText, SectionsKeysAndTheWrittenForm)
{
    // Keys ahead of the first header belong to the section with the empty name, which is written
    // first and without a header line. The last line needs no line end to count.
    const CConfigManager store = Read("a=1\n[S]\nb = 2");
    EXPECT_EQ(store.GetValue("", "a", 0), 1);
    EXPECT_EQ(store.GetValue("S", "b", 0), 2);
    EXPECT_EQ(Written(store), "a = 1\r\n\r\n[S]\r\nb = 2\r\n\r\n");
}

TEST(ConfigText, LineEndsBlanksAndCommentsReadAlike)
{
    // Each variant must reduce to this one text: CR, LF and CRLF all end a line, blanks around
    // names and values go, and control bytes inside a line are dropped. The blank within "x y"
    // stays.
    const std::string expected = "a = 1\r\n\r\n[S]\r\nb = 2\r\nc = x y\r\n\r\n";
    const char* variants[] = {
        "a=1\r\n[S]\r\nb=2\r\nc=x y\r\n",
        "a=1\n[S]\nb=2\nc=x y\n",
        "a=1\r[S]\rb=2\rc=x y",
        "\n\n  a \t=\t 1  \r\n\r\n# comment\n[S]\n   # indented comment\n\tb= 2\n\nc =x y   \n\n",
        "a=1\n[S]\nb=2\x01\x02\x10\x11\nc\x7=x y\n",
    };
    for (const char* text : variants) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Written(Read(text)), expected);
    }
    // Blanks in front of a trailing comment stay with the value.
    EXPECT_EQ(Read("key=value #note").GetString("", "key", "-"), "value ");
}

TEST(ConfigText, EscapesSurviveASaveAndALoad)
{
    // A backslash before a character that forms no escape stays, as in \G and \x, and so does one
    // at the end of the value. Writing doubles every backslash, so the next read cannot take one
    // for the start of an escape.
    const CConfigManager store = Read("k = a\\=b\\#c\\\\d\\ne\\tf\\rg\nwin = C:\\Games\\x\\\n");
    EXPECT_EQ(store.GetString("", "k", ""), "a=b#c\\d\ne\tf\rg");
    EXPECT_EQ(store.GetString("", "win", ""), "C:\\Games\\x\\");
    const std::string text = Written(store);
    EXPECT_EQ(text, "k = a\\=b\\#c\\\\d\\ne\\tf\\rg\r\nwin = C:\\\\Games\\\\x\\\\\r\n\r\n");
    EXPECT_EQ(Written(Read(text)), text);
}

TEST(ConfigText, EmptyNamesAndValues)
{
    // An empty value is still present as text, so GetString gives "" and not its default, while
    // GetValue finds no number and gives 99.
    const CConfigManager store = Read("=5\nk=\n");
    EXPECT_EQ(store.GetValue("", "", 0), 5);
    EXPECT_EQ(store.GetString("", "k", "-"), "");
    EXPECT_EQ(store.GetValue("", "k", 99), 99);
    EXPECT_EQ(Written(store), "= 5\r\nk = \r\n\r\n");
}

TEST(ConfigText, ValueKinds)
{
    // One text can be read several ways. GetValue takes 12 as decimal, GetS32 as hexadecimal
    // digits, 0x12. Lists are cut from the left into groups of 8 digits, or 16 for 64 bits, and
    // the last may be shorter: 123456789 gives 0x12345678 and then 9. An index past the end gives
    // the default.
    const CConfigManager store = Read("twelve=12\npadded=0010\nneg=-5\nhex16=0123456789ABCDEF\nnine=123456789\n"
                                      "place=FFFF00020280 01E0M\nplaceUp=FFFF0002028001E0M\nplaceLow=ffff0002028001e0M\n"
                                      "huge=99999999999\nhugeNeg=-9999999999\nlow=-2147483647\nsigns=+-5\nmixed=0x10\n");
    EXPECT_EQ(store.GetValue("", "twelve", 0), 12);
    EXPECT_EQ(store.GetS32("", "twelve", 0, 0), 0x12);
    // Leading zeros make GetValue read the digits as hexadecimal: 0010 is 0x10, so 16.
    EXPECT_EQ(store.GetValue("", "padded", 0), 16);
    EXPECT_EQ(store.GetValue("", "neg", 0), -5);
    EXPECT_EQ(store.GetS32("", "neg", 77, 0), 77);
    EXPECT_EQ(store.GetS32("", "hex16", 0, 0), 0x01234567);
    EXPECT_EQ(store.GetU32("", "hex16", 0, 1), 0x89ABCDEFu);
    EXPECT_EQ(store.GetU32("", "hex16", 7, 2), 7u);
    EXPECT_EQ(store.GetU64("", "hex16", 0, 0), 0x0123456789ABCDEFull);
    EXPECT_EQ(store.GetS32("", "nine", 0, 0), 0x12345678);
    EXPECT_EQ(store.GetS32("", "nine", 0, 1), 9);
    EXPECT_EQ(store.GetValue("", "nine", 0), 123456789);
    EXPECT_EQ(store.GetPlacementX("", 0, 5), 5);
    EXPECT_EQ(store.GetValue("", "huge", 0), INT_MAX);
    EXPECT_EQ(store.GetValue("", "hugeNeg", 3), INT_MIN); // saturates as "huge" does, and is a value
    EXPECT_EQ(store.GetValue("", "low", 0), -2147483647);
    // "+-5" counts as a number of value 0, whereas "0x10" is no number and yields the default.
    EXPECT_EQ(store.GetValue("", "signs", 9), 0);
    EXPECT_EQ(store.GetValue("", "mixed", 9), 9);
    EXPECT_EQ(store.GetString("", "mixed", ""), "0x10");

    // The starting values differ from the expected ones, so outputs left untouched would fail. The
    // text holds four groups of 4 digits and a letter: FFFF is -1, 0002 is 2, 0280 is 640, 01E0 is
    // 480, and M means maximised.
    S16 x = 1, y = 1, w = 1, h = 1;
    BIT max = false;
    CConfigManager placements = Read("[P]\n00000001=FFFF0002028001E0M\n00000002=ffff0002028001e0M\n");
    placements.GetPlacement("P", 1, x, y, w, h, max);
    EXPECT_EQ(x, -1);
    EXPECT_EQ(y, 2);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_TRUE(max);
    // Lower-case digits make no placement, so the default comes back, yet the text itself is kept.
    EXPECT_EQ(placements.GetPlacementWidth("P", 2, 33), 33);
    EXPECT_EQ(placements.GetString("P", "00000002", ""), "ffff0002028001e0M");
}

TEST(ConfigText, StrayLinesAndHeaders)
{
    // A header with a kept blank before its comment is a stray line; so is any other text.
    const CConfigManager store = Read("[A] #note\nlost=1\n[B]\nfoo\nlost=2\n[B]\nkept=3\n[A]\nx=4\n[k=v]\n");
    // A stray line closes the current section, and keys after it are dropped until the next
    // header. Neither "lost" key turns up in the written text below.
    EXPECT_EQ(store.GetValue("A", "lost", 0), 0);
    EXPECT_EQ(store.GetValue("A", "x", 0), 4);
    EXPECT_EQ(store.GetValue("B", "lost", 0), 0);
    EXPECT_EQ(store.GetValue("B", "kept", 0), 3);
    // A line with '=' in it is a key line even when bracketed, so this one splits into "[k" and
    // "v]" within A.
    EXPECT_EQ(store.GetString("A", "[k", ""), "v]");
    // A is created by its second header, after B.
    EXPECT_EQ(Written(store), "[B]\r\nkept = 3\r\n\r\n[A]\r\nx = 4\r\n[k = v]\r\n\r\n");

    // A repeated header continues the existing section, and setting b again changes its value but
    // not its place ahead of a.
    const CConfigManager twice = Read("[S]\nb=1\n[T]\nt=0\n[S]\na=2\nb=3\n");
    EXPECT_EQ(Written(twice), "[S]\r\nb = 3\r\na = 2\r\n\r\n[T]\r\nt = 0\r\n\r\n");
}

TEST(ConfigText, WritingOrder)
{
    CConfigManager store;
    for (const char* key : {"b", "ab", "a", "A", "a "}) {
        store.SetString("$Windows", key, "1");
        store.SetString("Plain", key, "1");
    }
    store.GetOrCreateSection("Empty", -1);
    // The "$" section sorts by byte value, so 'A' precedes 'a', and "a " precedes "ab" because a
    // blank is lower than 'b'. The plain section keeps creation order. "Empty" has no keys and
    // gets no header.
    EXPECT_EQ(Written(store), "[$Windows]\r\nA = 1\r\na = 1\r\na  = 1\r\nab = 1\r\nb = 1\r\n\r\n"
                              "[Plain]\r\nb = 1\r\nab = 1\r\na = 1\r\nA = 1\r\na  = 1\r\n\r\n");
}

TEST(ConfigText, SetterFormsAndMergedContent)
{
    CConfigManager store;
    store.SetS32("S", "hex", 0x12345678, 0);
    store.SetValue("S", "neg", -42);
    store.SetU64("S", "wide", 0xFEDCBA9876543210ull, 1);
    // Storing at index 2 fills elements 0 and 1 with zeros, hence 24 digits in the written text.
    store.SetS32("S", "list", 7, 2);
    // A key created without a value writes no line.
    store.CConfigManager::GetOrCreateSection("S", -1)->CreateKey("unset", -1);
    store.GetOrCreateSection("Own", -1);
    store.ReadText("[Own]\nmerged=1\n[Other]\nm=2\n", 5);
    EXPECT_EQ(store.GetValue("Other", "m", 0), 2);

    const std::string text = Written(store);
    // "Own" keeps its header although its only key was merged and is left out; "Other", created by
    // the merge, is missing altogether.
    EXPECT_EQ(text, "[S]\r\nhex = 12345678\r\nneg = -42\r\nwide = 0000000000000000FEDCBA9876543210\r\n"
                    "list = 000000000000000000000007\r\n\r\n[Own]\r\n\r\n");
    const CConfigManager back = Read(text);
    EXPECT_EQ(back.GetS32("S", "hex", 0, 0), 0x12345678);
    // The written digits do not record which setter made them, so the same text also reads as
    // decimal 12345678.
    EXPECT_EQ(back.GetValue("S", "hex", 0), 12345678);
    EXPECT_EQ(back.GetU64("S", "wide", 0, 1), 0xFEDCBA9876543210ull);
    EXPECT_EQ(back.GetS32("S", "list", 0, 2), 7);
}

TEST(ConfigText, LoadSaveLoadGivesTheSameBytes)
{
    const char* file = "\xEF\xBB\xBFtop=1\n# settings\n[Log]\nAll = 0\nQuilmErrors=1\n[QUILM]\nLastProject=C:\\Games\\a.qlm\n"
                       "[$Windows]\n0000000A=0010002002800 1E0W\n00000001=FFFF0002028001E0M\n[Audio]\nDevice=default\n"
                       "Volume = -5\nName=caf\xC3\xA9 = ok\n";
    // The first save may differ from the file, since it drops the comment and sorts "$Windows",
    // putting 00000001 before 0000000A. Stability is therefore checked between the first and
    // second saves.
    const std::string first = Written(Read(file));
    const std::string second = Written(Read(first));
    EXPECT_EQ(second, first);
    // A later '=' stays in the value, without the blanks around it.
    EXPECT_EQ(Read(first).GetString("Audio", "Name", ""), "caf\xC3\xA9=ok");
    // A leading byte order mark is not skipped: its three bytes become part of the first key's
    // name and survive the save.
    EXPECT_EQ(Read(first).GetValue("", "\xEF\xBB\xBFtop", 0), 1);
}

} // namespace
