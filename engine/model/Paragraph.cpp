#include "engine/model/Paragraph.h"

#include "core/CharTables.h"
#include "core/SpellingText.h"
#include "core/Units.h"
#include "engine/layout/Line.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/ObjectPool.h"
#include "engine/model/Section.h"
#include "engine/model/SpellingLookup.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <numeric>

namespace vel {

namespace {
TSpellingLookup* g_spellingLookup = nullptr;
}

TSpellingLookup* SpellingLookup() {
    return g_spellingLookup;
}
void RegisterSpellingLookup(TSpellingLookup* lookup) {
    g_spellingLookup = lookup;
}

void CreateObjectPools() {
    TObjectPool<TLine>::Instance().Create(32768);
    TObjectPool<TPar>::Instance().Create(32768);
    TObjectPool<TCompoundFragment>::Instance().Create(16384);
}

// ---- life cycle ----

TPar* TPar::Allocate(TDoc* document) {
    TPar* p = TObjectPool<TPar>::Instance().Take();
    if (!p) p = new TPar();
    p->Flags = 0;
    p->EditStamp = 0;
    p->ListLevel = 0;
    p->ListNumber = 0;
    p->Document = document;
    return p;
}

void TPar::Recycle(TPar* p) {
    if (!p) return;
    p->RunBuffer.Clear();
    p->WideText.Clear();
    p->Companion.Clear();
    p->RecycleLines();
    // The spelling state describes the old text. Stamp 0 equals the counter while no
    // checker is registered, so a refresh alone would not drop it.
    p->SpellStamp = 0;
    p->CheckedStart = p->CheckedEnd = 0;
    p->Marks.clear();
    p->HasDrawnMarks = p->HasHiddenMarks = 0;
    if (p->Label) {
        Recycle(p->Label);
        p->Label = nullptr;
    }
    p->Owner = nullptr;
    p->Document = nullptr;
    TObjectPool<TPar>::Instance().Put(p);
}

TPar::~TPar() {
    for (TLine* line : Lines)
        delete line;
    delete Label;
}

// ---- run buffer ----

void TPar::NormalizeControls() {
    if (HasFlag(pfNormalized)) return;
    NormalizeRunBuffer(RunBuffer, Flags);
    Flags |= pfNormalized;
}

void TPar::BuildWideText() {
    NormalizeControls();
    if (HasFlag(pfWideTextValid)) return;
    BuildWideTextUnits(RunBuffer.Bytes(), RunBuffer.Size, CharCount(), WideText);
    Flags |= pfWideTextValid;
}

int32_t TPar::BufferOffset(int32_t index) const {
    return RunBufferOffset(RunBuffer.Bytes(), RunBuffer.Size, CharCount(), index);
}

TSection* TPar::GetSectionBreak() const {
    return TSection::FromHandle(TrailingSectionBreak(RunBuffer.Bytes(), RunBuffer.Size));
}

std::vector<int32_t> TPar::GetSymbolCharPositions() const {
    if (!HasFlag(pfWideChars)) return {};
    return SymbolCharPositions(RunBuffer.Bytes(), RunBuffer.Size);
}

bool TPar::HasNoteNumberChar() const {
    return std::find(Companion.Bytes(), Companion.Bytes() + Companion.Size, scNoteNumber) !=
           Companion.Bytes() + Companion.Size;
}

void TPar::RebuildCompanion() {
    Companion.Clear();
    BuildCompanionBuffer(RunBuffer.Bytes(), RunBuffer.Size, Companion);
}

TRunBufferError ReadTransferParagraph(TPar& paragraph, const TPar* formatSource,
                                      TTransferCursor& cursor) {
    TTransferParagraph read;
    TRunBufferError e = ScanTransferParagraph(cursor, read, paragraph.Document);
    if (!e.Ok()) return e;
    paragraph.RunBuffer.SetData(read.Bytes.data(), static_cast<int32_t>(read.Bytes.size()));
    if (read.HasFormat)
        paragraph.Format = read.Format;
    else if (formatSource)
        paragraph.Format = formatSource->Format;
    paragraph.RebuildCompanion();
    paragraph.ContentChanged();
    if (paragraph.Document) paragraph.Document->FieldIndex.Dirty = true;
    return {};
}

// ---- lines ----

void TPar::RecycleLines(int32_t fromLine) {
    fromLine = std::max(0, fromLine);
    for (size_t i = static_cast<size_t>(fromLine); i < Lines.size(); ++i)
        TLine::Recycle(Lines[i]);
    if (static_cast<size_t>(fromLine) < Lines.size()) Lines.resize(static_cast<size_t>(fromLine));
}

void TPar::RebuildLines(bool rebuild, int32_t widthTwips) {
    RecycleLines();
    if (!rebuild) {
        Flags &= static_cast<uint16_t>(~(pfLinesValid | pfNormalized));
        return;
    }
    NormalizeControls();
    int32_t rightIndent = Format[paRightIndent];
    if (rightIndent < 0 && Document && (Document->ViewMode == 1 || Document->ViewMode == 2))
        rightIndent = 0;
    // Layout units: eighths of an unzoomed screen pixel, scaled as lengths are without a
    // document (a negative width mirrors around one half).
    LayoutWidth = TDoc::TwipsToScreenPixels(DocScaleY(widthTwips - rightIndent, nullptr));
}

TLine* TPar::FindLine(int32_t offset, int32_t hint, bool preferPrevious) const {
    if (Lines.empty()) return nullptr;
    int32_t low = 0, high = LineCount() - 1, middle = 0;
    while (low <= high) {
        middle = (low + high) / 2;
        const TLine* line = Lines[static_cast<size_t>(middle)];
        if (offset < line->FirstChar) {
            high = middle - 1;
        } else if (offset >= line->FirstChar + line->CharCount) {
            low = middle + 1;
        } else {
            // The start of a wrapped line also shows as the end of the line before it.
            if (line->FirstChar == offset && middle > 0 && middle > hint) {
                const TLine* previous = Lines[static_cast<size_t>(middle - 1)];
                if (preferPrevious || !previous->EndsWithBreak())
                    return const_cast<TLine*>(previous);
            }
            return const_cast<TLine*>(line);
        }
    }
    return Lines[static_cast<size_t>(middle)];
}

bool TPar::IsLaidOut() const {
    return HasFlag(pfLinesValid) && !Lines.empty() && Lines.front()->Box != nullptr;
}

void TPar::SaveLines(TSavedLines& saved) {
    saved.Lines = std::move(Lines);
    Lines.clear();
    saved.RunBuffer = RunBuffer;
    saved.Companion = Companion;
    saved.Flags = Flags;
    Flags &= static_cast<uint16_t>(~pfLinesValid);
}

void TPar::RestoreLines(TSavedLines& saved) {
    RecycleLines();
    Lines = std::move(saved.Lines);
    saved.Lines.clear();
    RunBuffer = saved.RunBuffer;
    Companion = saved.Companion;
    saved.RunBuffer.SetSize(0);
    saved.Companion.SetSize(0);
    Flags = saved.Flags;
}

TPaginatedLineInfo::TPaginatedLineInfo(const TLine& line)
    : Box(line.Box), BoxIndex(line.BoxIndex), Top(line.Top), Flags(line.Flags), Height(line.Height),
      CharCount(line.CharCount) {}

void TPaginatedLineInfo::RestoreTo(TLine& line) const {
    line.Box = Box;
    line.BoxIndex = BoxIndex;
    line.Top = Top;
}

// ---- notes ----

bool TPar::UpdateNoteNumbers(const TLine* line, int32_t& nextFootnote, int32_t& nextEndnote) {
    const uint8_t* b = RunBuffer.Bytes();
    const int32_t size = RunBuffer.Size;
    int32_t o = line ? std::min(line->BufferOffset, size) : 0;
    // Zero-width records directly before the line belong to its first character.
    while (o >= RECORD_SIZE && b[o - 1] == 1 && !OccupiesPosition(RecordCode(b + o - RECORD_SIZE)))
        o -= RECORD_SIZE;
    const TSection* section = Document ? Document->GetSectionOf(Index) : nullptr;
    bool changed = false;
    while (o < size) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, size - o);
            continue;
        }
        if (RecordCode(b + o) == ccMarkStart) {
            TField* f = TField::FromHandle(RecordValue(b + o));
            if (f && f->Kind == fkNoteReference && f->IsAutoNumbered()) {
                bool endnote = f->Note && f->Note->Endnote != 0;
                int32_t& counter = endnote ? nextEndnote : nextFootnote;
                if (f->SetNoteNumber(section, counter)) {
                    changed = true;
                    const TField* note = f->Note;
                    if (note && Document)
                        for (int32_t i = note->Start.Par; i <= note->End.Par; ++i)
                            if (TPar* p = Document->GetParagraph(i)) p->RebuildLines(false, 0);
                }
                ++counter;
            }
        }
        o += RECORD_SIZE;
    }
    return changed;
}

bool TPar::SyncNoteNumberMarks() {
    if (!Document) return false;
    const TField* holder = nullptr;
    TDocPosition first{Index, 0};
    for (const auto& f : Document->Fields) {
        if (f->Kind != fkNote) continue;
        TDocRange range{f->Start, f->End};
        if (PosInFragment(first, range)) {
            holder = f.get();
            break;
        }
    }
    if (!holder || !holder->Reference || !holder->Reference->IsAutoNumbered()) return false;
    bool changed = false;
    const uint8_t* b = RunBuffer.Bytes();
    for (int32_t o = 0; o < RunBuffer.Size;) {
        if (b[o] != 0) {
            o += TextRunLength(b + o, RunBuffer.Size - o);
            continue;
        }
        if (RecordCode(b + o) == ccMarkStart) {
            TField* mark = TField::FromHandle(RecordValue(b + o));
            if (mark && mark->Kind == fkNoteNumberMark &&
                mark->ResultText != holder->Reference->ResultText) {
                mark->ResultText = holder->Reference->ResultText;
                changed = true;
            }
        }
        o += RECORD_SIZE;
    }
    return changed;
}

// ---- lists ----

bool TPar::IsNumbered() const {
    if (Format[paList] == 0) return false;
    const TAutoList* list = TAutoList::FromHandle(static_cast<THandle>(Format[paList]));
    return list && list->IsNumberedLevel(Format[paListLevel]);
}

std::u16string TPar::GetListLabelText() const {
    std::u16string text;
    if (!IsNumbered() || !Label) return text;
    const uint8_t* b = Label->RunBuffer.Bytes();
    const int32_t size = Label->RunBuffer.Size;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            int32_t run = TextRunLength(b + o, size - o);
            for (int32_t k = 0; k < run; ++k)
                text += static_cast<char16_t>(b[o + k]);
            o += run;
            continue;
        }
        if (OccupiesPosition(RecordCode(b + o)))
            text += static_cast<char16_t>(RecordValue(b + o) & 0xFFFF);
        o += RECORD_SIZE;
    }
    const TAutoList* list = TAutoList::FromHandle(static_cast<THandle>(Format[paList]));
    if (list && list->UsedLevel(Format[paListLevel]).Follow != 2 && !text.empty()) {
        text.pop_back();
        if (CharCount() > 1) text += u' ';
    }
    return text;
}

// ---- spelling state ----

void TPar::RefreshSpellStamp() {
    const TSpellingLookup* lookup = SpellingLookup();
    int32_t counter = lookup ? lookup->ChangeCounter() : 0;
    if (SpellStamp == counter) return;
    SpellStamp = counter;
    CheckedStart = CheckedEnd = 0;
    Marks.clear();
    HasDrawnMarks = HasHiddenMarks = 0;
    size_t checkers = lookup ? static_cast<size_t>(std::max(0, lookup->CheckerCount())) : 0;
    for (auto& states : CheckerStates)
        if (!states.empty() || checkers) states.assign(checkers, 0);
}

void TPar::AddCheckedSpan(int32_t start, int32_t end) {
    RefreshSpellStamp();
    if (CheckedStart == 0 && CheckedEnd == 0) {
        CheckedStart = start;
        CheckedEnd = end;
    } else if (start <= CheckedEnd && end >= CheckedStart) {
        CheckedStart = std::min(CheckedStart, start);
        CheckedEnd = std::max(CheckedEnd, end);
    }
}

void TPar::AddSpellMark(int32_t start, int32_t end, int32_t color) {
    RefreshSpellStamp();
    for (const TSpellMark& m : Marks)
        if (m.Start == start && m.End == end) return;
    Marks.push_back({start, end, color});
    (color == HIDDEN_SPELL_MARK ? HasHiddenMarks : HasDrawnMarks) = 1;
}

bool TPar::IsSpellChecked(int32_t start, int32_t end) const {
    const TSpellingLookup* lookup = SpellingLookup();
    int32_t counter = lookup ? lookup->ChangeCounter() : 0;
    return SpellStamp == counter && CheckedStart <= start && end <= CheckedEnd &&
           !(CheckedStart == 0 && CheckedEnd == 0);
}

// ---- words ----

bool TPar::IsWordDelimiter(uint8_t c, int32_t offset) const {
    if (WordDelimiters[c]) return true;
    if (!Document) return false;
    TCharFormat format;
    Document->GetParagraphCharFormat(*this, offset, format);
    return IsElisionLanguage(format[cfLanguage]) && IsApostropheChar(c, format[cfLanguage]);
}

namespace {

constexpr int MAX_PHRASE_EXTENSION = 32;

bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}

// Integers, and numbers kept whole across , . / : between digits (3.5, 12:30, 1,000).
bool IsNumericWord(const std::string& w) {
    if (w.empty()) return false;
    size_t i = (w[0] == '-' || w[0] == '+') && w.size() > 1 ? 1 : 0;
    if (!IsDigitChar(w[i])) return SplitOrdinalToken(w);
    for (; i < w.size(); ++i)
        if (!IsDigitChar(w[i]) && w[i] != '.' && w[i] != ',' && w[i] != '/' && w[i] != ':')
            return SplitOrdinalToken(w);
    return true;
}

bool HasPhraseStopper(const std::string& separator) {
    return separator.find_first_of("\"()[]{}") != std::string::npos;
}

struct TSentenceWord {
    std::string Key;
    int32_t Start = 0, End = 0;
    bool Numeric = false;
};

class TWordListBuilder {
public:
    TWordListBuilder(TPar& par) : par_(par), doc_(*par.Document) {}

    void Run(int32_t paragraphIndex) {
        const int32_t count = par_.CharCount();
        paragraphIndex_ = paragraphIndex;
        if (count <= 1) return;
        TDocRange sentence;
        doc_.GetSentenceRange({paragraphIndex, 0}, sentence);
        sentenceEnd_ = sentence.End.Offset;
        if (sentenceEnd_ <= 0) return;

        const uint8_t* b = par_.RunBuffer.Bytes();
        const int32_t size = par_.RunBuffer.Size;
        language_ = DefaultCharFormat[cfLanguage];
        const TFontManager* fm = FontManager();
        auto isSymbol = [&](int32_t font) {
            return fm && fm->GetFontCharset(font) == 2; // the symbol character set
        };
        symbolFont_ = isSymbol(DefaultCharFormat[cfFont]);
        for (int32_t o = 0; o < size;) {
            if (b[o] != 0) {
                int32_t run = TextRunLength(b + o, size - o);
                for (int32_t k = 0; k < run; ++k) {
                    int next = k + 1 < run ? b[o + k + 1] : -1;
                    TextByte(b[o + k], next);
                    if (++i_ >= sentenceEnd_) SentenceEnd(count);
                }
                o += run;
                continue;
            }
            uint8_t code = RecordCode(b + o);
            int32_t value = RecordValue(b + o);
            if (code == cfFont) {
                symbolFont_ = isSymbol(value);
            } else if (code == cfLanguage) {
                language_ = value;
            } else if (OccupiesPosition(code)) {
                FinishWord();
                bool dash = code == ccSpecialChar && value >= 13 && value <= 16;
                separator_ += dash ? '-' : ' ';
                if (++i_ >= sentenceEnd_) SentenceEnd(count);
            }
            o += RECORD_SIZE;
        }
        if (!words_.empty()) SentenceEnd(count);
    }

private:
    void TextByte(uint8_t c, int next) {
        if (symbolFont_) {
            FinishWord();
            separator_ += ' ';
            return;
        }
        if (IsApostropheChar(c, language_))
            c = '\'';
        else if (c == 132 || c == 147 || c == 148 || c == 171 || c == 187)
            c = '"';
        bool delimiter = WordDelimiters[c] || (c == '\'' && IsElisionLanguage(language_));
        if (delimiter) {
            if (!word_.empty() && IsDigitChar(word_[0]) &&
                (c == ',' || c == '.' || c == '/' || c == ':') && next >= '0' && next <= '9') {
                word_ += static_cast<char>(c);
                return;
            }
            FinishWord();
            if (c != '#' && c != '$' && c != 128) separator_ += static_cast<char>(c);
            return;
        }
        if (separators_.size() < words_.size()) StoreSeparator();
        if (word_.empty()) wordStart_ = i_;
        word_ += static_cast<char>(c);
    }

    void StoreSeparator() {
        std::string s = separator_.empty() ? std::string(" ") : separator_;
        for (size_t at; (at = s.find("  ")) != std::string::npos;)
            s.erase(at, 1);
        separators_.push_back(std::move(s));
    }

    void FinishWord() {
        if (word_.empty()) return;
        std::string word = std::move(word_);
        word_.clear();
        int32_t start = wordStart_, end = i_;
        separator_.clear();
        if (doc_.GetUrlOrFilePathAt({paragraphIndex_, start}).Length > 0) return;
        if (language_ == 1024) return;
        const TSpellingLookup* spelling = SpellingLookup();
        while (!word.empty() && word[0] == '\'' && spelling && spelling->HasChecker(language_) &&
               spelling->CheckWord(language_, word)) {
            word.erase(0, 1);
            ++start;
        }
        if (word.find('\'') != std::string::npos) {
            if (word.back() == '\'') {
                word.pop_back();
                --end;
            } else {
                std::string normal = NormalizeSpellingWord(word, language_);
                end += static_cast<int32_t>(normal.size()) - static_cast<int32_t>(word.size());
                word = std::move(normal);
            }
        }
        if (word.empty() || word == "&") return;
        bool numeric = IsNumericWord(word);
        words_.push_back({doc_.GetWordKey(word, language_), start, end, numeric});
        par_.WordRecords.push_back({paragraphIndex_, start, end, uint8_t(numeric), 0, 0});
    }

    void SentenceEnd(int32_t count) {
        FinishWord();
        if (!words_.empty()) {
            if (separators_.size() < words_.size()) StoreSeparator();
            size_t firstEntry = par_.WordList.size();
            for (const TSentenceWord& w : words_)
                par_.WordList.push_back(w.Key);
            AddPhrases();
            par_.Sentences.resize(par_.WordList.size(), sentence_);
            for (size_t n = firstEntry; n < par_.Sentences.size(); ++n)
                par_.Sentences[n] = sentence_;
            ++sentence_;
        }
        words_.clear();
        separators_.clear();
        separator_.clear();
        if (i_ < count) {
            TDocRange next;
            doc_.GetSentenceRange({paragraphIndex_, sentenceEnd_ + 1}, next);
            // A sentence end that does not move on would stall the walk.
            sentenceEnd_ = next.End.Offset > i_ ? next.End.Offset : count;
        }
    }

    void AddPhrases() {
        for (size_t w = 0; w + 1 < words_.size(); ++w) {
            if (w > 0 && !separators_[w - 1].empty() && separators_[w - 1].back() == '-') continue;
            std::string phrase = words_[w].Key;
            bool numeric = words_[w].Numeric;
            for (size_t j = w + 1; j < words_.size() && j <= w + MAX_PHRASE_EXTENSION; ++j) {
                const std::string& before = separators_[j - 1];
                if (HasPhraseStopper(before)) break;
                phrase += before + words_[j].Key;
                numeric = numeric || words_[j].Numeric;
                const std::string& after = separators_[j];
                if (!after.empty() && after[0] == '-') continue;
                par_.WordList.push_back(phrase);
                par_.WordRecords.push_back(
                    {paragraphIndex_, words_[w].Start, words_[j].End, uint8_t(numeric), 1, 0});
            }
        }
    }

    TPar& par_;
    const TDoc& doc_;
    int32_t paragraphIndex_ = 0;
    int32_t i_ = 0;
    int32_t sentenceEnd_ = 0;
    int32_t sentence_ = 0;
    int32_t language_ = 0;
    bool symbolFont_ = false;
    std::string word_, separator_;
    int32_t wordStart_ = 0;
    std::vector<TSentenceWord> words_;
    std::vector<std::string> separators_; // separators_[k] follows words_[k]
};

} // namespace

void TPar::BuildWordList(int32_t paragraphIndex) {
    NormalizeControls();
    if (!HasFlag(pfWordListValid)) {
        WordList.clear();
        Sentences.clear();
        WordIndex.clear();
        WordRecords.clear();
        if (Document) TWordListBuilder(*this).Run(paragraphIndex);
        Sentences.resize(WordList.size(), 0);

        if (WordList.size() > 1) {
            std::vector<size_t> order(WordList.size());
            std::iota(order.begin(), order.end(), size_t{0});
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                if (Sentences[a] != Sentences[b]) return Sentences[a] < Sentences[b];
                return WordRecords[a].Start < WordRecords[b].Start;
            });
            std::vector<std::string> words(order.size());
            std::vector<int32_t> sentences(order.size());
            std::vector<TWordRecord> records(order.size());
            for (size_t n = 0; n < order.size(); ++n) {
                words[n] = std::move(WordList[order[n]]);
                sentences[n] = Sentences[order[n]];
                records[n] = WordRecords[order[n]];
            }
            WordList = std::move(words);
            Sentences = std::move(sentences);
            WordRecords = std::move(records);
        }
        WordIndex.reserve(WordList.size());
        for (size_t n = 0; n < WordList.size(); ++n)
            WordIndex.emplace_back(WordList[n], static_cast<int32_t>(n));
        std::sort(WordIndex.begin(), WordIndex.end());
        Flags |= pfWordListValid;
    }
    for (TWordRecord& r : WordRecords)
        r.Paragraph = paragraphIndex;
}

} // namespace vel
