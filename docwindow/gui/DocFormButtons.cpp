// The right and middle buttons, the wheel, the context menus and the hints of the document
// window. What a menu holds and where the caret goes before it opens is decided in
// docwindow/ContextMenus; the hints in docwindow/Hints; wheel steps and panning speed in
// docwindow/WheelInput.

#include "core/Encrypt.h"
#include "docwindow/DocFormServices.h"
#include "docwindow/Hints.h"
#include "docwindow/MouseDecisions.h"
#include "docwindow/gui/DocForm.h"
#include "docwindow/gui/RulerControl.h"
#include "engine/model/Document.h"
#include "ui/gui/Menus.h"
#include "ui/gui/QtGeometry.h"
#include "ui/gui/ShellServices.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <utility>

namespace vel {

namespace {

// The wheel with Ctrl zooms by the zoom factor commands' step.
constexpr int32_t kWheelZoomStep = 10; // per cent
constexpr int kWheelPanTimerMs = 16;
// The panning mark: 32 pixels square, its top-left corner 15 pixels left of and above the
// origin.
constexpr int kPanMarkSize = 32;
constexpr int kPanMarkOffset = 15;
// Cut, copy, paste and delete, as the spelling menu offers them for a selection.
constexpr int32_t ClipboardCommands[] = {3420, 3340, 3360, 3200};
// Placeholders of the spelling menus where generated items go.
constexpr int32_t SuggestionsPlaceholder = 812;
constexpr int32_t AutoCorrectPlaceholder = 818;
constexpr int32_t LanguagesPlaceholder = 820;
constexpr int32_t AddToDictionaryCommand = 816;
constexpr int32_t EditDictionaryCommand = 817;

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The view's tooltip events go to the window's hint.
class TViewHintFilter : public QObject {
public:
    TViewHintFilter(TDocForm& form, QObject* parent) : QObject(parent), form_(form) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTip && watched == form_.View())
            return form_.CMHintShow(static_cast<QHelpEvent*>(event));
        return QObject::eventFilter(watched, event);
    }

private:
    TDocForm& form_;
};

// The origin mark of wheel panning: a circle with arrows to the four sides.
class TPanMark : public QWidget {
public:
    explicit TPanMark(QWidget* parent) : QWidget(parent) {
        setObjectName("PanMark");
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        resize(kPanMarkSize, kPanMarkSize);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(Qt::white);
        p.drawEllipse(r);
        p.setBrush(Qt::black);
        const QPointF c = r.center();
        const qreal far = r.width() / 2 - 3, near = far - 5;
        for (const QPointF d : {QPointF(0, -1), QPointF(0, 1), QPointF(-1, 0), QPointF(1, 0)}) {
            const QPointF side(d.y(), d.x());
            const QPointF tip = c + d * far, base = c + d * near;
            p.drawPolygon(QPolygonF{tip, base + side * 4, base - side * 4});
        }
        p.drawEllipse(c, 1.5, 1.5);
    }
};

// The menu and item of a tag anywhere in the menu.
std::pair<QMenu*, QAction*> FindItem(QMenu& menu, int32_t tag) {
    for (QAction* item : menu.actions()) {
        if (MenuItemTag(item) == tag) return {&menu, item};
        if (QMenu* sub = item->menu())
            if (auto found = FindItem(*sub, tag); found.second) return found;
    }
    return {nullptr, nullptr};
}

} // namespace

void TDocForm::BuildButtonParts() {
    const std::pair<QWidget*, const char*> controls[] = {
        {Ruler, "RULER"},
        {VerRuler, "VERRULER"},
        {HorScrlBar95, "HSCRLBAR"},
        {VerScrlBar95, "VSCRLBAR"},
    };
    for (const auto& [control, name] : controls) {
        control->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(control, &QWidget::customContextMenuRequested, this,
                [this, control, name](const QPoint& at) {
                    if (QMenu* menu = SectionMenu(name)) menu->popup(control->mapToGlobal(at));
                });
    }
    view_->installEventFilter(new TViewHintFilter(*this, this));
    wheelPanTimer_ = new QTimer(this);
    wheelPanTimer_->setInterval(kWheelPanTimerMs);
    connect(wheelPanTimer_, &QTimer::timeout, this, [this] {
        const QPoint at = view_->mapFromGlobal(QCursor::pos());
        WheelPanTick({at.x() + FViewRect.Left, at.y() + FViewRect.Top});
    });
    panMark_ = new TPanMark(view_);
}

// ---------------------------------------------------------------------------------------
// Buttons

void TDocForm::OtherButtonPress(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    const gdi::TPoint client{p.x() + FViewRect.Left, p.y() + FViewRect.Top};
    if (event->button() == Qt::RightButton)
        WMRButtonDown(client, event->modifiers());
    else if (event->button() == Qt::MiddleButton)
        WMMButtonDown(client);
    event->accept();
}

void TDocForm::OtherButtonRelease(QMouseEvent* event) {
    if (event->button() == Qt::RightButton)
        WMRButtonUp();
    else if (event->button() == Qt::MiddleButton)
        WMMButtonUp();
    else if (FState & dfPanning)
        WMCancelMode();
    event->accept();
}

void TDocForm::OtherButtonDoubleClick(QMouseEvent* event) {
    // The second press of a middle double click is a press like the first.
    if (event->button() != Qt::RightButton) {
        OtherButtonPress(event);
        return;
    }
    const QPoint p = event->position().toPoint();
    WMRButtonDblClk({p.x() + FViewRect.Left, p.y() + FViewRect.Top}, event->modifiers());
    event->accept();
}

void TDocForm::WMRButtonDown(gdi::TPoint client, Qt::KeyboardModifiers keys) {
    GetEncryptionManager().AddEntropy(static_cast<uint8_t>(client.X + client.Y));
    if (!IsViewReady()) return;
    TDoc& doc = *FDoc;
    TDocFormServices& services = DocFormServices();
    doc.EndOvertypeMulSelection();
    doc.PushFlagOn(flHandlingInput);
    // As a key does: the next find starts here, and a passage a panel shows ends.
    doc.ResetSearchStart();
    if (doc.TempHighlight.State != 0) doc.EndTemporaryHighlight();
    // The word being typed is checked now, so that the menu can offer its suggestions.
    doc.CheckPendingWord(true);
    const uint8_t mode = services.PointerMode();
    if (mode == pmMagnifier) {
        ZoomAtPoint(client.X, client.Y, false, keys);
    } else if (mode == pmPickFormat) {
        services.ExecuteCommand(NormalPointerCommand);
    } else if (mode == pmEasyHand && doc.PrintPreview) {
        BeginPan(client.X, client.Y); // the right button pans in Print Preview
    } else {
        WMCancelMode();
        if (mode == pmEasyHand) services.ExecuteCommand(NormalPointerCommand);
        if (!view_->hasFocus()) {
            doc.PushFlagOn(flKeepView);
            view_->setFocus(Qt::MouseFocusReason);
            doc.PopFlag();
        }
        TRightClickContext context;
        context.HitTest = [this, client] {
            TDocHitInfo hit;
            HitTest(client.X, client.Y, hit);
            return hit;
        };
        context.IsCommandEnabled = [&services](int32_t id) {
            return services.IsCommandEnabled(id);
        };
        const TRightClick click = DecideRightClick(doc, context);
        if (click.Show != TRightClick::None) FRightClickPos = click.Pos;
        UpdateCaret();
        if (click.Show == TRightClick::Spelling) {
            services.RunPendingUIUpdate();
            ShowSpellingMenu(doc.Caret, click.Word);
        } else if (click.Show == TRightClick::Sections) {
            if (!doc.HasSelection()) ShowCaret();
            services.RunPendingUIUpdate();
            const QPoint local(client.X - FViewRect.Left, client.Y - FViewRect.Top);
            ShowContextMenuSections(view_->mapToGlobal(local), click.Mask);
        }
    }
    doc.PopFlag();
}

void TDocForm::WMRButtonUp() {
    if (FState & kMouseOperationBits) WMCancelMode();
}

void TDocForm::WMRButtonDblClk(gdi::TPoint client, Qt::KeyboardModifiers keys) {
    if (IsViewReady() && DocFormServices().PointerMode() == pmMagnifier)
        ZoomAtPoint(client.X, client.Y, false, keys);
}

void TDocForm::WMMButtonDown(gdi::TPoint client) {
    if (IsViewReady()) FDoc->EndOvertypeMulSelection();
    WMCancelMode();
    if (!view_->hasFocus()) view_->setFocus(Qt::MouseFocusReason);
    FState |= dfWheelPanning;
    FPanOrigin = client;
    view_->grabMouse();
    view_->setCursor(Qt::SizeAllCursor);
    wheelPan_.Start(client);
    ShowPanMark(true);
    wheelPanTimer_->start();
}

void TDocForm::WMMButtonUp() {
    WMCancelMode();
    ShowPanMark(false);
}

void TDocForm::ShowPanMark(bool shown) {
    if (!shown) {
        wheelPanTimer_->stop();
        panMark_->hide();
        return;
    }
    panMark_->move(FPanOrigin.X - FViewRect.Left - kPanMarkOffset,
                   FPanOrigin.Y - FViewRect.Top - kPanMarkOffset);
    panMark_->show();
    panMark_->raise();
}

void TDocForm::WheelPanTick(gdi::TPoint client) {
    // Whatever ended the panning (a cancel, the focus leaving) ends the mark and the timer.
    if (!(FState & dfWheelPanning) || !IsViewReady()) {
        ShowPanMark(false);
        return;
    }
    const gdi::TPoint step = wheelPan_.Step(client);
    if (step.X == 0 && step.Y == 0) return;
    ScrollView(FDoc->ScrollPos[0] + step.X, FDoc->ScrollPos[1] + step.Y);
    panMark_->update();
    DocFormServices().NoteUserActivity();
}

// ---------------------------------------------------------------------------------------
// The wheel

TZoomStepParam TDocForm::MakeZoomStepParam(int32_t x, int32_t y, bool enlarge) {
    TZoomStepParam param;
    param.Enlarge = enlarge;
    param.ViewPoint = {x - FViewRect.Left, y - FViewRect.Top};
    TDocHitInfo info;
    HitTest(x, y, info);
    gdi::TPoint document = ClientToDoc({x, y});
    param.Page = kNoPosition;
    if (info.Pos.Par != kNoPosition && info.Pos.Page >= 0) {
        const gdi::TRect page = FDoc->GetPageRect(info.Pos.Page);
        if (page.Contains(document.X, document.Y)) {
            param.Page = info.Pos.Page;
            document = {document.X - page.Left, document.Y - page.Top};
        }
    }
    param.DocumentPoint = document;
    return param;
}

void TDocForm::ViewWheel(QWheelEvent* event) {
    event->accept();
    // Qt gives the wheel to the window under the pointer, so a document that is not the
    // active one scrolls when the wheel turns over it.
    if (!IsViewReady() || DocFormServices().Customizing()) return;
    TDoc& doc = *FDoc;
    const Qt::KeyboardModifiers keys =
        event->modifiers() &
        (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    int32_t delta = event->angleDelta().y();
    // Some desktops turn Shift+wheel into a horizontal turn.
    if (delta == 0 && keys == Qt::ShiftModifier) delta = event->angleDelta().x();
    const QPoint at = event->position().toPoint();
    // The key state as the desktop reports it with a wheel turn: Shift 4, Ctrl 8.
    const int32_t keyState =
        (keys & Qt::ShiftModifier ? 4 : 0) | (keys & Qt::ControlModifier ? 8 : 0);
    GetEncryptionManager().AddEntropy(static_cast<uint8_t>(keyState + at.x()));
    if (keys == Qt::ControlModifier) {
        wheelSteps_.Reset();
        const int32_t steps = zoomSteps_.Add(delta);
        for (int32_t i = 0; i < std::abs(steps); ++i) {
            TZoomStepParam param =
                MakeZoomStepParam(at.x() + FViewRect.Left, at.y() + FViewRect.Top, steps > 0);
            param.Step = kWheelZoomStep;
            DocFormServices().ExecuteCommandWithParam(ZoomStepCommand, param);
        }
    } else if (keys == Qt::NoModifier || keys == Qt::ShiftModifier) {
        zoomSteps_.Reset();
        const int32_t steps = wheelSteps_.Add(delta);
        if (steps != 0) {
            const int32_t large = largeChange_[1] > 0 ? largeChange_[1] : FViewHeight;
            const int32_t pixels =
                WheelScrollPixels(steps, QApplication::wheelScrollLines(),
                                  keys == Qt::ShiftModifier, kSmallChange, large);
            ScrollView(doc.ScrollPos[0], doc.ScrollPos[1] + pixels);
            DocFormServices().NoteUserActivity();
        }
    }
}

// ---------------------------------------------------------------------------------------
// Context menus

QMenu* TDocForm::SectionMenu(std::string_view name) {
    const QString objectName = FromUtf8(name);
    if (QWidget* main = ShellServices().MainWindow();
        main && DocFormServices().PreparePopupMenus({std::string(name)}))
        if (auto* menu = main->findChild<QMenu*>(objectName, Qt::FindDirectChildrenOnly))
            return menu;
    if (auto it = ownMenus_.find(name); it != ownMenus_.end()) return it->second;
    auto* menu = new QMenu(this);
    menu->setObjectName(objectName);
    LoadMenuFromResource(*menu, name);
    connect(menu, &QMenu::aboutToShow, menu, [menu] { ShellServices().UpdateMenu(*menu); });
    ShellServices().BindMenu(*menu);
    ownMenus_.emplace(std::string(name), menu);
    return menu;
}

void TDocForm::ShowContextMenuSections(QPoint screen, uint32_t mask) {
    std::vector<QMenu*> sections;
    for (const std::string& entry : ComposeContextMenuSections(mask))
        sections.push_back(entry.empty() ? nullptr : SectionMenu(entry));
    const QRect exclude = (FState & dfKeyboardMenu) ? ToQRect(FMenuParams) : QRect();
    ShowMergedPopupMenu(screen.x(), screen.y(), sections, exclude);
}

bool TDocForm::IsCaretInMisspelling() {
    return IsViewReady() && vel::IsCaretInMisspelling(*FDoc);
}

void TDocForm::ShowSpellingMenu(const TDocPosition& back, const TCheckedWord& word) {
    if (!IsViewReady()) return;
    TDoc& doc = *FDoc;
    // `back` may be the caret itself, which the measuring below moves.
    const TDocPosition clicked = back;
    // Below the word's line, never over it. The caret's place is in document pixels: the
    // view shows them less its scroll position.
    doc.SetCaret(word.Par, word.Offset + word.Length);
    doc.UpdateCaretCoordinates();
    const int32_t bottom = doc.CaretState.Y + doc.CaretState.Height - doc.ScrollPos[1];
    const int32_t line = doc.Caret.Line;
    doc.SetCaret(word.Par, word.Offset);
    doc.UpdateCaretCoordinates();
    // A word that starts a line: its start also ends the line above; the second character
    // stands on the word's own line.
    if (doc.Caret.Line != line && word.Length > 1) {
        doc.SetCaret(word.Par, word.Offset + 1);
        doc.UpdateCaretCoordinates();
    }
    const int32_t top = doc.CaretState.Y - doc.ScrollPos[1];
    const int32_t x = doc.CaretState.X - doc.ScrollPos[0];
    // The caret goes back where the click put it, inside the word: the menu's items (a
    // suggestion, Add to Dictionary) work on the word at the caret.
    doc.SetCaret(clicked.Par, clicked.Offset);
    doc.UpdateCaretCoordinates();
    const QPoint at = view_->mapToGlobal(QPoint(x + 1, bottom + 1));
    const QScreen* screen = view_->screen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const QRect exclude(QPoint(screenRect.left(), view_->mapToGlobal(QPoint(0, top)).y()),
                        QPoint(screenRect.right(), at.y() - 1));

    const TSpellingMenuPlan plan = PlanSpellingMenu(doc, word, clicked);
    delete spellingMenu_;
    spellingMenu_ = new QMenu(this);
    QMenu& menu = *spellingMenu_;
    menu.setObjectName("SpellingMenu");
    LoadMenuFromResource(menu, plan.MenuName);
    TSpellingMenuSource* source = SpellingMenuSource();
    auto runs = [source](QAction* item, int32_t command, int32_t tag) {
        SetMenuItemTag(item, tag);
        QObject::connect(item, &QAction::triggered, item, [source, command, tag] {
            if (source) source->RunMenuItem(command, tag);
        });
    };
    // A placeholder with nothing put before it would stand as a stray line: it is hidden.
    auto insert = [&](int32_t placeholder, const std::vector<std::string>& captions) {
        auto [owner, before] = FindItem(menu, placeholder);
        if (!before) return;
        before->setVisible(!captions.empty());
        for (size_t i = 0; i < captions.size(); ++i) {
            auto* item = new QAction(FromUtf8(captions[i]), owner);
            owner->insertAction(before, item);
            runs(item, placeholder, -1 - static_cast<int32_t>(i));
        }
    };
    insert(SuggestionsPlaceholder, plan.Suggestions);
    insert(AutoCorrectPlaceholder, plan.AutoCorrect);
    if (auto [owner, before] = FindItem(menu, LanguagesPlaceholder); before) {
        before->setVisible(!plan.Languages.empty());
        for (const TSpellingMenuPlan::Language& language : plan.Languages) {
            auto* item = new QAction(FromUtf8(language.Caption), owner);
            item->setCheckable(true);
            item->setChecked(language.Checked);
            owner->insertAction(before, item);
            runs(item, LanguagesPlaceholder, -language.Id);
        }
    }
    for (const int32_t command : {AddToDictionaryCommand, EditDictionaryCommand}) {
        QAction* item = nullptr;
        for (QAction* top : menu.actions())
            if (MenuItemTag(top) == command) item = top;
        if (!item) continue;
        if (plan.Dictionaries.size() > 1) {
            auto* sub = new QMenu(&menu);
            // The index goes with the click; as a tag it would read as a command.
            for (size_t i = 0; i < plan.Dictionaries.size(); ++i) {
                QAction* dictionary = sub->addAction(FromUtf8(plan.Dictionaries[i]));
                runs(dictionary, command, static_cast<int32_t>(i));
                SetMenuItemTag(dictionary, 0);
            }
            item->setMenu(sub);
            SetMenuItemTag(item, 0);
        } else if (plan.Dictionaries.size() == 1 && command == EditDictionaryCommand) {
            item->setText(item->text() + "...");
        }
    }
    if (plan.ClipboardItems) {
        menu.addSeparator();
        for (const int32_t command : ClipboardCommands)
            SetMenuItemTag(menu.addAction(FromUtf8(DocFormServices().CommandHint(command))),
                           command);
    }
    ShellServices().BindMenu(menu);
    for (const std::string& section : plan.Sections) {
        if (section.empty()) {
            menu.addSeparator();
        } else if (QMenu* from = SectionMenu(section)) {
            emit from->aboutToShow(); // its dynamic items are current before they are copied
            CopyMenuItems(menu, *from);
        }
    }
    if (!doc.HasSelection()) ShowCaret();
    ShellServices().UpdateMenu(menu);
    // Until the program has a spelling checker the word's language is named here.
    if (auto [owner, item] = FindItem(menu, 811); item && item->text().contains("%s"))
        item->setText(item->text().replace("%s", source
                                                     ? FromUtf8(source->LanguageName(word.Language))
                                                     : QString("this language")));
    DocFormServices().NoteUserActivity();
    QPoint place = at;
    const QSize size = menu.sizeHint();
    if (place.y() + size.height() > screenRect.bottom() && exclude.top() - size.height() >= 0)
        place.setY(exclude.top() - size.height());
    menu.popup(place);
}

void TDocForm::ViewContextMenu(QContextMenuEvent* event) {
    event->accept();
    // A right press has opened its menu already; the key and Shift+F10 come here.
    if (event->reason() != QContextMenuEvent::Mouse) WMContextMenu();
}

void TDocForm::WMContextMenu() {
    if (DocFormServices().Customizing() || !IsViewReady()) return;
    TDoc& doc = *FDoc;
    PrepareKeyboardContextMenu(doc);
    doc.UpdateCaretShape();
    doc.UpdateCaretCoordinates();
    const TCaretState& caret = doc.CaretState;
    const QScreen* screen = view_->screen();
    const QRect screenRect = screen ? screen->geometry() : QRect(0, 0, 1920, 1080);
    const int32_t top = view_->mapToGlobal(QPoint(0, caret.Y)).y();
    FMenuParams = {screenRect.left(), top, screenRect.right() + 1, top + caret.Height};
    FState |= dfKeyboardMenu;
    WMRButtonDown(
        {FViewRect.Left + caret.X + 1, FViewRect.Top + caret.Y + std::max(1, caret.Height / 2)},
        Qt::NoModifier);
    FState &= ~dfKeyboardMenu;
    FMenuParams = {};
}

// ---------------------------------------------------------------------------------------
// Hints

bool TDocForm::CMHintShow(QHelpEvent* event) {
    TDocFormServices& services = DocFormServices();
    QWidget* grabber = QWidget::mouseGrabber();
    if (!IsViewReady() || services.Customizing() || (FState & kMouseOperationBits) ||
        services.PointerMode() != pmNormal || (grabber && grabber != view_))
        return false;
    TDocHitInfo hit;
    HitTest(event->pos().x() + FViewRect.Left, event->pos().y() + FViewRect.Top, hit);
    const TDocHint hint = BuildDocHint(*FDoc, hit);
    if (hint.Text.empty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Document text is shown as it is, never read as markup.
    QString text = QString::fromStdU16String(hint.Text).toHtmlEscaped();
    text.replace(u'\r', QStringLiteral("<br>"));
    QToolTip::showText(
        event->globalPos(),
        QStringLiteral("<p style='white-space:pre-wrap'>") + text + QStringLiteral("</p>"), view_);
    return true;
}

} // namespace vel
