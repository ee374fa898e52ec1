#include "engine/readers/docx/TextPieces.h"

#include "core/Languages.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"

#include <algorithm>

namespace vel {

namespace {

bool PageHolds(uint32_t page, char16_t c) {
    bool lossy = false;
    const std::string bytes = WideToAnsi(page, std::u16string_view(&c, 1), &lossy);
    return !lossy && (bytes.size() == 1 || (IsDoubleByteCodePage(page) && bytes.size() == 2));
}

} // namespace

std::vector<TTextPiece> SplitTextByCodePage(std::u16string_view text, uint32_t fontPage) {
    std::vector<TTextPiece> out;
    if (text.empty()) return out;
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x20 && c < 0x7F; })) {
        static const uint32_t asciiPage = CodePageForChar(u'a', NoCodePage);
        TTextPiece& piece = out.emplace_back();
        piece.End = text.size();
        piece.Page = asciiPage;
        piece.Bytes.resize(text.size());
        std::transform(text.begin(), text.end(), piece.Bytes.begin(),
                       [](char16_t c) { return static_cast<char>(c); });
        return out;
    }
    std::vector<uint32_t> pages(text.size());
    UnmappedSpecials = true;
    for (size_t i = 0; i < text.size(); ++i)
        pages[i] = CodePageForChar(text[i], NoCodePage);
    UnmappedSpecials = false;
    // A text of one run was in one font, so in one character set: the characters of single-
    // byte pages all take the first page that holds every one of them (the font's own
    // first), as a character such as "\u00FD" is in the Central European set as much as in
    // the Western one.
    std::vector<uint32_t> candidates;
    if (fontPage != NoCodePage && !IsDoubleByteCodePage(fontPage)) candidates.push_back(fontPage);
    auto singleByte = [&](size_t i) {
        return text[i] >= 0x80 && pages[i] != NoCodePage && !IsDoubleByteCodePage(pages[i]);
    };
    for (size_t i = 0; i < text.size(); ++i)
        if (singleByte(i) &&
            std::find(candidates.begin(), candidates.end(), pages[i]) == candidates.end())
            candidates.push_back(pages[i]);
    for (const uint32_t page : candidates) {
        bool all = true;
        for (size_t i = 0; i < text.size() && all; ++i)
            all = !singleByte(i) || pages[i] == page || PageHolds(page, text[i]);
        if (!all) continue;
        // (and ASCII with them, which reads the same in every page: the run stays whole)
        for (size_t i = 0; i < text.size(); ++i)
            if (singleByte(i) || text[i] < 0x80) pages[i] = page;
        break;
    }
    // A character its page does not hold after all (the table gives U+02DA to 1252, which
    // has no such character) is stored as itself, not the run around it.
    for (size_t start = 0; start < text.size();) {
        size_t end = start + 1;
        while (end < text.size() && pages[end] == pages[start])
            ++end;
        bool lossy = false;
        if (pages[start] != NoCodePage && end - start > 1)
            WideToAnsi(pages[start], text.substr(start, end - start), &lossy);
        if (lossy)
            for (size_t i = start; i < end; ++i)
                if (text[i] >= 0x80 && !PageHolds(pages[i], text[i])) pages[i] = NoCodePage;
        start = end;
    }
    for (size_t start = 0; start < text.size();) {
        size_t end = start + 1;
        while (end < text.size() && pages[end] == pages[start])
            ++end;
        TTextPiece& piece = out.emplace_back();
        piece.End = end;
        piece.Page = pages[start];
        piece.Lossy = piece.Page == NoCodePage;
        if (!piece.Lossy)
            piece.Bytes = WideToAnsi(piece.Page, text.substr(start, end - start), &piece.Lossy);
        start = end;
    }
    return out;
}

uint32_t FontCodePage(const TFontManager* fonts, int32_t font) {
    if (!fonts || !fonts->GetRegFont(font)) return NoCodePage;
    const int32_t charset = fonts->GetFontCharset(font);
    return charset == SYMBOL_CHARSET ? 1252 : CharsetToCodePage(charset);
}

int32_t FontForPiece(TFontManager* fonts, int32_t font, const TTextPiece& piece) {
    if (piece.Lossy) return -1;
    if (!fonts || !fonts->GetRegFont(font)) return font;
    if (FontCodePage(fonts, font) == piece.Page) return font;
    // ASCII reads the same in every code page: the font keeps its own character set
    if (std::all_of(piece.Bytes.begin(), piece.Bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return font;
    return fonts->GetCharsetVariant(fonts->GetRegFont(font)->FontId, CodePageToCharset(piece.Page));
}

} // namespace vel
