#pragma once
// List and tree tags over inline markup: a started renderer (the built-in default theme entry
// makes a bitmap), a theme "T" and the window tag tree of the markup.

#include "Main/Engine/Render/CRender.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer1.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlBoxes.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/QtmlThemeEntry.h"
#include "RGUI/TQtmlTags.h"
#include "TagTree.h"
#include "_FileTypeClasses/GameFileFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

constexpr U32 ListBg = 0xFF112233;

// A started renderer (the built-in default theme entry makes a bitmap) and a theme "T".
class ListTagTest : public fixtures::CatalogueTest
{
protected:
    void SetUp() override
    {
        CatalogueTest::SetUp();
        CRender::Init();
        ResetQtmlMarkup();
        CRavenGUI::ReleaseThemeTables();
        RegisterQtmlTagClasses();
        (void)CRavenGUI::AddTheme("T");
        QtmlThemeEntry colours;
        colours.kind = QtmlEntryColour;
        colours.backColours = {ListBg, 0xFF000000};
        colours.foreColours = {0xFFFFFFFF};
        (void)CRavenGUI::InsertThemeEntry("list.bg2", 0, colours, false, CRavenGUI::QtmlDefault::None);
    }
    void TearDown() override
    {
        CRavenGUI::ReleaseThemeTables();
        ResetQtmlMarkup();
        CRender::Exit();
        CatalogueTest::TearDown();
    }

    // Lexes and links the markup; the tag tree of its window.
    static Sx<IQtmlTag> Build(const std::string& inner)
    {
        QtmlBoxes shown;
        const U32 file = AddQtmlFileName("RavenGUI\\l.qtml");
        QtmlFileRun run;
        EXPECT_FALSE(CRavenGuiLexer1::RunPass1("<qtml>\n" + inner + "</qtml>\n", file, run));
        EXPECT_FALSE(CheckTagStructure(run));
        LQtmlTagRef win;
        for (LQtmlTagRef at = QtmlTagPool().GetFirstRoot(); at; at = at->GetNextSibling()) {
            if (std::string(at->GetName()) == "win")
                win = at;
            if (at.Index() == QtmlTagPool().GetLastRoot().Index())
                break;
        }
        LQtmlTracker tracker;
        tracker.Reset();
        Sx<IQtmlTag> made = CreateTag(win, nullptr, tracker);
        EXPECT_EQ(shown.Take(), "");
        return made;
    }
    static void Lay(IQtmlTag& tag, QtmlRect area = {0, 0, 1000, 1000})
    {
        tag.Layout(area.left, area.top, area.right, area.bottom, 1, true, area);
    }
    static std::string Span(IQtmlTag& win, const char* id)
    {
        const QtmlRect r = Find(win, id)->rect;
        return std::to_string(r.left) + ".." + std::to_string(r.right) + " " + std::to_string(r.top) + ".." +
               std::to_string(r.bottom);
    }
    static std::vector<std::string> Ids(const std::vector<Sx<IQtmlTag>>& tags)
    {
        std::vector<std::string> ids;
        for (const Sx<IQtmlTag>& tag : tags)
            ids.push_back(tag ? tag->tagId : "-");
        return ids;
    }
};
