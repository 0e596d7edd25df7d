#pragma once
// What the markup and tag-class suites share: a markup text lexed and linked into the tag pool,
// and a tag built from one of its records through the factory.

#include "RGUI/IQtmlTag.h"
#include "RGUI/Lexer/CRavenGuiLexer1.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/LQtmlTracker.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/Lexer/QtmlTagFactory.h"

#include <gtest/gtest.h>

#include <string>

namespace qtmlfixture
{
// Lexes and links `<qtml>` + inner + `</qtml>` as the named file; the first root of the kind
// `root`, or none.
inline LQtmlTagRef Load(const std::string& inner, const char* root, const char* fileName)
{
    const U32 file = AddQtmlFileName(fileName);
    QtmlFileRun run;
    EXPECT_FALSE(CRavenGuiLexer1::RunPass1("<qtml>\n" + inner + "</qtml>\n", file, run));
    EXPECT_FALSE(CheckTagStructure(run));
    for (LQtmlTagRef at = QtmlTagPool().GetFirstRoot(); at; at = at->GetNextSibling()) {
        if (std::string(at->GetName()) == root)
            return at;
        if (at.Index() == QtmlTagPool().GetLastRoot().Index())
            break;
    }
    return {};
}

// The tag of a record, made by the factory without a parent.
inline Sx<IQtmlTag> Build(LQtmlTagRef record)
{
    LQtmlTracker tracker;
    tracker.Reset();
    return CreateTag(record, nullptr, tracker);
}
} // namespace qtmlfixture
