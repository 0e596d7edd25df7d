// The folder picker's ListFolder of a folder of 100,000 files on tmpfs (the rows made with their
// four cells and type icons, sorted by type and name, both views rebuilt) beside two peers: (a) a
// bare readdir loop, as `ls -f` reads a folder; (b) readdir with one statx per entry, the least a
// listing that shows dates needs. Target: ListFolder <= 2 x (b); the ratio to (a) is reported.
// ListFolderThenUpdate adds the next frame's update pass, so that no cost moves there unseen.
// The breakdown rows: ListFolderData is the listing without its views (the release of the
// previous rows, the folder read, the rows, the sort by type and name), ListFolderRead the read
// alone and ListFolderSort the sort alone; target for the data path <= 1.5 x (b).
// And the open-file dialog's event pass with 1,000 rows in multiple selection, all of them
// chosen (the cost of every tick while it is open), beside a loop of one FileExists and the same
// tag reads; target <= 2 x that loop.

#include "Main/Engine/CMain.h"
#include "RGUI/CRavenGUI.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/TQtmlTags.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogs.h"
#include "Fwk/FilePaths.h"
#include "__ProgramClasses/GuiDialogHandlers/HOpenFile.h"
#include "__ProgramClasses/GuiDialogHandlers/HPickFolder.h"
#include "Fwk/FileTree.h"
#include "__ProgramClasses/GuiDialogHandlers/FileDialogCore.h"

#include <allegro.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>
#include <string>

namespace
{
constexpr int FileCount = 100'000;

GuiScreen Screen() { return {1920, 1080, 0, false}; }

// The picker's window with every path it binds; the file list has the program's row layout.
const char* const Markup =
    "<qtml>\n<win=$main dw=64 dh=64>\n</win>\n<win=$pickfolderdialog dw=663 dh=471>\n"
    "<div=caption x=0 y=0 w=600 h=20>\n<text=text x=0 y=0 w=600 h=20 />\n</div>\n"
    "<div=btn_backfwd x=0 y=20 w=96 h=30>\n<state=back x=0 y=0 w=48 h=30>\n</state>\n"
    "<state=fwd x=48 y=0 w=48 h=30>\n</state>\n</div>\n"
    "<div=viewtypedd x=100 y=20 w=96 h=20>\n<multi=list l=0 r=0 t=0 b=0 mode=select>\n"
    "<item=$i mode=lines l=0 y=0 r=0 h=16>\n<div l=0 r=0 t=0 b=0><text l=0 r=0 t=0 b=0 /></div>\n</item>\n"
    "</multi>\n</div>\n"
    "<div=sorttypedd x=200 y=20 w=96 h=20>\n<multi=list l=0 r=0 t=0 b=0 mode=select>\n"
    "<item=$i mode=lines l=0 y=0 r=0 h=16>\n<div l=0 r=0 t=0 b=0><text l=0 r=0 t=0 b=0 /></div>\n</item>\n"
    "</multi>\n</div>\n"
    "<div=drilldown x=0 y=60 w=200 h=400>\n<multi=list l=0 r=0 t=0 b=0 mode=select>\n"
    "<item=$f mode=lines l=0 y=0 r=0 h=18>\n<div x=2 y=1 w=16 h=16><bmp l=0 r=0 t=0 b=0 /></div>\n"
    "<div l=22 r=0 y=2 h=14><text l=0 r=0 t=0 b=0 /></div>\n</item>\n</multi>\n</div>\n"
    "<div=fileviewer x=216 y=60 w=440 h=400>\n<multi=list l=0 r=0 t=0 b=0 mode=multi>\n"
    "<item=$columns mode=columns l=0 y=0 r=0 h=18>\n<div x=24 y=2 w=256 h=14><text l=0 r=0 t=0 b=0 /></div>\n</item>\n"
    "<item=$details mode=columns l=0 y=0 r=0 h=18>\n<div x=4 y=1 w=16 h=16><bmp l=0 r=0 t=0 b=0 /></div>\n"
    "<div x=24 y=2 w=252 h=14><text l=0 r=0 t=0 b=0 /></div>\n<div x=280 y=2 w=156 h=14><text l=0 r=0 t=0 b=0 /></div>\n"
    "<div x=440 y=2 w=136 h=14><text l=0 r=0 t=0 b=0 /></div>\n<div x=580 y=2 w=136 h=14><text l=0 r=0 t=0 b=0 /></div>\n"
    "</item>\n</multi>\n</div>\n"
    "<div=pathbox x=0 y=40 w=600 h=20>\n<edit=text l=0 r=0 t=0 b=0 />\n</div>\n"
    "<div=foldername x=0 y=460 w=200 h=10>\n<edit=text l=0 r=0 t=0 b=0 />\n</div>\n"
    "</win>\n";

// The open-file dialog: the picker's paths, the name field and the type box.
std::string OpenMarkup()
{
    std::string body = Markup;
    const std::size_t start = body.find("<win=$pickfolderdialog");
    body = body.substr(start);
    body.replace(0, std::string("<win=$pickfolderdialog").size(), "<win=$openfiledialog");
    body.resize(body.size() - std::string("</win>\n").size());
    return body + "<div=filebox x=0 y=0 w=10 h=10>\n<edit=text l=0 r=0 t=0 b=0 />\n</div>\n"
                  "<div=typebox x=0 y=0 w=10 h=10>\n<text=text x=0 y=0 w=10 h=10 />\n"
                  "<multi=list l=0 r=0 t=0 b=0 mode=select>\n<item=$t mode=tabs_ex x=0 y=0 w=22 h=18>\n"
                  "<div x=3 y=1 w=16 h=16><bmp l=0 r=0 t=0 b=0 /></div>\n</item>\n</multi>\n</div>\n</win>\n";
}

// The folder, made once: 100,000 files of five types on tmpfs.
const std::string& Folder()
{
    static const std::string folder = [] {
        char pattern[] = "/dev/shm/quilm-bench-list-XXXXXX";
        std::string made = mkdtemp(pattern);
        static constexpr const char* Types[] = {".txt", ".png", ".qlv", ".wav", ""};
        for (int i = 0; i < FileCount; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "/file%06d%s", (i * 7919) % FileCount, Types[i % 5]);
            const int fd = open((made + name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0)
                close(fd);
        }
        std::atexit([] { std::filesystem::remove_all(Folder()); });
        return made + "/";
    }();
    return folder;
}

void Start()
{
    static const BIT once = [] {
        (void)install_allegro(SYSTEM_NONE, &errno, nullptr);
        set_color_depth(32);
        CRavenGUI::SetGuiScreenQuery(&Screen);
        RegisterQtmlTagClasses();
        QtmlFileRun run;
        const U32 file = AddQtmlFileName("RavenGUI\\bench.qtml");
        if (CRavenGuiLexer1::RunPass1(std::string(Markup) + OpenMarkup() + "</qtml>\n", file, run) ||
            RunQtmlPass2(run))
            std::abort();
        (void)CRavenGUI::InitGuiWindowing(0, 0, 64, 64);
        CRavenGUI::BindWindowTag(CRavenGUI::FindTag("main"), 0);
        // No icons in this markup's archive: the set-up goes on without them.
        if (HPickFolder::Setup() || HOpenFile::Setup())
            std::abort();
        SetDialogStartFolder_(Folder());
        (void)HPickFolder::Show(0xBE7C0001, true, "Bench");
        return true;
    }();
    (void)once;
}

void BM_ListFolder(benchmark::State& state)
{
    Start();
    for (auto _ : state) {
        HPickFolder::S().currentFolder = Folder();
        HPickFolder::ListFolder();
        benchmark::DoNotOptimize(HPickFolder::S().fileItems->CountEntries());
    }
    if (HPickFolder::S().fileItems->CountEntries() != FileCount)
        state.SkipWithError("the listing lost files");
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMillisecond);

// The same, then the update pass of the frame that follows it, in which every new row of the
// listing detects its change once: the part of a listing's cost that the frame pays.
void BM_ListFolderThenUpdate(benchmark::State& state)
{
    Start();
    for (auto _ : state) {
        HPickFolder::S().currentFolder = Folder();
        HPickFolder::ListFolder();
        CRavenGUI::UpdateGuiWindows();
        benchmark::DoNotOptimize(HPickFolder::S().fileItems->CountEntries());
    }
}
BENCHMARK(BM_ListFolderThenUpdate)->Unit(benchmark::kMillisecond);

// The listing's data path as the dialogs run it, over a list of its own that no view shows.
Sx<UList> DataItems;

void ListData()
{
    if (!DataItems)
        DataItems = Sx<UList>(new UList());
    std::vector<Sx<UList>> spare = DataItems->TakeChildren();
    std::vector<std::string> names;
    FileDialog::ListFiles(Folder(), *DataItems, names, spare);
    FileDialog::SortFiles(*DataItems, 0);
}

void BM_ListFolderData(benchmark::State& state)
{
    Start();
    for (auto _ : state) {
        ListData();
        benchmark::DoNotOptimize(DataItems->CountEntries());
    }
    if (DataItems->CountEntries() != FileCount)
        state.SkipWithError("the listing lost files");
    // Every row's node is looked up in the count registry, which keeps a node for every address
    // ever counted (the view's row tags included): its size tells how long the chains are.
    state.counters["registry"] = SxRegistryNodeCount();
}
BENCHMARK(BM_ListFolderData)->Unit(benchmark::kMillisecond);

void BM_ListFolderRead(benchmark::State& state)
{
    Start();
    std::vector<SDirEntry> files;
    std::vector<std::string> folders;
    for (auto _ : state) {
        folders.clear();
        ListFolderContents(Folder(), files, folders);
        benchmark::DoNotOptimize(files.size());
    }
    if (files.size() != std::size_t(FileCount))
        state.SkipWithError("the listing lost files");
}
BENCHMARK(BM_ListFolderRead)->Unit(benchmark::kMillisecond);

// The sort by type and name of the rows in listing order.
void BM_ListFolderSort(benchmark::State& state)
{
    Start();
    ListData();
    DataItems->Clear();
    std::vector<std::string> names;
    std::vector<Sx<UList>> spare;
    FileDialog::ListFiles(Folder(), *DataItems, names, spare);
    std::vector<Sx<UList>>& rows = DataItems->GetChildren();
    const std::vector<Sx<UList>> listed = rows;
    for (auto _ : state) {
        state.PauseTiming();
        rows = listed;
        state.ResumeTiming();
        FileDialog::SortFiles(*DataItems, 0);
        benchmark::DoNotOptimize(rows.data());
    }
}
BENCHMARK(BM_ListFolderSort)->Unit(benchmark::kMillisecond);

// (a) readdir only.
void BM_PeerReaddir(benchmark::State& state)
{
    const std::string& folder = Folder();
    for (auto _ : state) {
        DIR* dir = opendir(folder.c_str());
        int count = 0;
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_PeerReaddir)->Unit(benchmark::kMillisecond);

// (b) readdir and one statx per entry for its type, size and times.
void BM_PeerReaddirStatx(benchmark::State& state)
{
    const std::string& folder = Folder();
    for (auto _ : state) {
        DIR* dir = opendir(folder.c_str());
        const int fd = dirfd(dir);
        U64 sum = 0;
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            struct statx sx{};
            if (statx(fd, entry->d_name, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &sx) == 0)
                sum += sx.stx_mtime.tv_sec + sx.stx_size;
        }
        closedir(dir);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PeerReaddirStatx)->Unit(benchmark::kMillisecond);
} // namespace

namespace
{
// 1,000 files of two types beside the big folder.
const std::string& SmallFolder()
{
    static const std::string folder = [] {
        char pattern[] = "/dev/shm/quilm-bench-pass-XXXXXX";
        std::string made = mkdtemp(pattern);
        for (int i = 0; i < 1000; ++i) {
            const std::string name = made + "/file" + std::to_string(i) + (i % 2 ? ".png" : ".txt");
            const int fd = open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
            if (fd >= 0)
                close(fd);
        }
        std::atexit([] { std::filesystem::remove_all(SmallFolder()); });
        return made + "/";
    }();
    return folder;
}

void StartOpen()
{
    Start();
    static const BIT once = [] {
        SetDialogStartFolder_(SmallFolder());
        (void)HOpenFile::Show(0xBE7C0002, true, "Bench", "png txt", true);
        HOpenFile::OnEvent();
        std::vector<U32>& bits = HOpenFile::S().fileList->ResizeSelBits(1000);
        std::fill(bits.begin(), bits.end(), 0xFFFFFFFFu);
        return true;
    }();
    (void)once;
}

void BM_OpenDialogPass(benchmark::State& state)
{
    StartOpen();
    for (auto _ : state)
        HOpenFile::OnEvent();
    if (!HOpenFile::S().isOpen)
        state.SkipWithError("the dialog closed");
}
BENCHMARK(BM_OpenDialogPass)->Unit(benchmark::kMicrosecond);

// One FileExists of the name, and the reads of the same tags: the type list's two states, the
// name, the three lists' states, the selection bits counted over the rows.
void BM_PeerExistsAndReads(benchmark::State& state)
{
    StartOpen();
    for (auto _ : state) {
        S64 sum = HOpenFile::S().typeList->GetAuxState() + HOpenFile::S().typeList->GetState();
        const std::string name = HOpenFile::S().fileBox->GetStringProperty("text");
        sum += FileExists(HOpenFile::S().currentFolder + name);
        sum += HOpenFile::S().viewList->GetState() + HOpenFile::S().sortList->GetState() + HOpenFile::S().folderList->GetState();
        const std::vector<U32>& bits = HOpenFile::S().fileList->ResizeSelBits(S32(HOpenFile::S().fileItems->CountEntries()));
        for (U32 row = 0; row < HOpenFile::S().fileItems->CountEntries(); ++row)
            sum += bits[row / 32] >> (row % 32) & 1;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PeerExistsAndReads)->Unit(benchmark::kMicrosecond);
} // namespace
