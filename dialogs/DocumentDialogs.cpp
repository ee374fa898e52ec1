/*
 * Works out what several small dialogs show and decide, apart from any window. The list builders
 * take plain data, filter and sort it, and return finished rows together with a selection or a
 * count. The template session is the part that keeps state: its Applied index records which
 * candidate the document carries, and Show, Ok and Cancel steer the applier by it. Text
 * comparisons that ignore letter case go through one ASCII-only helper, so sorting and searching
 * agree with each other.
 */
#include "dialogs/DocumentDialogs.h"

#include "core/ConstTables.h"
#include "core/Languages.h"
#include "engine/model/FieldCodes.h"
#include "engine/model/StyleSheet.h"

#include <algorithm>
#include <filesystem>
#include <utility>

namespace vel {

namespace {

constexpr int32_t kUndefinedLanguage = INT32_MIN;

// Changes A-Z only and leaves other bytes alone, so UTF-8 sequences stay intact and the result
// does not depend on the locale. Accented letters therefore still differ by case.
std::string AsciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

std::string PageNumberFormatSample(int32_t format) {
    std::string text;
    for (int32_t n = 1; n <= 7; ++n)
        text += FormatNumberAs(n, format) + ", ";
    return text + "...";
}

// Only the low byte of Format is compared and replaced. With Format 0x0102 and a chosen format 3
// the record becomes 0x0103; choosing 2 with the same start returns false and leaves the record
// untouched.
bool ApplyPageNumbering(TPageNumbering& record, int32_t format, int32_t start) {
    if ((record.Format & 0xFF) == (format & 0xFF) && record.Start == start) return false;
    record.Format = (record.Format & ~0xFF) | (format & 0xFF);
    record.Start = start;
    return true;
}

// Rows are offered in this order, and the names are paired with the codes by position in
// PasteSpecialFormats.
const TPasteSpecialFormat PasteSpecialFormatTable[6] = {
    {cfPlainText, PasteSpecialFormats[0]}, {cfUnicodeText, PasteSpecialFormats[1]},
    {cfRichText, PasteSpecialFormats[2]},  {cfMetafile, PasteSpecialFormats[3]},
    {cfBitmap, PasteSpecialFormats[4]},    {cfFiles, PasteSpecialFormats[5]}};

// Close is called only after a successful Open, and the source is not asked again after it. With
// offered codes 1 and 14 and lastChosen 14, Selected becomes 1; if lastChosen is not on offer it
// stays 0.
TPasteSpecialList BuildPasteSpecialList(TClipboardFormatSource& source, int32_t lastChosen) {
    TPasteSpecialList out;
    if (!source.Open()) return out;
    for (const TPasteSpecialFormat& format : PasteSpecialFormatTable)
        if (source.HasFormat(format.Code)) out.Rows.push_back(format);
    out.OkEnabled = source.HasContent() && !out.Rows.empty();
    source.Close();
    if (out.Rows.empty()) return out;
    out.Selected = 0;
    for (size_t i = 0; i < out.Rows.size(); ++i)
        if (out.Rows[i].Code == lastChosen) out.Selected = static_cast<int32_t>(i);
    return out;
}

std::vector<TTemplateCandidate> ListTemplateCandidates(const std::vector<std::string>& files,
                                                       const std::string& templatesFolder,
                                                       const std::string& activeFile) {
    namespace fs = std::filesystem;
    std::vector<TTemplateCandidate> out;
    std::string folder = templatesFolder;
    // The closing slash makes the prefix test stop at a folder boundary: "/t" must not claim
    // "/templates/a" as its own file.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    for (const std::string& file : files) {
        // The active document is recognised by exact text, so both paths have to be spelled the
        // same way.
        if (file.empty() || (!activeFile.empty() && file == activeFile)) continue;
        TTemplateCandidate candidate;
        candidate.Path = file;
        if (!folder.empty() && file.compare(0, folder.size(), folder) == 0) {
            candidate.OpenName = file.substr(folder.size());
            candidate.Caption = "Template \"" + candidate.OpenName + "\"";
        } else {
            candidate.OpenName = file;
            candidate.Caption = "Document \"" + fs::path(file).filename().string() + "\"";
        }
        out.push_back(std::move(candidate));
    }
    // The captions begin with "Document" or "Template", so the documents come before the
    // templates.
    std::sort(out.begin(), out.end(), [](const TTemplateCandidate& a, const TTemplateCandidate& b) {
        return AsciiLower(a.Caption) < AsciiLower(b.Caption);
    });
    return out;
}

// Applied changes only after the applier succeeded, so it keeps naming what the document really
// carries. With Applied 0 and Selected 2 the applier is told to replace; with both at 2 nothing
// runs and the answer is true.
bool TApplyTemplateSession::ApplySelected() {
    if (Selected < 0 || Selected >= static_cast<int32_t>(Candidates.size())) return false;
    if (Applied == Selected) return true;
    const bool replace = Applied >= 0;
    if (!applier_.Apply(Candidates[static_cast<size_t>(Selected)], replace)) {
        // The operation did not run; whatever was applied before still is.
        return false;
    }
    Applied = Selected;
    return true;
}

bool TApplyTemplateSession::Show() {
    if (Preview) return ApplySelected();
    Cancel();
    return true;
}

bool TApplyTemplateSession::Ok() {
    return ApplySelected();
}

// Resetting Applied makes a second call harmless and lets a later Ok apply the same candidate
// afresh.
void TApplyTemplateSession::Cancel() {
    if (Applied < 0) return;
    applier_.TakeBack();
    Applied = -1;
}

std::string LanguageDisplayName(int32_t language) {
    if (language == kNoLanguage || language == kUndefinedLanguage) return "<none>";
    // The test for a positive id keeps negative values from turning into huge unsigned ones; those
    // get the "Another language" text.
    const std::string name = language > 0 ? GetLocaleLangName(static_cast<uint32_t>(language)) : "";
    if (!name.empty()) return name;
    return "<Another language (ID: " + std::to_string(language) + ")>";
}

std::vector<TLanguageItem> DefaultLanguageItems(const std::vector<int32_t>& recent,
                                                int32_t documentLanguage, int32_t& recentCount) {
    std::vector<TLanguageItem> out;
    for (int32_t id : recent)
        out.push_back({LanguageDisplayName(id), id});
    // Counted before the no-language entry is added, so the separating line falls right after the
    // recent languages.
    recentCount = static_cast<int32_t>(out.size());
    out.push_back({LanguageDisplayName(kNoLanguage), kNoLanguage});
    std::vector<TLanguageItem> all;
    for (const TLanguageTag& tag : LanguageTagTable) {
        const std::string name = GetLocaleLangName(tag.Id);
        if (name.empty()) continue;
        // Several tags may share an id; the first one is kept. Recent languages are not filtered
        // out, so they appear here a second time.
        if (std::none_of(all.begin(), all.end(),
                         [&](const TLanguageItem& i) { return i.Id == tag.Id; }))
            all.push_back({name, tag.Id});
    }
    std::sort(all.begin(), all.end(), [](const TLanguageItem& a, const TLanguageItem& b) {
        return AsciiLower(a.Name) < AsciiLower(b.Name);
    });
    out.insert(out.end(), all.begin(), all.end());
    if (documentLanguage != 0 && std::none_of(out.begin(), out.end(), [&](const TLanguageItem& i) {
            return i.Id == documentLanguage;
        }))
        out.push_back({LanguageDisplayName(documentLanguage), documentLanguage});
    return out;
}

// Each name carries its position in the style list, because sorting loses it. Names that differ
// only in case are ordered by their raw bytes, "Body" before "body", which keeps the order fixed.
std::vector<std::pair<std::string, int32_t>> SortedStyleNames(const TStyleList* styles) {
    std::vector<std::pair<std::string, int32_t>> out;
    if (!styles) return out;
    for (int32_t i = 0; i < styles->Count(); ++i)
        out.emplace_back(styles->Get(i)->DisplayName, i);
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        const std::string la = AsciiLower(a.first), lb = AsciiLower(b.first);
        return la != lb ? la < lb : a.first < b.first;
    });
    return out;
}

// The result is a row of the sorted list, not a style index; that one is the second member of the
// row. Among names that differ only in case the first row wins.
int32_t FindStyleName(const std::vector<std::pair<std::string, int32_t>>& names,
                      std::string_view name) {
    const std::string wanted = AsciiLower(name);
    for (size_t i = 0; i < names.size(); ++i)
        if (AsciiLower(names[i].first) == wanted) return static_cast<int32_t>(i);
    return -1;
}

std::string StyleNotPresentMessage(std::string_view name) {
    return "The \"" + std::string(name) +
           "\" style is not present in the active document.\r\rPlease choose a style from the "
           "list, or clear the \"Style\" box.";
}

} // namespace vel
