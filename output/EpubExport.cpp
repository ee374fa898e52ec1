// E-book export: the hidden copy the book is written from, the cover, the table-of-contents
// and beginning bookmarks, the 250,000-byte page policy over several writer runs, and the
// archive written beside the target and renamed over it. Also the small pieces the dialogs
// share: cover candidates, the author's sort form, language tags and dates.

#include "core/Identity.h"
#include "core/Languages.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "core/StepProgress.h"
#include "core/TempFiles.h"
#include "core/Zip.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/FieldCommands.h"
#include "engine/ops/PasteRequest.h"
#include "engine/readers/rtf/RtfReader.h"
#include "engine/writers/Save.h"
#include "engine/writers/SaveContext.h"
#include "output/EpubBook.h"
#include "platform/system/Files.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <filesystem>
#include <stdexcept>
#include <unistd.h>
#include <utility>

namespace vel {

namespace {

// Caps the writer runs of one export, the first one included. When the cap is reached, the book of
// the last run is kept even if a page is still over the budget.
constexpr int32_t MaxRuns = 8;
constexpr int64_t PageBudget = 250000;
// Starts 5,000 below PageBudget, so a page may come out somewhat larger than the limit it was cut
// by and still fit.
constexpr int64_t FirstLimit = 245000;
// A quarter of the range stands for "no limit", so sums with the limit stay clear of int64_t
// overflow.
constexpr int64_t NoLimit = INT64_MAX / 4;

// Changes only the letters a to z; accented letters pass through as they are. That is enough for
// AuthorFileAs, which compares the result with plain Latin words.
std::u16string Upper(std::u16string_view s) {
    std::u16string out(s);
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return out;
}

// The work folder goes on every path.
struct TWorkFolder {
    // Empty means there is nothing left to delete: either no folder could be made, or the run has
    // already removed it and cleared the path.
    std::string Path;
    TWorkFolder() : Path(MakeTempWorkFolder()) {}
    ~TWorkFolder() {
        if (!Path.empty()) DeleteFolderTree(Path);
    }
    // Not copyable, since two owners would both delete the same folder.
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;
};

// The document as a hidden copy: what the export prepares never reaches the original.
std::unique_ptr<TDoc> HiddenCopy(TDoc& doc) {
    // The copy is made by a round trip: the main text is saved as RTF into memory and read back
    // into a new document. A failure on either side gives null, which ExportEbook reports as a
    // failed copy.
    TMemory memory;
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = doc.GetMainTextRange();
    options.Format = 0;
    options.Flags = sfCopy;
    if (doc.Save(options) != 0) return nullptr;
    auto copy = std::make_unique<TDoc>(true);
    if (!LoadRtfFromMemory(*copy, memory.View()).Ok()) return nullptr;
    // The copy was read from memory, so the name has to be carried over by hand.
    copy->FileName = doc.FileName;
    // the reader keeps style names: headings are known by them
    if (const TStyleManager* styles = StyleManager(); styles && copy->Styles)
        styles->IdentifyBuiltInStyles(*copy->Styles);
    return copy;
}

// Returns the object of a paragraph that holds one object and its paragraph mark and nothing else,
// otherwise null. Callers rely on null for "no usable cover here".
TDocObject* SoleObject(TDoc& doc, int32_t p) {
    const TPar& par = *doc.GetParagraph(p);
    if (par.CharCount() != 2) return nullptr; // the picture and the paragraph mark
    const uint8_t* b = par.RunBuffer.Bytes();
    // The buffer mixes text bytes with records of RECORD_SIZE bytes that begin with a zero byte.
    // Text ends the search at once; records that take no position, such as formatting, are stepped
    // over.
    for (int32_t o = 0; o + RECORD_SIZE <= par.RunBuffer.Size;) {
        if (b[o] != 0) return nullptr;
        const uint8_t code = RecordCode(b + o);
        if (code == ccObject || code == ccOleObject)
            return TDocObject::ResolveFor(static_cast<THandle>(RecordValue(b + o)), &doc).Own();
        if (OccupiesPosition(code)) return nullptr;
        o += RECORD_SIZE;
    }
    return nullptr;
}

// Matches the name exactly, case included, and passes over bookmarks without a place in the text
// (negative Start.Par). Callers rebuild the field index first so that the positions are current.
// The field returned stays owned by the document.
const TField* FindBookmark(const TDoc& doc, std::u16string_view name) {
    for (const auto& f : doc.Fields)
        if (f->Kind == fkBookmark && f->Instruction == name && f->Start.Par >= 0) return f.get();
    return nullptr;
}

// A forced page break inside a paragraph begins a paragraph of its own, so that the book's
// pages are cut there too: a paragraph mark goes in before it, in the format of its place.
// Table cells are left alone (a break there cuts no page).
void IsolatePageBreaks(TDoc& doc) {
    // Goes from the last paragraph to the first: each insertion adds a paragraph after p, so the
    // indexes still to be visited do not shift and the count taken here stays good.
    const int32_t count = doc.ParagraphCount();
    for (int32_t p = count - 1; p >= 0; --p) {
        ReportLoopProgress(count - 1 - p, count);
        if (doc.GetParagraph(p)->Format[paInTable] == 1) continue;
        // Also runs backwards, and stops before offset 0, where a break already begins its
        // paragraph. With breaks at offsets 2 and 5, the split at 5 moves the tail to paragraph p
        // + 1, and offset 2 is still valid in p. The paragraph is fetched anew each time because
        // the insertion changes it.
        for (int32_t o = doc.GetParagraph(p)->CharCount() - 1; o > 0; --o) {
            if (doc.GetParagraph(p)->Companion.Bytes()[o] != scPageBreak) continue;
            const TDocPosition at{p, o, 0, 0};
            doc.ComputeInsertionFormat(at, false);
            TMemory mark;
            mark.AppendString("\r");
            doc.InsertPlainText(mark, at, 0);
        }
    }
}

// Both ends count as inside, so a bookmark that ends exactly where the field starts, or an empty
// one at that place, also holds it.
bool HoldsPosition(const TDocRange& range, const TDocPosition& at) {
    return ComparePositions(range.Start, at) <= 0 && ComparePositions(at, range.End) <= 0;
}

// The guide's table-of-contents and beginning bookmarks. The first TOC field's: the bookmark
// holding its start, or a new one made over the field; the beginning is the bookmark its
// first link goes to. A bookmark "toc" takes the contents' place, and "start", else "text",
// the beginning's.
void FindGuideBookmarks(TDoc& doc, std::string& toc, std::string& begin) {
    doc.RebuildFieldIndex();
    // The first TOC field is the one earliest in the text, which need not be the first in the
    // field list; hence the comparison of positions.
    const TField* contents = nullptr;
    for (const auto& f : doc.Fields)
        if (f->Kind == fkField && f->Type == ftTOC && f->Start.Par >= 0 &&
            (!contents || ComparePositions(f->Start, contents->Start) < 0))
            contents = f.get();
    TDocRange range;
    if (contents && doc.GetFieldRange(contents, range)) {
        for (const auto& b : doc.Fields)
            if (b->Kind == fkBookmark && b->Start.Par >= 0 &&
                HoldsPosition(TDocRange{b->Start, b->End}, range.Start)) {
                toc = WideToUtf8(b->Instruction);
                break;
            }
        if (toc.empty()) {
            // The new name must not clash with one in the document, so it is built from a GUID
            // stripped to its letters and digits.
            std::string unique = NewGuidText();
            unique.erase(
                std::remove_if(unique.begin(), unique.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }),
                unique.end());
            const std::u16string name = Utf8ToWide("_Toc" + unique);
            // InsertBookmarks is given no range, so the field is selected first and the selection
            // dropped afterwards. If the insertion fails, toc stays empty.
            doc.SetSelection(range.Start.Par, range.Start.Offset, range.End.Par, range.End.Offset,
                             0);
            if (InsertBookmarks(doc, name)) toc = WideToUtf8(name);
            doc.ClearSelection(0);
            // The search for links below reads the field list again, so it has to include the new
            // bookmark. From here on only the saved range is used, not the contents pointer.
            doc.RebuildFieldIndex();
        }
        const TField* link = nullptr;
        for (const auto& f : doc.Fields)
            if (f->Kind == fkField && f->Type == ftHyperlink && f->Start.Par >= 0 &&
                HoldsPosition(range, f->Start) &&
                (!link || ComparePositions(f->Start, link->Start) < 0))
                link = f.get();
        // The beginning is set only when the link names a location that exists as a bookmark in
        // this document. A link that leads elsewhere leaves begin empty.
        if (link) {
            THyperlinkInfo info;
            ParseHyperlinkField(link->Instruction, info);
            if (!info.Location.empty() && FindBookmark(doc, info.Location))
                begin = WideToUtf8(info.Location);
        }
    }
    // These names are tried even when the document has no TOC field, and they replace whatever was
    // found above.
    if (FindBookmark(doc, u"toc")) toc = "toc";
    if (FindBookmark(doc, u"start"))
        begin = "start";
    else if (FindBookmark(doc, u"text"))
        begin = "text";
}

} // namespace

// Turns the stored options into the settings of one export. The cover choice is not among the
// options, so CoverFile and CoverParagraph keep their defaults here.
TEpubSettings EpubSettingsFromOptions() {
    const TLoadSaveOptions& o = Options().LoadSave;
    TEpubSettings s;
    s.FontSave = o.EbookFntSave;
    s.FontExceptions = o.EbookFntEmbedEx;
    s.ForceManualLists = o.EbookForceManualLists;
    s.SaveMargins = (o.LoadSaveFlags & 0x400) != 0;     // EbookSaveMarg
    s.NoteContNum = (o.LoadSaveFlags & 0x800) != 0;     // EbookNoteContNum
    s.EncloseNoteRef = (o.LoadSaveFlags & 0x1000) != 0; // EbookEncloseNoteRef
    s.MarginUnit = o.EbookMargUnit;
    // The order of the array is left, right, top, bottom.
    s.Margins[0] = o.EbookMargL;
    s.Margins[1] = o.EbookMargR;
    s.Margins[2] = o.EbookMargT;
    s.Margins[3] = o.EbookMargB;
    s.SizePolicy = o.Ebook300KB;
    return s;
}

// ---- small pieces ----

bool InsertCoverPicture(TDoc& doc, const std::string& file) {
    {
        // A file that is no picture changes nothing.
        TDoc probe(true);
        // The file is loaded into a throwaway document first, so a bad file is refused before the
        // real document is touched.
        if (!probe.LoadPictureFile(file, 10, 1)) return false;
    }
    // The paragraph mark goes in first to make a new first paragraph; the caret then returns to
    // its start and the picture is pasted there. Without the mark the picture would share a
    // paragraph with the old opening text, and SoleObject would refuse it.
    const TDocPosition start{0, 0, 0, 0};
    doc.ClearSelection(0);
    doc.Caret = start;
    doc.ComputeInsertionFormat(start, false);
    TMemory mark;
    mark.AppendString("\r");
    doc.InsertPlainText(mark, start, 0);
    doc.ClearSelection(0);
    doc.Caret = start;
    TPasteData request;
    request.Kind = pkFile;
    request.FileName = file;
    request.Flags = 1 | 2; // at the caret, no smart spacing
    doc.Paste(request);
    TDocObject* picture = SoleObject(doc, 0);
    if (!picture) return false;
    // The document's first style (never the heading the first paragraph had), centred.
    const TDocRange first{start, start};
    // The style comes before the centring, since a style applied afterwards could replace the
    // alignment.
    doc.ApplyStyle(nullptr, &first, 0, true);
    // Starting from the undefined format means that only the alignment is set and the style's
    // other paragraph attributes stay.
    TParFormat format = UndefinedParFormat;
    format[paAlignment] = 1; // centred
    doc.FormatParagraphs(nullptr, &first, format);
    if (!picture->Params.FitToPage) {
        // FormatObjects takes one parameter set per object, so a changed copy of the picture's own
        // parameters is passed and everything but FitToPage stays as it was.
        std::vector<TDocObjFormatParams> params{picture->Params};
        params[0].FitToPage = true;
        const std::vector<TDocObject*> objects{picture};
        doc.FormatObjects(params, &objects);
    }
    doc.ClearSelection(0);
    doc.Caret = start;
    return true;
}

// Accepts a picture that is fitted to the page at any size, and otherwise one of at least 200 by
// 200 pixels after scaling. Null and horizontal lines are refused, so callers may pass the result
// of SoleObject directly.
bool IsCoverCandidate(const TDocObject* picture) {
    if (!picture || picture->IsHorizontalLine()) return false;
    if (picture->Params.FitToPage) return true;
    int32_t sx = 100, sy = 100;
    picture->GetScale(sx, sy);
    // Twips are scaled by the percentage and turned into pixels at 96 per inch, rounding down. At
    // 100% a width of 3000 gives 200 and passes, while 2999 gives 199 and fails; at 50% it takes
    // 6000.
    const int64_t w = int64_t{picture->Params.GoalWidth} * sx / 100 * 96 / 1440;
    const int64_t h = int64_t{picture->Params.GoalHeight} * sy / 100 * 96 / 1440;
    return w > 199 && h > 199;
}

// Lists up to ten candidates from the main text outside tables, in reading order, with at most one
// marked as selected. A "_ebook_cover" bookmark decides the selection; without one it is the first
// candidate.
std::vector<TAvailableCover> CollectCoverCandidates(TDoc& doc) {
    std::vector<TAvailableCover> list;
    const int32_t main = std::min(doc.StoryCounts[0], doc.ParagraphCount());
    for (int32_t p = 0; p < main && list.size() < 10; ++p) {
        ReportLoopProgress(p, main); // a long text without pictures is read to its end
        const TPar& par = *doc.GetParagraph(p);
        if (par.Format[paInTable] == 1) continue;
        const uint8_t* b = par.RunBuffer.Bytes();
        int32_t offset = 0;
        for (int32_t o = 0; o < par.RunBuffer.Size && list.size() < 10;) {
            if (b[o] != 0) {
                // Each text byte is one position, so the byte index and the character offset
                // advance by the same amount. They part only at records, which take RECORD_SIZE
                // bytes but one position or none.
                const int32_t run = TextRunLength(b + o, par.RunBuffer.Size - o);
                offset += run;
                o += run;
                continue;
            }
            if (o + RECORD_SIZE > par.RunBuffer.Size) break;
            const uint8_t code = RecordCode(b + o);
            if (code == ccObject || code == ccOleObject) {
                TDocObject* object =
                    TDocObject::ResolveFor(static_cast<THandle>(RecordValue(b + o)), &doc).Own();
                if (IsCoverCandidate(object)) list.push_back({false, object, p, offset, {}});
            }
            // Counted after the object was listed, so the offset stored is the object's own and
            // not the one behind it.
            if (OccupiesPosition(code)) ++offset;
            o += RECORD_SIZE;
        }
    }
    // The lookup below compares stored positions, so the index is brought up to date first.
    doc.RebuildFieldIndex();
    if (const TField* mark = FindBookmark(doc, u"_ebook_cover")) {
        if (ComparePositions(mark->Start, mark->End) != 0 &&
            mark->Start.Par < doc.ParagraphCount()) {
            const TPar& par = *doc.GetParagraph(mark->Start.Par);
            TDocObject* object = nullptr;
            const uint8_t* b = par.RunBuffer.Bytes();
            int32_t offset = 0;
            // Looks for the object that stands exactly at the bookmark's start. Size and tables do
            // not matter here, because the bookmark is an explicit choice.
            for (int32_t o = 0; o + RECORD_SIZE <= par.RunBuffer.Size && !object;) {
                if (b[o] != 0) {
                    const int32_t run = TextRunLength(b + o, par.RunBuffer.Size - o);
                    offset += run;
                    o += run;
                    continue;
                }
                const uint8_t code = RecordCode(b + o);
                if ((code == ccObject || code == ccOleObject) && offset == mark->Start.Offset)
                    object = TDocObject::ResolveFor(static_cast<THandle>(RecordValue(b + o)), &doc)
                                 .Own();
                if (OccupiesPosition(code)) ++offset;
                o += RECORD_SIZE;
            }
            if (object) {
                // A bookmarked picture that the scan passed over, being too small, in a table or
                // after the tenth, is added at the end, so the list may hold eleven.
                auto at = std::find_if(list.begin(), list.end(), [&](const TAvailableCover& c) {
                    return c.Picture == object;
                });
                if (at == list.end())
                    list.push_back({true, object, mark->Start.Par, mark->Start.Offset, {}});
                else
                    at->Selected = true;
            }
        }
        return list; // an empty bookmark: no cover
    }
    if (!list.empty()) list.front().Selected = true;
    return list;
}

// Puts the surname first: "Mary Ann Smith" becomes "Smith, Mary Ann". The input is taken as given
// names followed by the surname. No words give an empty string, and a single word is returned as
// it is.
std::u16string AuthorFileAs(std::u16string_view author) {
    std::vector<std::u16string> words;
    std::u16string word;
    for (const char16_t c : author) {
        // Commas separate words just as spaces do, and several separators in a row produce no
        // empty word.
        if (c == u' ' || c == u',') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    if (words.empty()) return {};
    if (words.size() == 1) return words[0];
    if (words.size() > 2) {
        // A "La" or "Le" before the last word belongs to the surname: "John Le Smith" gives "Le
        // Smith, John". It needs at least three words, so in "Le Smith" the first word still
        // counts as a given name.
        const std::u16string second = Upper(words[words.size() - 2]);
        if (second == u"LA" || second == u"LE") {
            words[words.size() - 2] += u" " + words.back();
            words.pop_back();
        }
    }
    // A closing Jr, II or III is not the surname, so the word before it is used: "John Smith Jr."
    // gives "Smith, John Jr.".
    size_t surname = words.size() - 1;
    const std::u16string last = Upper(words.back());
    if ((last == u"JR" || last == u"JR." || last == u"II" || last == u"III") && words.size() > 1)
        surname = words.size() - 2;
    // The surname can be word 0 when only a suffix follows, as in "Smith Jr". Word 1 then comes
    // after the comma, and the loop starts at 2 so that it is not written twice.
    std::u16string out = words[surname] + u", " + words[surname == 0 ? 1 : 0];
    for (size_t i = (surname == 0 ? 2 : 1); i < words.size(); ++i)
        if (i != surname) out += u" " + words[i];
    return out;
}

std::string EpubLanguageTag(int32_t language) {
    static constexpr std::pair<const char*, int32_t> table[] = {
        {"af", 54}, {"ar", 1},  {"as", 77},  {"az", 44}, {"be", 35}, {"bg", 2},  {"bn", 69},
        {"ca", 3},  {"cs", 5},  {"da", 6},   {"de", 7},  {"el", 8},  {"en", 9},  {"es", 10},
        {"et", 37}, {"eu", 45}, {"fa", 41},  {"fi", 11}, {"fo", 56}, {"fr", 12}, {"gl", 86},
        {"gu", 71}, {"he", 13}, {"hi", 57},  {"hr", 26}, {"hu", 14}, {"hy", 43}, {"id", 33},
        {"is", 15}, {"it", 16}, {"ja", 17},  {"ka", 55}, {"kk", 63}, {"kn", 75}, {"ko", 18},
        {"ks", 96}, {"ky", 64}, {"la", 118}, {"lt", 39}, {"lv", 38}, {"mk", 47}, {"ml", 76},
        {"mn", 80}, {"mr", 78}, {"ms", 62},  {"ne", 97}, {"nl", 19}, {"no", 20}, {"or", 72},
        {"pl", 21}, {"pt", 22}, {"ro", 24},  {"ru", 25}, {"sa", 79}, {"sd", 89}, {"sh", 26},
        {"sk", 27}, {"sl", 36}, {"sq", 28},  {"sv", 29}, {"sw", 65}, {"ta", 73}, {"te", 74},
        {"th", 30}, {"tr", 31}, {"tt", 68},  {"uk", 34}, {"ur", 32}, {"uz", 67}, {"vi", 42},
        {"zh", 4}};
    // The low ten bits of a Windows language identifier are the primary language; the bits above
    // tell the regional variety. 1033 is 0x409, which gives 9 and "en".
    const int32_t primary = language & 0x3FF;
    // The first match wins, which matters for 26: it stands in the table for both "hr" and "sh",
    // and "hr" is returned.
    for (const auto& [tag, id] : table)
        if (id == primary) return tag;
    return "en";
}

// Accepts YYYY, YYYY-MM and YYYY-MM-DD, with every leading zero present. "2024-1" is refused for
// its length, and year 0000 is refused too.
bool IsValidEbookDate(std::u16string_view date) {
    // Checks the length as it reads, so a date that is too short, or empty, fails here and is
    // never read past its end.
    auto digits = [&](size_t from, size_t count, int32_t& value) {
        value = 0;
        for (size_t i = from; i < from + count; ++i) {
            if (i >= date.size() || date[i] < u'0' || date[i] > u'9') return false;
            value = value * 10 + (date[i] - u'0');
        }
        return true;
    };
    int32_t year = 0, month = 0, day = 0;
    if (!digits(0, 4, year) || year < 1) return false;
    if (date.size() == 4) return true;
    // The month must be known to lie in 1 to 12 before it is used as an index into the table of
    // days.
    if (date.size() < 7 || date[4] != u'-' || !digits(5, 2, month) || month < 1 || month > 12)
        return false;
    if (date.size() == 7) return true;
    if (date.size() != 10 || date[7] != u'-' || !digits(8, 2, day)) return false;
    static constexpr int32_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Century years are leap years only when divisible by 400: 2000-02-29 is valid and 1900-02-29
    // is not.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int32_t inMonth = days[month - 1] + (month == 2 && leap ? 1 : 0);
    return day >= 1 && day <= inMonth;
}

// ---- the export ----

TEbookResult ExportEbook(TDoc& doc, const std::string& target,
                         const TSaveDocAsEbook_Options& meta) {
    return ExportEbook(doc, target, meta, EpubSettingsFromOptions());
}

// Prepares a hidden copy, runs the writer on it until the page policy is met, and moves the
// archive into place. Failures come back as a message in the result; only a stop by the user's
// progress handling leaves as an exception.
TEbookResult ExportEbook(TDoc& original, const std::string& target,
                         const TSaveDocAsEbook_Options& meta, const TEpubSettings& settings) {
    TEbookResult result;
    auto fail = [&](const std::string& reason) {
        result.Written = false;
        result.Message = "Cannot save the book \"" + target + "\": " + reason;
        return result;
    };
    if (target.empty()) return fail("no file name was given.");
    std::unique_ptr<TDoc> copy = HiddenCopy(original);
    if (!copy) return fail("the document could not be copied.");
    TDoc& doc = *copy;
    doc.RebuildFieldIndex();

    // the cover: the picture the "_ebook_cover" bookmark names, else the first paragraph's
    // sole picture (the second one's after a struck-through heading), fit to the page
    TDocObject* cover = nullptr;
    // The choices are tried in order: a picture file, a paragraph given by number, -1 for no
    // cover, and for other negative numbers the bookmark or the opening paragraphs.
    if (!settings.CoverFile.empty()) {
        if (!InsertCoverPicture(doc, settings.CoverFile))
            return fail("the cover picture \"" + settings.CoverFile + "\" cannot be read.");
        cover = SoleObject(doc, 0);
    } else if (settings.CoverParagraph >= 0) {
        if (settings.CoverParagraph < doc.ParagraphCount())
            cover = SoleObject(doc, settings.CoverParagraph);
    } else if (settings.CoverParagraph == -1) {
        // no cover
    } else if (const TField* mark = FindBookmark(doc, u"_ebook_cover")) {
        // An empty bookmark means "no cover", as in CollectCoverCandidates, and the automatic
        // choice below is then not tried.
        if (ComparePositions(mark->Start, mark->End) != 0) cover = SoleObject(doc, mark->Start.Par);
    } else if (doc.StoryCounts[0] > 0) {
        int32_t p = 0;
        TCharFormat first;
        doc.GetParagraphCharFormat(*doc.GetParagraph(0), 0, first);
        if (first[cfStrike] > 0 && doc.StoryCounts[0] > 1) p = 1;
        if (doc.GetParagraph(p)->Format[paInTable] != 1) {
            TDocObject* object = SoleObject(doc, p);
            // Only the automatic choice has to pass the size test; a picture the user has named is
            // taken at any size.
            if (IsCoverCandidate(object)) cover = object;
        }
    }
    if (cover) cover->Params.FitToPage = true;

    // After the cover is known (the dialog names it by its paragraph in the document).
    IsolatePageBreaks(doc);

    // the table of contents and the beginning
    std::string toc, begin;
    FindGuideBookmarks(doc, toc, begin);

    // the identifier stays the same over the runs
    std::string identifier = WideToUtf8(meta.Identifier);
    // An identifier given by the user is kept unchanged; otherwise one is made from a GUID without
    // its braces.
    if (identifier.empty()) {
        std::string guid = NewGuidText();
        guid.erase(
            std::remove_if(guid.begin(), guid.end(), [](char c) { return c == '{' || c == '}'; }),
            guid.end());
        identifier = "VLM-" + guid;
    }

    // the archive is made beside the target, under a name that fits beside any name
    std::string partial;
    // One complete pass: pages into a fresh work folder, then the folder into the archive.
    // Failures are thrown, not returned, and the sizes needed for choosing the next limit are left
    // in result.Last.
    auto run = [&](int64_t limit) -> bool {
        TWorkFolder work;
        if (work.Path.empty()) throw std::runtime_error("no work folder can be made.");
        {
            TEpubBook book(doc, meta, settings, target);
            book.TocBookmark = toc;
            book.BeginBookmark = begin;
            result.Last = book.WriteEpubBook(limit, work.Path, identifier);
            result.PicturesLeftOut = book.PicturesLeftOut;
            result.FontsNotEmbedded = book.FontsNotEmbedded;
            ++result.Runs;
        }
        ReportStepProgress(0, doc.ParagraphCount()); // the book's working data is freed
        std::string error;
        bool zipped = false;
        {
            // the book's MIME type, for this archive only (a stop while packing included)
            struct TMimeType {
                std::string Saved = std::exchange(ZipMimeType, "application/epub+zip");
                ~TMimeType() { ZipMimeType = Saved; }
            } mime;
            zipped = ZipFolder(work.Path, partial, &error);
        }
        if (!zipped) {
            // Errors of the removal are ignored so that the message thrown next is still the one
            // from packing.
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            throw std::runtime_error(error.empty() ? "the archive cannot be written." : error);
        }
        const auto archiveOut = [&] {
            ReportStepProgress(doc.ParagraphCount(), doc.ParagraphCount());
        };
        archiveOut(); // the archive is out
        // A long book's work folder holds hundreds of pages: removing them is a long part too.
        if (DeleteFolderTree(work.Path, archiveOut)) work.Path.clear();
        return true;
    };
    try {
        // Only the name is needed, so the open file is closed at once. Being beside the target, it
        // lets the final rename stay within one file system.
        close(CreateTempFileBeside(target, partial));
        if (!settings.SizePolicy) {
            run(NoLimit);
        } else {
            int64_t limit = FirstLimit;
            run(limit);
            // When the first run shows that the whole book fits the budget and at least two chunks
            // could be joined, the else branch writes it once more without a limit. Otherwise only
            // pages that are too large call for further runs.
            if (result.Last.TotalSize > PageBudget || result.Last.JoinableChunks < 2) {
                int64_t largest = result.Last.LargestPage;
                while (largest > PageBudget && result.Runs < MaxRuns) {
                    // Shrinks the limit in proportion, aiming at 249,000, just under the budget.
                    // With a limit of 245,000 and a largest page of 300,000 the next limit is
                    // 203,350. The lower bound keeps it positive.
                    limit = std::max<int64_t>(1, limit * 249000 / largest);
                    run(limit);
                    // If the largest page did not change, a smaller limit is not helping, and more
                    // runs would only cost time.
                    if (result.Last.LargestPage == largest) break;
                    largest = result.Last.LargestPage;
                }
            } else {
                run(NoLimit);
            }
        }
        std::error_code error;
        std::filesystem::rename(partial, target, error);
        if (error) {
            std::filesystem::remove(partial, error);
            return fail("the file cannot be replaced.");
        }
    } catch (const TStepStopped&) {
        // This handler stands before the general one and rethrows, so a stop reaches the caller as
        // a stop and not as a failed export, and the partial archive is still removed.
        std::error_code ignored;
        if (!partial.empty()) std::filesystem::remove(partial, ignored);
        throw;
    } catch (const std::exception& e) {
        std::error_code ignored;
        if (!partial.empty()) std::filesystem::remove(partial, ignored);
        return fail(e.what());
    }
    result.Written = true;
    // Hands over ownership of the copy, so doc must not be used after this line. On the failure
    // paths the copy is simply freed on return.
    DiscardInSlices(std::move(copy));
    return result;
}

} // namespace vel
