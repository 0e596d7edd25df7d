#pragma once
// The GUI manager over markup of the test's own: the markup loaded through pass 2, a fake screen
// and task bar, the main window's entry 0, no saved placements, and input from a scripted mouse.

#include "Main/Engine/Input/ManagerFixture.h"

#include "Main/Engine/CMain.h"
#include "RGUI/CDragTracker.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"
#include "Support/AllegroTest.h"

#include <string>

namespace GuiTest
{
// The shipped frame values and three windows of the custom tag "window" with its caption.
inline const std::string Theme = "<theme=Carbon>\n"
                                 "<value=form.top.h is=24/>\n<value=form.left.w is=4/>\n"
                                 "<value=form.right.w is=4/>\n<value=form.bottom.h is=4/>\n"
                                 "<value=form.caption.button.w is=20/>\n<value=form.caption.button.p is=1/>\n"
                                 "<value=form.caption.button.rp is=2/>\n"
                                 "</theme>\n";
inline const std::string Caption = "<tag=window>\n<$caption>\n<state=minimize>\n</state>\n<state=maximize>\n"
                                   "</state>\n<state=restore>\n</state>\n<state=close>\n</state>\n</$caption>\n"
                                   "</tag>\n";
inline const std::string Windows = "<win=$main dw=512 dh=512>\n<window>\n</window>\n</win>\n"
                                   "<win=$dlg dw=200 dh=100>\n<window>\n</window>\n</win>\n"
                                   "<win=$two dw=300 dh=120>\n<window>\n</window>\n</win>\n"
                                   "<win=$gamedebug dw=300 dh=120>\n<window>\n</window>\n</win>\n"
                                   "<win=$tooltip dw=16 dh=16>\n</win>\n";

inline GuiScreen Screen{1024, 768, 40, false};
inline GuiScreen FakeScreen() { return Screen; }

class Gui : public InputTest::Manager
{
protected:
    void SetUp() override
    {
        InputTest::Manager::SetUp();
        EnsureAllegro();
        Screen = {1024, 768, 40, false};
        CRavenGUI::SetGuiScreenQuery(&FakeScreen);
        CMain::Settings().DeleteSection("$Windows");
        Reset();
        mouse = AddDevice(0, "\\\\?\\HID#VID_0002&PID_0002#3&2&0000#{linux}");
        // The first press links the mouse to player 0; the button is idle afterwards.
        Press(0, 0);
        Release();
        Tick(0, 0, 0);
    }
    void TearDown() override
    {
        Reset();
        CMain::Settings().DeleteSection("$Windows");
        CRavenGUI::SetGuiScreenQuery(nullptr);
        InputTest::Manager::TearDown();
    }
    static void Reset()
    {
        CRavenGUI::ResetGuiWindows();
        CRavenGUI::GetDragTracker().End();
        ResetQtmlMarkup();
        CRavenGUI::ReleaseThemeTables();
    }

    // Loads the markup (inside the envelope) through pass 2; true on success.
    static BIT Load(const std::string& inner)
    {
        RegisterQtmlTagClasses();
        const U32 file = AddQtmlFileName("RavenGUI\\gui.qtml");
        QtmlFileRun run;
        if (CRavenGuiLexer1::RunPass1("<qtml>\n" + inner + "</qtml>\n", file, run))
            return false;
        return !RunQtmlPass2(run);
    }
    // The standard markup and entry 0 bound to "main" at (x, y, w, h).
    static void StartMain(S32 x, S32 y, S32 w, S32 h)
    {
        ASSERT_TRUE(Load(Theme + Caption + Windows));
        (void)CRavenGUI::InitGuiWindowing(x, y, w, h);
        CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
    }

    // One tick of the mouse: moved to (x, y), button 1 as given, input latched.
    void Tick(S32 x, S32 y, U16 buttons = 0)
    {
        source.SetCursor(x, y);
        (void)source.PushRecord(InputTest::MouseRecord(mouse, buttons));
        CInput::Update();
    }
    void Press(S32 x, S32 y) { Tick(x, y, 0x1); }
    // The GUI's part of a logic tick: the window frames, then the input pass.
    static void Pass()
    {
        CRavenGUI::UpdateWindowFrames(false);
        CRavenGUI::HandleGuiInput();
    }
    void Release() { Tick(CInput::Key(128, 0), CInput::Key(129, 0), 0x2); }
    // The tag of the path raises the event and a pass makes it the pending one.
    static void PendEvent(const std::string& path, const std::string& event = "click")
    {
        const Sx<IQtmlTag> tag = CRavenGUI::FindTag(path);
        ASSERT_TRUE(tag) << path;
        tag->lastEvent = event;
        tag->eventRaised = 1;
        Pass();
    }

    static QtmlRect RectOf(U32 index)
    {
        const SGuiWindow& w = CRavenGUI::GetWindow(index);
        return {w.left, w.top, w.right, w.bottom};
    }

    U32 mouse = 0;
};
} // namespace GuiTest
