#include "RGUI/Lexer/QtmlSources.h"

#include "Fwk/CFileIO.h"
#include "Fwk/FilePaths.h"
#include "RGUI/Lexer/CRavenGuiLexer2.h"
#include "RGUI/Lexer/LQtmlTagPool.h"

#include <algorithm>
#include <cstring>

namespace
{
std::vector<std::string> fileNames;
std::vector<QtmlInclude> pending;
// The files being loaded now, root first: a path met again is an include cycle.
std::vector<std::string> loading;
// Files read since the root file's load began.
U32 filesRead = 0;

const std::string LoadErrorFront = "There was an error loading the file for parsing.\r\nThe file \"";

// The file's bytes without its NUL bytes, or a thrown exception of the file image.
std::string ReadSource(const std::string& path)
{
    CanThrowScope scope;
    CFileIO image;
    (void)image.Load(path);
    std::string text = image.ReadChars(image.Size());
    image.Close();
    return text;
}

// A src tag written self-closing with its quoted file name as its only pair.
const char* IncludeName(const LQtmlTag& tag)
{
    if ((tag.GetFlags() & (QtmlTagClosing | QtmlTagSelfClosing)) != QtmlTagSelfClosing ||
        tag.GetFirstAttr().Index() != tag.GetLastAttr().Index())
        return nullptr;
    const LQtmlAttr* own = tag.GetFirstAttr().Get();
    if (own == nullptr || (own->GetFlags() & (QtmlAttrEmptyValue | QtmlAttrQuotedValue)) != QtmlAttrQuotedValue ||
        std::strcmp(own->GetName(), "src") != 0)
        return nullptr;
    return own->GetValue();
}
} // namespace

U32 AddQtmlFileName(const std::string& path)
{
    fileNames.push_back(GetFileNamePart(path));
    return U32(fileNames.size() - 1);
}

std::string GetQtmlFileName(U32 file) { return file < fileNames.size() ? fileNames[file] : std::string(); }

QtmlFileRun LoadQtmlFile(const std::string& base, const std::string& path, U32 depth)
{
    // Markup is outside input: an include cycle or runaway nesting is refused before it is read.
    if (std::find(loading.begin(), loading.end(), path) != loading.end()) {
        ShowQtmlError(LoadErrorFront + path + "\" includes itself!");
        return {};
    }
    if (depth > QtmlMaxIncludeDepth) {
        ShowQtmlError(LoadErrorFront + path + "\" is nested more than " + std::to_string(QtmlMaxIncludeDepth) +
                      " includes deep!");
        return {};
    }
    if (depth == 0)
        filesRead = 0;
    if (++filesRead > QtmlMaxFiles) {
        ShowQtmlError(LoadErrorFront + path + "\" is one include too many: a script reads at most " +
                      std::to_string(QtmlMaxFiles) + " files!");
        return {};
    }
    std::string text;
    try {
        text = ReadSource(path);
    } catch (exception&) {
        ShowQtmlError(LoadErrorFront + path + "\" could not be loaded!");
        return {};
    }
    const U32 file = AddQtmlFileName(path);
    QtmlFileRun run;
    if (CRavenGuiLexer1::RunPass1(std::move(text), file, run))
        return {};
    loading.push_back(path);
    const BIT failed = CRavenGuiLexer1::IncludeFiles(base, run, depth + 1);
    loading.pop_back();
    return failed ? QtmlFileRun{} : run;
}

namespace CRavenGuiLexer1
{
BIT IncludeFiles(const std::string& base, const QtmlFileRun& run, U32 depth)
{
    LQtmlTagPool& pool = QtmlTagPool();
    for (U32 at = run.first;;) {
        const LQtmlTag* tag = pool.Find(at);
        if (tag == nullptr)
            return false;
        if (const char* name = IncludeName(*tag)) {
            // Loading grows the store: keep the index, not the record or its texts.
            const QtmlFileRun included = LoadQtmlFile(base, base + name, depth);
            if (included.Failed())
                return true;
            pending.push_back({depth, at, included.first, included.last});
            tag = pool.Find(at);
        }
        if (at == run.last)
            return false;
        at = tag->GetNextInStore().Index();
    }
}
} // namespace CRavenGuiLexer1

BIT SpliceQtmlIncludes()
{
    LQtmlTagPool& pool = QtmlTagPool();
    std::stable_sort(pending.begin(), pending.end(),
                     [](const QtmlInclude& a, const QtmlInclude& b) { return a.depth < b.depth; });
    for (const QtmlInclude& include : pending) {
        const LQtmlTag* first = pool.Find(include.first);
        const LQtmlTag* last = pool.Find(include.last);
        const LQtmlTag* src = pool.Find(include.src);
        if (!first || !last || !src || first->GetNextInStore().Index() == include.last)
            continue; // nothing between the envelope tags
        (void)pool.MoveAfter(*src, first->GetNextInStore().Index(), last->GetPrevInStore().Index());
    }
    pending.clear();
    return false;
}

const std::vector<QtmlInclude>& PendingQtmlIncludes() { return pending; }

void ResetQtmlMarkup()
{
    ResetQtmlTagTrees();
    QtmlTagPool().Clear();
    QtmlAttrStore().Clear();
    QtmlStringPool().Clear();
    fileNames.clear();
    pending.clear();
    loading.clear();
    ResetQtmlTagDefinitions();
}
