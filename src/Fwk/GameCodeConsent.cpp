#include "Fwk/GameCodeConsent.h"

#include "Fwk/Config/CConfigManager.h"
#include "Fwk/Log.h"
#include "Main/Engine/CMain.h"
#include "Platform/PlatMessageBox.h"

namespace
{
constexpr const char* Section = "GameCode";
constexpr const char* HeadlessKey = "HeadlessAnswer";

std::string ownerLucid, ownerName;
GameCodeQuestion question = nullptr;

std::string QuestionText(const std::vector<std::string>& files)
{
    std::string text = "The game \"" + LogQuoted(ownerName) + "\" brings program code of its own:\r\n";
    for (const std::string& file : files)
        text += "\r\n    " + LogQuoted(file);
    return text + "\r\n\r\nIt would run with your rights, unchecked by this program. Run it?";
}
} // namespace

void SetGameCodeOwner(const std::string& lucidText, const std::string& name)
{
    ownerLucid = lucidText;
    ownerName = name;
}

void SetGameCodeQuestion_(GameCodeQuestion ask) { question = ask; }

BIT MayRunGameCode(const std::vector<std::string>& files)
{
    if (ownerLucid.empty() || files.empty())
        return true;
    CConfigManager& settings = CMain::Settings();
    const std::string kept = settings.GetString(Section, ownerLucid, "");
    if (kept == "1" || kept == "0")
        return kept == "1";
    const S32 answer = (question ? question : &PlatAskMessageBox)(QuestionText(files), CMain::ProgramTitle);
    if (answer < 0)
        return settings.GetS64(Section, HeadlessKey, 1, 0) != 0;
    (void)settings.SetString(Section, ownerLucid, answer ? "1" : "0");
    return answer != 0;
}
