// List numbering: the numbers of list paragraphs and their label paragraphs.
//
// A list paragraph never stores its label in its text. RenumberLists walks every paragraph
// in document order, works out each one's number from the paragraphs of its list before it
// (TAutoList::Numbered), and rebuilds its private label paragraph (TPar::Label, flagged
// pfListLabel): the level text with its placeholders replaced by number texts, or the
// picture bullet, in the label's character format, then the follow character. Layout draws
// that label in front of the paragraph's first line.
//
// Centred and right-aligned labels are laid out once to measure them; the shift (layout
// units, TPar::LabelMetrics[1]) is what the label gives back to the text after it.

#include "core/NumberFormat.h"
#include "core/StepProgress.h"
#include "engine/layout/Line.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/TableRow.h"
#include "platform/text/CodePage.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <cstdlib>
#include <string>

namespace vel {

namespace {

// Character-format words a bullet label never takes from the paragraph.
constexpr int kBulletNeutralWords[] = {cfBold,    cfItalic,  cfStrike,  cfDoubleStrike, cfSmallCaps,
                                       cfAllCaps, cfVertPos, cfSpacing, cfKerning};

// Wide enough that a label never wraps (layout units).
constexpr int32_t kUnlimitedWidth = MAX_LAYOUT_X / 2;

std::u16string Widen(const std::string& ansi) {
    return AnsiToWide(1252, ansi); // the number formatters speak code page 1252
}

std::u16string LowerAscii(std::u16string text) {
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    return text;
}

const TAutoList* ListOf(const TDoc& doc, const TPar& p) {
    if (p.Format[paList] == 0 || p.Format[paList] == UNDEFINED_VALUE) return nullptr;
    return TAutoList::ResolveFor(static_cast<THandle>(p.Format[paList]), &doc).Own();
}

// The number of the most recent paragraph at `level` before the current one, searching the
// list's paragraphs backwards; a paragraph of a higher (lower-numbered) level that restarts
// this one ends the search. `deeper` tells whether a paragraph of a deeper level was passed.
bool FindPrevious(const TAutoList& list, int32_t level, int32_t& number, bool* deeper) {
    const TListLevel& record = list.Levels[static_cast<size_t>(std::clamp(level, 0, 8))];
    // the levels 0 .. restarting - 1 restart this one
    const int32_t restarting =
        record.NoRestart ? std::min<int32_t>(record.RestartLimit, level) : level;
    for (int32_t j = list.NumberedCount - 1; j >= 0; --j) {
        const TPar* q = list.Numbered[static_cast<size_t>(j)];
        if (q->ListLevel < restarting) return false;
        if (q->ListLevel == level) {
            number = q->ListNumber;
            return true;
        }
        if (q->ListLevel > level && deeper) *deeper = true;
    }
    return false;
}

// The attribute records of every word in which a format differs from another, last word
// first (words 22 down to 0), optionally leaving one word out.
void AppendFormatDifferences(TMemory& runs, const TCharFormat& format, const TCharFormat& from,
                             int skipWord = -1) {
    for (int w = CHAR_FORMAT_WORDS - 1; w >= 0; --w)
        if (w != skipWord && format[w] != from[w])
            AppendControlRecord(runs, static_cast<uint8_t>(w), format[w]);
}

// Lays the label out as one line of unlimited width.
void BreakLabel(TPar& label) {
    label.RecycleLines();
    label.Flags &= static_cast<uint16_t>(~pfNormalized);
    label.NormalizeControls();
    label.BreakLines(0, kUnlimitedWidth);
}

int32_t TwipsOfLayoutUnits(int32_t units) {
    // Layout units are eighths of a 96-dpi pixel; a pixel is 15 twips.
    return static_cast<int32_t>(int64_t{units} * 15 / 8);
}

} // namespace

std::u16string TDoc::FormatListNumber(int32_t paragraph, int32_t number, int32_t format) const {
    auto language = [&] {
        const TPar* p = GetParagraph(paragraph);
        if (!p) return static_cast<uint32_t>(DefaultCharFormat[cfLanguage] & 0x3FF);
        TCharFormat end;
        GetParagraphCharFormat(paragraph, p->CharCount(), end);
        return static_cast<uint32_t>(end[cfLanguage] & 0x3FF);
    };
    // The word forms take the magnitude; INT32_MIN has none that fits.
    const int32_t magnitude = number == INT32_MIN ? INT32_MAX : std::abs(number);
    switch (format) {
    case 0:
        return Widen(std::to_string(number));
    case 1:
        return Widen(NumberToRoman(number));
    case 2:
        // Roman digits are ASCII letters; a locale's own lower case (a dotless i) is no
        // Roman numeral.
        return LowerAscii(Widen(NumberToRoman(number)));
    case 3:
        return Widen(NumberToLetters(number));
    case 4:
        return LowerAscii(Widen(NumberToLetters(number)));
    case 5:
        return Widen(NumberToOrdinal(magnitude, language()));
    case 6:
        return Widen(NumberToWords(magnitude, language()));
    case 7:
        return Widen(NumberToOrdinalWords(magnitude, language()));
    case 22:
        if (number >= 0 && number <= 9) return u"0" + Widen(std::to_string(number));
        return Widen(std::to_string(number));
    default:
        return {};
    }
}

void TDoc::BuildListLabel(const TAutoList& list, int32_t level, std::u16string& out,
                          std::vector<std::pair<std::u16string, int32_t>>* numbers) const {
    level = std::clamp(level, 0, TAutoList::LEVEL_COUNT - 1);
    const bool single = list.IsSingleLevel();
    const TListLevel& record = list.Levels[static_cast<size_t>(single ? 0 : level)];
    // The paragraph whose language the word formats speak: the first selected one, or the
    // caret's.
    int32_t paragraph = Caret.Par;
    if (Selection && !Selection->IsEmpty()) {
        TDocRange bounds;
        Selection->GetBounds(bounds);
        paragraph = bounds.Start.Par;
    }
    out = record.LevelText;
    for (size_t i = out.size(); i-- > 0;) {
        const char16_t c = out[i];
        if (c > 8) continue;
        int32_t number = 0, format = 0;
        if (single) {
            // The levels of a single-level list preview its first, second, third ... item.
            number = list.Levels[0].StartNumber + level;
            format = list.Levels[0].NumberFormat;
        } else {
            const TListLevel& named = list.Levels[c];
            number = named.StartNumber;
            format = named.NumberFormat;
            if ((record.Legal && format != 22) || IsBulletListFormat(format)) format = 0;
        }
        const std::u16string text = FormatListNumber(paragraph, number, format);
        if (numbers) numbers->emplace_back(text, static_cast<int32_t>(c));
        out.replace(i, 1, text);
    }
}

int32_t TDoc::RenumberLists() {
    for (auto& list : Lists)
        list->NumberedCount = 0;
    int32_t changed = 0;
    TMemory runs;
    for (int32_t i = 0; i < ParagraphCount(); ++i) {
        ReportLoopProgress(i, ParagraphCount());
        TPar& p = *Paragraphs[static_cast<size_t>(i)];
        TAutoList* list = const_cast<TAutoList*>(ListOf(*this, p));
        if (!list || p.CharCount() == 0 || (p.Format[paInTable] && IsInMergedCell(i))) {
            if (p.Label && p.Label->RunBuffer.Size > 0) {
                p.Label->RunBuffer.Clear();
                p.Label->Companion.Clear();
                p.Label->RecycleLines();
                RequestRelayout(i);
                p.RebuildLines(false, 0);
                ++changed;
            }
            continue;
        }

        // ---- the number and the label text ----
        const int32_t e = list->IsSingleLevel() ? 0 : std::clamp(p.Format[paListLevel], 0, 8);
        const TListLevel& level = list->Levels[static_cast<size_t>(e)];
        // The paragraph counts at its level even when its label shows no number of its own
        // (a bullet): the levels below it show that count.
        int32_t number = level.StartNumber;
        bool deeper = false;
        int32_t previous = 0;
        if (FindPrevious(*list, e, previous, &deeper))
            number = previous + 1;
        else if (deeper)
            number += 1; // deeper items that come first count as one item here
        std::u16string text = level.LevelText;
        // A text with a placeholder for every level down to its own is an outline number
        // ("1.1."): a bulleted level above shows its number in digits there, as the list
        // dialogs' samples do. A text with fewer placeholders keeps the text it has, a
        // bulleted level showing no number ("1.1.1.1...1").
        bool outline = true;
        for (int32_t k = 0; k <= e && outline; ++k)
            outline = text.find(static_cast<char16_t>(k)) != std::u16string::npos;
        for (size_t at = text.size(); at-- > 0;) {
            const char16_t k = text[at];
            if (k > 8) continue;
            int32_t value = 0, format = 0;
            if (k == e) {
                value = number;
                format = level.NumberFormat;
                if (level.Legal && format != 22) format = 0;
            } else {
                const TListLevel& named = list->Levels[k];
                value = named.StartNumber;
                FindPrevious(*list, k, value, nullptr);
                format = named.NumberFormat;
                if ((level.Legal && format != 22 && IsNumberListFormat(format)) ||
                    (outline && IsBulletListFormat(format)))
                    format = 0;
            }
            text.replace(at, 1, FormatListNumber(i, value, format));
        }
        TDocObject* picture = level.PictureBullet;
        if (picture && picture->OwnerDocument() != this) picture = nullptr;
        if (picture) text = u"\n"; // marks the label as not empty; the picture stands there

        // ---- the label paragraph ----
        if (!p.Label) {
            p.Label = TPar::Allocate(this);
            p.Label->Flags |= pfListLabel;
            p.Label->Owner = &p;
            p.Label->Format = p.Format;
            p.Label->Format[paAlignment] = 0;
        }
        TPar& label = *p.Label;
        runs.Clear();
        int32_t pictureScale = label.LabelMetrics[0];
        if (!text.empty() || level.Follow != 2) {
            TCharFormat end;
            GetParagraphCharFormat(i, p.CharCount(), end);
            TCharFormat format = end;
            format[cfUnderline] = 0;
            if (list->IsBulletLevel(e))
                for (int w : kBulletNeutralWords)
                    format[w] = 0;
            if (picture) {
                // Drawn at 85 % of the text height.
                const int32_t size = level.CharFormat[cfSize] != UNDEFINED_VALUE
                                         ? level.CharFormat[cfSize]
                                         : end[cfSize];
                int32_t width = 0, height = 0;
                picture->GetPixelSize(width, height);
                const int32_t font = std::abs(FontSizeToScreenHeight(size));
                pictureScale =
                    height > 0
                        ? ScalePercent(static_cast<int32_t>(int64_t{font} * 100 / height), 85)
                        : 100;
            }
            TCharFormat labelFormat = format;
            for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                if (level.CharFormat[w] != UNDEFINED_VALUE) labelFormat[w] = level.CharFormat[w];
            if (!text.empty()) {
                AppendFormatDifferences(runs, labelFormat, DefaultCharFormat);
                if (picture) {
                    AppendControlRecord(runs, ccObject, static_cast<int32_t>(picture->Handle()));
                } else {
                    for (char16_t c : text)
                        AppendControlRecord(runs, ccWideChar, c);
                }
            }
            if (level.Follow != 2) {
                // Back to the paragraph's own format for the follow character; the size
                // stays the label's.
                AppendFormatDifferences(runs, end, text.empty() ? DefaultCharFormat : labelFormat,
                                        cfSize);
                if (level.Follow == 0)
                    AppendControlRecord(runs, ccSpecialChar, scTab);
                else
                    runs.AppendByte(32);
            }
        }

        const uint8_t alignment = static_cast<uint8_t>(level.Alignment & 0xFF);
        const bool same =
            runs.Size == label.RunBuffer.Size &&
            std::equal(runs.Bytes(), runs.Bytes() + runs.Size, label.RunBuffer.Bytes()) &&
            label.Format[paFirstIndent] == p.Format[paFirstIndent] &&
            label.Format[paLeftIndent] == p.Format[paLeftIndent] &&
            label.Format[paTabs] == p.Format[paTabs] && label.LabelAlignment == alignment &&
            label.LabelMetrics[0] == pictureScale;
        if (!same) {
            label.RunBuffer.SetData(runs.Bytes(), runs.Size);
            label.RebuildCompanion();
            label.ContentChanged();
            label.LabelAlignment = alignment;
            label.LabelMetrics[0] = pictureScale;
            label.Document = this;
            label.Index = i;
            int32_t shift = 0;
            if (runs.Size == 0) {
                label.RecycleLines();
            } else {
                label.Format[paFirstIndent] = p.Format[paFirstIndent];
                label.Format[paLeftIndent] = p.Format[paLeftIndent];
                label.Format[paTabs] = p.Format[paTabs];
                BreakLabel(label);
                TLine* line = label.Lines.empty() ? nullptr : label.Lines.front();
                if (line && !text.empty() && (alignment == 1 || alignment == 2)) {
                    const int32_t n = line->CharCount;
                    const bool tab = level.Follow == 0;
                    const int32_t last = tab ? n - 1 : n;
                    shift = line->Positions[std::max(0, last)] - line->Positions[0];
                    if (alignment == 1) shift /= 2;
                    if (!tab) {
                        for (int32_t k = 0; k <= n; ++k)
                            line->Positions[k] -= shift;
                    } else {
                        // The tab's width where it will really start: lay it out alone
                        // there, then put the label back.
                        const TMemory kept = label.RunBuffer;
                        const int32_t left = label.Format[paLeftIndent];
                        if (alignment == 1)
                            label.Format[paLeftIndent] = left + TwipsOfLayoutUnits(shift);
                        label.RunBuffer.Clear();
                        AppendControlRecord(label.RunBuffer, ccSpecialChar, scTab);
                        label.RebuildCompanion();
                        BreakLabel(label);
                        const TLine* alone = label.Lines.empty() ? nullptr : label.Lines.front();
                        const int32_t tabWidth = alone && alone->CharCount > 0
                                                     ? alone->Positions[1] - alone->Positions[0]
                                                     : 0;
                        label.Format[paLeftIndent] = left;
                        label.RunBuffer = kept;
                        label.RebuildCompanion();
                        BreakLabel(label);
                        line = label.Lines.empty() ? nullptr : label.Lines.front();
                        if (line && line->CharCount > 0) {
                            const int32_t count = line->CharCount;
                            for (int32_t k = 0; k < count; ++k)
                                line->Positions[k] -= shift;
                            line->Positions[count] = line->Positions[count - 1] + tabWidth;
                        }
                    }
                }
            }
            label.LabelMetrics[1] = shift;
            RequestRelayout(i);
            p.RebuildLines(false, 0);
            ++changed;
        }

        if (list->NumberedCount < static_cast<int32_t>(list->Numbered.size()))
            list->Numbered[static_cast<size_t>(list->NumberedCount)] = &p;
        else
            list->Numbered.push_back(&p);
        ++list->NumberedCount;
        p.ListLevel = e;
        p.ListNumber = number;
    }
    if (!Flag(flApplyingPostActions)) {
        PostActions.Caret = Caret;
        if (Selection) {
            if (!PostActions.Selection) PostActions.Selection = TCompoundFragment::Allocate();
            PostActions.Selection->Assign(*Selection);
        }
    }
    SetFlag(flRenumberLists, false);
    return changed;
}

} // namespace vel
