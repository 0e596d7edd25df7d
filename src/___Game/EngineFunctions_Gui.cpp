/*
 * Passes dialog requests from scripts to dialog windows and the answers back, through one state
 * word per dialog. A gui function moves an idle word to requested and returns a neutral value;
 * ServiceGameDialogs polls the windows and marks a word answered; a later call of the same
 * function takes the answer and makes the word idle. The six dialogs share one title, one text and
 * one pair of answer fields. The text functions at the end add messages to level objects and
 * charge their bytes to the level's memory budget, which hiding them gives back.
 */
#include "___Game/EngineFunctions_Gui.h"

#include "__ProgramClasses/GuiDialogHandlers/MessageBox.h"
#include "___Game/EngineFunctionLevel.h"
#include "Fwk/Log.h"
#include "_InstanceClasses/CLevel.h"
#include "_InstanceClasses/CLevelObject.h"

namespace {

// The first two values serve the plain message box, where the script has no say in buttons and
// icon.
constexpr U32 DefaultButtons = 0, DefaultIcon = 1, InitialColour = 0xFFFF0000u;
const char* const EmptyPath = "[EMPTY]";

// Returns a reference, so that callers change the shared state word itself.
S32& Word(GameDialog d) { return GameDialogs().request[U32(d)]; }

// Step of every gui function: true when idle, which posts the request; the caller stores its
// arguments.
BIT Post(GameDialog d)
{
    S32& word = Word(d);
    // Both a waiting request and an untaken answer refuse a new one. A script may therefore call
    // its gui function in every tick without opening a second window or replacing the stored
    // arguments.
    if (word != 0)
        return false;
    word = 1;
    return true;
}

// True once for an answered request, which becomes idle.
BIT Take(GameDialog d)
{
    S32& word = Word(d);
    if (word != 2)
        return false;
    // Going idle here hands each answer out once; the next call of the same function posts a new
    // request.
    word = 0;
    return true;
}

S64 NumberAnswer(GameDialog d, S64 neutral)
{
    if (Take(d))
        return GameDialogs().number;
    return neutral;
}

std::string PathAnswer(GameDialog d)
{
    if (Take(d)) {
        const std::string& path = GameDialogs().path;
        // An empty text already means that no answer has come, so an answer without a path needs a
        // marker of its own.
        return path.empty() ? std::string(EmptyPath) : path;
    }
    return std::string();
}

void ServeBox(GameDialog d, U32 buttons, U32 icon)
{
    GameDialogState& s = GameDialogs();
    // Called at every servicing, also while the word is 0 or 2; the second argument is true only
    // for a waiting request.
    const S32 answer = ShowMessageBox(GameDialogRequestId(d), Word(d) == 1, s.title, s.text, buttons, icon);
    // 0 is no answer and -1 a box closed by its caption, which opens again.
    if (answer > 0) {
        s.number = answer;
        Word(d) = 2;
    }
}

void ServePath(GameDialog d, const FileDialogResult& result)
{
    // A negative status means there is no answer yet: the word stays at 1 and the next servicing
    // asks again.
    if (result.Status < 0)
        return;
    GameDialogs().path = result.Path;
    Word(d) = 2;
}

} // namespace

GameDialogState& GameDialogs()
{
    // Built at the first call and kept until the program ends, so every caller shares the one
    // state.
    static GameDialogState state;
    return state;
}

GameDialogOpeners& GameDialogOpenerTable()
{
    // As a local static the table exists as soon as a handler first asks for it, whatever the
    // start order.
    static GameDialogOpeners openers;
    return openers;
}

void ServiceGameDialogs()
{
    GameDialogState& s = GameDialogs();
    const GameDialogOpeners& openers = GameDialogOpenerTable();
    ServeBox(GameDialog::Message, DefaultButtons, DefaultIcon);
    ServeBox(GameDialog::MessageEx, U32(s.buttons), U32(s.icon));
    // Each dialog gets copies of the texts.
    const std::string title = s.title, text = s.text;
    if (openers.showOpenFile)
        ServePath(GameDialog::OpenFile, openers.showOpenFile(GameDialogRequestId(GameDialog::OpenFile),
                                                             Word(GameDialog::OpenFile) == 1, title, text, false));
    if (openers.showSaveFile)
        ServePath(GameDialog::SaveFile, openers.showSaveFile(GameDialogRequestId(GameDialog::SaveFile),
                                                             Word(GameDialog::SaveFile) == 1, title, text));
    if (openers.showPickFolder)
        ServePath(GameDialog::Folder,
                  openers.showPickFolder(GameDialogRequestId(GameDialog::Folder), Word(GameDialog::Folder) == 1, title));
    if (openers.showColorPicker) {
        const S64 colour = openers.showColorPicker(GameDialogRequestId(GameDialog::Colour),
                                                   Word(GameDialog::Colour) == 1, title, InitialColour);
        // A cancelled picker's -2 passes this test and counts as an answer, so the request ends
        // and the script receives -2.
        if (colour != -1) {
            s.number = colour;
            Word(GameDialog::Colour) = 2;
        }
    }
}

S64 gui_show_message(const std::string& title, const std::string& message)
{
    // The first call posts and returns 0, as the word is then 1. Once a servicing has set the word
    // to 2, the next call cannot post, takes the button number and leaves the word at 0.
    if (Post(GameDialog::Message)) {
        GameDialogs().title = title;
        GameDialogs().text = message;
    }
    return NumberAnswer(GameDialog::Message, 0);
}

S64 gui_show_message_ex(const std::string& title, const std::string& message, S64 buttons, S64 which_icon)
{
    if (Post(GameDialog::MessageEx)) {
        GameDialogState& s = GameDialogs();
        s.title = title;
        s.icon = which_icon;
        s.buttons = buttons;
        s.text = message;
    }
    return NumberAnswer(GameDialog::MessageEx, 0);
}

std::string gui_show_open_dialog(const std::string& title, const std::string& file_exts)
{
    if (Post(GameDialog::OpenFile)) {
        GameDialogs().title = title;
        GameDialogs().text = file_exts;
    }
    return PathAnswer(GameDialog::OpenFile);
}

std::string gui_show_save_dialog(const std::string& title, const std::string& file_exts)
{
    if (Post(GameDialog::SaveFile)) {
        GameDialogs().title = title;
        GameDialogs().text = file_exts;
    }
    return PathAnswer(GameDialog::SaveFile);
}

std::string gui_show_folder_picker(const std::string& title)
{
    // The folder opener takes no filter, so the shared text is left as it was.
    if (Post(GameDialog::Folder))
        GameDialogs().title = title;
    return PathAnswer(GameDialog::Folder);
}

S64 gui_show_color_picker(const std::string& title)
{
    if (Post(GameDialog::Colour))
        GameDialogs().title = title;
    // The neutral value is -1 here because 0 could be a colour; the script can tell waiting (-1)
    // from cancelled (-2).
    return NumberAnswer(GameDialog::Colour, -1);
}

namespace
{
// One flag for all objects: refusals on several objects in a row give a single log line.
BIT MessageRefusalLogged = false;   // the count's refusal was logged since a message was shown
} // namespace

void text_show_message(U32 hook, const std::string& message, U32 font, S64 offset_x, S64 offset_y)
{
    BLevelObject* object = EngineLevel::Object(hook);
    if (!object)
        return;
    // Every message is drawn in every frame: an object holds a bounded number of them.
    if (object->Messages().size() >= MaxObjectMessages) {
        if (!MessageRefusalLogged)
            LogLine("text_show_message: refused: the object shows " + std::to_string(MaxObjectMessages) +
                    " messages already.");
        MessageRefusalLogged = true;
        return;
    }
    // The budget is charged before the message is stored, and a refusal stores nothing. The charge
    // must be worked out as in text_hide_messages, or the budget would drift.
    if (EngineLevel::Level()->madeMemory.Take(MessageBytes(message), "text_show_message")) {
        // Appended without looking for duplicates: the same text shown twice takes two places and
        // is charged twice.
        object->Messages().push_back({message, font, offset_x, offset_y});
        MessageRefusalLogged = false;
    }
}

void text_hide_messages(U32 hook)
{
    if (BLevelObject* object = EngineLevel::Object(hook)) {
        // The charges are given back before the list is cleared, since each amount is worked out
        // from the message's text.
        for (const ObjectMessage& m : object->Messages())
            EngineLevel::Level()->madeMemory.Give(MessageBytes(m.text));
        object->Messages().clear();
    }
}
