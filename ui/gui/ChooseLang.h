#pragma once
// The language chooser: the recently used languages first, a double line, then every
// language the system names; entries a spellchecker covers carry the spelling glyph.

#include "ui/gui/Forms.h"

#include <QColor>
#include <QCursor>
#include <QFont>
#include <QIcon>

#include <cstdint>
#include <string>

class QPainter;

namespace vel {

// Options of ChooseLanguage.
inline constexpr uint8_t kOfferNoLanguage = 1; // the "<none>" entry (id 1024)
inline constexpr uint8_t kReportUnchanged = 2; // OK counts even when the language stayed

// Paints a language entry: background, the spelling glyph when a checker covers the
// language, the name; with underline a double line closes the recent-languages group.
void DrawLangItem(QPainter& painter, uint32_t language, const QRect& rect, bool underline,
                  const QColor& background, const QColor& text);

// The spelling glyph as a menu image, for a language a spellchecker covers; a null icon
// for any other.
QIcon LanguageItemIcon(uint32_t language, const QColor& background);

class TChooseLangForm : public TStdDlgForm {
public:
    TChooseLangForm(uint32_t language, int32_t helpTopic, uint8_t options);

    QListWidget* LangLstBx = nullptr;
    uint32_t Language;
    uint8_t Options;

    void DlgButtonClick(QObject* sender) override;
    int32_t RecentCount() const { return recentCount_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddItem(uint32_t language);
    int32_t recentCount_ = 0;
};

// Shows the chooser; true when the user confirmed with OK and the language changed (or the
// options have kReportUnchanged), and then language holds the choice.
bool ChooseLanguage(uint32_t& language, uint8_t options, const std::string& caption,
                    int32_t helpTopic);

// A font's character set for a language (none when the language has no code page).
void SetFontCharsetForLanguage(int32_t& charset, uint32_t language);
// The same for a Qt font. Qt has no character set on a font: it finds glyphs by script. So
// a font whose family lacks the writing system of the language's character set gets a
// family that has it right after its own, and text of that language then shows in that
// family rather than in whatever the fallback finds. A font that covers it stays as it is.
void SetFontCharsetForLanguage(QFont& font, uint32_t language);
// The control's own font takes the name; every child's font becomes Arial, and children
// that paint themselves (custom controls, marked with the property "custom") are then handled the
// same way with the name.
void SetControlTreeFontName(QWidget& control, const QString& fontName);
// Sets the control's cursor and shows it at once.
void SetControlCursor(QWidget& control, const QCursor& cursor);

} // namespace vel
