#pragma once
// The program's answers to what the Control Board's pages ask: the font, paragraph, language,
// columns, page settings and notes dialogs, the section break menu and the document preview.
// The Reveal formatting page's answers are in RevealPanelServices.cpp, the Sections page's in
// SectionPanelServices.cpp, the Styles page's in StylePanelServices.cpp.

#include "engine/ops/StyleEditRules.h"
#include "panels/PanelServices.h"

namespace vel {

class TProgramPanelServices final : public TPanelServices {
public:
    bool EditRevealFont(TCharFormat& format) override;
    bool EditRevealParagraph(TParFormat& format, const TPageSetup& setup, uint8_t mode) override;
    bool ChooseRevealLanguage(uint32_t& language) override;
    void RunRevealCommand(int32_t command) override;

    void EditSectionColumns(TDoc& doc) override;
    bool EditSectionPageSetup(TDoc& doc, TPageSetup& setup, const TDocRange& range,
                              int32_t startPage) override;
    int32_t EditSectionNoteSettings(TDoc& doc, int32_t kind, TNoteSettings& footnotes,
                                    TNoteSettings& endnotes,
                                    TCharFormat referenceFormats[2]) override;
    void ShowSectionBreakMenu(int32_t x, int32_t y) override;
    void PreviewSectionDocument(TDoc& doc) override;

    bool EditPageStyle(TStyle& style, TStyleList& sheet, uint8_t mode) override;
    void FinishPageStyleEdit(bool made) override;
    bool ImportPageStyles(TDoc& doc, TFormatStyleListInfo& request) override;

    // Bookmarks and index entries pages (BookmarkPanelServices.cpp).
    bool EditBookmarkName(TDoc& doc, std::u16string& name) override;
    bool EditIndexEntryInstruction(TDoc& doc, std::u16string& instruction) override;
    // Format Palette page (FormatPalettePanelServices.cpp).
    bool EditPaletteFont(TCharFormat& format) override;
    bool EditPaletteParagraph(TParFormat& format, const TPageSetup& setup) override;
    bool EditPaletteName(std::string& name, const std::string& caption,
                         const std::function<std::string(const std::string&)>& check) override;
    bool EditPaletteHotKey(int32_t& code, const std::string& caption) override;

private:
    // The key the style dialog took from another holder, until the change is made or dropped.
    THotKeyTakeover pendingStyleKey_;
};

// One object for the run; its only state is a style dialog's pending hot-key takeover.
TPanelServices& ProgramPanelServices();

} // namespace vel
