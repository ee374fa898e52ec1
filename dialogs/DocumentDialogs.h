#pragma once
// What the small document dialogs decide, below the GUI line: "Page Numbering Format",
// "Paste Special", "Apply Document Template", "Status Bar" and the style chooser.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

class TStyleList;

// ---- Page Numbering Format ----

// A section's page numbering: the number format in the low byte of Format (0 1 2 3, 1 a b c,
// 2 A B C, 3 i ii iii, 4 I II III; the other bytes are kept), the first number in Start (-1
// continues from the previous section).
struct TPageNumbering {
    int32_t Format = 0;
    int32_t Start = -1;
    bool operator==(const TPageNumbering&) const = default;
};
inline constexpr int32_t kPageNumberFormatCount = 5;
inline constexpr int32_t kMaxFirstPageNumber = 32766;
// "1, 2, 3, 4, 5, 6, 7, ..." in the format.
std::string PageNumberFormatSample(int32_t format);
// Takes the chosen format and start only when one of them differs; true when the record
// changed (and an operation is due).
bool ApplyPageNumbering(TPageNumbering& record, int32_t format, int32_t start);

// ---- Paste Special ----

// Clipboard format codes of the list; 0 stands for the registered rich-text format.
enum : int32_t {
    cfPlainText = 1,
    cfUnicodeText = 13,
    cfRichText = 0,
    cfMetafile = 14,
    cfBitmap = 2,
    cfFiles = 15
};
struct TPasteSpecialFormat {
    int32_t Code;
    const char* Name;
};
extern const TPasteSpecialFormat PasteSpecialFormatTable[6];

// What the clipboard offers, as the dialog asks it; the clipboard manager answers, tests
// script it.
class TClipboardFormatSource {
public:
    virtual ~TClipboardFormatSource() = default;
    // False when the clipboard could not be opened (then nothing is listed).
    virtual bool Open() { return true; }
    virtual void Close() {}
    virtual bool HasFormat(int32_t code) const = 0;
    // Something the program can paste is on offer.
    virtual bool HasContent() const = 0;
};

struct TPasteSpecialList {
    std::vector<TPasteSpecialFormat> Rows;
    int32_t Selected = -1; // the last format chosen, else the first row; -1 with no rows
    bool OkEnabled = false;
};
TPasteSpecialList BuildPasteSpecialList(TClipboardFormatSource& source, int32_t lastChosen);

// ---- Apply Document Template ----

struct TTemplateCandidate {
    std::string Path;     // full path
    std::string Caption;  // "Template \"%s\"" or "Document \"%s\""
    std::string OpenName; // relative to the templates folder for a template, else the path
};
// The files less the active document's own, captioned and sorted by caption.
std::vector<TTemplateCandidate> ListTemplateCandidates(const std::vector<std::string>& files,
                                                       const std::string& templatesFolder,
                                                       const std::string& activeFile);

// The document operations the dialog runs: copy a candidate's styles and first-section page
// settings into the active document as one undoable operation, and take it back.
class TTemplateApplier {
public:
    virtual ~TTemplateApplier() = default;
    // Applies the candidate; with replacePrevious the earlier application is undone inside
    // the same operation, so one undo step is left. False when nothing was applied, with
    // Message saying why.
    virtual bool Apply(const TTemplateCandidate& candidate, bool replacePrevious) = 0;
    // Undoes the last application and clears the redo history.
    virtual void TakeBack() = 0;
    std::string Message;
};

// The dialog's state: which candidate is selected and which one is applied at the moment.
class TApplyTemplateSession {
public:
    TApplyTemplateSession(TTemplateApplier& applier, std::vector<TTemplateCandidate> candidates)
        : Candidates(std::move(candidates)), applier_(applier) {}

    std::vector<TTemplateCandidate> Candidates;
    int32_t Selected = 0;
    bool Preview = false;
    int32_t Applied = -1; // the candidate applied to the document now, -1 none

    // Preview on: the selected candidate is applied (replacing another); off: an applied
    // one is taken back. False when an application failed (the applier's Message says why).
    bool Show();
    // Applies the selected candidate unless it is applied already; false when that failed.
    bool Ok();
    // Takes back an applied candidate.
    void Cancel();
    const std::string& Message() const { return applier_.Message; }

private:
    bool ApplySelected();
    TTemplateApplier& applier_;
};

// ---- Status Bar ----

// The items are the status panels (StatusPanelNames, core/InterfaceTexts.h); bit i of the
// "SBarPanels3" option shows item i.
inline constexpr int32_t kStatusBarItemCount = 19;

// ---- Default Language ----

inline constexpr int32_t kNoLanguage = 0x400;
// "<none>" for the no-language id (and undefined), the language's name, or
// "<Another language (ID: %d)>".
std::string LanguageDisplayName(int32_t language);
struct TLanguageItem {
    std::string Name;
    int32_t Id = 0;
    bool operator==(const TLanguageItem&) const = default;
};
// The list of "Default Language": the recent languages (most recent first), the
// no-language entry, every known language by name, and the document's language at the end
// when it is not among them. RecentCount tells where the separating line goes.
std::vector<TLanguageItem> DefaultLanguageItems(const std::vector<int32_t>& recent,
                                                int32_t documentLanguage, int32_t& recentCount);

// ---- Style ----

// The styles' display names with their indexes, sorted by name.
std::vector<std::pair<std::string, int32_t>> SortedStyleNames(const TStyleList* styles);
// The index into the sorted list of the name (letter case ignored), or -1.
int32_t FindStyleName(const std::vector<std::pair<std::string, int32_t>>& names,
                      std::string_view name);
std::string StyleNotPresentMessage(std::string_view name);

} // namespace vel
