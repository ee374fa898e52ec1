// One run of the book writer: the document cut into chunks at headings, forced breaks and
// pictures fit to the page, chunks joined and merged up to the size limit, the notes pages,
// the XHTML pages, the style sheet, content.opf, toc.ncx and container.xml, all written in
// the run's work folder and zipped into the archive the caller names.

#include "output/EpubBook.h"
#include "core/Languages.h"
#include "core/StepProgress.h"
#include "core/Zip.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/StyleSheet.h"
#include "engine/writers/html/HtmlText.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>

namespace vel {

namespace {

constexpr const char* XhtmlDoctype = "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                                     "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">";
constexpr const char* NcxDoctype = "<!DOCTYPE ncx PUBLIC \"-//NISO//DTD ncx 2005-1//EN\" "
                                   "\"http://www.daisy.org/z3986/2005/ncx-2005-1.dtd\">";

// Pads with zeros to at least three digits and never cuts: 7 gives "007", 1234 stays "1234".
std::string Pad3(int32_t n) {
    const std::string s = std::to_string(n);
    return std::string(s.size() < 3 ? 3 - s.size() : 0, '0') + s;
}

// Fills a per-paragraph array a slice at a time with a report after each: for a long text it
// is megabytes of memory the system hands out page by page as it is first written.
template <class T> void AssignInSlices(std::vector<T>& array, size_t size, T value) {
    constexpr size_t Slice = size_t{1} << 16;
    // Clearing first makes every element come from value, with nothing kept from an earlier use;
    // reserving first means the resizes below never move the array. Up to 65,536 elements are
    // filled in one step without a report.
    array.clear();
    array.reserve(size);
    while (array.size() < size) {
        array.resize(std::min(size, array.size() + Slice), value);
        if (size > Slice)
            ReportStepProgress(static_cast<int64_t>(array.size()), static_cast<int64_t>(size));
    }
}

// "001.html" gives "001". The manifest and the spine both build a page's id from this, and the two
// must match.
std::string StemOf(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Counts the languages paragraphs begin in, as the document's predominant language does:
// formats as stored, and of two languages as frequent the one whose last paragraph comes
// first. Without counting, the document's own default language is the answer.
class TLanguageCount {
public:
    TLanguageCount(TDoc& doc, bool counting) : doc_(doc), counting_(counting) {}

    void Add(int32_t p) {
        if (!counting_) return;
        doc_.PushFlagOn(flRawFormats);
        const int32_t language = doc_.GetLanguageAt(p, 0);
        doc_.PopFlag();
        auto it = std::find_if(counts_.begin(), counts_.end(),
                               [&](const TCount& c) { return c.Language == language; });
        // A new language enters with count 0 and falls through to the shared increment. insert may
        // move the vector's storage, so the iterator is taken from its result.
        if (it == counts_.end()) it = counts_.insert(it, {language, 0, p});
        ++it->Count;
        // Callers add paragraphs in rising order, so the last write is the language's last
        // paragraph, which settles ties: with one language in paragraphs 0 and 3 and another in 1
        // and 2, both count 2 and the second wins, as 2 is less than 3.
        it->LastParagraph = p;
    }
    int32_t Predominant() const {
        if (!counting_) return doc_.Settings.DefaultLanguage;
        const TCount* best = nullptr;
        for (const TCount& c : counts_)
            if (!best || c.Count > best->Count ||
                (c.Count == best->Count && c.LastParagraph < best->LastParagraph))
                best = &c;
        return best ? best->Language : DefaultCharFormat[cfLanguage];
    }

private:
    struct TCount {
        int32_t Language, Count, LastParagraph;
    };
    TDoc& doc_;
    const bool counting_;
    std::vector<TCount> counts_;
};

} // namespace

TEpubBook::TEpubBook(TDoc& doc, const TSaveDocAsEbook_Options& meta, const TEpubSettings& settings,
                     const std::string& target)
    : doc_(doc), meta_(meta), settings_(settings), target_(target) {}

void TEpubBook::SaveFile(const std::string& relative, std::string_view bytes) {
    SaveParts(relative, {bytes});
}

// Writes the parts one after another and returns the number of bytes. The parts are views, so the
// strings behind them must stay alive and unchanged until this returns. If the folder cannot be
// created, opening the file fails too and the check at the end throws.
int64_t TEpubBook::SaveParts(const std::string& relative,
                             const std::vector<std::string_view>& parts) {
    // a long text's page is written a slice at a time, with progress reported between
    constexpr size_t Slice = size_t{1} << 20;
    const std::filesystem::path path = std::filesystem::path(folder_) / relative;
    std::error_code error;
    std::filesystem::create_directories(path.parent_path(), error);
    std::ofstream out(path, std::ios::binary);
    const int64_t count = static_cast<int64_t>(parts.size());
    int64_t written = 0;
    for (int64_t i = 0; i < count && out; ++i) {
        ReportLoopProgress(i, count);
        const std::string_view part = parts[static_cast<size_t>(i)];
        for (size_t at = 0; at < part.size() && out; at += Slice) {
            if (at > 0) ReportStepProgress(i, count);
            const size_t size = std::min(Slice, part.size() - at);
            out.write(part.data() + at, static_cast<std::streamsize>(size));
            written += static_cast<int64_t>(size);
        }
    }
    // Closing flushes what the stream still buffers, so the check has to come after it: a disk
    // that fills up on the last bytes then also ends in the exception.
    out.close();
    if (!out) throw std::runtime_error("Cannot create file \"" + path.string() + "\".");
    return written;
}

// ---- paragraph measures ----

int32_t TEpubBook::HeadingLevel(int32_t p) const {
    // The level is the heading style's BuiltInId; 0 stands for a paragraph that is no heading, or
    // for a document without a style sheet.
    const TPar& par = *doc_.GetParagraph(p);
    const TStyle* style = doc_.Styles ? doc_.Styles->Get(par.Format[paStyle]) : nullptr;
    return style && style->IsHeading() ? style->BuiltInId : 0;
}

// A heading counts as hidden when its first character after any leading page or column breaks is
// struck through. Paragraphs outside the main text and those of rank 9, which are no headings,
// never do.
bool TEpubBook::IsHiddenHeading(int32_t p) const {
    if (p < 0 || p >= mainCount_ || Rank(p) == 9) return false;
    const TPar& par = *doc_.GetParagraph(p);
    const uint8_t* kinds = par.Companion.Bytes();
    int32_t at = 0;
    while (at < par.CharCount() && (kinds[at] == scPageBreak || kinds[at] == scColumnBreak))
        ++at;
    // With nothing but breaks before the paragraph mark there is no text whose format could be
    // judged, so the heading is not hidden.
    if (at >= par.CharCount() - 1 && par.CharCount() > 0 && kinds[at] == scParagraphMark)
        return false;
    TCharFormat format;
    doc_.GetParagraphCharFormat(par, at, format);
    return format[cfStrike] > 0;
}

bool TEpubBook::InTable(int32_t p) const {
    return doc_.GetParagraph(p)->Format[paInTable] == 1;
}

// With paragraphs 4 to 9 in a table only 4 is a start. Two tables with no paragraph between them
// count as one, because just the paragraph before is looked at.
bool TEpubBook::IsTableStart(int32_t p) const {
    return InTable(p) && (p == 0 || !InTable(p - 1));
}

namespace {

// Finds the object a paragraph begins with. Records that occupy no position are stepped over; a
// byte that opens no record, or another record that occupies a position, ends the search, so a
// picture standing after text is not found.
TDocObject* FirstObject(TDoc& doc, const TPar& par) {
    const uint8_t* b = par.RunBuffer.Bytes();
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

} // namespace

// Such a picture gets a page of its own. One in a table cannot, since the table would be cut apart
// around it, and a horizontal line is an object too but no picture page.
bool TEpubBook::IsFitPictureParagraph(int32_t p) const {
    if (InTable(p)) return false;
    const TDocObject* object = FirstObject(doc_, *doc_.GetParagraph(p));
    return object && object->Params.FitToPage && !object->IsHorizontalLine();
}

bool TEpubBook::HasForcedBreak(int32_t p) const {
    const TPar& par = *doc_.GetParagraph(p);
    // The first character's kind is read only when there is one; for an empty paragraph 0 stands
    // in. Inside a table a break counts at the table's first paragraph alone, so it cannot split
    // the table.
    const uint8_t first = par.CharCount() > 0 ? par.Companion.Bytes()[0] : 0;
    if ((par.Format[paPageBreakBefore] > 0 || first == scColumnBreak || first == scPageBreak) &&
        (!InTable(p) || IsTableStart(p)))
        return true;
    if (p > 0) {
        const TPar& before = *doc_.GetParagraph(p - 1);
        if (const TSection* section = before.GetSectionBreak())
            if (section->Format[sfBreakType] != 0) return true;
    }
    // When there are notes, a heading that ends the main text counts as broken off. That keeps
    // JoinSubheadings and MergeChunks from joining it to the chunk before, so CutNotes can still
    // find it as an entry of its own and move it to the head of the notes.
    return notesEnd_ > notesFirst_ && p == mainCount_ - 1 && Rank(p) != 9;
}

// True for an entry that starts with a picture page's paragraph, or with a hidden heading directly
// followed by one. picturePages_ holds the picture's paragraph, not the heading's, hence the look
// at first + 1. CutChunks must have filled the set.
bool TEpubBook::IsPicturePageEntry(size_t e) const {
    const int32_t first = entries_[e].First;
    if (picturePages_.count(first)) return true;
    return IsHiddenHeading(first) && picturePages_.count(first + 1) > 0;
}

// ---- chunks ----

void TEpubBook::CutChunks(int64_t limit) {
    // Here s is the first paragraph of a chunk and j the one after its last. A chunk runs on over
    // paragraphs of rank 9 until a heading, a fit picture, a forced break or the limit ends it; j
    // starts at s + 1, so each round moves forward.
    int32_t number = 1;
    for (int32_t s = 0; s < mainCount_;) {
        int64_t size = sizes_[static_cast<size_t>(s)];
        int32_t j = s + 1;
        bool picture = false;
        if (IsFitPictureParagraph(s)) {
            picturePages_.insert(s);
            picture = true;
        } else {
            while (j < mainCount_ && Rank(j) == 9) {
                ReportLoopProgress(j, mainCount_);
                // The limit cannot cut inside a table, so a chunk holding a long one may exceed
                // it. Elsewhere, with a limit of 100, a chunk of 60 does not take a paragraph of
                // 50, which starts the next chunk.
                const bool insideTable = InTable(j) && !IsTableStart(j);
                if (size + sizes_[static_cast<size_t>(j)] > limit && !insideTable) break;
                if (IsFitPictureParagraph(j) || HasForcedBreak(j)) break;
                size += sizes_[static_cast<size_t>(j)];
                ++j;
            }
            // A hidden heading directly before a fit picture shares its page, whatever the limit
            // says. j is still s + 1 here because the picture stopped the loop above.
            if (j == s + 1 && IsHiddenHeading(s) && j < mainCount_ && IsFitPictureParagraph(j)) {
                picturePages_.insert(j);
                size += sizes_[static_cast<size_t>(j)];
                ++j;
                picture = true;
            }
        }
        TEpubEntry entry{Pad3(number++) + ".html", s, size, {}};
        // Only chunks that begin with a heading get a title, and the navigation in toc.ncx lists
        // only titled entries. Picture pages stay untitled even when a hidden heading opens them.
        if (!picture && Rank(s) != 9) entry.Title = doc_.GetParagraphDisplayText(s);
        entries_.push_back(entry);
        s = j;
    }
}

void TEpubBook::JoinSubheadings() {
    // Joins a heading to the entry before when no text stands between them and the earlier one
    // ranks higher: ranks 0 and 1 in a row share a file, while 1 followed by 0 or by 1 does not.
    // The first entry is never looked at, so it always keeps a file.
    for (size_t b = entries_.size(); b-- > 1;) {
        const int32_t first = entries_[b].First;
        if (IsPicturePageEntry(b) || IsPicturePageEntry(b - 1) || first == 0) continue;
        const int32_t r1 = Rank(first - 1), r2 = Rank(first);
        if (r1 != 9 && r2 != 9 && r1 < r2 && !HasForcedBreak(first)) {
            // The bare "#" marks an entry without a file of its own. It stays in the list because
            // its title is still a navigation point; CountJoinable later turns the mark into a
            // link.
            entries_[b].Name = "#";
            joined_.insert(first);
        }
    }
}

void TEpubBook::MergeChunks(int64_t limit) {
    // Tries three ways of merging, from the fewest files to the most, and takes the first whose
    // files all stay within the limit. The first two are measured completely before anything is
    // joined, so a failed attempt leaves no marks behind. Picture pages and forced breaks are kept
    // apart in all three.
    const size_t n = entries_.size();
    auto special = [&](size_t e) { return IsPicturePageEntry(e); };
    auto blocked = [&](size_t e) { return HasForcedBreak(entries_[e].First); };
    auto join = [&](size_t e) {
        if (entries_[e].Name != "#") {
            entries_[e].Name = "#";
            joined_.insert(entries_[e].First);
        }
    };
    // 1. files cut only at picture pages, right after them and at forced breaks
    bool fits = true;
    for (size_t s = 0; s < n && fits;) {
        if (special(s)) {
            ++s;
            continue;
        }
        // Sums a stretch up to the next picture page or forced break. Sizes 40, 30 and 20 make 90
        // and fit a limit of 100; a single stretch above the limit rejects this way for the whole
        // book.
        int64_t total = entries_[s].Size;
        size_t e = s + 1;
        while (e < n && !special(e) && !blocked(e))
            total += entries_[e++].Size;
        fits = total <= limit;
        s = e;
    }
    if (fits) {
        for (size_t e = 1; e < n; ++e)
            if (!special(e) && !blocked(e) && !special(e - 1)) join(e);
        return;
    }
    // A run starts at a heading that is no picture page. It is extended by entries of rank 1 and
    // up, which includes the rank 9 pieces of a long text; rank 0 always starts anew. Ranks 0, 1,
    // 9, 0, 1 thus give two files, of three and two entries.
    auto runStart = [&](size_t e) { return Rank(entries_[e].First) != 9 && !special(e); };
    auto extends = [&](size_t e) {
        return Rank(entries_[e].First) >= 1 && !special(e) && !blocked(e);
    };
    // 2. each top-rank heading starts a file
    fits = true;
    for (size_t s = 0; s < n && fits; ++s) {
        if (!runStart(s)) continue;
        int64_t total = entries_[s].Size;
        for (size_t e = s + 1; e < n && extends(e); ++e)
            total += entries_[e].Size;
        fits = total <= limit;
    }
    if (fits) {
        for (size_t s = 0; s < n; ++s) {
            if (!runStart(s)) continue;
            size_t e = s + 1;
            for (; e < n && extends(e); ++e)
                join(e);
            // Steps back by one because the loop's own increment then lands on the first entry
            // that did not belong to the run.
            s = e - 1;
        }
        return;
    }
    // 3. greedily up to the limit
    for (size_t s = 0; s < n;) {
        if (!runStart(s)) {
            ++s;
            continue;
        }
        // With a limit of 100, entries of 40, 50 and 30 give 90 for the first two, and the third
        // would make 120, so it stays out. If it is a heading it starts the next run; a piece of
        // plain text keeps its own file.
        int64_t total = entries_[s].Size;
        size_t e = s + 1;
        while (e < n && extends(e) && total + entries_[e].Size <= limit) {
            total += entries_[e].Size;
            join(e++);
        }
        s = e;
    }
}

// Closes the gaps left by merging: "001.html", "#", "#", "004.html" becomes "001.html", "#", "#",
// "002.html". It has to run before CountJoinable, which copies the file names into the links of
// the joined entries.
void TEpubBook::NumberPages() {
    int32_t number = 1;
    for (TEpubEntry& entry : entries_)
        if (entry.Name.find('#') == std::string::npos) entry.Name = Pad3(number++) + ".html";
}

// Does two things in one walk. It replaces each bare "#" by a link into the file that holds the
// entry, such as "001.html#ncx12" for paragraph 12, and it counts the entries after the first that
// neither a picture page nor a forced break keeps apart, whether they were joined or not. From
// here on a joined entry is known by a "#" anywhere in its name.
int32_t TEpubBook::CountJoinable() {
    int32_t count = 0;
    std::string page;
    for (size_t e = 0; e < entries_.size(); ++e) {
        if (entries_[e].Name == "#")
            entries_[e].Name = page + "#ncx" + std::to_string(entries_[e].First);
        else
            page = entries_[e].Name;
        if (e > 0 && !IsPicturePageEntry(e) && !HasForcedBreak(entries_[e].First)) ++count;
    }
    return count;
}

void TEpubBook::CutNotes(int64_t limit) {
    if (notesEnd_ <= notesFirst_) return;
    int32_t start = notesFirst_;
    std::u16string title;
    if (!entries_.empty()) {
        // a last main-text entry of headings only ("Notes") heads the notes
        const TEpubEntry& last = entries_.back();
        bool headings = true;
        for (int32_t p = last.First; p < mainCount_ && headings; ++p)
            headings = Rank(p) != 9;
        // The entry moves only if it has a file of its own and is not the only one, so the main
        // text keeps at least one page. Start and title are copied before pop_back, which ends the
        // life of the entry that last refers to.
        if (headings && entries_.size() > 1 && last.Name.find('#') == std::string::npos) {
            start = last.First;
            title = last.Title;
            entries_.pop_back();
        }
    }
    int32_t number = 1;
    for (int32_t j = start; j < notesEnd_;) {
        int64_t size = sizes_[static_cast<size_t>(j)];
        int32_t k = j + 1;
        // Paragraphs before notesFirst_, that is the moved headings and any blank ones after them,
        // stay together whatever the limit says. A single note longer than the limit still gets a
        // page, since k starts past it.
        while (k < notesEnd_ && (k < notesFirst_ || size + sizes_[static_cast<size_t>(k)] <= limit))
            size += sizes_[static_cast<size_t>(k++)];
        const std::string name =
            number == 1 ? "notes.html" : "notes" + std::to_string(number) + ".html";
        // Remembers the index of the first notes page, "notes.html"; the following ones are
        // "notes2.html", "notes3.html" and so on, and have no title.
        if (number == 1) notesEntry_ = static_cast<int32_t>(entries_.size());
        entries_.push_back({name, j, size, number == 1 ? title : std::u16string()});
        ++number;
        j = k;
    }
}

// A file reaches to the next entry that has a file of its own, so joined entries in between are
// part of it. With entries at paragraphs 0, 12 (joined) and 30, the first ends before 30. The
// nameless last entry that WriteEpubBook adds has no "#" and closes the last page.
int32_t TEpubBook::EntryEnd(size_t e) const {
    for (size_t k = e + 1; k < entries_.size(); ++k)
        if (entries_[k].Name.find('#') == std::string::npos) return entries_[k].First;
    return notesEnd_;
}

void TEpubBook::ChooseCover() {
    const std::vector<TAvailableCover> candidates = CollectCoverCandidates(doc_);
    if (settings_.CoverParagraph == -1) return;
    // A paragraph of 0 or more has to match in both paragraph and offset; -2 takes the candidate
    // marked as selected. Without a match cover_ is not set here and the book gets no cover page.
    for (size_t i = candidates.size(); i-- > 0;)
        if (settings_.CoverParagraph >= 0 ? candidates[i].Paragraph == settings_.CoverParagraph &&
                                                candidates[i].Offset == settings_.CoverOffset
                                          : candidates[i].Selected && candidates[i].Picture) {
            cover_ = candidates[i].Picture;
            coverParagraph_ = candidates[i].Paragraph;
            break;
        }
    // Only a fit picture outside tables can be a page by itself. Another cover picture stays in
    // the text, and neither cover.css nor the cover page is used for it.
    coverFits_ =
        cover_ && cover_->Params.FitToPage && coverParagraph_ >= 0 && !InTable(coverParagraph_);
}

// ---- a page ----

int64_t TEpubBook::WriteXhtmlPage(size_t e) {
    const TEpubEntry& entry = entries_[e];
    // The members reset here carry the state of the page being written. One left over from the
    // page before would put its lines or anchors into this one, so pages are written strictly one
    // at a time.
    pageEntry_ = e;
    lines_.clear();
    pendingAnchors_.clear();
    listDepth_ = -1;
    paragraphsWritten_ = 0;
    const bool coverPage =
        coverFits_ && (entry.First == coverParagraph_ ||
                       (IsHiddenHeading(entry.First) && entry.First + 1 == coverParagraph_));
    coverMode_ = coverPage;
    picturePage_ = IsPicturePageEntry(e);
    // WritePackage needs this name for the spine, the guide and the cover style sheet, which is
    // why the pages are written first.
    if (coverPage) coverPage_ = entry.Name;
    std::vector<std::string> head = {
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
        XhtmlDoctype,
        "<html xmlns=\"http://www.w3.org/1999/xhtml\" xml:lang=\"" + language_ + "\">",
        "<head>",
        "<meta http-equiv=\"Content-Type\" content=\"application/xhtml+xml; charset=utf-8\"/>",
        "<meta name=\"Generator\" content=\"Velmoran Word Processor 3.2.11.0\"/>",
        std::string("<link rel=\"stylesheet\" type=\"text/css\" href=\"") +
            (coverPage ? "cover.css" : "style.css") + "\"/>",
        "<title>" + EncodeXmlText(entry.Title) + "</title>",
        "</head>",
        "<body>"};
    const int32_t end = EntryEnd(e);
    for (int32_t p = entry.First; p < end;) {
        // Tables and the text between them alternate. end is one past the page's last paragraph,
        // while both writers take the last paragraph itself, hence the - 1; the table writer
        // returns where to go on.
        if (InTable(p)) {
            p = WriteEpubTable(p, end - 1);
            continue;
        }
        int32_t q = p;
        while (q < end && !InTable(q))
            ++q;
        WriteEpubParagraphs(p, q - 1);
        p = q;
    }
    // Anchors still waiting after the last paragraph get one of their own, or links to them would
    // lead nowhere.
    if (!pendingAnchors_.empty()) {
        std::string anchors;
        for (const std::string& a : pendingAnchors_)
            anchors += "<a id=\"" + a + "\"></a>";
        lines_.push_back("<p>" + anchors + "</p>");
        pendingAnchors_.clear();
    } else if (paragraphsWritten_ == 0) {
        // The body of an XHTML 1.1 page must hold at least one block element, so a page on which
        // nothing was written gets an empty paragraph.
        lines_.push_back("<p></p>");
    }
    // the lines with line ends between them, as they stand (no joined copy of the page)
    static const std::string_view LineEnd = "\r\n";
    static const std::string_view Tail[] = {"</body>", "</html>"};
    // The parts point into head, lines_ and the two constants, so none of these may change until
    // SaveParts has returned; lines_ is cleared only after that.
    std::vector<std::string_view> parts;
    parts.reserve(2 * (head.size() + lines_.size() + 2));
    auto add = [&](std::string_view line) {
        if (!parts.empty()) parts.push_back(LineEnd);
        parts.push_back(line);
    };
    for (const std::string& line : head)
        add(line);
    for (size_t i = 0; i < lines_.size(); ++i) {
        ReportLoopProgress(static_cast<int64_t>(i), static_cast<int64_t>(lines_.size()));
        add(lines_[i]);
    }
    for (std::string_view line : Tail)
        add(line);
    const int64_t size = SaveParts("Ops/" + entry.Name, parts);
    lines_.clear();
    return size;
}

// ---- package files ----

namespace {

// Collects XML text. Attribute values and element texts are escaped here, so callers pass them
// plain; tag names go in as they are. Element closes its tag on the same line, so no line end
// becomes part of the value. Matching every Open with a Close is up to the caller.
struct TXmlOut {
    std::string Text;
    void Open(const std::string& tag,
              const std::vector<std::pair<std::string, std::string>>& attributes,
              bool empty = false) {
        Text += "\r\n<" + tag;
        for (const auto& [name, value] : attributes)
            Text += " " + name + "=\"" + EncodeXmlText(std::string_view(value)) + "\"";
        Text += empty ? "/>" : ">";
    }
    void Element(const std::string& tag, const std::string& value,
                 const std::vector<std::pair<std::string, std::string>>& attributes = {}) {
        Open(tag, attributes);
        Text += EncodeXmlText(std::string_view(value)) + "</" + tag + ">";
    }
    void Close(const std::string& tag) { Text += "\r\n</" + tag + ">"; }
};

} // namespace

void TEpubBook::WritePackage(const TEpubRunResult&) {
    // Runs after the pages and style sheets, because coverPage_ is only known once the pages are
    // written. Optional metadata is left out when empty, while a missing author becomes
    // "Anonymous".
    const std::string title = WideToUtf8(meta_.Title);
    const std::string author = meta_.Author.empty() ? "Anonymous" : WideToUtf8(meta_.Author);
    TXmlOut opf;
    opf.Text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    opf.Open("package", {{"xmlns", "http://www.idpf.org/2007/opf"},
                         {"version", "2.0"},
                         {"unique-identifier", "BookId"}});
    opf.Open("metadata", {{"xmlns:dc", "http://purl.org/dc/elements/1.1/"},
                          {"xmlns:opf", "http://www.idpf.org/2007/opf"}});
    opf.Element("dc:title", title);
    opf.Element("dc:creator", author,
                {{"opf:file-as",
                  WideToUtf8(AuthorFileAs(meta_.Author.empty() ? u"Anonymous" : meta_.Author))},
                 {"opf:role", "aut"}});
    if (!meta_.Subject.empty()) opf.Element("dc:subject", WideToUtf8(meta_.Subject));
    if (!meta_.Description.empty()) opf.Element("dc:description", WideToUtf8(meta_.Description));
    if (!meta_.Publisher.empty()) opf.Element("dc:publisher", WideToUtf8(meta_.Publisher));
    // A date that is no real calendar day is left out instead of being written as it stands.
    if (!meta_.Date.empty() && IsValidEbookDate(meta_.Date))
        opf.Element("dc:date", WideToUtf8(meta_.Date));
    // The id has to equal the package's unique-identifier attribute, and toc.ncx repeats the same
    // identifier as dtb:uid; the three belong together.
    opf.Element("dc:identifier", identifier_, {{"id", "BookId"}});
    opf.Element("dc:language", language_);
    if (!meta_.Coverage.empty()) opf.Element("dc:coverage", WideToUtf8(meta_.Coverage));
    if (!meta_.Rights.empty()) opf.Element("dc:rights", WideToUtf8(meta_.Rights));
    if (!meta_.Price.empty())
        opf.Open("meta", {{"name", "price"}, {"content", WideToUtf8(meta_.Price)}}, true);
    // The cover entry of the metadata refers to a manifest item by its id, so it is written only
    // when an item with the id "cover" exists.
    bool coverWritten = false;
    for (const TEpubManifestItem& item : manifest_)
        coverWritten = coverWritten || item.Id == "cover";
    if (coverWritten) opf.Open("meta", {{"name", "cover"}, {"content", "cover"}}, true);
    opf.Close("metadata");
    opf.Open("manifest", {});
    opf.Open("item",
             {{"id", "ncx"}, {"href", "toc.ncx"}, {"media-type", "application/x-dtbncx+xml"}},
             true);
    opf.Open("item", {{"id", "style"}, {"href", "style.css"}, {"media-type", "text/css"}}, true);
    if (!coverPage_.empty() && coverFits_)
        opf.Open("item", {{"id", "coverstyle"}, {"href", "cover.css"}, {"media-type", "text/css"}},
                 true);
    // The manifest and the spine are written from this one list, so they name the same pages in
    // the same order. Joined entries and the nameless last one are no files and stay out.
    std::vector<std::string> pages;
    for (const TEpubEntry& entry : entries_)
        if (!entry.Name.empty() && entry.Name.find('#') == std::string::npos)
            pages.push_back(entry.Name);
    for (const std::string& page : pages)
        opf.Open(
            "item",
            {{"id", "id" + StemOf(page)}, {"href", page}, {"media-type", "application/xhtml+xml"}},
            true);
    for (size_t i = 0; i < fontFiles_.size(); ++i)
        opf.Open("item",
                 {{"id", "idfont" + std::to_string(i + 1)},
                  {"href", "fonts/" + fontFiles_[i].second},
                  {"media-type", "application/vnd.ms-opentype"}},
                 true);
    for (const TEpubManifestItem& item : manifest_)
        opf.Open("item", {{"id", item.Id}, {"href", item.Href}, {"media-type", item.MediaType}},
                 true);
    opf.Close("manifest");
    opf.Open("spine", {{"toc", "ncx"}});
    for (const std::string& page : pages) {
        // linear="no" takes the cover out of the main reading order. Without a cover page
        // coverPage_ is empty and equals no page name.
        if (page == coverPage_)
            opf.Open("itemref", {{"idref", "id" + StemOf(page)}, {"linear", "no"}}, true);
        else
            opf.Open("itemref", {{"idref", "id" + StemOf(page)}}, true);
    }
    opf.Close("spine");
    std::string tocHref, beginHref;
    for (const auto& f : doc_.Fields) {
        if (f->Kind != fkBookmark || f->Start.Par < 0) continue;
        const std::string name = WideToUtf8(f->Instruction);
        // The anchor is "a" and the field's index from ids_, for example "003.html#a17". If two
        // bookmarks have the same name, the later one in the field list wins.
        const std::string href = PageOf(f->Start.Par) + "#a" + std::to_string(ids_[f.get()]);
        if (!TocBookmark.empty() && name == TocBookmark) tocHref = href;
        if (!BeginBookmark.empty() && name == BeginBookmark) beginHref = href;
    }
    // A guide must hold at least one reference, so it is opened only when the cover or the table
    // of contents gives one.
    if (!coverPage_.empty() || !tocHref.empty()) {
        opf.Open("guide", {});
        if (!coverPage_.empty())
            opf.Open("reference", {{"type", "cover"}, {"title", "Cover"}, {"href", coverPage_}},
                     true);
        if (!tocHref.empty())
            opf.Open("reference",
                     {{"type", "toc"}, {"title", "Table of Contents"}, {"href", tocHref}}, true);
        if (!beginHref.empty())
            opf.Open("reference", {{"type", "text"}, {"title", "Beginning"}, {"href", beginHref}},
                     true);
        opf.Close("guide");
    }
    opf.Close("package");

    // toc.ncx: navigation points nest while the next entry's rank is deeper
    TXmlOut nav;
    int32_t order = 1, maxDepth = 1;
    const size_t count = entries_.empty() ? 0 : entries_.size() - 1; // the sentinel is last
    // Notes lie past the main text and get rank 9 here, so they nest nothing.
    auto rankOf = [&](size_t e) {
        return entries_[e].First < mainCount_ ? Rank(entries_[e].First) : 9;
    };
    // Writes the entry at e and everything below it. e is shared by reference, so on return it
    // stands at the first entry not written yet. Ranks 0, 1, 1, 0 give a point with two points
    // inside it and then a second one beside it, with a greatest depth of 2.
    std::function<void(size_t&, int32_t)> write = [&](size_t& e, int32_t depth) {
        const size_t own = e++;
        const bool shown = !entries_[own].Title.empty();
        if (shown) {
            maxDepth = std::max(maxDepth, depth);
            nav.Open("navPoint", {{"id", "navpoint-" + std::to_string(order)},
                                  {"playOrder", std::to_string(order)}});
            ++order;
            nav.Open("navLabel", {});
            nav.Element("text", WideToUtf8(entries_[own].Title));
            nav.Close("navLabel");
            nav.Open("content", {{"src", entries_[own].Name}}, true);
        }
        // An entry without a title writes no point, so its children keep its depth and do not
        // count as one level deeper.
        while (e < count && rankOf(e) > rankOf(own) && rankOf(own) != 9)
            write(e, shown ? depth + 1 : depth);
        if (shown) nav.Close("navPoint");
    };
    for (size_t e = 0; e < count;)
        write(e, 1);
    std::string ncx = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n") + NcxDoctype;
    TXmlOut top;
    top.Open("ncx", {{"xmlns", "http://www.daisy.org/z3986/2005/ncx/"},
                     {"xml:lang", language_},
                     {"version", "2005-1"}});
    top.Open("head", {});
    top.Open("meta", {{"name", "dtb:uid"}, {"content", identifier_}}, true);
    top.Open("meta", {{"name", "dtb:depth"}, {"content", std::to_string(maxDepth)}}, true);
    top.Open("meta", {{"name", "dtb:totalPageCount"}, {"content", "0"}}, true);
    top.Open("meta", {{"name", "dtb:maxPageNumber"}, {"content", "0"}}, true);
    top.Close("head");
    top.Open("docTitle", {});
    top.Element("text", title);
    top.Close("docTitle");
    top.Open("navMap", {});
    // The navigation points are built apart because the head before them states the greatest
    // depth, known only after they are all written. That is also why navMap and ncx are closed by
    // hand.
    ncx += top.Text + nav.Text + "\r\n</navMap>\r\n</ncx>";
    SaveFile("Ops/toc.ncx", ncx);
    SaveFile("Ops/content.opf", opf.Text);
    SaveFile("META-INF/container.xml",
             "<?xml version=\"1.0\"?><container version=\"1.0\" "
             "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\"><rootfiles><rootfile "
             "full-path=\"Ops/content.opf\" media-type=\"application/oebps-package+xml\"/>"
             "</rootfiles></container>");
}

// ---- the run ----

TEpubRunResult TEpubBook::WriteEpubBook(int64_t limit, const std::string& folder,
                                        const std::string& identifier) {
    // Fills entries_ and picturePages_ by adding to them without clearing them first, so a run
    // expects both to be empty. The steps below build on each other: measures, then chunks, then
    // file names, then pages, then the package that lists them.
    TEpubRunResult result;
    folder_ = folder;
    identifier_ = identifier;
    // 2. complete layout: spaces in effect come from it
    if (doc_.Layout) doc_.PaginateAll();
    if (!doc_.Lists.empty()) doc_.RenumberLists();
    ReportStepProgress(0, doc_.ParagraphCount()); // what follows measures the paragraphs
    // 4. ids: positions in the field list
    doc_.RebuildFieldIndex();
    // Taken after the index is rebuilt and used for the anchor names, so the field list must not
    // be reordered until the package is written.
    for (size_t i = 0; i < doc_.Fields.size(); ++i)
        ids_[doc_.Fields[i].get()] = static_cast<int32_t>(i);
    {
        // Footnotes and endnotes count separately, each from 1: footnote, endnote, footnote gives
        // 1, 1, 2. The references are sorted by position first, since the numbers must follow the
        // text and not the order of the field list.
        int32_t next[2] = {1, 1};
        std::vector<const TField*> references;
        for (const auto& f : doc_.Fields)
            if (f->Kind == fkNoteReference && f->Start.Par >= 0 && f->IsAutoNumbered())
                references.push_back(f.get());
        std::stable_sort(references.begin(), references.end(),
                         [](const TField* a, const TField* b) {
                             return ComparePositions(a->Start, b->Start) < 0;
                         });
        for (const TField* r : references)
            noteNumbers_[r] = next[r->Note && r->Note->Endnote ? 1 : 0]++;
        // Ties each number mark to the reference of the note it lies in, with both ends of the
        // note counted as inside.
        for (const auto& mark : doc_.Fields) {
            if (mark->Kind != fkNoteNumberMark) continue;
            for (const auto& note : doc_.Fields)
                if (note->Kind == fkNote && note->Reference &&
                    ComparePositions(note->Start, mark->Start) <= 0 &&
                    ComparePositions(mark->Start, note->End) <= 0)
                    noteOfMark_[mark.get()] = note->Reference;
        }
    }
    mainCount_ = doc_.StoryCounts[0];
    // Taken before the blank paragraphs at the end are dropped from mainCount_, because the notes
    // are still found by their real paragraph number. At least one main paragraph is kept if there
    // was one.
    notesFirst_ = mainCount_;
    // the open empty paragraph the main text ends with is no chunk of its own
    while (mainCount_ > 1 && doc_.GetParagraph(mainCount_ - 1)->CharCount() == 0)
        --mainCount_;
    notesEnd_ =
        std::min(doc_.ParagraphCount(), notesFirst_ + doc_.StoryCounts[1] + doc_.StoryCounts[2]);
    // 5. measures and ranks
    const size_t n = static_cast<size_t>(notesEnd_);
    AssignInSlices<int64_t>(sizes_, n, 0);
    AssignInSlices<int8_t>(levels_, n, 0);
    // 9 stands for plain text. The ranks computed below start at 0 for the highest heading, so
    // headings of levels 1 to 9 never go beyond 8.
    AssignInSlices<int8_t>(ranks_, n, 9);
    singleSpaced_ = true;
    minHeading_ = 10;
    // 3. the language tag: without one of the document's, the language most paragraphs of
    // the text and notes begin in, counted in this loop (a pass of its own over a long
    // text would answer no Esc)
    TLanguageCount languages(doc_, doc_.Settings.DefaultLanguage == 0);
    for (int32_t p = 0; p < notesEnd_; ++p) {
        ReportLoopProgress(p, notesEnd_);
        languages.Add(p);
        const TPar& par = *doc_.GetParagraph(p);
        const_cast<TPar&>(par).Index = p;
        // An empty paragraph counts as 1, so long stretches of blank ones also use up the limit.
        sizes_[static_cast<size_t>(p)] = std::max(1, par.CharCount());
        levels_[static_cast<size_t>(p)] = static_cast<int8_t>(HeadingLevel(p));
        if (levels_[static_cast<size_t>(p)] > 0)
            minHeading_ = std::min<int32_t>(minHeading_, levels_[static_cast<size_t>(p)]);
        if (!(par.Format[paLineSpacingMultiple] == 1 && par.Format[paLineSpacing] == 240))
            singleSpaced_ = false;
    }
    const int32_t language = languages.Predominant();
    language_ = EpubLanguageTag(language);
    // The low ten bits of a Windows language id are the language without its region: 0x0407 and
    // 0x0807 both give 7, so all regions of a language share one title below.
    primaryLanguage_ = language & 0x3FF;
    // Needs a second pass, because the highest level in use is only known after the first. A
    // document that uses levels 2 and 3 gets ranks 0 and 1, just as one that uses 1 and 2.
    for (int32_t p = 0; p < notesEnd_; ++p)
        if (levels_[static_cast<size_t>(p)] > 0)
            ranks_[static_cast<size_t>(p)] =
                static_cast<int8_t>(levels_[static_cast<size_t>(p)] - minHeading_);
    // 6-11. splitting
    CutChunks(limit);
    ChooseCover();
    JoinSubheadings();
    MergeChunks(limit);
    NumberPages();
    result.JoinableChunks = CountJoinable();
    // Text before the first heading has no title and would be missing from the navigation, so it
    // gets one here. A book that is one page without notes takes the book's title; a page opened
    // by a hidden heading is left as it is.
    if (!entries_.empty() && entries_[0].Title.empty() && !IsHiddenHeading(0)) {
        if (entries_.size() == 1 && notesEnd_ == mainCount_) {
            entries_[0].Title = meta_.Title;
        } else {
            switch (primaryLanguage_) {
            case 7:
                entries_[0].Title = u"Titelblatt";
                break;
            case 10:
                entries_[0].Title = u"Título página";
                break;
            case 12:
                entries_[0].Title = u"Page titre";
                break;
            case 16:
                entries_[0].Title = u"Titolo pagina";
                break;
            case 19:
                entries_[0].Title = u"Titelblad";
                break;
            case 20:
                entries_[0].Title = u"Tittelblad";
                break;
            case 22:
                entries_[0].Title = u"Página de título";
                break;
            case 29:
                entries_[0].Title = u"Titel siden";
                break;
            default:
                entries_[0].Title = u"Title page";
                break;
            }
        }
    }
    if (entries_.empty()) entries_.push_back({"001.html", 0, 0, meta_.Title});
    CutNotes(limit);
    // The end mark: no name, no size, starting where the notes end. It must come after CutNotes,
    // which looks at the last entry as the end of the main text. The page loops stop one short of
    // it.
    entries_.push_back({"", notesEnd_, 0, {}});
    AssignInSlices<int32_t>(pageOfParagraph_, n, -1);
    for (size_t e = 0; e + 1 < entries_.size(); ++e) {
        if (entries_[e].Name.find('#') != std::string::npos) continue;
        for (int32_t p = entries_[e].First; p < EntryEnd(e) && p < notesEnd_; ++p) {
            ReportLoopProgress(p, notesEnd_);
            // Paragraphs of joined entries get the index of the entry whose file holds them. The
            // whole map is ready before the first page is written, so paragraphs on later pages
            // can be looked up too.
            pageOfParagraph_[static_cast<size_t>(p)] = static_cast<int32_t>(e);
        }
    }
    // 12. formats, fonts and the first part of the style sheet
    CollectEpubFormats();
    EmbedFonts();
    // Kept in memory until the pages are done, because the sheet's tail is produced only after
    // them and both go into one file.
    const std::string sheet = StyleSheetHead();
    ReportStepProgress(0, notesEnd_); // the formats are known; the pages follow
    // 13-14. pages
    for (size_t e = 0; e + 1 < entries_.size(); ++e) {
        if (entries_[e].Name.find('#') != std::string::npos) continue;
        const int64_t size = WriteXhtmlPage(e);
        result.TotalSize += size;
        result.LargestPage = std::max(result.LargestPage, size);
    }
    // 15. the style sheets
    SaveFile("Ops/style.css", sheet + StyleSheetTail());
    if (coverFits_ && !coverPage_.empty())
        SaveFile("Ops/cover.css",
                 "body{margin:0}\r\n.p0{text-indent:0;margin:0;text-align:center}");
    // 16. package files and the archive
    WritePackage(result);
    return result;
}

} // namespace vel
