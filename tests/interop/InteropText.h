#pragma once
// The text of a document as the interop tests compare it with LibreOffice's text export:
// lines of UTF-8, blanks at both ends dropped.

#include "core/Languages.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "platform/text/CodePage.h"

#include <string>
#include <vector>

namespace vel::test {

// Lines of a text: tabs and line breaks split it (a table's cells, LibreOffice puts on lines
// of their own), blanks at both ends of a line are dropped.
inline std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    auto push = [&] {
        const size_t first = line.find_first_not_of(' ');
        const size_t last = line.find_last_not_of(' ');
        lines.push_back(first == std::string::npos ? "" : line.substr(first, last - first + 1));
        line.clear();
    };
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n' || c == '\t' || c == '\f') {
            push();
            continue;
        }
        line += c;
    }
    if (!line.empty()) push();
    return lines;
}

// The main text of a document as it reads: UTF-8, a note reference shown by its number, the
// marks of paragraphs, cells, breaks and tabs as line ends, a row end as nothing.
inline std::string DocumentText(const TDoc& doc) {
    std::u16string out;
    int32_t notes = 0;
    TMemory wide;
    for (int32_t i = 0; i < doc.StoryCounts[0]; ++i) {
        const TPar& p = *doc.GetParagraph(i);
        // One unit per character: text in its font's code page, specials as their kind
        BuildWideTextUnits(p.RunBuffer.Bytes(), p.RunBuffer.Size, p.CharCount(), wide);
        const auto* units = reinterpret_cast<const char16_t*>(wide.Bytes());
        for (int32_t c = 0; c < p.CharCount(); ++c) {
            const char16_t unit = units[c];
            if (unit >= 32 || p.Companion.Bytes()[c] == scWideChar) {
                out += unit;
                continue;
            }
            switch (unit) {
            case scParagraphMark:
            case scCellEnd:
            case scSectionBreak:
            case scLineBreak:
            case scPageBreak:
            case scColumnBreak:
            case scTab:
                out += u'\n';
                break;
            case scEmDash:
                out += u"\u2014";
                break;
            case scEnDash:
                out += u"\u2013";
                break;
            case scNonBreakingSpace:
                out += u' ';
                break;
            case scNoteNumber:
                out += Utf8ToWide(std::to_string(++notes));
                break;
            default:
                break;
            }
        }
    }
    return WideToUtf8(out);
}

} // namespace vel::test
