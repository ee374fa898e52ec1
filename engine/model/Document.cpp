// TDoc: paragraphs, the flag stack, stories and files.

#include "engine/model/Document.h"

#include "core/CharTables.h"
#include "core/HookSlots.h"
#include "core/ProgramData.h"
#include "core/Settings.h"
#include "engine/model/Paragraph.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>

namespace vel {

namespace {

THookSlot<TIsDocumentOpenFunc> isDocumentOpen("SetIsDocumentOpenFunc");

} // namespace

double DocumentTimeNow() {
    using namespace std::chrono;
    // Days since 30 December 1899, as the date-time values of documents count.
    double seconds = duration<double>(system_clock::now().time_since_epoch()).count();
    // 25569 is the day number of 1 January 1970, where the system clock starts counting; noon of
    // that day gives 25569.5. The result is in UTC, with no shift to local time.
    return 25569.0 + seconds / 86400.0;
}

TPar* TDoc::GetParagraph(int32_t index) const {
    return index >= 0 && index < ParagraphCount() ? Paragraphs[static_cast<size_t>(index)]
                                                  : nullptr;
}

// An index outside the list appends. The new paragraph joins the story of the paragraph now
// standing at the index: with story counts 3 and 2, inserting at 3 makes it the first of story 1,
// not the last of story 0. An appended one joins the last paragraph's story.
TPar* TDoc::InsertParagraph(int32_t index) {
    TPar* p = TPar::Allocate(this);
    p->Format = DefaultParFormat;
    if (index < 0 || index > ParagraphCount()) index = ParagraphCount();
    // Has to be worked out before the insertion, while StoryCounts and the indexes still agree.
    int32_t story = ParagraphCount() == 0      ? 0
                    : index < ParagraphCount() ? GetStoryOfParagraph(index)
                                               : GetStoryOfParagraph(index - 1);
    Paragraphs.insert(Paragraphs.begin() + index, p);
    ++StoryCounts[story];
    Flags[flSectionRangesStale] = 1;
    FieldIndex.Dirty = true;
    ClearTableCache();
    return p;
}

void TDoc::DeleteParagraph(int32_t index) {
    if (TPar* p = GetParagraph(index)) {
        // The count goes down before the erase, since the story is looked up from the paragraph's
        // old index.
        --StoryCounts[GetStoryOfParagraph(index)];
        Paragraphs.erase(Paragraphs.begin() + index);
        TPar::Recycle(p);
        Flags[flSectionRangesStale] = 1;
        FieldIndex.Dirty = true;
        ClearTableCache();
    }
}

// ---- flags ----

void TDoc::PushFlagOn(int32_t n) {
    if (n < 0 || n >= DOC_FLAG_COUNT) return;
    // The old value goes in the upper 16 bits and the flag number in the lower: flag 5 with value
    // 1 is pushed as 65541, which PopFlag splits back into 5 and 1. An n out of range pushes
    // nothing, so a pop meant for it would restore an earlier entry.
    FlagStack.push_back(Flags[n] * 65536 + n); // the vector doubles its slots when full
    Flags[n] = 1;
}

void TDoc::PushFlagOff(int32_t n) {
    if (n < 0 || n >= DOC_FLAG_COUNT) return;
    FlagStack.push_back(Flags[n] * 65536 + n);
    Flags[n] = 0;
}

void TDoc::PopFlag() {
    if (FlagStack.empty()) return;
    int32_t entry = FlagStack.back();
    FlagStack.pop_back();
    Flags[entry & 0xFFFF] = static_cast<uint8_t>(entry >> 16);
}

void TDoc::PopFlags(int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        PopFlag();
}

// ---- stories ----

int32_t TDoc::GetStoryOfParagraph(int32_t index) const {
    // Stories lie one after another in Paragraphs, so their borders are running sums. With counts
    // 5, 2, 1, 2, index 6 falls in 5 to 6 and gives story 1.
    int32_t first = 0;
    for (int32_t s = 0; s < 3; ++s) {
        if (index >= first && index < first + StoryCounts[s]) return s;
        first += StoryCounts[s];
    }
    // Negative indexes and those past the end land here too, so a result of 3 does not prove that
    // the paragraph exists.
    return 3;
}

// Story 4 is accepted and gives the sum of the four counts, one past the last story's end.
int32_t TDoc::GetStoryFirstParagraph(int32_t story) const {
    int32_t first = 0;
    for (int32_t s = 0; s < std::clamp(story, 0, 4); ++s)
        first += StoryCounts[s];
    return first;
}

// For an empty story the result is one less than its first paragraph, so a loop from first to last
// does not run.
int32_t TDoc::GetStoryLastParagraph(int32_t story) const {
    return GetStoryFirstParagraph(story) + StoryCounts[std::clamp(story, 0, 3)] - 1;
}

TDocRange TDoc::GetMainTextRange() const {
    TDocRange range{};
    range.End.Par = std::max(0, StoryCounts[0] - 1);
    const TPar* last = GetParagraph(range.End.Par);
    range.End.Offset = last ? last->CharCount() : 0;
    return range;
}

TDocRange TDoc::GetWholeDocumentRange() const {
    TDocRange range{};
    range.End.Par = std::max(0, ParagraphCount() - 1);
    const TPar* last = GetParagraph(range.End.Par);
    range.End.Offset = last ? last->CharCount() : 0;
    return range;
}

void TDoc::ForgetPanelItems() {
    if (Flags[flKeepPanelItems]) return;
    PanelItems = {};
    FieldIndex.CurrentIndexEntry = NO_HANDLE;
}

// Story 3 holds the headers and footers. Whichever side is not being edited is dimmed; output and
// print preview dim nothing.
bool TDoc::IsParagraphDimmed(int32_t index) const {
    if (Flags[flOutput] || PrintPreview) return false;
    bool headerFooter = GetStoryOfParagraph(index) == 3;
    return EditedHeaderFooter ? !headerFooter : headerFooter;
}

// ---- files ----

bool TDoc::IsSaveNeeded() const {
    return Modified || Flags[flNeverSaved] || IsOpenedFromTemplatesFolder();
}

bool TDoc::IsOpenedFromTemplatesFolder() const {
    if (Flags[flNeverSaved] || FileName.empty()) return false;
    const std::filesystem::path folder =
        std::filesystem::path(FileName).lexically_normal().parent_path();
    // parent_path strips just the last component, so the templates folder must end in a separator:
    // "/a/t/" gives "/a/t", but "/a/t" gives "/a". The comparison is of text alone, and files in
    // subfolders do not match.
    const std::filesystem::path templates =
        std::filesystem::path(GetTemplatesFolder()).lexically_normal().parent_path();
    return folder == templates;
}

const char* FormatCodeExtension(int32_t formatCode) {
    static const char* const extensions[] = {"rtf", "doc", "docx", "odt", "cod", "wri", "txt"};
    return formatCode >= 0 && formatCode <= 6 ? extensions[formatCode] : "rtf";
}

int32_t& NewDocumentCounter() {
    return Options().General.NewDoc_Index;
}

void SetIsDocumentOpenFunc(TIsDocumentOpenFunc func) {
    isDocumentOpen = func;
}

// Although const, each call moves the shared counter on, so two calls in a row give different
// names even if the first is not used.
std::string TDoc::MakeDefaultFileName() const {
    std::string folder = GetDefaultDocFolder(Options());
    if (!folder.empty() && folder.back() != '/') folder += '/';
    int32_t& counter = NewDocumentCounter();
    if (counter < 1 || counter > 99) counter = 1;
    std::string name;
    for (int32_t attempt = 1;; ++attempt) {
        char digits[16];
        // The first 100 attempts go round the counter's 1 to 99; later ones use the attempt number
        // itself, giving Doc101, Doc102 and so on. Attempt 1001 ends the search even if its name
        // is open.
        std::snprintf(digits, sizeof digits, "%02d", attempt > 100 ? attempt : counter);
        name = folder + "Doc" + digits + "." + FormatCodeExtension(FormatCode);
        counter = counter >= 99 ? 1 : counter + 1;
        if (!isDocumentOpen || !isDocumentOpen(name) || attempt > 1000) break;
    }
    return name;
}

std::string CleanFileNameChars(std::string_view text, bool keepCharacters) {
    std::string out(text);
    for (char& c : out) {
        // Without the cast, bytes above 127 could become negative table indexes where char is
        // signed.
        uint8_t b = static_cast<uint8_t>(c);
        if (b < 32 || (!keepCharacters && FileNameUnsafe[b])) c = ' ';
    }
    size_t a = out.find_first_not_of(' ');
    if (a == std::string::npos) return {};
    return out.substr(a, out.find_last_not_of(' ') - a + 1);
}

std::string TDoc::SuggestFileName(const std::string& defaultName, bool keepCharacters) const {
    std::string sentence;
    for (int32_t i = 0; i < StoryCounts[0] && sentence.empty(); ++i) {
        const TPar* p = GetParagraph(i);
        // The first main-text paragraph with more than one character decides; later ones are not
        // tried, even if its sentence comes out empty.
        if (!p || p->CharCount() <= 1) continue;
        TDocRange range;
        GetSentenceRange({i, 0}, range);
        int32_t start = range.Start.Offset, end = range.End.Offset;
        while (start < end && SpacingCodes[p->Companion.Bytes()[start]])
            ++start;
        sentence = GetSpanTextAnsi({{i, start}, end - start});
        break;
    }
    std::string name = CleanFileNameChars(sentence, keepCharacters);
    if (name.empty()) return defaultName;
    // With keepCharacters the sentence is returned uncut and without an extension.
    if (keepCharacters) return name;
    // Cutting at 100 bytes can leave a space at the end, so the name is trimmed again.
    name = CleanFileNameChars(name.substr(0, 100), false);
    // The sentence's own full stop would stand before the extension's dot.
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    if (name.empty()) return defaultName;
    // The extension comes from the default name: "Dear Sir." with "Doc07.rtf" becomes "Dear
    // Sir.rtf".
    size_t dot = defaultName.rfind('.');
    return dot == std::string::npos ? name : name + defaultName.substr(dot);
}

} // namespace vel
