#pragma once
// Markup of the tests' own with the message box's paths (a main window beside it), and a click
// raised on a tag as its input raises one, taken by the GUI's pass and the box's event handling.

#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"
#include "__ProgramClasses/GuiDialogHandlers/MessageBox.h"

#include <string>

namespace BoxTest
{
inline const std::string Lang = "<lang=English>\n<write=app.ok text=\"OK\"/>\n<write=app.cancel text=\"Cancel\"/>\n"
                                "<write=app.yes text=\"Yes\"/>\n<write=app.no text=\"No\"/>\n"
                                "<write=app.tossit text=\"Toss It\"/>\n<write=app.saveit text=\"Save It\"/>\n"
                                "</lang>\n";
inline const std::string Box =
    "<win=$textmessagedialog dw=280 dh=140>\n"
    "<$caption>\n<text=text x=4 y=0 w=200 h=20 />\n<state=close x=250 y=0 w=20 h=20>\n</state>\n</$caption>\n"
    "<img=icon x=8 y=30 w=48 h=48 />\n<text=text x=64 y=30 w=200 h=40 />\n"
    "<state=btn3 x=8 y=110 w=80 h=20>\n<text=text l=0 r=0 t=0 b=0 text=\"btn3\" />\n</state>\n"
    "<state=btn2 x=96 y=110 w=80 h=20>\n<text=text l=0 r=0 t=0 b=0 text=\"btn2\" />\n</state>\n"
    "<state=btn1 x=184 y=110 w=80 h=20>\n<text=text l=0 r=0 t=0 b=0 text=\"btn1\" />\n</state>\n"
    "</win>\n";
inline const std::string Main = "<win=$main dw=512 dh=512>\n<state=ok x=10 y=10 w=50 h=20>\n</state>\n</win>\n";

// Loads the markup (inside the envelope) through pass 2 and binds "main" to entry 0; true on
// success.
inline BIT LoadWindows(const std::string& inner)
{
    RegisterQtmlTagClasses();
    const U32 file = AddQtmlFileName("RavenGUI\\gui.qtml");
    QtmlFileRun run;
    if (CRavenGuiLexer1::RunPass1("<qtml>\n" + inner + "</qtml>\n", file, run) || RunQtmlPass2(run))
        return false;
    (void)CRavenGUI::InitGuiWindowing(0, 0, 512, 512);
    CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
    return true;
}

inline void UnloadWindows()
{
    CRavenGUI::ResetGuiWindows();
    ResetQtmlMarkup();
    CRavenGUI::ReleaseThemeTables();
}

inline BIT BoxOpen()
{
    const Sx<IQtmlTag> w = CRavenGUI::FindTag("textmessagedialog");
    return w && w->windowIndex >= 0;
}

// One tick of the GUI with the tag's click raised, then the box's event handling.
inline void RaiseClick(const std::string& path)
{
    if (const Sx<IQtmlTag> tag = CRavenGUI::FindTag(path)) {
        tag->lastEvent = "click";
        tag->eventRaised = 1;
    }
    CRavenGUI::UpdateWindowFrames(false);
    CRavenGUI::HandleGuiInput();
    MessageBoxOnEvent();
}
} // namespace BoxTest
