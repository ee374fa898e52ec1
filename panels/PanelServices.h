#pragma once
// What the Control Board's pages ask of the program's windows: dialogs on a fragment or a
// section, menus, confirmations and the document previewer. The pages call the installed
// service; the program's windows install the real one. Without it (headless tests, or before
// the windows exist) the recording default keeps every request and answers each as if the
// user had cancelled it.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TFormatStyleListInfo;
class TStyle;
class TStyleList;
struct TCharFormat;
struct TDocRange;
struct TNoteSettings;
struct TPageSetup;
struct TParFormat;

class TPanelServices {
public:
    virtual ~TPanelServices() = default;

    // Reveal formatting page.

    // The font dialog on a fragment's common format (mixed words undefined); true when the
    // user confirmed it, and `format` then holds the result.
    virtual bool EditRevealFont(TCharFormat& format) = 0;
    // The paragraph dialog on a fragment's common format, with the page setup at the caret;
    // mode 2 when a paragraph of the fragment is a heading, else 0.
    virtual bool EditRevealParagraph(TParFormat& format, const TPageSetup& setup, uint8_t mode) = 0;
    // The language chooser; true when the user confirmed another language.
    virtual bool ChooseRevealLanguage(uint32_t& language) = 0;
    // Runs a program command (the style dialog) for the page; a command that cannot run
    // says why.
    virtual void RunRevealCommand(int32_t command) = 0;

    // Sections page.
    // The Columns dialog on the caret's section, offering "This section" only.
    virtual void EditSectionColumns(TDoc& doc) = 0;
    // The Page Settings dialog on a copy of a section's page setup for the section's range,
    // opened on its margins (0) or paper (1) page; true on OK, with the setup chosen.
    virtual bool EditSectionPageSetup(TDoc& doc, TPageSetup& setup, const TDocRange& range,
                                      int32_t startPage) = 0;
    // The notes dialog in section mode on the settings, showing footnotes (kind 1) or
    // endnotes (2) first; 2 when they are to be applied.
    virtual int32_t EditSectionNoteSettings(TDoc& doc, int32_t kind, TNoteSettings& footnotes,
                                            TNoteSettings& endnotes,
                                            TCharFormat referenceFormats[2]) = 0;
    // The break-type menu at a screen point; its items run the commands 15650-15653.
    virtual void ShowSectionBreakMenu(int32_t x, int32_t y) = 0;
    // Shows a loaded, paginated scratch document in the preview window until it is closed.
    virtual void PreviewSectionDocument(TDoc& doc) = 0;

    // Styles page.
    // The style dialog on a working copy of one style of a request's sheet copy, in mode 1
    // (a new style) or 0 (modify); true when confirmed, and `style` then holds the result.
    // The dialog may change the document's list definitions; the caller takes those changes
    // into its request.
    virtual bool EditPageStyle(TStyle& style, TStyleList& sheet, uint8_t mode) = 0;
    // After a confirmed EditPageStyle: whether the style change was made. A hot key the user
    // took from another holder in the dialog leaves that holder only when it was.
    virtual void FinishPageStyleEdit(bool made) { (void)made; }
    // The import dialog into a request for the document; true when styles were imported.
    virtual bool ImportPageStyles(TDoc& doc, TFormatStyleListInfo& request) = 0;

    // Bookmarks and index entries pages.
    // The "Rename bookmark" dialog on a bookmark's name, checking the naming rules against
    // the document's other bookmarks; true on OK, with the new name (separators and quotes
    // made "_").
    virtual bool EditBookmarkName(TDoc& doc, std::u16string& name) = 0;
    // The "Modify Index Entry" dialog on an XE instruction; true on OK, with the new one.
    virtual bool EditIndexEntryInstruction(TDoc& doc, std::u16string& instruction) = 0;
    // Format Palette page.
    // The font and paragraph dialogs on an item's formats (any word may stay unset); true
    // when confirmed.
    virtual bool EditPaletteFont(TCharFormat& format) = 0;
    virtual bool EditPaletteParagraph(TParFormat& format, const TPageSetup& setup) = 0;
    // The name dialog under the caption; `check` gives the message that refuses a name ("" to
    // accept it), and a refused name keeps the dialog open. True on OK.
    virtual bool EditPaletteName(std::string& name, const std::string& caption,
                                 const std::function<std::string(const std::string&)>& check) = 0;
    // The hot-key dialog on a key code (0 none); true when the user chose a key or none.
    virtual bool EditPaletteHotKey(int32_t& code, const std::string& caption) = 0;
};

// Keeps the name of every request in order and answers Cancel (false, nothing chosen).
class TRecordingPanelServices : public TPanelServices {
public:
    std::vector<std::string> Requests;

    // Reveal formatting page.
    bool EditRevealFont(TCharFormat& format) override;
    bool EditRevealParagraph(TParFormat& format, const TPageSetup& setup, uint8_t mode) override;
    bool ChooseRevealLanguage(uint32_t& language) override;
    void RunRevealCommand(int32_t command) override;

    // Sections page.
    void EditSectionColumns(TDoc& doc) override;
    bool EditSectionPageSetup(TDoc& doc, TPageSetup& setup, const TDocRange& range,
                              int32_t startPage) override;
    int32_t EditSectionNoteSettings(TDoc& doc, int32_t kind, TNoteSettings& footnotes,
                                    TNoteSettings& endnotes,
                                    TCharFormat referenceFormats[2]) override;
    void ShowSectionBreakMenu(int32_t x, int32_t y) override;
    void PreviewSectionDocument(TDoc& doc) override;

    // Styles page.
    bool EditPageStyle(TStyle& style, TStyleList& sheet, uint8_t mode) override;
    bool ImportPageStyles(TDoc& doc, TFormatStyleListInfo& request) override;

    // Bookmarks and index entries pages.
    bool EditBookmarkName(TDoc& doc, std::u16string& name) override;
    bool EditIndexEntryInstruction(TDoc& doc, std::u16string& instruction) override;
    // Format Palette page.
    bool EditPaletteFont(TCharFormat& format) override;
    bool EditPaletteParagraph(TParFormat& format, const TPageSetup& setup) override;
    bool EditPaletteName(std::string& name, const std::string& caption,
                         const std::function<std::string(const std::string&)>& check) override;
    bool EditPaletteHotKey(int32_t& code, const std::string& caption) override;
};

// The installed service; the recording default when none was installed.
TPanelServices& PanelServices();
void SetPanelServices(TPanelServices* service); // nullptr restores the default
TRecordingPanelServices& DefaultPanelServices();

} // namespace vel
