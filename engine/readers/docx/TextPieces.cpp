#include "engine/readers/docx/TextPieces.h"

#include "core/Languages.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"

#include <algorithm>

namespace vel {

std::vector<TTextPiece> SplitTextByCodePage(std::u16string_view text) {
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
    std::vector<int32_t> ends;
    std::vector<uint32_t> pages;
    UnmappedSpecials = true;
    WideToAnsiRuns(text, ends, pages);
    UnmappedSpecials = false;
    size_t start = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        TTextPiece& piece = out.emplace_back();
        piece.End = std::clamp<size_t>(static_cast<size_t>(ends[i]), start, text.size());
        piece.Page = pages[i];
        piece.Lossy = piece.Page == NoCodePage;
        if (!piece.Lossy)
            piece.Bytes =
                WideToAnsi(piece.Page, text.substr(start, piece.End - start), &piece.Lossy);
        start = piece.End;
    }
    return out;
}

int32_t FontForPiece(TFontManager* fonts, int32_t font, const TTextPiece& piece) {
    if (piece.Lossy) return -1;
    if (!fonts || !fonts->GetRegFont(font)) return font;
    const int32_t charset = fonts->GetFontCharset(font);
    const uint32_t fontPage = charset == SYMBOL_CHARSET ? 1252 : CharsetToCodePage(charset);
    if (fontPage == piece.Page) return font;
    // ASCII reads the same in every code page: the font keeps its own character set
    if (std::all_of(piece.Bytes.begin(), piece.Bytes.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return font;
    return fonts->GetCharsetVariant(fonts->GetRegFont(font)->FontId, CodePageToCharset(piece.Page));
}

} // namespace vel
