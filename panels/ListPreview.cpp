/*
 * Paints a small picture of a list: each level's label, with bars standing for its text.
 * GenerateListPreview works on an off-screen image and hands a real list to DrawList, which
 * collects sample formats for the levels, measures all labels, derives the row height from the
 * tallest, and then draws the rows that fit and fills the metrics. Samples come from the document,
 * the selection or linked styles, and the list's own settings go over them. The sample store and
 * the font cache are unguarded statics that outlive a call, so calls must not run at the same
 * time.
 */
#include "panels/ListPreview.h"

#include "core/Units.h"
#include "engine/model/AutoList.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/DocHelpers.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "platform/gdi/Canvas.h"
#include "platform/gdi/Font.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <map>
#include <memory>
#include <string>
#include <tuple>

namespace vel {

namespace {

using gdi::TColorRef;
using gdi::TRect;

constexpr int32_t kLevels = TAutoList::LEVEL_COUNT;
constexpr TColorRef kSilver = gdi::MakeRgb(0xC0, 0xC0, 0xC0);
constexpr TColorRef kBlack = gdi::MakeRgb(0, 0, 0);

// What each level's paragraphs look like: the character format of their paragraph mark and
// their paragraph format (indents the level leaves open come from it).
struct TLevelSamples {
    std::array<TCharFormat, kLevels> Chars;
    std::array<TParFormat, kLevels> Pars;
    // False means the level still holds its defaults. In a single-level list just slot 0 is set,
    // even though its sample is copied to the others.
    std::array<bool, kLevels> Found{};
};

// Samples of document lists, kept while the document stays as it was.
struct TSampleStore {
    // Compared by address and never dereferenced, so it may dangle without harm until the store is
    // reset.
    const TDoc* Doc = nullptr;
    uint32_t ChangeCounter = 0;
    int32_t ParagraphCount = 0;
    std::map<THandle, TLevelSamples> ByList;
};

TSampleStore& SampleStore() {
    static TSampleStore store;
    return store;
}

TLevelSamples DefaultSamples() {
    TLevelSamples samples;
    samples.Chars.fill(DefaultCharFormat);
    samples.Pars.fill(UndefinedParFormat);
    return samples;
}

// The character format is read at offset CharCount(), just past the last character, where the
// paragraph mark sits. When there is no such paragraph the sample and its Found flag stay as they
// were.
void TakeSample(const TDoc& doc, int32_t paragraph, TLevelSamples& samples, int32_t level) {
    const TPar* p = doc.GetParagraph(paragraph);
    if (!p) return;
    const size_t at = static_cast<size_t>(level);
    doc.GetParagraphCharFormat(paragraph, p->CharCount(), samples.Chars[at]);
    samples.Pars[at] = p->Format;
    samples.Found[at] = true;
}

// The first paragraph of each level of a document list; one walk for all levels.
TLevelSamples SearchListSamples(const TDoc& doc, THandle list, bool single) {
    TLevelSamples samples = DefaultSamples();
    // Counts the levels still without a sample, so the walk ends early once every level has one. A
    // list that lacks some level is searched to the end of the document.
    int32_t missing = single ? 1 : kLevels;
    for (int32_t i = 0; i < doc.ParagraphCount() && missing > 0; ++i) {
        const TPar* p = doc.GetParagraph(i);
        if (!p || static_cast<THandle>(p->Format[paList]) != list) continue;
        // A stored level outside the range is clamped, because it indexes the arrays. A
        // single-level list ignores the stored level.
        const int32_t level = single ? 0 : std::clamp(p->Format[paListLevel], 0, kLevels - 1);
        if (samples.Found[static_cast<size_t>(level)]) continue;
        TakeSample(doc, i, samples, level);
        --missing;
    }
    if (single)
        for (int32_t level = 1; level < kLevels; ++level) {
            samples.Chars[static_cast<size_t>(level)] = samples.Chars[0];
            samples.Pars[static_cast<size_t>(level)] = samples.Pars[0];
        }
    return samples;
}

// The reference points into the store and holds until the store is next cleared; LevelSamples
// copies it at once.
const TLevelSamples& KeptListSamples(const TDoc& doc, THandle list, bool single) {
    TSampleStore& store = SampleStore();
    // A difference in any of the three drops the samples of all lists, not just the one asked for.
    if (store.Doc != &doc || store.ChangeCounter != doc.ChangeCounter ||
        store.ParagraphCount != doc.ParagraphCount()) {
        store.ByList.clear();
        store.Doc = &doc;
        store.ChangeCounter = doc.ChangeCounter;
        store.ParagraphCount = doc.ParagraphCount();
    }
    auto found = store.ByList.find(list);
    if (found == store.ByList.end())
        found = store.ByList.emplace(list, SearchListSamples(doc, list, single)).first;
    return found->second;
}

// From the selection: per level the first selected paragraph in a list at that level, or the
// first selected paragraph for every level when the selection is not in one list.
TLevelSamples SelectionSamples(const TDoc& doc) {
    TLevelSamples samples = DefaultSamples();
    // The caret's paragraph serves when nothing is selected. With several ranges, the last one in
    // the selection is used.
    int32_t first = doc.Caret.Par, last = doc.Caret.Par;
    if (doc.Selection && doc.Selection->GetCount() > 0 && !doc.Selection->IsEmpty()) {
        const TDocRange& range = doc.Selection->GetItem(doc.Selection->GetCount() - 1);
        first = range.Start.Par;
        last = range.End.Par;
    }
    // The inner max keeps the upper bound from falling below the lower one in a document without
    // paragraphs, which std::clamp does not allow.
    first = std::clamp(first, 0, std::max(0, doc.ParagraphCount() - 1));
    last = std::clamp(last, first, std::max(0, doc.ParagraphCount() - 1));
    const TPar* head = doc.GetParagraph(first);
    if (!head) return samples;
    // A list handle of 0 or an unset one means the paragraph is in no list, so the selection then
    // counts as not being in one list.
    bool oneList = head->Format[paList] != 0 && IsSet(head->Format[paList]);
    for (int32_t i = first + 1; i <= last && oneList; ++i)
        if (const TPar* p = doc.GetParagraph(i); p && p->Format[paList] != head->Format[paList])
            oneList = false;
    if (!oneList) {
        for (int32_t level = 0; level < kLevels; ++level)
            TakeSample(doc, first, samples, level);
        return samples;
    }
    for (int32_t i = first; i <= last; ++i) {
        const TPar* p = doc.GetParagraph(i);
        const int32_t level = p ? std::clamp(p->Format[paListLevel], 0, kLevels - 1) : 0;
        // The first paragraph at a level wins; levels that do not occur in the selection keep the
        // defaults.
        if (p && !samples.Found[static_cast<size_t>(level)]) TakeSample(doc, i, samples, level);
    }
    return samples;
}

// The level sample formats of a preview.
TLevelSamples LevelSamples(const TAutoList& list, const TDoc* doc,
                           const TGenerateListPreviewOptions* options) {
    // The order matters: document samples first, linked styles over them, and last the levels
    // still undefined are filled. While a style is being edited the document is not sampled at
    // all.
    const bool single = list.IsSingleLevel();
    TLevelSamples samples = DefaultSamples();
    const bool editingStyle = options && options->Style;
    if (doc && !editingStyle) {
        if (options && options->List != NO_HANDLE)
            samples = KeptListSamples(*doc, options->List, single);
        else
            samples = SelectionSamples(*doc);
    }
    // A style linked to a level gives that level's formatting.
    if (options)
        for (const auto& [name, level] : options->StyleNames) {
            if (level < 0 || level >= kLevels) continue;
            const TStyle* style = nullptr;
            if (editingStyle) {
                const TStyleList* sheet = options->Style->Owner;
                const int32_t index = sheet ? sheet->IndexOfDisplayName(name) : -1;
                // The style being edited stands in for its own entry in the sheet, so the preview
                // shows its unsaved state. It also serves when the name is not in the sheet.
                style =
                    index >= 0 && index != options->StyleIndex ? sheet->Get(index) : options->Style;
            } else if (doc && doc->Styles) {
                style = doc->Styles->Get(doc->Styles->IndexOfDisplayName(name));
            }
            // The null paragraph argument leaves the level's paragraph sample alone; a linked
            // style changes just the character format here.
            if (style) style->ResolveFormat(&samples.Chars[static_cast<size_t>(level)], nullptr, 0);
        }
    // The first defined level lends its format to every undefined one: if level 0 is undefined and
    // level 1 is set, level 0 takes level 1's. When none is defined, nothing changes.
    if (!single) {
        const TCharFormat* defined = nullptr;
        for (const TCharFormat& sample : samples.Chars)
            if (!IsCharFormatUndefined(sample)) {
                defined = &sample;
                break;
            }
        if (defined) {
            const TCharFormat copy = *defined;
            for (TCharFormat& sample : samples.Chars)
                if (IsCharFormatUndefined(sample)) sample = copy;
        }
    }
    return samples;
}

// The level's own format over its sample; bullets drop the emphasis of the text.
TCharFormat LabelFormat(const TAutoList& list, int32_t level, const TCharFormat& sample) {
    static constexpr int32_t BulletNeutral[] = {cfBold,         cfItalic,    cfStrike,
                                                cfDoubleStrike, cfSmallCaps, cfAllCaps,
                                                cfVertPos,      cfSpacing,   cfKerning};
    TCharFormat format = list.UsedLevel(level).CharFormat;
    for (int32_t w = 0; w < CHAR_FORMAT_WORDS; ++w)
        if (!IsSet(format[w])) format[w] = sample[w];
    // The test looks at the level's own format, since format has already been filled from the
    // sample. A bullet on a bold paragraph thus loses the inherited bold, while a bullet whose
    // level sets bold itself keeps it.
    if (list.IsBulletLevel(level))
        for (int32_t w : BulletNeutral)
            if (!IsSet(list.UsedLevel(level).CharFormat[w])) format[w] = 0;
    return format;
}

// Font heights as the document's screen scale gives them (96 dpi without a document).
int32_t ScreenFontHeight(const TDoc* doc, int32_t halfPoints) {
    // 144 is 72 points times two half-points, and adding 72 rounds. 20 half-points give (1920 +
    // 72) / 144 = 13, returned as -13; in GDI a negative height asks for the character height
    // rather than the cell height.
    return doc ? doc->FontSizeToScreenHeight(halfPoints)
               : -static_cast<int32_t>((int64_t{96} * halfPoints + 72) / 144);
}

// Fonts are made once per request: tiles redraw often with the same few fonts.
gdi::TFontPtr CachedFont(const gdi::TLogFont& request) {
    using TKey = std::tuple<std::string, std::string, int32_t, int32_t, bool, int32_t>;
    // Never destroyed: fonts must not outlive the font layer at the end of the process.
    static auto& fonts = *new std::map<TKey, gdi::TFontPtr>;
    // Every request field that a caller here varies must be part of the key, or two different
    // requests would share one font.
    const TKey key{request.FaceName, request.DocumentFace, request.Height,
                   request.Weight,   request.Italic,       request.CharSet};
    if (const auto found = fonts.find(key); found != fonts.end()) return found->second;
    // The cache is emptied as a whole at 64 fonts rather than dropping single ones, which bounds
    // it without tracking use.
    if (fonts.size() >= 64) fonts.clear();
    return fonts.emplace(key, gdi::CreateFontIndirect(request)).first->second;
}

gdi::TFontPtr NamedFont(const char* face, const TDoc* doc, int32_t points) {
    gdi::TLogFont request;
    request.FaceName = face;
    request.Height = ScreenFontHeight(doc, points * 2);
    return CachedFont(request);
}

// The words go to MakeLogFont in a fixed order: font, screen height, bold, italic. Without a font
// manager the face stays empty and becomes Times New Roman below.
gdi::TFontPtr LabelFont(const TDoc* doc, const TCharFormat& format) {
    TFormatWords words{};
    words[0] = format[cfFont];
    // Sizes are in half-points: an unset size counts as 12 points, and the next line caps labels
    // at 18. A 36-point label, 72 half-points, is therefore drawn from 36, or -24 pixels without a
    // document.
    const int32_t size = IsSet(format[cfSize]) && format[cfSize] > 0 ? format[cfSize] : 24;
    words[1] = ScreenFontHeight(doc, std::min(36, size));
    words[2] = format[cfBold] == 1;
    words[3] = format[cfItalic] == 1;
    gdi::TLogFont request;
    if (const TFontManager* fonts = FontManager())
        request = fonts->MakeLogFont(words);
    else {
        request.Height = words[1];
        request.Weight = words[2] ? 700 : 400;
        request.Italic = words[3] != 0;
    }
    if (request.FaceName.empty()) request.FaceName = "Times New Roman";
    return CachedFont(request);
}

TColorRef SchemeTextColor() {
    const TColorManager* colors = ColorManager();
    const TColorRef color = colors ? colors->Current()[crAutoText] : kBlack;
    // The scheme may itself hold the automatic colour, which is no colour to paint with.
    return color == kAutomaticColor ? kBlack : color;
}

TColorRef Readable(TColorRef color) {
    return ReadableTextColor(color, kAutomaticColor);
}

std::u16string UpperCased(std::u16string text) {
    // Surrogates are skipped because towupper would see half a character. Each unit maps to one
    // unit, so the length never changes.
    for (char16_t& c : text)
        if (c < 0xD800 || c > 0xDFFF) c = static_cast<char16_t>(std::towupper(c));
    return text;
}

// A level's label text. Without any document the number places show decimal numbers.
std::u16string LabelText(const TAutoList& list, int32_t level, const TDoc* doc) {
    std::u16string text;
    if (doc) {
        doc->BuildListLabel(list, level, text, nullptr);
        return text;
    }
    // Characters 0 to 8 in LevelText are places for the number of that level, and higher ones are
    // literal. The sequence 0, '.', 1, ')' with both levels starting at 1 gives "1.1)".
    const TListLevel& record = list.UsedLevel(level);
    for (char16_t c : record.LevelText) {
        if (c > 8) {
            text += c;
            continue;
        }
        // For a single-level list the level argument is the row, so rows 0, 1 and 2 of a list
        // starting at 1 read 1, 2 and 3.
        const int32_t number =
            list.IsSingleLevel() ? list.Levels[0].StartNumber + level : list.Levels[c].StartNumber;
        const std::string digits = std::to_string(number);
        text.append(digits.begin(), digits.end());
    }
    return text;
}

// One level's label, measured.
struct TLabel {
    std::u16string Text;
    // Stays empty for a picture label, as does Text, so DrawLabel must test Picture before it uses
    // the font.
    gdi::TFontPtr Font;
    TColorRef Color = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    // Borrowed from the list's level record; the list must outlive the label.
    TDocObject* Picture = nullptr;
    bool FollowedBySpace = false;
};

void SizePicture(TLabel& label, const TDoc* doc, const TCharFormat& format, bool centred,
                 const TRect& rect) {
    const int32_t size = IsSet(format[cfSize]) && format[cfSize] > 0 ? format[cfSize] : 24;
    const int32_t fontHeight = std::abs(ScreenFontHeight(doc, std::min(36, size)));
    int32_t ownWidth = 0, ownHeight = 0;
    label.Picture->GetPixelSize(ownWidth, ownHeight);
    // The picture starts at 85% of the font height and keeps its proportions. With a font 16 high
    // and a picture of 200 by 20, it starts at 136 by 13.6, and the 60-pixel box then shrinks it
    // to 60 by 6.
    double height = fontHeight * 0.85;
    // A picture of no height keeps a square box rather than dividing by zero.
    double width = ownHeight > 0 && ownWidth > 0 ? height * ownWidth / ownHeight : height;
    const double boxWidth = centred ? rect.Width() * 0.9 : 60;
    const double boxHeight = centred ? (rect.Height()) * 0.9 : 60;
    if (width > boxWidth || height > boxHeight) {
        const double shrink = std::min(boxWidth / width, boxHeight / height);
        width *= shrink;
        height *= shrink;
    }
    label.Width = std::max(2, static_cast<int32_t>(width + 0.5));
    label.Height = std::max(2, static_cast<int32_t>(height + 0.5));
}

TLabel MakeLabel(const TAutoList& list, int32_t level, const TDoc* doc, const TDoc* owner,
                 const TCharFormat& sample, uint32_t flags, const TRect& rect,
                 gdi::TCanvas& measure) {
    TLabel label;
    const TListLevel& record = list.UsedLevel(level);
    const TCharFormat format = LabelFormat(list, level, sample);
    // For these values DrawList leaves 7 pixels between the label and its bar.
    label.FollowedBySpace = record.Follow < 2;
    if (record.PictureBullet) {
        label.Picture = record.PictureBullet;
        SizePicture(label, doc, format, (flags & lpCentredLabel) != 0, rect);
        return label;
    }
    // Without a document the list's owner still supplies the numbering, while the font goes on
    // using doc and so the 96 dpi scale.
    label.Text = LabelText(list, level, doc ? doc : owner);
    if (format[cfSmallCaps] == 1 || format[cfAllCaps] == 1) label.Text = UpperCased(label.Text);
    label.Font = LabelFont(doc, format);
    const int32_t color = format[cfColor];
    label.Color = !IsSet(color) || color == AUTOMATIC_COLOR
                      ? SchemeTextColor()
                      : Readable(static_cast<TColorRef>(color));
    // The width depends on the font selected in the canvas, so the font has to be set before
    // measuring.
    measure.SetFont(label.Font);
    label.Width = measure.TextWidth(label.Text);
    label.Height = label.Font->Metrics().Height;
    return label;
}

void DrawLabel(gdi::TCanvas& canvas, const TLabel& label, int32_t x, int32_t y,
               TColorRef background) {
    if (label.Picture) {
        TDrawObjectRecord record;
        record.Canvas = &canvas;
        record.Rect = {x, y, x + label.Width, y + label.Height};
        record.Background = background;
        label.Picture->Draw(record);
        return;
    }
    canvas.SetFont(label.Font);
    canvas.SetTextColor(label.Color);
    canvas.SetBkTransparent(true);
    canvas.TextOut(x, y, label.Text);
}

void DrawCentredText(gdi::TCanvas& canvas, const gdi::TFontPtr& font, std::u16string_view text,
                     TColorRef color) {
    canvas.SetFont(font);
    canvas.SetTextColor(color);
    canvas.SetBkTransparent(true);
    const int32_t width = canvas.TextWidth(text);
    canvas.TextOut((canvas.Width() - width) / 2, (canvas.Height() - font->Metrics().Height) / 2,
                   text);
}

std::string LevelStyleNames(const TGenerateListPreviewOptions* options, int32_t level) {
    std::string names;
    if (!options || options->HideStyleNames) return names;
    for (const auto& [name, linked] : options->StyleNames)
        if (linked == level) {
            if (!names.empty()) names += ", ";
            names += name;
        }
    return names;
}

std::u16string Utf16(const std::string& utf8) {
    std::u16string out;
    for (size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        char32_t code = c;
        size_t extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        // The shift leaves the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or
        // three following bytes. E2 82 AC starts as 2, becomes 0x82, then 0x20AC.
        if (extra) code = c & (0x3F >> extra);
        ++i;
        // A sequence cut off by the end of the string stops there instead of reading past it.
        for (; extra > 0 && i < utf8.size(); --extra, ++i)
            code = (code << 6) | (static_cast<unsigned char>(utf8[i]) & 0x3F);
        // Code points beyond 16 bits become a surrogate pair: U+1F600 leaves 0xF600 and gives D83D
        // DE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (code >> 10));
            out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            out += static_cast<char16_t>(code);
        }
    }
    return out;
}

TColorRef DefaultMarkColor(const TAutoList& list) {
    switch (list.GetKind()) {
    case 0:
        return gdi::MakeRgb(0xFF, 0, 0);
    case 1:
        return gdi::MakeRgb(0, 0x80, 0);
    default:
        return gdi::MakeRgb(0, 0, 0xFF);
    }
}

void DrawList(gdi::TCanvas& canvas, const TAutoList& list, int32_t chosen, const TDoc* doc,
              TColorRef background, TListPreviewMetrics* metrics,
              const TGenerateListPreviewOptions* options, uint32_t flags, int32_t levelsToShow,
              const TRect& rect) {
    const int32_t width = canvas.Width();
    const int32_t height = canvas.Height();
    const bool single = list.IsSingleLevel();
    const bool hasChosen = chosen >= 0 && chosen != kNoChosenLevel;
    const TDoc* owner = list.OwnerDocument();
    const TLevelSamples samples = LevelSamples(list, doc, options);

    // A single-level list shows its items on successive rows, each its own label.
    std::array<TLabel, kLevels> labels;
    const gdi::TFontPtr arial10 = NamedFont("Arial", doc, 10);
    // Starting from this font's height gives low labels a usual line height and keeps h above zero
    // for the division below.
    int32_t h = arial10->Metrics().Height;
    for (int32_t row = 0; row < kLevels; ++row) {
        const int32_t level = single ? 0 : row;
        TLabel& label = labels[static_cast<size_t>(row)];
        // A single-level list passes the row, so its numbers count on, but takes level 0's sample.
        // Labels of hidden rows are measured too, so the pitch does not depend on which levels are
        // shown and the full width can be found.
        label = MakeLabel(list, single ? row : level, doc, owner,
                          samples.Chars[static_cast<size_t>(level)], flags, rect, canvas);
        h = std::max(h, label.Height);
    }

    bool truncated = false;
    int32_t n = 0;
    if (levelsToShow == kFittingLevels) {
        // Each level takes two lines, with 7 pixels kept free at the top and bottom. A height of
        // 150 with h = 16 gives 136 / 32 = 4 levels. When fewer than two fit, two are laid out
        // anyway and truncated records it.
        n = (height - 14) / (2 * h);
        truncated = n <= 1;
        n = std::clamp(n, 2, kLevels);
    } else {
        n = std::clamp(levelsToShow, 1, kLevels);
    }
    // The height left over is shared among the lines, never below zero. For 150, h = 16 and n = 4,
    // g is 8 / 8 = 1, the pitch is 17, and the levels start at 7, 41, 75 and 109, the last ending
    // at 143.
    const int32_t g = std::max(0, (height - 2 * h * n - 14) / (2 * n));
    const int32_t topSpace = g - g / 2;
    const int32_t pitch = topSpace + h + g / 2;
    int32_t first = 0;
    if (!single && hasChosen)
        first =
            truncated ? std::min(chosen, kLevels - 1) : std::clamp(chosen - n / 2, 0, kLevels - n);

    const gdi::TFontPtr arial8 = NamedFont("Arial", doc, 8);
    const bool centred = (flags & lpCentredLabel) != 0;
    // The bound on the last level matters when truncated, where first can be the last level while
    // n is still 2.
    for (int32_t j = first; j <= std::min(kLevels - 1, first + n - 1); ++j) {
        const int32_t level = single ? 0 : j;
        const TLabel& label = labels[static_cast<size_t>(j)];
        const TParFormat& sampleFormat = samples.Pars[static_cast<size_t>(level)];
        const TParFormat& own = list.UsedLevel(level).ParFormat;
        // The level's own indent wins over the sample's; when neither is set it counts as 0.
        const auto indent = [&](int32_t word) {
            const int32_t value = IsSet(own[word]) ? own[word] : sampleFormat[word];
            return IsSet(value) ? value : 0;
        };
        const int32_t y = 2 * pitch * (j - first) + 7;
        // Indents are drawn at a fifth of their size: 720 twips, 48 pixels at 96 dpi, become 9.
        // The label's position adds the first-line indent, so a hanging indent puts it left of the
        // second bar.
        const int32_t left = TDoc::TwipsToScreenPixels(indent(paLeftIndent)) / 5;
        const int32_t labelX =
            TDoc::TwipsToScreenPixels(indent(paLeftIndent) + indent(paFirstIndent)) / 5 + 7;
        // Every label drawn this way lands in the middle of the whole picture, so centring suits a
        // levelsToShow of 1.
        if (centred) {
            DrawLabel(canvas, label, (width - label.Width) / 2, (height - label.Height) / 2,
                      background);
            continue;
        }
        DrawLabel(canvas, label, labelX, y + topSpace + (h - label.Height) / 2, background);

        const TColorRef bar = Readable(!single && hasChosen && j == chosen ? kBlack : kSilver);
        int32_t barLeft = labelX + label.Width + (label.FollowedBySpace ? 7 : 0);
        const int32_t barTop = y + (pitch - 3) / 2;
        const std::u16string names = Utf16(LevelStyleNames(options, level));
        int32_t namesWidth = 0;
        if (!names.empty()) {
            canvas.SetFont(arial8);
            canvas.SetTextColor(kSilver);
            canvas.SetBkTransparent(true);
            namesWidth = canvas.TextWidth(names);
            canvas.TextOut(barLeft + 5, barTop + 1 - arial8->Metrics().Height / 2, names);
            // The bar starts after the names, with 5 pixels before them and 3 behind; these are
            // the 8 added to the width in the metrics.
            barLeft += 5 + namesWidth + 3;
        }
        // A label or name reaching the right margin leaves no room, and the bar is skipped rather
        // than given a negative width.
        if (barLeft < width - 7) canvas.FillRect({barLeft, barTop, width - 7, barTop + 3}, bar);
        // The second bar stands for the wrapped line of the paragraph, so it starts at the left
        // indent, not after the label.
        const int32_t secondTop = y + pitch + (pitch - 3) / 2;
        if (left + 7 < width - 7)
            canvas.FillRect({left + 7, secondTop, width - 7, secondTop + 3}, bar);
    }

    if (metrics) {
        int32_t fullWidth = 0;
        // All levels count toward the full width, not just those shown; a single-level list counts
        // the n rows it shows.
        for (int32_t row = 0; row < (single ? n : kLevels); ++row) {
            const int32_t level = single ? 0 : row;
            const TParFormat& sampleFormat = samples.Pars[static_cast<size_t>(level)];
            const TParFormat& own = list.UsedLevel(level).ParFormat;
            const auto indent = [&](int32_t word) {
                const int32_t value = IsSet(own[word]) ? own[word] : sampleFormat[word];
                return IsSet(value) ? value : 0;
            };
            const int32_t labelX =
                TDoc::TwipsToScreenPixels(indent(paLeftIndent) + indent(paFirstIndent)) / 5 + 7;
            int32_t need =
                labelX + 7 + labels[static_cast<size_t>(std::min(row, kLevels - 1))].Width;
            const std::u16string names = Utf16(LevelStyleNames(options, level));
            if (!names.empty()) {
                canvas.SetFont(arial8);
                need += canvas.TextWidth(names) + 8;
            }
            fullWidth = std::max(fullWidth, need);
        }
        const int32_t rows = single ? std::max(2, n) : kLevels;
        metrics->FullWidth = fullWidth;
        metrics->FullHeight = std::max(height, rows * 2 * pitch + 14);
        // How far down the first level shown lies in the full-height preview, at the same pitch.
        metrics->TopOffset = 2 * pitch * first;
        metrics->NeedsFullPreview = fullWidth > width || truncated || (!single && n < kLevels);
        // Added after the comparison above, so the extra room cannot itself call for a full
        // preview.
        if (metrics->NeedsFullPreview) metrics->FullWidth += 20;
    }

    // Drawn last, so the mark stays on top of a label or bar that reaches the corner.
    if (flags & lpDefaultMark) {
        const gdi::TFontPtr times = NamedFont("Times New Roman", doc, height < 120 ? 7 : 8);
        canvas.SetFont(times);
        canvas.SetTextColor(Readable(DefaultMarkColor(list)));
        canvas.SetBkTransparent(true);
        canvas.TextOut(width - canvas.TextWidth(u"D") - 3, 1, u"D");
    }
}

} // namespace

void GenerateListPreview(TPreviewedList list, int32_t chosenLevel, const TDoc* doc,
                         TColorRef background, TListPreviewMetrics* metrics,
                         const TGenerateListPreviewOptions* options, uint32_t flags,
                         int32_t levelsToShow, const TRect& rect, gdi::TCanvas& canvas) {
    const int32_t width = rect.Width();
    const int32_t height = rect.Height();
    // An empty rectangle returns before anything is drawn or metrics is written, so the caller's
    // values stay.
    if (width <= 0 || height <= 0) return;
    // Drawing starts at 0, 0 here whatever the target's position, and rows that overflow are cut
    // at the image edge instead of running over the surroundings.
    std::unique_ptr<gdi::TCanvas> picture = gdi::TCanvas::CreateImage(width, height);
    picture->FillRect({0, 0, width, height}, background);
    if (!list.List) {
        DrawCentredText(*picture, NamedFont("Arial", doc, 10),
                        list.Mixed ? u"(None)" : u"(No list)", SchemeTextColor());
        // OwnerIndex belongs to the caller and is carried over; DrawList leaves it alone as well.
        if (metrics) *metrics = {false, width, height, 0, metrics->OwnerIndex};
    } else {
        DrawList(*picture, *list.List, chosenLevel, doc, background, metrics, options, flags,
                 levelsToShow, rect);
    }
    canvas.CopyFrom(*picture, {0, 0, width, height}, rect);
}

// Needed when a document goes away: a new one at the same address with equal counters would
// otherwise be given the old samples.
void ForgetListPreviewSamples() {
    SampleStore() = {};
}

} // namespace vel
