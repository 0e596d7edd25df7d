/*
 * Turns the text of a markup file into tag records through edits that keep its line feeds, so that
 * line numbers stay right to the end. Quoted texts travel apart from it: the text holds one marker
 * byte for each, and the nth marker belongs to the nth entry of the list. A step that drops or
 * merges markers must do the same to the list. RunPass1 drives the steps in their fixed order, and
 * the tag parser takes the texts back through a running index. Steps that can fail return true
 * once the error box has been shown.
 */
#include "RGUI/Lexer/CRavenGuiLexer1.h"

#include "Fwk/Log.h"
#include "RGUI/Lexer/LQtmlTagPool.h"
#include "RGUI/Lexer/QtmlSources.h"
#include "RGUI/QtmlNameTables.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace
{
constexpr const char* ErrorCaption = "QTML Error!!";

BIT IsWhite(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// What a backslash and the byte after it become.
constexpr std::array<char, 256> EscapeTable = [] {
    std::array<char, 256> table{};
    // Bytes without an escape of their own give a space, so a backslash and q turn into one blank.
    table.fill(' ');
    for (char same : {'"', '\'', '?', '\\'})
        table[static_cast<unsigned char>(same)] = same;
    table['a'] = '\a', table['b'] = '\b', table['f'] = '\f', table['n'] = '\n';
    table['r'] = '\r', table['t'] = '\t', table['v'] = '\v';
    return table;
}();

std::string OnLine(U32 line, U32 file)
{
    return "On line " + std::to_string(line) + " of " + GetQtmlFileName(file) + ":\r\n";
}

BIT Fail(const std::string& text)
{
    ShowQtmlError(text);
    return true;
}
} // namespace

void ShowQtmlError(const std::string& text) { ErrorMessageBox(text, ErrorCaption); }

namespace CRavenGuiLexer1
{
// Cuts each quoted text out without changing the length of the whole. From a="b c" the list gets b
// c, and the text becomes a=, the marker and four spaces. Without a closing quote the quoted text
// runs to the end of the file.
BIT ExtractQuotedTexts(std::string& text, QtmlQuotedTexts& quoted)
{
    const std::size_t size = text.size();
    for (std::size_t at = text.find('"'); at != std::string::npos && at < size; at = text.find('"', at)) {
        // A double quote right after a backslash does not close the text.
        std::size_t close = at + 1;
        while (close < size && (text[close] != '"' || text[close - 1] == '\\'))
            ++close;
        quoted.emplace_back(text, at + 1, close - at - 1);
        text[at] = QtmlQuoteMarker;
        const std::size_t end = std::min(close + 1, size);
        for (std::size_t i = at + 1; i < end; ++i)
            if (text[i] != '\n')
                text[i] = ' ';
        at = end;
    }
    return false;
}

// Blanks comments with spaces, so that neighbouring words do not run together, and rebuilds the
// list from the quoted texts outside comments.
BIT StripComments(std::string& text, QtmlQuotedTexts& quoted)
{
    enum class In { Code, Line, Block };
    In in = In::Code;
    U32 depth = 0;
    std::size_t marker = 0;
    QtmlQuotedTexts kept;
    kept.reserve(quoted.size());
    const std::size_t size = text.size();
    for (std::size_t i = 0; i < size;) {
        const char c = text[i];
        const char next = i + 1 < size ? text[i + 1] : '\0';
        if (in == In::Code) {
            if (c == '/' && (next == '/' || next == '*')) {
                in = next == '/' ? In::Line : In::Block;
                depth = 1;
                text[i] = text[i + 1] = ' ';
                i += 2;
                continue;
            }
            // The marker counts even when the list has no text for it, which happens when the file
            // itself holds that byte.
            if (c == QtmlQuoteMarker && marker++ < quoted.size())
                kept.push_back(std::move(quoted[marker - 1]));
            ++i;
            continue;
        }
        if (c == '\n') {
            if (in == In::Line)
                in = In::Code;
            ++i;
            continue;
        }
        if (c == QtmlQuoteMarker)
            ++marker; // a quoted text inside a comment is dropped with it
        // Block comments nest: a second opening raises the depth from 1 to 2, and two closings are
        // then needed to get back to code.
        if (in == In::Block && ((c == '*' && next == '/') || (c == '/' && next == '*'))) {
            depth = c == '*' ? depth - 1 : depth + 1;
            if (depth == 0)
                in = In::Code;
            text[i] = text[i + 1] = ' ';
            i += 2;
            continue;
        }
        text[i] = ' ';
        ++i;
    }
    quoted.swap(kept);
    return false;
}

// Makes one text of quoted texts with nothing but white space between them: "ab" and "cd" become
// abcd under the first marker.
BIT JoinQuotedTexts(std::string& text, QtmlQuotedTexts& quoted)
{
    // White space after the previous marker is held back until it is known whether the next
    // marker joins; a join keeps only its line feeds. Linear in the text.
    std::string out;
    out.reserve(text.size());
    QtmlQuotedTexts joined;
    joined.reserve(quoted.size());
    BIT joinable = false; // only white space since the previous marker
    std::string pending;
    std::size_t pendingLineFeeds = 0;
    std::size_t marker = 0;
    const auto flush = [&] {
        out += pending;
        pending.clear();
        pendingLineFeeds = 0;
    };
    for (const char c : text) {
        if (c == QtmlQuoteMarker) {
            // While joinable is set, joined holds at least one text, so back() is valid here.
            if (marker < quoted.size() && joinable) {
                out.append(pendingLineFeeds, '\n');
                pending.clear();
                pendingLineFeeds = 0;
                joined.back() += quoted[marker];
            } else {
                flush();
                out += c;
                joinable = marker < quoted.size();
                if (joinable)
                    joined.push_back(std::move(quoted[marker]));
            }
            ++marker;
        } else if (joinable && IsWhite(c)) {
            pending += c;
            pendingLineFeeds += c == '\n';
        } else {
            flush();
            out += c;
            joinable = false;
        }
    }
    flush();
    text.swap(out);
    quoted.swap(joined);
    return false;
}

BIT UnescapeQuotedTexts(QtmlQuotedTexts& quoted)
{
    for (std::string& text : quoted) {
        if (text.find('\\') == std::string::npos)
            continue;
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            // The index steps over the escaped byte, so two backslashes and an n give a backslash
            // and an n, not a line feed. A backslash at the very end stays as it is.
            if (text[i] == '\\' && i + 1 < text.size())
                out += EscapeTable[static_cast<unsigned char>(text[++i])];
            else
                out += text[i];
        }
        text.swap(out);
    }
    return false;
}

BIT SplitLines(const std::string& text, std::vector<LQtmlLine>& lines, U32 file)
{
    BIT inTag = false, spans = false;
    U32 lineFeeds = 0, tagLine = 0;
    std::string buffer;
    for (const char c : text) {
        if (!inTag) {
            if (c == '<') {
                inTag = true;
                spans = false;
                tagLine = lineFeeds;
                buffer += c;
            } else if (c == '>') {
                return Fail(OnLine(lineFeeds + 1, file) + "Used > before a tag has been started.");
            } else if (c == '\n') {
                ++lineFeeds;
                lines.emplace_back(std::move(buffer), lineFeeds, file);
                // A moved-from string has no guaranteed content; the clear makes the buffer empty
                // again.
                buffer.clear();
            } else {
                buffer += c;
            }
            continue;
        }
        if (c == '>') {
            buffer += c;
            inTag = false;
            if (spans) {
                lines.emplace_back(std::move(buffer), tagLine + 1, file);
                buffer.clear();
            }
        } else if (c == '<') {
            return Fail(OnLine(lineFeeds + 1, file) + "Used < when a tag has already been started.");
        } else if (c == '\n') {
            ++lineFeeds;
            spans = true;
            // The space keeps the words on both sides of the line feed apart.
            buffer += ' ';
        } else {
            buffer += c;
        }
    }
    return false; // text after the last line feed never becomes a record
}

namespace
{
// The file starts with a plain <qtml> and ends with a plain </qtml>.
BIT IsEnvelope(LQtmlTag* tag, BIT closing)
{
    if (tag == nullptr)
        return false;
    const U32 flags = tag->GetFlags();
    const U32 wanted = closing ? QtmlTagClosing : 0;
    if ((flags & (QtmlTagClosing | QtmlTagSelfClosing)) != wanted)
        return false;
    const LQtmlAttr* own = tag->GetFirstAttr().Get();
    // When the first and last attribute are the same one, the tag holds nothing but its name, so
    // <qtml a=1> is refused.
    return own != nullptr && tag->GetFirstAttr().Index() == tag->GetLastAttr().Index() &&
           std::strcmp(own->GetName(), "qtml") == 0 && (own->GetFlags() & QtmlAttrEmptyValue);
}
} // namespace

// The running index names the next quoted text and moves on across all lines of the file. Each tag
// has to use exactly as many texts as it holds markers, since one too few would shift the texts of
// later tags.
BIT BuildTags(const QtmlQuotedTexts& quoted, const std::vector<LQtmlLine>& lines, U32 file, QtmlFileRun& run)
{
    LQtmlTagPool& pool = QtmlTagPool();
    U32 running = 0, first = QtmlNone, last = QtmlNone;
    BIT failed = false;
    for (const LQtmlLine& line : lines) {
        const std::string& text = line.GetText();
        for (std::size_t at = 0; at < text.size() && !failed;) {
            const std::size_t open = text.find('<', at);
            const std::size_t outsideEnd = open == std::string::npos ? text.size() : open;
            // A quoted text between tags would hand every later tag the text before its own.
            if (std::memchr(text.data() + at, QtmlQuoteMarker, outsideEnd - at) != nullptr) {
                failed = Fail(OnLine(line.GetLine(), file) + "A quoted text stands where no name or value takes it.");
                break;
            }
            if (open == std::string::npos)
                break;
            const std::size_t close = text.find('>', open + 1);
            if (close == std::string::npos)
                break; // cannot happen: line records hold whole tags
            const std::string_view inner(text.data() + open + 1, close - open - 1);
            const U32 markers = U32(std::count(inner.begin(), inner.end(), QtmlQuoteMarker));
            if (U64(running) + markers > quoted.size()) {
                failed = Fail(OnLine(line.GetLine(), file) + "The byte 0x01 stands for no quoted text.");
                break;
            }
            const U32 before = running;
            LQtmlTag tag;
            last = tag.Parse(pool, QtmlAttrStore(), QtmlStringPool(), quoted, running, inner, line.GetLine(), file);
            if (first == QtmlNone)
                first = last;
            if (running - before != markers) {
                failed = Fail(OnLine(line.GetLine(), file) + "A quoted text stands where no name or value takes it.");
                break;
            }
            at = close + 1;
        }
        if (failed)
            break;
    }
    run = {first, last};
    if (failed)
        return true;

    if (!IsEnvelope(pool.Find(first), false) || !IsEnvelope(pool.Find(last), true))
        return Fail("The file \"" + GetQtmlFileName(file) + "\" is not a valid QTML script!" +
                    "\r\nThe file doesn't start with <qtml> and end in </qtml>.");

    for (U32 at = first;;) {
        const LQtmlTag* tag = pool.Find(at);
        if (tag == nullptr)
            break;
        // Names outside the built-in table, such as custom tags, pass without a check of their
        // form.
        if (const S32 known = FindQtmlTagName(tag->GetName()); known >= 0) {
            const QtmlTagName& entry = QtmlTagNameTable[std::size_t(known)];
            // A closing tag counts as not self-closing.
            const BIT selfClosing = (tag->GetFlags() & (QtmlTagSelfClosing | QtmlTagClosing)) == QtmlTagSelfClosing;
            // Equal values mean the wrong form: a container written as self-closing, or another
            // tag not written so, which includes a closing tag for a tag that is no container.
            if (entry.container == selfClosing)
                return Fail("In file \"" + GetQtmlFileName(tag->GetFile()) + "\" on line " +
                            std::to_string(tag->GetLine()) +
                            ":\r\n\r\nSyntax error: Tag should be of the form " + QtmlTagFormText(entry) +
                            " in the script.");
        }
        // Tested before the link is followed, so the walk stays within this file's records.
        if (at == last)
            break;
        at = tag->GetNextInStore().Index();
    }
    return false;
}

// Quoted texts must be cut out first, or two slashes inside one would be taken for a comment.
// Escapes wait until after that, because the backslash is what tells an inner quote from the
// closing one.
BIT RunPass1(std::string text, U32 file, QtmlFileRun& run)
{
    QtmlQuotedTexts quoted;
    std::vector<LQtmlLine> lines;
    (void)ExtractQuotedTexts(text, quoted);
    (void)StripComments(text, quoted);
    (void)JoinQuotedTexts(text, quoted);
    (void)UnescapeQuotedTexts(quoted);
    return SplitLines(text, lines, file) || BuildTags(quoted, lines, file, run);
}
} // namespace CRavenGuiLexer1
