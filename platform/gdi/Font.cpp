/*
 * Turns a GDI-style font request into a real face found by fontconfig, and answers questions about
 * its heights, widths, kerning, glyphs and shaping. Create picks the face and Measure derives from
 * it the two scales, from font units to pixels, that the later width and shaping methods multiply
 * by, so it has to run before them. Faces, their fallback choices, kerning pairs and HarfBuzz and
 * cairo objects are kept in TFaceData, which fonts of different sizes share, so what is cached
 * there stays in font units. A font without a face answers with zeros, empty results or a null
 * pointer.
 */
#include "platform/gdi/Font.h"

#include "platform/gdi/FontEngine.h"
#include "platform/gdi/FontSystem.h"
#include "platform/text/CodePage.h"
#include "platform/text/SymbolFontChars.h"

#include <algorithm>
#include <cairo-ft.h>
#include <cmath>
#include <hb-ot.h>
#include <hb.h>
#include <map>
#include <set>
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace vel::gdi {

namespace {

// Halves go up for negative values too: 2.5 gives 3 and -2.5 gives -2, where std::round would give
// -3. Kerning amounts and advances therefore round the same way.
int32_t RoundHalfUp(double value) {
    return static_cast<int32_t>(std::floor(value + 0.5));
}

// The character of each single byte of a code page; double-byte lead bytes read as U+FFFD.
const std::array<char16_t, 256>& ByteTable(uint32_t codePage) {
    // Filled on first use of a code page. The map keeps its nodes in place, so references handed
    // out earlier stay valid when another page is added.
    static std::map<uint32_t, std::array<char16_t, 256>> tables;
    auto it = tables.find(codePage);
    if (it != tables.end()) return it->second;
    std::array<char16_t, 256> table{};
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        const std::u16string wide = AnsiToWide(codePage, std::string_view(&byte, 1));
        // A byte that does not decode to exactly one UTF-16 unit gets the replacement character,
        // which UnitPairs takes as a sign to skip it.
        table[b] = wide.size() == 1 ? wide[0] : char16_t(0xFFFD);
    }
    return tables.emplace(codePage, table).first->second;
}

// The outcome of a fontconfig match. An empty File means nothing usable was found; Families holds
// every name of the face, so that Create can tell whether it got the family it asked for.
struct TMatch {
    std::string File;
    int32_t Index = 0;
    std::vector<std::string> Families;
};

// A request for outline faces of a family, weight and slant that cover the characters the
// callback adds to the set; fontconfig's substitutions are applied. The caller destroys it.
template <typename AddCharacters>
FcPattern* MakeFacePattern(const char* family, int32_t weight, bool italic,
                           AddCharacters addCharacters) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // fontconfig has a weight scale of its own (400 becomes 80, 700 becomes 200), so the GDI
    // weight is converted after being held within 1 to 1000.
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenType(std::clamp(weight, 1, 1000)));
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcCharSet* coverage = FcCharSetCreate();
    // The callback's answer decides whether coverage matters at all: on false the pattern carries
    // no character set.
    if (addCharacters(coverage)) FcPatternAddCharSet(pattern, FC_CHARSET, coverage);
    // The pattern holds its own reference to the set, so this one can go.
    FcCharSetDestroy(coverage);
    // The configuration's rules have to run before the defaults fill what is still unset, and both
    // before any match or sort.
    FcConfigSubstitute(FontConfig(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// fontconfig answers with the nearest face it has, not necessarily the one named, so callers check
// Families or the covered character sets themselves. An empty face name asks for sans-serif, and a
// negative charSet puts no condition on coverage.
TMatch MatchFont(const std::string& face, int32_t weight, bool italic, int32_t charSet) {
    FcPattern* pattern = MakeFacePattern(face.empty() ? "sans-serif" : face.c_str(), weight, italic,
                                         [&](FcCharSet* coverage) {
                                             if (charSet < 0) return false;
                                             AddCharSetSample(coverage, charSet);
                                             return true;
                                         });
    FcResult result = FcResultNoMatch;
    FcPattern* found = FcFontMatch(FontConfig(), pattern, &result);
    FcPatternDestroy(pattern);
    TMatch match;
    if (!found) return match;
    FcChar8* value = nullptr;
    if (FcPatternGetString(found, FC_FILE, 0, &value) == FcResultMatch)
        match.File = reinterpret_cast<const char*>(value);
    int index = 0;
    FcPatternGetInteger(found, FC_INDEX, 0, &index);
    match.Index = index;
    for (int i = 0; FcPatternGetString(found, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        match.Families.emplace_back(reinterpret_cast<const char*>(value));
    // The strings read above belong to this pattern; they have been copied into match by now.
    FcPatternDestroy(found);
    return match;
}

// The face that shows a character the given face lacks: the first of fontconfig's choices
// for the face's family, weight and slant that holds it. Remembered per face.
TFaceData* FallbackFace(TFaceData& face, uint32_t ch, int32_t weight, bool italic) {
    // The set of installed fonts has changed since these choices were made, so both lists are
    // dropped together, remembered failures included.
    if (face.FallbackGeneration != FontSetGeneration()) {
        face.Fallbacks.clear();
        face.FallbackFaces.clear();
        face.FallbackGeneration = FontSetGeneration();
    }
    const auto known = face.Fallbacks.find(ch);
    if (known != face.Fallbacks.end()) return known->second;
    // A face that already stands in for this one mostly holds the neighbours too.
    for (TFaceData* data : face.FallbackFaces)
        if (data->GlyphOf(ch) != 0) return face.Fallbacks[ch] = data;

    FcPattern* pattern = MakeFacePattern(face.Family.c_str(), weight > 0 ? weight : 400, italic,
                                         [&](FcCharSet* wanted) {
                                             FcCharSetAddChar(wanted, ch);
                                             return true;
                                         });
    FcResult result = FcResultNoMatch;
    // Trimming is on: faces that add no characters to those before them are left out of the list,
    // which keeps the walk short.
    FcFontSet* sorted = FcFontSort(FontConfig(), pattern, FcTrue, nullptr, &result);
    FcPatternDestroy(pattern);
    TFaceData* found = nullptr;
    for (int i = 0; sorted && i < sorted->nfont && !found; ++i) {
        FcCharSet* coverage = nullptr;
        // The coverage recorded by fontconfig is tested first because it needs no font file to be
        // opened.
        if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &coverage) != FcResultMatch ||
            !FcCharSetHasChar(coverage, ch))
            continue;
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch) continue;
        FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
        TFaceData* data = AcquireFace(reinterpret_cast<const char*>(file), index);
        // The opened face must confirm the glyph itself. Symbol faces are passed over, since their
        // codes are treated as byte values here rather than as characters.
        if (data && data != &face && !data->SymbolCmap && data->GlyphOf(ch) != 0) found = data;
    }
    if (sorted) FcFontSetDestroy(sorted);
    if (found) face.FallbackFaces.push_back(found);
    // A null result is stored as well, so a character that no face holds is searched for only once
    // per font set.
    return face.Fallbacks[ch] = found;
}

bool FaceCovers(const TFaceData& face, int32_t charSet) {
    return std::find(face.CharSets.begin(), face.CharSets.end(), charSet) != face.CharSets.end();
}

// Font tables are big-endian: bytes 0x01 0x02 read as 258. The caller makes sure that both bytes
// lie inside the data.
uint16_t ReadU16(const std::vector<uint8_t>& data, size_t at) {
    return static_cast<uint16_t>((data[at] << 8) | data[at + 1]);
}

// Pairs of a kern table (the Windows form, version 0) in font units between glyphs.
bool ReadKernTable(const TFaceData& face, std::map<std::pair<uint32_t, uint32_t>, int32_t>& out) {
    FT_ULong length = 0;
    // Without a buffer FreeType only reports the table's length; the second call below fetches the
    // bytes.
    if (FT_Load_Sfnt_Table(face.Face, TTAG_kern, 0, nullptr, &length) != 0 || length < 4)
        return false;
    std::vector<uint8_t> data(length);
    if (FT_Load_Sfnt_Table(face.Face, TTAG_kern, 0, data.data(), &length) != 0) return false;
    if (ReadU16(data, 0) != 0) return false; // the Apple form is left to GPOS
    const uint16_t tables = ReadU16(data, 2);
    size_t at = 4;
    bool any = false;
    // Each subtable starts with six bytes: version, length and coverage. The format sits in the
    // high byte of the coverage, the flags in its low bits.
    for (uint16_t t = 0; t < tables && at + 6 <= data.size(); ++t) {
        const uint16_t subLength = ReadU16(data, at + 2);
        const uint16_t coverage = ReadU16(data, at + 4);
        const bool horizontal = (coverage & 1) != 0, minimum = (coverage & 2) != 0;
        const bool crossStream = (coverage & 4) != 0;
        const int format = coverage >> 8;
        if (format == 0 && horizontal && !minimum && !crossStream && at + 14 <= data.size()) {
            // The pair count follows the header, then three search fields that are not needed
            // here; the pairs begin 14 bytes in, six bytes each: left glyph, right glyph, amount.
            const uint16_t pairs = ReadU16(data, at + 6);
            size_t p = at + 14;
            for (uint16_t i = 0; i < pairs && p + 6 <= data.size(); ++i, p += 6) {
                // The amount is signed: 0xFFB0 means -80 units.
                const auto value = static_cast<int16_t>(ReadU16(data, p + 4));
                // Amounts for the same pair in several subtables add up.
                out[{ReadU16(data, p), ReadU16(data, p + 2)}] += value;
                any = true;
            }
            // Tables over 64 KiB overflow the 16-bit length: the pairs end the walk.
            at = p;
        } else {
            // A length shorter than the header cannot lead to a next subtable, and a zero would
            // keep the walk in place.
            if (subLength < 6) break;
            at += subLength;
        }
    }
    // False sends UnitPairs on to the GPOS table.
    return any;
}

// Built on first use and kept with the face. The scale is set to the units per em, so HarfBuzz
// reports positions in font units, comparable with AdvanceUnits and with the kern table.
hb_font_t* HarfBuzzFont(TFaceData& face) {
    if (face.HbFont) return face.HbFont;
    hb_blob_t* blob = hb_blob_create_from_file(face.FileName.c_str());
    face.HbFace = hb_face_create(blob, static_cast<unsigned>(face.Index));
    // The HarfBuzz face keeps its own reference to the file's data.
    hb_blob_destroy(blob);
    face.HbFont = hb_font_create(face.HbFace);
    hb_ot_font_set_funcs(face.HbFont);
    hb_font_set_scale(face.HbFont, face.UnitsPerEm, face.UnitsPerEm);
    return face.HbFont;
}

// Pair adjustments of the GPOS kern feature between the candidate characters. One shaping
// run per first character alternates it with every candidate, so that the advance of each
// occurrence of the first character carries its pair with the character after it.
void ReadGposPairs(TFaceData& face, const std::vector<uint32_t>& chars,
                   std::map<std::pair<uint32_t, uint32_t>, int32_t>& out) {
    // This call comes first because it also creates face.HbFace, which the lookup queries below
    // use.
    hb_font_t* font = HarfBuzzFont(face);
    const hb_tag_t kern = HB_TAG('k', 'e', 'r', 'n');
    const hb_tag_t features[] = {kern, HB_TAG_NONE};
    hb_set_t* lookups = hb_set_create();
    hb_ot_layout_collect_lookups(face.HbFace, HB_OT_TAG_GPOS, nullptr, nullptr, features, lookups);
    hb_set_t* covered = hb_set_create();
    for (hb_codepoint_t lookup = HB_SET_VALUE_INVALID; hb_set_next(lookups, &lookup);) {
        // Only the input glyphs of each lookup are collected, meaning those it can act on.
        hb_ot_layout_lookup_collect_glyphs(face.HbFace, HB_OT_TAG_GPOS, lookup, nullptr, covered,
                                           nullptr, nullptr);
    }
    // Characters that no kern lookup touches are dropped early, since the work grows with the
    // square of the count: 200 candidates mean 200 runs of 400 characters.
    std::vector<uint32_t> candidates;
    for (uint32_t ch : chars) {
        if (hb_set_has(covered, face.GlyphOf(ch))) candidates.push_back(ch);
    }
    hb_set_destroy(covered);
    hb_set_destroy(lookups);
    if (candidates.empty()) return;

    // Ligatures, alternates and compositions would merge or replace glyphs and upset the fixed
    // two-glyph step by which results are read back. They are off for the whole buffer.
    const hb_feature_t off[] = {{HB_TAG('l', 'i', 'g', 'a'), 0, 0, ~0u},
                                {HB_TAG('c', 'l', 'i', 'g'), 0, 0, ~0u},
                                {HB_TAG('c', 'a', 'l', 't'), 0, 0, ~0u},
                                {HB_TAG('r', 'l', 'i', 'g'), 0, 0, ~0u},
                                {HB_TAG('c', 'c', 'm', 'p'), 0, 0, ~0u}};
    hb_buffer_t* buffer = hb_buffer_create();
    for (uint32_t first : candidates) {
        hb_buffer_clear_contents(buffer);
        for (uint32_t second : candidates) {
            hb_buffer_add(buffer, first, 0);
            hb_buffer_add(buffer, second, 0);
        }
        // Clearing the buffer also resets its content type, so this is set again in each round,
        // before script and language are guessed from the characters.
        hb_buffer_set_content_type(buffer, HB_BUFFER_CONTENT_TYPE_UNICODE);
        hb_buffer_guess_segment_properties(buffer);
        hb_buffer_set_direction(buffer, HB_DIRECTION_LTR);
        hb_shape(font, buffer, off, std::size(off));
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
        if (count != 2 * candidates.size()) continue; // something merged: no pairs trusted
        const uint32_t firstGlyph = face.GlyphOf(first);
        const int32_t firstAdvance = face.AdvanceUnits(firstGlyph);
        // Entry 2*i is the first character standing before candidate i. With candidates A and V,
        // the run for A is A A A V, and glyph 2 carries the pair A-V: a shaped advance of 1090
        // against a plain one of 1200 gives -110.
        for (size_t i = 0; i < candidates.size(); ++i) {
            if (info[2 * i].codepoint != firstGlyph) continue;
            // A font may also move the second glyph instead of narrowing the first, so its offset
            // is counted in.
            const int32_t amount = pos[2 * i].x_advance - firstAdvance + pos[2 * i + 1].x_offset;
            if (amount != 0) out[{firstGlyph, face.GlyphOf(candidates[i])}] = amount;
        }
    }
    hb_buffer_destroy(buffer);
}

// Kerning in font units between the byte codes of a code page, from the kern table or, if that
// gives no pairs, from GPOS. Glyph pairs are translated back to bytes, and the sorted list is
// cached on the face for every size to use.
const std::vector<TKerningPair>& UnitPairs(TFaceData& face, uint32_t codePage) {
    // A symbol face reads bytes as its own codes whatever the code page, so one entry serves all
    // of them.
    const uint32_t key = face.SymbolCmap ? 1 : codePage;
    auto it = face.KerningByCodePage.find(key);
    if (it != face.KerningByCodePage.end()) return it->second;

    // The byte codes each glyph stands for, and the characters to try.
    std::map<uint32_t, std::vector<uint16_t>> bytesOfGlyph;
    std::vector<uint32_t> chars;
    for (int b = 32; b < 256; ++b) {
        const uint32_t ch = face.SymbolCmap ? uint32_t(b) : ByteTable(codePage)[b];
        if (ch == 0xFFFD) continue;
        const uint32_t glyph = face.GlyphOf(ch);
        if (glyph == 0) continue;
        // Several bytes can share one glyph, for example a space and a no-break space, so each
        // glyph keeps a list.
        bytesOfGlyph[glyph].push_back(static_cast<uint16_t>(b));
        chars.push_back(ch);
    }
    std::map<std::pair<uint32_t, uint32_t>, int32_t> glyphPairs;
    if (!ReadKernTable(face, glyphPairs)) ReadGposPairs(face, chars, glyphPairs);

    std::vector<TKerningPair> pairs;
    for (const auto& [glyphs, amount] : glyphPairs) {
        // Amounts summed over several subtables can cancel out.
        if (amount == 0) continue;
        auto first = bytesOfGlyph.find(glyphs.first);
        auto second = bytesOfGlyph.find(glyphs.second);
        if (first == bytesOfGlyph.end() || second == bytesOfGlyph.end()) continue;
        // Every byte of the first glyph is combined with every byte of the second: two bytes
        // before one give two pairs.
        for (uint16_t a : first->second)
            for (uint16_t b : second->second)
                pairs.push_back({a, b, amount});
    }
    // The pairs arrive in glyph order; sorting puts them in order of byte codes.
    std::sort(pairs.begin(), pairs.end(), [](const TKerningPair& x, const TKerningPair& y) {
        return x.First != y.First ? x.First < y.First : x.Second < y.Second;
    });
    return face.KerningByCodePage.emplace(key, std::move(pairs)).first->second;
}

} // namespace

// Tries the requested face, then a face covering the requested character set, then the default
// sans-serif. The result is never null, but its face_ is when all three fail.
std::shared_ptr<TGdiFont> TGdiFont::Create(const TLogFont& request) {
    std::shared_ptr<TGdiFont> font(new TGdiFont());
    font->request_ = request;
    font->askedFace_ = request.DocumentFace.empty() ? request.FaceName : request.DocumentFace;
    // GDI face names hold at most 31 characters besides the terminator.
    const std::string face = request.FaceName.substr(0, 31);
    const int32_t weight = request.Weight > 0 ? request.Weight : 400;

    TMatch match = MatchFont(face, weight, request.Italic, -1);
    TFaceData* data = match.File.empty() ? nullptr : AcquireFace(match.File, match.Index);
    const int32_t cs = request.CharSet;
    // These three values do not name a script that a face could lack, so they never cause a
    // replacement.
    const bool specificSet = cs != kAnsiCharset && cs != kDefaultCharset && cs != kSymbolCharset;
    if (data && specificSet && !FaceCovers(*data, cs)) {
        // The face lacks the script asked for: another face that has it is used instead.
        TMatch other = MatchFont("", weight, request.Italic, cs);
        TFaceData* otherData = other.File.empty() ? nullptr : AcquireFace(other.File, other.Index);
        // The nearest match may still lack the script; then the first face is kept.
        if (otherData && FaceCovers(*otherData, cs)) {
            match = std::move(other);
            data = otherData;
        }
    }
    if (!data) {
        match = MatchFont("", weight, request.Italic, -1);
        data = match.File.empty() ? nullptr : AcquireFace(match.File, match.Index);
    }
    if (!data) {
        // No font at all on this machine: nothing can be drawn, widths stay 0.
        font->faceName_ = face;
        return font;
    }
    font->face_ = data;

    // The requested name is reported only when the match has that family or its metric twin;
    // otherwise the font goes by the family really in use.
    const std::string_view twin = MetricTwinOf(face);
    const bool sameFamily =
        std::any_of(match.Families.begin(), match.Families.end(), [&](const std::string& f) {
            return SameFaceName(f, face) || (!twin.empty() && SameFaceName(f, twin));
        });
    font->faceName_ = sameFamily && !face.empty() ? face : data->Family;
    font->Measure(data);
    return font;
}

// Derives scales and text metrics from request_ and the face. A negative height gives the em, a
// positive one the whole cell of Windows ascent plus descent.
void TGdiFont::Measure(TFaceData* data) {
    const TLogFont& request = request_;
    const int32_t weight = request.Weight > 0 ? request.Weight : 400;
    const int32_t cs = request.CharSet;
    const double cell = data->WinAscent + data->WinDescent;
    const double upem = data->UnitsPerEm;
    TTextMetric& tm = metrics_;
    int32_t height = request.Height;
    if (height == 0) height = 16; // the default request is a 16-pixel cell
    // With 2048 units per em, ascent 1854 and descent 434, a height of -16 scales by 1/128: ascent
    // 14, descent 3, cell 17 and internal leading 1.
    if (height < 0) {
        const int32_t em = -height;
        emPixels_ = em;
        yScale_ = em / upem;
        tm.Ascent = RoundHalfUp(data->WinAscent * yScale_);
        tm.Descent = RoundHalfUp(data->WinDescent * yScale_);
        tm.Height = tm.Ascent + tm.Descent;
        tm.InternalLeading = tm.Height - em;
    } else {
        // For the same face a height of 16 means a cell of 2288 units, so the em is about 14.32
        // pixels. The ascent rounds to 13 and the descent takes the remaining 3, so the two always
        // add up to the height asked for.
        emPixels_ = height * upem / cell;
        yScale_ = height / cell;
        tm.Ascent = RoundHalfUp(data->WinAscent * yScale_);
        tm.Descent = height - tm.Ascent;
        tm.Height = height;
        tm.InternalLeading = height - RoundHalfUp(emPixels_);
    }
    // HheaDescender is negative below the baseline, so subtracting it adds the descent. The part
    // of the line gap already contained in a taller Windows cell is then taken off, and the
    // leading never falls below 0.
    const double hheaHeight = data->HheaAscender - data->HheaDescender;
    tm.ExternalLeading =
        std::max(0, RoundHalfUp((data->HheaLineGap - (cell - hheaHeight)) * yScale_));

    const double naturalAverage = data->AvgCharWidth * yScale_;
    // A requested average width stretches or narrows all advances by its ratio to the natural
    // average.
    if (request.Width > 0 && naturalAverage > 0) xScale_ = request.Width / naturalAverage;
    // Bold is imitated only when 600 or more is asked of a lighter face that is not marked bold,
    // and it makes each character one pixel wider, as CharWidthW also counts.
    simulatedBold_ = weight >= 600 && data->WeightClass < 600 && !data->Bold;
    simulatedItalic_ = request.Italic && !data->Italic;
    const int32_t extra = simulatedBold_ ? 1 : 0;
    tm.AveCharWidth = request.Width > 0 ? request.Width : ScaleX(data->AvgCharWidth) + extra;
    tm.MaxCharWidth = ScaleX(data->MaxAdvance) + extra;
    tm.Weight = simulatedBold_ ? weight : data->WeightClass;
    tm.Italic = request.Italic;
    tm.FirstChar = data->FirstChar;
    tm.LastChar = data->LastChar;
    tm.PitchAndFamily = data->PitchAndFamily;
    if (data->SymbolCmap)
        tm.CharSet = kSymbolCharset;
    else if (cs != kDefaultCharset && cs != kSymbolCharset && FaceCovers(*data, cs))
        tm.CharSet = cs;
    else
        tm.CharSet = data->CharSets.empty() ? kAnsiCharset : data->CharSets.front();
}

// Line heights at a given em, independent of the font's own request. They come from the horizontal
// header rather than the Windows metrics: ascent 1854, descent 434 and gap 67 at em 20 and 2048
// units give 18, 4 and 1.
TLineHeights TGdiFont::LineHeightsAtEm(int32_t em) const {
    TLineHeights heights;
    const TFaceData* data = face_;
    if (!data || em <= 0 || data->UnitsPerEm <= 0) return heights;
    int32_t ascent = data->HheaAscender, descent = -data->HheaDescender, gap = data->HheaLineGap;
    if (ascent + descent <= 0) {
        // A header without heights: the Windows metrics, which every face has.
        ascent = data->WinAscent;
        descent = data->WinDescent;
        gap = 0;
    }
    const double scale = static_cast<double>(em) / data->UnitsPerEm;
    heights.Ascent = std::max(0, RoundHalfUp(ascent * scale));
    heights.Descent = std::max(0, RoundHalfUp(descent * scale));
    heights.LineGap = std::max(0, RoundHalfUp(gap * scale));
    return heights;
}

TGdiFont::~TGdiFont() = default;

// The accessors return references, so a static empty string stands in when there is no face.
const std::string& TGdiFont::FileFamily() const {
    static const std::string none;
    return face_ ? face_->Family : none;
}
const std::string& TGdiFont::FileName() const {
    static const std::string none;
    return face_ ? face_->FileName : none;
}
int32_t TGdiFont::FileIndex() const {
    return face_ ? face_->Index : 0;
}
bool TGdiFont::IsSymbolFont() const {
    return face_ && face_->SymbolCmap;
}

// Both scales are applied before a single rounding: 1139 units at 1/128 give 9 pixels, and 4 when
// narrowed to half.
int32_t TGdiFont::ScaleX(int32_t units) const {
    return RoundHalfUp(units * yScale_ * xScale_);
}

uint32_t TGdiFont::GlyphOf(char32_t ch) const {
    return ShownGlyph(ch);
}

uint32_t TGdiFont::ShownGlyph(char32_t ch) const {
    if (!face_) return 0;
    const uint32_t glyph = face_->GlyphOf(ch);
    if (glyph != 0 || ch < 0xE000 || ch > 0xF8FF) return glyph;
    const char16_t standIn = PrivateUseStandIn(askedFace_, ch);
    return standIn ? face_->GlyphOf(standIn) : 0;
}

const TGdiFont& TGdiFont::FontFor(char32_t ch) const {
    if (!face_ || ch < 0x20 || (ch >= 0x7F && ch < 0xA0) || (ch >= 0xD800 && ch < 0xE000) ||
        face_->GlyphOf(ch) != 0)
        return *this;
    if (TFaceData* other = FallbackFace(*face_, ch, request_.Weight, request_.Italic))
        return FallbackFont(other);
    const char16_t standIn = ch >= 0xE000 && ch <= 0xF8FF ? PrivateUseStandIn(askedFace_, ch) : 0;
    if (!standIn || face_->GlyphOf(standIn) != 0) return *this;
    TFaceData* other = FallbackFace(*face_, standIn, request_.Weight, request_.Italic);
    return other ? FallbackFont(other) : *this;
}

// One font per fallback face, made on first use and owned by this font, so the reference lasts as
// long as this font does.
const TGdiFont& TGdiFont::FallbackFont(TFaceData* other) const {
    std::shared_ptr<TGdiFont>& fallback = fallbacks_[other];
    if (!fallback) {
        fallback.reset(new TGdiFont());
        fallback->request_ = request_;
        fallback->request_.FaceName = other->Family;
        fallback->request_.CharSet = kDefaultCharset;
        fallback->request_.Width = 0;
        // The same em: a cell height asks for the em this font has.
        if (request_.Height >= 0) fallback->request_.Height = -std::max(1, RoundHalfUp(emPixels_));
        fallback->face_ = other;
        fallback->faceName_ = other->Family;
        fallback->askedFace_ = askedFace_;
        fallback->Measure(other);
        // The requested width was cleared above because it would be measured against the other
        // face's average; this font's own stretch is carried over instead.
        fallback->xScale_ = xScale_;
    }
    return *fallback;
}

int32_t TGdiFont::CharWidthW(char16_t ch) const {
    if (!face_) return 0;
    // A character without a glyph is drawn (and measured) with the missing-glyph box.
    return ScaleX(face_->AdvanceUnits(ShownGlyph(ch))) + (simulatedBold_ ? 1 : 0);
}

void TGdiFont::CharWidthsAnsi(uint32_t codePage, std::span<int32_t, 256> widths) const {
    if (!face_) {
        std::fill(widths.begin(), widths.end(), 0);
        return;
    }
    const auto& table = ByteTable(codePage);
    for (int b = 0; b < 256; ++b)
        widths[b] = CharWidthW(face_->SymbolCmap ? char16_t(b) : table[b]);
}

// The unrounded advance at any em size, for layouts that add up fractions: 1139 units of 2048 at
// em 12 give about 6.67. The extra pixel of imitated bold is not included.
double TGdiFont::CharAdvance(char16_t ch, double emPixels) const {
    if (!face_ || face_->UnitsPerEm <= 0) return 0;
    return face_->AdvanceUnits(ShownGlyph(ch)) * emPixels / face_->UnitsPerEm * xScale_;
}

void TGdiFont::CharAdvancesAnsi(uint32_t codePage, double emPixels,
                                std::span<double, 256> advances) const {
    if (!face_) {
        std::fill(advances.begin(), advances.end(), 0.0);
        return;
    }
    const auto& table = ByteTable(codePage);
    for (int b = 0; b < 256; ++b)
        advances[b] = CharAdvance(face_->SymbolCmap ? char16_t(b) : table[b], emPixels);
}

std::u16string TGdiFont::DecodeAnsi(uint32_t codePage, std::string_view bytes) const {
    std::u16string text;
    if (face_ && face_->SymbolCmap) {
        text.reserve(bytes.size());
        // Going through uint8_t avoids sign extension: where char is signed, byte 0xB7 would
        // otherwise become 0xFFB7.
        for (char c : bytes)
            text.push_back(static_cast<uint8_t>(c));
        return text;
    }
    return AnsiToWide(codePage, bytes);
}

// Shapes one run of a text and returns its glyphs in visual order, left to right even for a
// right-to-left run. Clusters are indexes into the whole text, not into the run. An empty run or
// one reaching past the end gives no glyphs.
std::vector<TShapedGlyph> TGdiFont::Shape(std::u16string_view text, size_t start, size_t length,
                                          bool rightToLeft) const {
    std::vector<TShapedGlyph> out;
    if (!face_ || length == 0 || start + length > text.size()) return out;
    hb_buffer_t* buffer = hb_buffer_create();
    // The whole text is passed along with the run's bounds, so that letters at its edges take the
    // joining forms their neighbours call for.
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()),
                        static_cast<int>(text.size()), static_cast<unsigned>(start),
                        static_cast<int>(length));
    hb_buffer_guess_segment_properties(buffer);
    // Set after the guess, which would otherwise choose a direction from the script.
    hb_buffer_set_direction(buffer, rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    // Kerning stays the layout's (pairs of the font's kern table, on bytes only).
    const hb_feature_t features[] = {{HB_TAG('k', 'e', 'r', 'n'), 0, 0, ~0u}};
    hb_shape(HarfBuzzFont(*face_), buffer, features, std::size(features));
    unsigned count = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buffer, &count);
    const double sx = yScale_ * xScale_;
    out.reserve(count);
    // Advances are rounded to whole pixels while offsets keep their fractions. HarfBuzz counts y
    // upwards and the canvas downwards, hence the minus; the horizontal stretch does not apply to
    // y.
    for (unsigned i = 0; i < count; ++i)
        out.push_back({info[i].codepoint, info[i].cluster, RoundHalfUp(pos[i].x_advance * sx),
                       pos[i].x_offset * sx, -pos[i].y_offset * yScale_});
    hb_buffer_destroy(buffer);
    return out;
}

std::vector<TKerningPair> TGdiFont::KerningPairs(uint32_t codePage) const {
    std::vector<TKerningPair> pairs;
    if (!face_) return pairs;
    // Each pair is copied, because the cached list stays in font units for other sizes. Small
    // amounts can round to 0 and still remain in the list: -20 units at 1/128 do.
    for (TKerningPair pair : UnitPairs(*face_, codePage)) {
        // Scaled and rounded as advances are, so a pair never disagrees with the widths.
        pair.Amount = ScaleX(pair.Amount);
        pairs.push_back(pair);
    }
    return pairs;
}

// The raw bytes of one font table named by its four-character tag; a tag of another length, an
// absent table or a failed read gives an empty result.
std::vector<uint8_t> TGdiFont::FontData(std::string_view tag) const {
    std::vector<uint8_t> data;
    if (!face_ || tag.size() != 4) return data;
    const FT_ULong t = FT_MAKE_TAG(tag[0], tag[1], tag[2], tag[3]);
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face_->Face, t, 0, nullptr, &length) != 0) return data;
    data.resize(length);
    if (FT_Load_Sfnt_Table(face_->Face, t, 0, data.data(), &length) != 0) data.clear();
    return data;
}

// Created once and kept with the face, which also holds the FreeType face that cairo goes on
// using. Hinting and embedded bitmaps are off, so the drawn outlines scale evenly, like the
// advances computed here.
void* TGdiFont::CairoFontFace() const {
    if (!face_) return nullptr;
    if (!face_->CairoFace) {
        face_->CairoFace = cairo_ft_font_face_create_for_ft_face(
            face_->Face, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP);
    }
    return face_->CairoFace;
}

} // namespace vel::gdi
