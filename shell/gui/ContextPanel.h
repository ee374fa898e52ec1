#pragma once
// TContextPanel: the panel on the status bar that tells how many instances of the selected
// word the active document has while they are highlighted (shell/StatusBar.h decides its
// text and place). Its hypertext box links to selecting them all, the highlighting's options
// menu, help and closing; resting on the first link shows all instances selected for a while.

#include <QWidget>

#include <functional>
#include <string>

class QMenu;

namespace vel {

class TDoc;
class THyperBox;
struct THyperLink;

class TContextPanel : public QWidget {
public:
    explicit TContextPanel(QWidget* statusBar);

    // Shows the document's instances (nullptr: none), sized to hold its text on one line;
    // hidden when there is nothing to tell. The caller places it (Place).
    void Refresh(TDoc* document);
    // Puts the shown panel at x, as wide as it asks or as `width` when that is given.
    void Place(int32_t left, int32_t width, int32_t barHeight);
    // The width the text needs; 0 while hidden.
    int32_t WantedWidth() const { return text_.empty() ? 0 : boxWidth_ + 2; }
    const std::string& Text() const { return text_; }
    THyperBox* Box() const { return box_; }

    // The popup menu of a name ("SELINSTANCES"), from the main window.
    std::function<QMenu*(const std::string& name)> Menu;
    // Asked before a hint is shown, so that a pending interface update is carried out.
    std::function<void()> BeforeHint;
    // The application has the focus: only then does resting on the first link preview.
    std::function<bool()> ApplicationActive;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void LinkClicked(const THyperLink& link, QPoint point);
    void HotLinkChanged();
    void EndPreview();

    QWidget* clip_ = nullptr; // the inside of the frame: the box may reach past it
    THyperBox* box_ = nullptr;
    TDoc* document_ = nullptr;
    std::string text_;
    int32_t boxWidth_ = 0;
    bool previewing_ = false; // this panel asked the document for the temporary highlight
};

} // namespace vel
