// The style commands. ApplyStyle gives paragraphs a paragraph style: with full, the style's
// character format goes over their text, except the attributes that vary inside a paragraph
// and that the style leaves open (so that bold words stay bold), the colour and underline
// of hyperlinks and the raised position of note references; the language never changes.

#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/EditHelpers.h"
#include "ui/FontManager.h"

#include <algorithm>
#include <array>

namespace vel {

namespace {

bool SameFace(int32_t a, int32_t b) {
    const TFontManager* fonts = FontManager();
    const TRegFont* fa = fonts ? fonts->GetRegFont(a) : nullptr;
    const TRegFont* fb = fonts ? fonts->GetRegFont(b) : nullptr;
    return fa && fb ? fa->FontId == fb->FontId : a == b;
}

// The character attributes whose value changes inside the paragraph, sampled at the start
// of each run of text that does not begin with a space and at each wide character.
std::array<bool, CHAR_FORMAT_WORDS> VaryingAttributes(const TPar& p) {
    std::array<bool, CHAR_FORMAT_WORDS> varies{};
    TCharFormat running = DefaultCharFormat, sampled{};
    bool any = false;
    auto sample = [&] {
        if (any)
            for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                if (running[w] != sampled[w] && !(w == cfFont && SameFace(running[w], sampled[w])))
                    varies[static_cast<size_t>(w)] = true;
        sampled = running;
        any = true;
    };
    const uint8_t* b = p.RunBuffer.Bytes();
    const int32_t size = p.RunBuffer.Size;
    for (int32_t o = 0; o < size;) {
        if (b[o] != 0) {
            const int32_t run = TextRunLength(b + o, size - o);
            if (b[o] != ' ') sample();
            o += run;
            continue;
        }
        if (o + RECORD_SIZE > size) break;
        const uint8_t code = RecordCode(b + o);
        if (IsAttributeCode(code)) running[code] = RecordValue(b + o);
        if (code == ccWideChar) sample();
        o += RECORD_SIZE;
    }
    return varies;
}

// Whether a field of the kind (and type, for fields) overlaps the paragraph.
bool TouchesParagraph(const TDoc& doc, int32_t paragraph, bool hyperlinks) {
    for (const TField* f : doc.FieldIndex.Fields) {
        if (f->Start.Par > paragraph) break;
        if (f->End.Par < paragraph) continue;
        if (hyperlinks ? f->Kind == fkField && f->Type == ftHyperlink
                       : f->Kind == fkNoteReference || f->Kind == fkNoteNumberMark)
            return true;
    }
    return false;
}

} // namespace

void TDoc::ApplyStyle(const TCompoundFragment* fragment, const TDocRange* range, int32_t style,
                      bool full, const TCharFormat* charOverride, const TParFormat* parOverride) {
    const TStyle* definition = Styles ? Styles->Get(style) : nullptr;
    if (!definition) return;
    TCharFormat explicitChar = UndefinedCharFormat, completeChar = DefaultCharFormat;
    TParFormat completePar = DefaultParFormat;
    if (full) {
        definition->ResolveFormat(&explicitChar, nullptr, rfFromUndefined);
        definition->ResolveFormat(&completeChar, nullptr, 0);
        definition->ResolveFormat(nullptr, &completePar, rfListIndents);
        if (charOverride) completeChar = *charOverride;
        if (parOverride) completePar = *parOverride;
        completeChar[cfLanguage] = UNDEFINED_VALUE;
        SetFlag(flTypingFormatPending, false);
    }
    completePar[paStyle] = style;
    const std::vector<TDocRange> ranges = FormattingRanges(*this, fragment, range);
    if (full) {
        RebuildFieldIndex();
        for (const TDocRange& r : ranges) {
            const int32_t last = std::min(r.End.Par, ParagraphCount() - 1);
            for (int32_t i = std::max(0, r.Start.Par); i <= last; ++i) {
                const TPar& p = *GetParagraph(i);
                if (IsRowEndParagraph(i) || p.CharCount() == 0) continue;
                TCharFormat request = completeChar;
                const auto varies = VaryingAttributes(p);
                for (int w = 0; w < CHAR_FORMAT_WORDS; ++w)
                    if (varies[static_cast<size_t>(w)] && explicitChar[w] == UNDEFINED_VALUE)
                        request[w] = UNDEFINED_VALUE;
                if (TouchesParagraph(*this, i, true))
                    request[cfColor] = request[cfUnderline] = UNDEFINED_VALUE;
                if (TouchesParagraph(*this, i, false)) request[cfVertPos] = UNDEFINED_VALUE;
                const TDocRange whole{{i, 0, 0, 0}, {i, p.CharCount(), 0, 0}};
                FormatFont(nullptr, &whole, request, 0);
            }
        }
    }
    TParFormat request = UndefinedParFormat;
    if (full)
        request = completePar;
    else
        request[paStyle] = style;
    for (const TDocRange& r : ranges)
        FormatParagraphs(nullptr, &r, request);
}

} // namespace vel
