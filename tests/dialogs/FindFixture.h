/*
 * Searches the test document repeatedly with one pattern and returns the matches as a single
 * string, so that a test can compare a whole run with one literal. FindAll compiles into the
 * shared patterns member, builds a matcher on it and moves the start past each match before
 * searching again; RangeText turns each range found into text. The document must be filled before
 * FindAll is called. Afterwards patterns and lastEnd still hold the last compiled pattern and the
 * way the last search ended, which tests may read.
 */
#pragma once
// A document for the find and replace tests (the engine tests' editing fixture) and helpers
// that run searches over it and show what they found.

#include "core/Languages.h"
#include "dialogs/find/FindMatcher.h"
#include "tests/engine/EditFixture.h"

#include <string>
#include <vector>

namespace vel::test {

class FindTest : public EditTest {
protected:
    // The text of a range: characters as UTF-8, special codes as #n, paragraph ends as "|".
    std::string RangeText(const TDocPosition& a, const TDocPosition& b) {
        std::string out;
        TDocPosition p = a;
        while (ComparePositions(p, b) < 0) {
            TPar* par = doc.GetParagraph(p.Par);
            if (p.Offset >= par->CharCount()) {
                p = {p.Par + 1, 0, 0, 0};
                continue;
            }
            // The wide text has to be built before its bytes are read as UTF-16 units.
            par->BuildWideText();
            const char16_t c = reinterpret_cast<const char16_t*>(par->WideText.Bytes())[p.Offset];
            if (c == scParagraphMark)
                out += "|";
            else if (c < 32)
                out += "#" + std::to_string(c);
            else
                out += WideToUtf8(std::u16string(1, c));
            ++p.Offset;
        }
        return out;
    }

    // Every match from the document's start (or, backward, from its end), joined by ",".
    std::string FindAll(std::string_view pattern, uint8_t options = 0,
                        const TFindFormat* criteria = nullptr) {
        TPatternSettings settings;
        settings.WholeWords = (options & foWholeWords) != 0;
        settings.WildcardOption = (options & foWildcards) != 0;
        settings.FormatHasParagraphOrStyle = criteria && criteria->HasParagraphOrStyle();
        if (!patterns.CompileFind(Utf8ToWide(pattern), settings.WildcardOption, settings))
            return "error:" + patterns.PatternError;
        TDocMatcher matcher(doc, patterns);
        TSearchRequest request;
        request.Options = options;
        request.Criteria = criteria;
        TDocRange text;
        doc.GetTextStoriesRange(text);
        const bool backward = (options & foBackward) != 0;
        TDocPosition from =
            backward ? TDocPosition{text.End.Par, text.End.Offset - 1, 0, 0} : text.Start;
        // Backward, a match must end by the limit, so it begins as the end of the text; forward,
        // it stays at the first starting point.
        TDocPosition limit = backward ? text.End : from;
        std::string out;
        // The cap ends the loop even if a search keeps reporting matches, so at most 100 are
        // listed.
        for (int guard = 0; guard < 100; ++guard) {
            TFindResult found;
            lastEnd = matcher.FindFrom(from, limit, request, found);
            if (!found.Found) break;
            if (!out.empty()) out += ",";
            out += RangeText(found.Start, found.End);
            // The next match must end where this one starts, so backward matches never overlap.
            // The start steps back one character, crossing to the end of the previous paragraph
            // when needed.
            if (backward) {
                limit = found.Start;
                from = found.Start;
                if (--from.Offset < 0) {
                    if (from.Par == 0) break;
                    --from.Par;
                    from.Offset = doc.GetParagraph(from.Par)->CharCount() - 1;
                }
            } else {
                // If the end of the match is not beyond the start, one character is stepped over
                // so that the loop still advances.
                from = ComparePositions(found.End, from) > 0
                           ? found.End
                           : TDocPosition{from.Par, from.Offset + 1};
            }
        }
        return out;
    }

    TFindPatterns patterns;
    TSearchEnd lastEnd = TSearchEnd::Finished;
};

} // namespace vel::test
