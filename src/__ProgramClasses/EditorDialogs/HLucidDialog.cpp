#include "__ProgramClasses/EditorDialogs/HLucidDialog.h"

#include "Fwk/CFileIO.h"
#include "Fwk/CTimeStamp.h"
#include "Fwk/CanThrow.h"
#include "Fwk/FilePaths.h"
#include "Fwk/Format/Format.h"
#include "Fwk/LUCID.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/UList.h"
#include "_FileTypeClasses/CFileInfo.h"
#include "_FileTypeClasses/CFileInfoManager.h"

#include <algorithm>
#include <vector>

std::string HLucidDialog::windowName = "lucid_dialog";
Sx<UList> HLucidDialog::filesList;
Sx<IQtmlTag> HLucidDialog::filesListTag;
DialogOpenFlag HLucidDialog::showing;
INT HLucidDialog::okPending = 0;
U32 HLucidDialog::openerId = 0;

namespace
{
BIT Clicked(const char* suffix) { return CRavenGUI::IsGuiEvent(HLucidDialog::windowName + suffix, "click"); }

void CloseDialog(INT ok)
{
    CRavenGUI::CloseWindow(HLucidDialog::windowName);
    HLucidDialog::showing = false;
    HLucidDialog::okPending = ok;
}

// The OK waiting for this request, handed over once.
BIT TakeOk(U32 requestId)
{
    if (HLucidDialog::okPending == 0 || requestId != HLucidDialog::openerId)
        return false;
    HLucidDialog::okPending = 0;
    return true;
}

std::string StampText(U64 packed)
{
    CTimeStamp stamp;
    stamp.Unpack(U32(packed), U08(packed >> 32));
    return stamp.ToText();
}

// Kibibytes rounded up, in the dialog's fixed width: a size of more than four digits shows its
// last four. The formatter writes no digit for a zero, which shows as "0 KB".
std::string SizeText(const std::string& path)
{
    const U64 kib = (U64(GetFileSize(path)) + 1023) >> 10;
    return kib == 0 ? "0 KB" : Format("%4iq KB", kib);
}

std::vector<std::string> RowTexts(const CFileInfo& entry, const std::string& folder)
{
    const std::string path = entry.GetPath();
    return {path.substr(std::min(folder.size(), path.size())), GetFileExtension(path),
            StampText(LUCIDTime(entry.GetLucid())), entry.GetStamp().GetSaved().ToText(), SizeText(path)};
}
} // namespace

void HLucidDialog::Setup()
{
    filesList = Sx<UList>(new UList());
    filesListTag = CRavenGUI::FindTag(windowName + ".list");
}

void HLucidDialog::OnEvent()
{
    if (!showing)
        return;
    if (Clicked(".caption.close") || Clicked(".cancel"))
        CloseDialog(0);
    else if (Clicked(".ok"))
        CloseDialog(1);
}

BIT HLucidDialog::Show(U32 requestId, BIT openNow)
{
    if (!openNow || showing || okPending != 0)
        return TakeOk(requestId);
    // Without its window or list the dialog has nothing to show.
    const Sx<IQtmlTag> window = CRavenGUI::FindTag(windowName);
    if (!window || !window->IsTwin() || !filesListTag || !filesList)
        return false;
    FillList();
    openerId = requestId;
    CRavenGUI::OpenWindow(requestId, windowName);
    CRavenGUI::CentreWindow(U32(window->GetWindowIndex()), -1, -1);
    CRavenGUI::RequestGuiRefresh();
    return false;
}

void HLucidDialog::FillList()
{
    showing = true;
    okPending = 0;
    filesList->Clear();
    filesList->SetExpanded(true);
    const std::string folder = GetModuleFolder();
    const std::vector<Sx<CFileInfo>> entries = CFileInfoManager::ListByFolder(folder, false);
    // A failing row ends the rows; those made so far are shown.
    try {
        CanThrowScope scope;
        for (const Sx<CFileInfo>& entry : entries) {
            Sx<UList> row(new UList());
            row->SetCells(RowTexts(*entry, folder));
            filesList->AddChild(row);
        }
    } catch (exception&) {
    }
    CRavenGUI::RegisterListView(filesListTag, filesList, {}, -1);
}
