#include "RGUI/Lexer/CRavenGuiLexerFn.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

TEST(QtmlNamedEntries, VariantsShareOneIndexPerName)
{
    // The bucket is Hash16 of the name with its zero.
    EXPECT_EQ(QtmlNameIndex::BucketOf(""), Hash16("", 1, QtmlNameSeed));
    EXPECT_EQ(QtmlNameIndex::BucketOf("form.top.h"), Hash16("form.top.h", 11, QtmlNameSeed));

    // Two names of one bucket.
    std::map<U32, std::string> seen;
    std::string a, b;
    for (U32 i = 0; b.empty(); ++i) {
        const std::string name = "name" + std::to_string(i);
        const auto [it, fresh] = seen.emplace(QtmlNameIndex::BucketOf(name), name);
        if (!fresh)
            a = it->second, b = name;
    }
    QtmlNameIndex index;
    std::vector<std::vector<S32>> lists(2);
    S32 out = -7;
    EXPECT_FALSE(DefineNamedEntry(a, 0, 10, lists, index, false, &out));
    EXPECT_EQ(out, -7); // not wanted
    EXPECT_FALSE(DefineNamedEntry(b, 1, 20, lists, index, true, &out));
    EXPECT_EQ(out, 1);
    EXPECT_EQ(index.Find(a), 0);
    EXPECT_EQ(index.Find(b), 1);
    EXPECT_EQ(lists, (std::vector<std::vector<S32>>{{10, 20}, {10, 20}}));
    // A known name replaces the variant's value only, whatever is asked of the index.
    EXPECT_FALSE(DefineNamedEntry(a, 1, 11, lists, index, true, &out));
    EXPECT_EQ(out, 1);
    EXPECT_EQ(lists, (std::vector<std::vector<S32>>{{10, 20}, {11, 20}}));
    // A variant that does not exist changes nothing.
    EXPECT_TRUE(DefineNamedEntry(a, 2, 12, lists, index, false, nullptr));
    EXPECT_TRUE(DefineNamedEntry("new", 5, 12, lists, index, false, nullptr));
    EXPECT_EQ(index.Find("new"), -1);
    EXPECT_EQ(index.Find(""), -1);

    index.Clear();
    EXPECT_EQ(index.Find(a), -1);
    index.Add(b, 4);
    EXPECT_EQ(index.Find(b), 4);
}
