#include "shell/gui/ContextPanel.h"

#include "core/Settings.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "panels/gui/HyperBox.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/DocDisp.h"
#include "shell/StatusBar.h"
#include "ui/gui/ShellServices.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMenu>
#include <QPainter>

#include <algorithm>

namespace vel {

namespace {

constexpr uint32_t BoxColour = 0xC0FFFF; // RGB(255, 255, 192) as the markup writes colours
const QColor FrameColour(208, 128, 128);
// Wide enough for any text of the panel on one line: its natural width is read from it.
constexpr int32_t MeasuringWidth = 100000;

} // namespace

TContextPanel::TContextPanel(QWidget* statusBar) : QWidget(statusBar) {
    setObjectName("ContextPanel");
    clip_ = new QWidget(this);
    box_ = new THyperBox(clip_);
    box_->Border = false;
    box_->Color = BoxColour;
    box_->VisibleLines = 1;
    box_->OnLinkClick = [this](const THyperLink& link, QPoint point) { LinkClicked(link, point); };
    box_->OnGetCursor = [](int32_t) { return Qt::PointingHandCursor; };
    box_->OnGetHint = [](THyperHint& hint, int32_t id, int32_t) {
        const bool enterSelects = (Options().Edit.EditFlags & efEnterSelectsInstances) != 0;
        const std::string help =
            id == clHelp ? GetCommandManager().GetHint(100000, true, true, false) : std::string();
        hint.Text = QString::fromStdString(ContextLinkHint(id, enterSelects, help));
        hint.Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    };
    box_->OnHotLinkChange = [this] { HotLinkChanged(); };
    box_->OnBeforeHint = [this] {
        if (BeforeHint) BeforeHint();
    };
    ApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    hide();
}

void TContextPanel::Refresh(TDoc* document) {
    if (document != document_) {
        // The document that was previewed may have been closed meanwhile.
        bool open = false;
        if (const TDocDispatcher* dispatcher = GetDocDispatcher())
            for (int32_t i = 0; i < dispatcher->DocumentCount() && !open; ++i)
                open = dispatcher->GetDocument(i) == document_;
        if (open)
            EndPreview();
        else
            previewing_ = false;
    }
    document_ = document;
    const std::string text = document ? ContextPanelText(ContextPanelStateOf(*document)) : "";
    if (text.empty()) {
        EndPreview();
        text_.clear();
        if (!isHidden()) hide();
        return;
    }
    if (text == text_) return;
    text_ = text;
    box_->Text = text;
    // The text's one-line width, then the narrowest of the box's widths that holds it.
    box_->PaintLocked = true;
    box_->LayoutText(MeasuringWidth);
    const int32_t margin = (MeasuringWidth - box_->Layout().Width()) / 2;
    const int32_t lineWidth = box_->Layout().Lines().empty() ? 0 : box_->Layout().Lines()[0].Width;
    boxWidth_ = ContextBoxWidth(lineWidth, margin);
    box_->PaintLocked = false;
    box_->resize(boxWidth_, box_->height());
    box_->LayoutText(boxWidth_);
}

void TContextPanel::Place(int32_t left, int32_t width, int32_t barHeight) {
    if (text_.empty()) return;
    // Below the bar's top line, framed; the box's one line centred in the frame.
    const int32_t height = std::max(3, barHeight - 1);
    setGeometry(left, 1, width, height);
    clip_->setGeometry(1, 1, std::max(1, width - 2), height - 2);
    const int32_t lineHeight = box_->LineHeight();
    constexpr int32_t topMargin = 4; // the box's line starts this far down
    box_->setGeometry(0, (height - 2 - lineHeight) / 2 - topMargin, boxWidth_,
                      lineHeight + 2 * topMargin);
    if (isHidden()) {
        show();
        raise(); // over the sections it may cover
    }
}

void TContextPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(255, 255, 192));
    painter.setPen(FrameColour);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

void TContextPanel::LinkClicked(const THyperLink& link, QPoint point) {
    TDoc* doc = document_;
    switch (link.Id) {
    case clSelectInstances:
        previewing_ = false; // the preview, if any, is what the selection becomes
        if (doc) doc->SelectHighlightedInstances();
        break;
    case clOptions:
        if (QMenu* menu = Menu ? Menu(CONTEXT_PANEL_MENU) : nullptr) {
            // Just left of the pointer, below the box.
            const QPoint at = box_->mapToGlobal(QPoint(point.x(), box_->height()));
            menu->popup(QPoint(at.x() - menu->sizeHint().width(), at.y()));
        }
        break;
    case clHelp:
        ShellServices().ShowHelpTopic(CONTEXT_PANEL_HELP_TOPIC);
        break;
    case clClose:
        EndPreview();
        if (doc) {
            doc->ClearInstanceHighlighting();
            doc->Repaint();
        }
        RequestInterfaceUpdate();
        break;
    default:
        break;
    }
}

void TContextPanel::HotLinkChanged() {
    TDoc* doc = document_;
    const THyperLink* hot = box_->HotLink();
    const bool previews = (Options().Edit.EditFlags & efNoInstancePreviews) == 0;
    if (doc && hot && hot->Id == clSelectInstances && previews && doc->Instances &&
        !doc->Instances->IsEmpty() && ApplicationActive && ApplicationActive()) {
        doc->StartTemporaryHighlight(doc->Instances, {}, false);
        previewing_ = true;
        return;
    }
    EndPreview();
}

void TContextPanel::EndPreview() {
    if (!previewing_) return;
    previewing_ = false;
    if (document_ && document_->TempHighlight.State != 0) document_->EndTemporaryHighlight();
}

} // namespace vel
