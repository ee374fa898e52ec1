#pragma once
// The running state of line formatting, shared by every formatting call of the process (one
// at a time, on the user-interface thread). Every entry point sets up all it reads: a
// paragraph's lines start from BeginParagraph, a zoomed pass from BeginZoomPass, so another
// document formatting lines in between never disturbs them.

#include "core/Units.h"
#include "engine/model/Formats.h"
#include "engine/model/ObjectHandles.h"
#include "platform/gdi/Font.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace vel {

class TDoc;
class TLine;
class TPar;
struct TRunDescriptor;
class TField;
class TSharedFont;
class TKerningPairs;
class TDocObjFormatParams;

// How the current format's characters are measured.
struct TMeasureFont {
    const TSharedFont* Font = nullptr;     // the font widths come from (reduced for scripts)
    const int32_t* Widths = nullptr;       // 256 byte codes, layout units
    const int32_t* FullWidths = nullptr;   // small caps: the full-size font's, for capitals
    const uint8_t* Upper = nullptr;        // caps: the upper-case byte of each byte
    const uint64_t* KerningBits = nullptr; // 256 × 4 words: bit set when a pair exists
    const TKerningPairs* Kerning = nullptr;
    int32_t Above = 0, Below = 0; // of the full-size font
    // The same heights in twips, from the face's design at the size in points: pages are
    // filled in twips, and pixel-rounded heights would run a long document pages long.
    int32_t AboveTwips = 0, BelowTwips = 0;
    int32_t Em = 0;      // tmHeight - tmInternalLeading of the measuring font
    int32_t Spacing = 0; // letter spacing, layout units
    int32_t Raise = 0;   // raised (positive) or lowered text, layout units
    int32_t RaiseTwips = 0;
    bool SmallCaps = false;
    // The bytes are of a page whose letters are shaped in context (Thai, Hebrew, Arabic),
    // and the page's character of each byte.
    uint32_t CodePage = 1252;
    bool Shaped = false;
    // The widths as the face designs them at the size asked for, in 1/kFineUnits layout
    // units; nullptr where lines are not fitted by them (small caps, the zoomed pass).
    const int32_t* FineWidths = nullptr;
};

class TLineFormatter {
public:
    static TLineFormatter& Instance();

    // Fine units per layout unit. Characters are placed at widths rounded to layout units,
    // and the rounding, a few hundredths of a point a character, adds up to a word's width
    // over a line; whether text fits on a line is decided by its width as the face designs
    // it, as other word processors decide it.
    static constexpr int64_t kFineUnits = 1024;

    // Starts formatting a paragraph from the format in effect where its first new line
    // begins (sizes in half-points): tab stops prepared, sizes scaled, font selected.
    void BeginParagraph(TPar& paragraph, const TCharFormat& start);
    // The running format: what the next line starts with (sizes in layout units).
    const TCharFormat& RunningFormat() const { return running_; }
    void Format(TLine& line, TRunDescriptor& run);

    // The scratch array of the zoomed pass, reused by every line.
    int32_t* ScratchPositions = nullptr;
    int32_t ScratchCapacity = 0; // bytes

private:
    enum class TAction { Continue, End, Restart };
    struct TCharMetrics {
        int32_t Above = 0, Below = 0, TextAbove = 0;
        int32_t AboveTwips = 0, BelowTwips = 0;
    };
    // The line as it was after the last break opportunity (or at its start).
    struct TBreakPoint {
        int32_t Count = 0;
        int32_t Bytes = 0; // run bytes of the line up to it
        int32_t Position = 0;
        int32_t Above = 0, Below = 0, TextAbove = 0;
        int32_t AboveTwips = 0, BelowTwips = 0;
        TField* FootnoteRef = nullptr;
        TField* EndnoteRef = nullptr;
        int32_t PreviousByte = -1;
        uint8_t LastCode = 0;
        bool PreviousTab = false, OverflowWhite = false, ForcedFirst = false, FitSeen = false;
        bool Hyphenation = false; // a hyphenation point
        int64_t FineError = 0;
    };
    struct TPendingTab {
        int32_t Index = -1; // the tab's character index; -1 none
        int32_t Alignment = 0;
        int32_t Stop = 0;       // layout units
        int32_t Separator = -1; // decimal tabs: index of the first separator after it
    };

    void SetParagraph(TPar& paragraph);
    void EnsureFont();
    void ApplyFormatRecord(uint8_t code, int32_t value);
    void SaveBreakState();
    void EndSymbolOverride();
    void MarkStart(int32_t value);
    void MarkEnd(int32_t value);
    // Adds one character: the fit decision, then its position and metrics. displayed is
    // the byte shown (kerning pairs are looked up with it), -1 for other characters.
    // fineError is what the character's design width exceeds its width by (fine units).
    TAction AddChar(int32_t width, uint8_t code, int32_t byteStart, int32_t byteEnd,
                    const TCharMetrics& metrics, int32_t kerning, bool fitObject, bool ruleObject,
                    int32_t displayed, int64_t fineError = 0);
    TAction AddOrdinary(uint8_t byte, int32_t byteStart);
    // The running font's heights, for characters it measures.
    TCharMetrics RunningMetrics() const;
    // The heights moved by the font's position, unless the line's spacing is exact.
    TCharMetrics Raised(TCharMetrics metrics) const;
    // The line grows to hold a character of these heights (raised or lowered by the font's
    // position unless the line's spacing is exact).
    void RaiseLineMetrics(const TCharMetrics& metrics);
    // Heights of a UTF-16 unit: the running font's, or taller where another face shows it.
    TCharMetrics WideCharMetrics(char16_t unit) const;
    int32_t FastRun(const uint8_t* base, int32_t pos, int32_t end);
    void TakeBreak(int32_t byteEnd, bool hyphenPoint);
    TAction AddSpecial(uint8_t number, int32_t byteStart);
    TAction AddMark(uint8_t number);
    TAction AddBreak(uint8_t number, int32_t byteStart);
    TAction AddTab(uint8_t* record, int32_t byteStart);
    TAction AddObject(uint8_t code, int32_t value, int32_t byteStart);
    int32_t ScaledLayout(int32_t twips, int32_t percent) const;
    int32_t FitScale(const TDocObjFormatParams& params) const;
    int32_t NoteNumberWidth() const;
    TAction EndBefore(int32_t byteStart);
    TAction CutBack();
    TAction ResumeWithPoints();
    void RestoreBreak();
    void EndLine(int32_t bytes);
    void FinishPendingTab();
    void AddEndHyphen();
    void ApplyDefaultMetrics();
    void Append(int32_t x);
    int32_t StartX() const;
    bool ManualOnLine() const;
    // LineHyphenation.cpp
    bool TryHyphenation();
    void RecordOverflowOffset(bool attemptWithEarlierBreak);
    bool IsHyphenationPoint(int32_t paragraphOffset) const;
    // The object a record names, when the paragraph's document owns it.
    template <class T> T* Own(int32_t value) const {
        return doc_ ? T::ResolveFor(static_cast<THandle>(value), doc_).Own() : nullptr;
    }
    // Conversions between twips and the pass's layout units.
    int32_t LayoutX(int32_t twips) const;
    int32_t LayoutY(int32_t twips) const;
    int32_t TwipsOfX(int32_t layout) const;
    const uint8_t* UpperTable(int32_t language, uint32_t codePage);
    const int32_t* WideMeasuredWidths(const TSharedFont& font, uint32_t codePage);
    // The fine widths of the 256 byte codes of a font measured at an em it rounded (wide:
    // read through a code page as WideMeasuredWidths reads them).
    const int32_t* FineMeasuredWidths(const TSharedFont& font, double exactEm, uint32_t codePage,
                                      bool wide);
    const uint64_t* KerningBitsOf(const TKerningPairs& pairs);
    int32_t WideCharWidth(char16_t unit);
    // The width of the character at pos (a byte or a UTF-16 record) among the characters of
    // its word, for text whose glyphs change with their neighbours; -1 for other text.
    int32_t ShapedWidth(const uint8_t* base, int32_t pos, int32_t end);

    // Paragraph state.
    TPar* par_ = nullptr;
    TDoc* doc_ = nullptr;
    TDocScaling scaling_;
    const TDocScaling* scale_ = nullptr; // nullptr without a document
    bool zoomed_ = false;
    bool isLabel_ = false;
    bool exactSpacing_ = false;
    uint8_t decimalSeparator_ = '.';

    // Running state, carried from line to line.
    TCharFormat running_;
    bool fontPending_ = true;
    int32_t language_ = 0; // of the characters (the running format keeps its start value)
    TMeasureFont cur_;
    std::shared_ptr<TSharedFont> held_, heldFull_; // the fonts cur_ measures with
    bool symbolOverride_ = false;
    int32_t symbolRestore_ = 0;
    TCharFormat saved_; // the format at the last break, once it changed after the break
    bool savedSymbolOverride_ = false;
    int32_t savedSymbolRestore_ = 0;
    int32_t savedLanguage_ = 0;

    // Line state.
    TLine* line_ = nullptr;
    TRunDescriptor* run_ = nullptr;
    int32_t count_ = 0;
    int32_t avail_ = 0;
    TBreakPoint break_;
    // What the design widths of the characters placed exceed their positions by (fine
    // units), since the line's start or its last tab.
    int64_t fineError_ = 0;
    bool hasBreak_ = false;
    bool changedSinceBreak_ = false;
    bool overflowWhite_ = false, forcedFirst_ = false, fitSeen_ = false;
    bool previousTab_ = false;
    int32_t previousByte_ = -1;
    uint8_t lastCode_ = 0;
    TPendingTab pendingTab_;
    TField* noteStart_ = nullptr; // a note reference opened among the records before a character
    // The heights an empty line takes: the font of the last white character or mark.
    TCharMetrics default_;
    bool manualLine_ = false;

    // Hyphenation of the word at the overflow.
    bool pointsKnown_ = false;
    std::vector<int32_t> points_;
    std::vector<int32_t> optionalHyphens_; // paragraph offsets
    int32_t wordStart_ = 0;
    bool zoneAllows_ = true; // the gap before the word exceeds the hyphenation zone

    // Caches, by identity of what they were made from.
    struct TUpperTable {
        int32_t Language;
        uint32_t CodePage;
        std::array<uint8_t, 256> Map;
    };
    std::vector<TUpperTable> upperTables_;
    struct TWideTable {
        gdi::TFontPtr Font; // kept alive with the table, so its address names it
        uint32_t CodePage;
        std::array<int32_t, 256> Widths;
    };
    std::vector<TWideTable> wideTables_;
    struct TFineTable {
        gdi::TFontPtr Font;
        double ExactEm;
        uint32_t CodePage;
        bool Wide;
        std::array<int32_t, 256> Widths;
    };
    std::vector<TFineTable> fineTables_;
    // The word measured last in context: its first byte, its font and its units' advances.
    struct TShapedWord {
        const uint8_t* Start = nullptr;
        const uint8_t* End = nullptr;
        const gdi::TGdiFont* Font = nullptr;
        std::vector<int32_t> ItemOffsets; // byte offset of each unit from Start
        std::vector<int32_t> Advances;
    };
    TShapedWord shapedWord_;
    struct TKerningBits {
        const TKerningPairs* Pairs;
        std::array<int32_t, 24> Key;
        std::array<uint64_t, 256 * 4> Bits;
    };
    std::vector<std::unique_ptr<TKerningBits>> kerningBits_;
    struct TWideCache {
        gdi::TFontPtr Font;
        std::vector<std::pair<char16_t, int32_t>> Widths;     // sorted by unit
        std::array<std::pair<char16_t, int32_t>, 256> Recent; // width -1: empty
    };
    std::vector<TWideCache> wideCaches_;
    size_t lastWideCache_ = 0;
};

} // namespace vel
