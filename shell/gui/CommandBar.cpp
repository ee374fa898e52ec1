#include "shell/gui/CommandBar.h"

#include "docwindow/gui/DocForm.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/Main.h"
#include "shell/ToolbarManager.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/Resources.h"

#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTimerEvent>

#include <algorithm>
#include <chrono>

namespace vel {

namespace {

QColor ToColor(TRgb c) {
    return QColor(c.R, c.G, c.B);
}

TRgb FromSettingsColor(uint32_t color) {
    // The settings keep colours as 0x00BBGGRR.
    return {static_cast<int32_t>(color & 0xFF), static_cast<int32_t>(color >> 8 & 0xFF),
            static_cast<int32_t>(color >> 16 & 0xFF)};
}

QMenu* openDropDownMenu = nullptr;

TCommandBarComboBox* FocusedCombo() {
    return dynamic_cast<TCommandBarComboBox*>(QApplication::focusWidget());
}

void FocusActiveDocument() {
    TDoc* doc = GetActiveDocument();
    if (doc && doc->Window) static_cast<TDocForm*>(doc->Window)->View()->setFocus();
}

uint32_t SteadyTicks() {
    using namespace std::chrono;
    return static_cast<uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count() & 0x7FFFFFFF);
}

// The menu of a drop-down that has nothing to offer yet.
QMenu* EmptyMenu(QWidget* owner) {
    auto* menu = new QMenu(owner);
    menu->addAction(QStringLiteral("(Empty)"))->setEnabled(false);
    return menu;
}

} // namespace

// ---- the look ----

TToolbarLook& ToolbarLook() {
    static TToolbarLook look;
    return look;
}

void SetToolbarMetrics(int32_t spacing, int32_t buttonSize) {
    TToolbarLook& look = ToolbarLook();
    look.Metrics = ComputeToolbarMetrics(spacing, buttonSize, ScreenPixelsPerInch);
    const std::span<const uint8_t> data = GetResourceData("TOOLBARIMAGES", "PNG");
    QImage strip = QImage::fromData(data.data(), static_cast<int>(data.size()), "PNG")
                       .convertToFormat(QImage::Format_RGB32);
    const int32_t g = look.Metrics.GlyphSize;
    if (g != GLYPH_DESIGN_SIZE && !strip.isNull()) {
        const int32_t count = strip.width() / GLYPH_DESIGN_SIZE;
        QImage sized(count * g, std::max(GLYPH_DESIGN_SIZE, g), QImage::Format_RGB32);
        sized.fill(Qt::white);
        QPainter painter(&sized);
        const int32_t pseudoFrom = count - 33;
        const int32_t pseudoSize = GLYPH_DESIGN_SIZE * ScreenPixelsPerInch / 96;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t size = i >= pseudoFrom ? std::min(pseudoSize, g) : g;
            const QImage glyph =
                strip.copy(i * GLYPH_DESIGN_SIZE, 0, GLYPH_DESIGN_SIZE, GLYPH_DESIGN_SIZE)
                    .scaled(size, size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            painter.drawImage(i * g, 0, glyph);
        }
        painter.end();
        strip = sized;
    }
    look.Strip = strip;
    UpdateToolbarColors();
}

void UpdateToolbarColors() {
    TToolbarManager* manager = GetToolbarManager();
    if (!manager) return;
    TToolbarLook& look = ToolbarLook();
    const TToolbarSettings& settings = manager->GetActiveSettings();
    look.Background = FromSettingsColor(settings.BackgroundColor);
    look.Tint = ToolbarTint(look.Background);
    look.Brightness = settings.IconBrightness;
}

QImage DrawCommandGlyph(int32_t command) {
    const TToolbarLook& look = ToolbarLook();
    const int32_t index = GetGlyphIndex(command);
    const int32_t g = look.Metrics.GlyphSize;
    if (index <= 0 || look.Strip.isNull() || (index + 1) * g > look.Strip.width()) return {};
    return look.Strip.copy(index * g, 0, g, g);
}

// ---- the facts of an update ----

TBarFacts GatherBarFacts(TDoc* doc) {
    TBarFacts facts;
    facts.Document = doc;
    TCommandManager& commands = GetCommandManager();
    facts.Customizing = commands.Customizing;
    facts.FormatBrush = commands.MainFormMode == mmFormatBrush;
    if (!doc) return facts;
    facts.Zoom = doc->Zoom;
    facts.ViewMode = doc->ViewMode;
    const bool rowEnd = doc->IsAtTableRowEnd();
    const TCharFormat& character = doc->SelectionCharFormat;
    const TParFormat& paragraph = doc->SelectionParFormat;
    if (!rowEnd && character[cfFont] != UNDEFINED_VALUE && FontManager())
        if (const TRegFont* font = FontManager()->GetRegFont(character[cfFont]))
            facts.FontName = font->GetName();
    if (!rowEnd && character[cfSize] != UNDEFINED_VALUE) facts.SizeHalfPoints = character[cfSize];
    if (doc->Styles) {
        doc->Styles->GetDisplayNames(facts.StyleNames);
        const int32_t style = paragraph[paStyle];
        if (!rowEnd && style != UNDEFINED_VALUE)
            for (const auto& [name, index] : facts.StyleNames)
                if (index == style) facts.StyleName = name;
    }
    facts.OutlineLevel = paragraph[paOutlineLevel];
    auto undoName = [doc](int32_t index) -> std::string {
        if (index < 0 || index >= static_cast<int32_t>(doc->UndoList.size())) return {};
        return UndoName(doc->UndoList[static_cast<size_t>(index)]->NameCode);
    };
    facts.UndoName = undoName(doc->UndoIndex);
    facts.RedoName = undoName(doc->UndoIndex + 1);
    return facts;
}

bool IsMenuModeActive() {
    if (QApplication::activePopupWidget()) return true;
    if (TCommandBarComboBox* combo = FocusedCombo(); combo && combo->DroppedDown()) return true;
    return qobject_cast<QMenuBar*>(QApplication::focusWidget()) != nullptr;
}

// ---- buttons ----

TCommandBarButton::TCommandBarButton(QWidget* owner) : QWidget(owner) {
    setAttribute(Qt::WA_Hover);
}

int32_t& TCommandBarButton::RepaintCount() {
    static int32_t count = 0;
    return count;
}

TCommandBar* TCommandBarButton::Bar() const {
    return dynamic_cast<TCommandBar*>(parentWidget());
}

void TCommandBarButton::SetDown(bool down) {
    SetLook(isEnabled(), down ? 1 : 0);
}

bool TCommandBarButton::SetLook(bool enabled, uint8_t state) {
    if (enabled == isEnabled() && state == State) return false;
    State = state;
    setEnabled(enabled);
    ++RepaintCount();
    update();
    return true;
}

void TCommandBarButton::paintEvent(QPaintEvent*) {
    const TToolbarLook& look = ToolbarLook();
    QPainter painter(this);
    painter.fillRect(rect(), ToColor(look.Tint));
    QImage face(width(), height(), QImage::Format_RGB32);
    face.fill(Qt::white);
    if (IsArrowPart || Command == TOOLBAR_SEPARATOR || GlyphIndex > 0) {
        const QImage glyph = DrawCommandGlyph(IsArrowPart ? ARROW_PART_GLYPH : Command);
        QPainter facePainter(&face);
        facePainter.drawImage((width() - glyph.width()) / 2, (height() - glyph.height()) / 2,
                              glyph);
    }
    TButtonLook buttonLook;
    buttonLook.Enabled = isEnabled() || StartupFlag;
    buttonLook.State = State;
    buttonLook.Hot = Hot && underMouse();
    buttonLook.Pressed = Pressed;
    buttonLook.Framed = Framed;
    buttonLook.Brightness = look.Brightness;
    buttonLook.Background = look.Background;
    for (int32_t y = 0; y < face.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(face.scanLine(y));
        for (int32_t x = 0; x < face.width(); ++x) {
            const TRgb c =
                TintButtonPixel({qRed(line[x]), qGreen(line[x]), qBlue(line[x])}, y, x, buttonLook);
            line[x] = qRgb(c.R, c.G, c.B);
        }
    }
    painter.drawImage(0, 0, face);
    if (!Framed) return;
    QColor border = GreyFrame ? QColor(176, 176, 176) : ToColor(look.Tint);
    if (Pressed && buttonLook.Hot)
        border = QColor(0, 0, 139);
    else if (buttonLook.Enabled && buttonLook.Hot)
        border = QColor(128, 128, 255);
    painter.setPen(border);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    if (Pressed && buttonLook.Hot) {
        painter.setPen(QColor(128, 128, 128));
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void TCommandBarButton::enterEvent(QEnterEvent*) {
    if (IsMenuModeActive()) return;
    Hot = true;
    update();
}

void TCommandBarButton::leaveEvent(QEvent*) {
    if (IsMenuModeActive()) return;
    Hot = false;
    update();
}

void TCommandBarButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    Pressed = true;
    update();
}

void TCommandBarButton::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = Pressed;
    Pressed = false;
    update();
    if (event->button() != Qt::LeftButton || !wasPressed || !rect().contains(event->pos())) return;
    if (DropDownMenu) return OpenDropDown();
    if (OnClick) OnClick(*this);
}

void TCommandBarButton::OpenDropDown() {
    if (GetCommandManager().Customizing) return;
    openDropDownMenu = DropDownMenu;
    Hot = true;
    DropDownMenu->exec(mapToGlobal(QPoint(0, height())));
    openDropDownMenu = nullptr;
    Hot = false;
    update();
}

// ---- combo boxes ----

TCommandBarComboBox::TCommandBarComboBox(QWidget* parent, int32_t command)
    : TAdvComboBox(parent), Command(command) {
    setEditable(command != OUTLINE_COMBO);
    setMaxVisibleItems(25);
    setInsertPolicy(QComboBox::NoInsert);
    setFocusPolicy(Qt::ClickFocus);
    if (command == OUTLINE_COMBO) {
        addItem(QStringLiteral("Body text"), 9);
        for (int32_t level = 1; level <= 9; ++level)
            addItem(QStringLiteral("Level %1").arg(level), level - 1);
    } else if (command == FONT_COMBO && FontManager()) {
        for (const auto& [name, index] : FontManager()->GetFontNames(false))
            addItem(QString::fromStdString(name), index);
    } else if (command == SIZE_COMBO) {
        for (const int32_t half : {16, 18, 20, 22, 24, 28, 32, 36, 40, 44, 48, 56, 64, 72, 96, 144})
            addItem(QString::number(half / 2.0), half);
    }
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int) { Apply(); });
    if (QLineEdit* edit = lineEdit())
        connect(edit, &QLineEdit::textEdited, this, [this] { UserChanged = true; });
}

void TCommandBarComboBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        Apply();
        return;
    }
    if (event->key() == Qt::Key_Escape) {
        FocusActiveDocument();
        return;
    }
    TAdvComboBox::keyPressEvent(event);
}

void TCommandBarComboBox::SetShownText(const std::string& text) {
    UserChanged = false;
    const QString shown = QString::fromStdString(text);
    if (isEditable()) {
        if (lineEdit()->text() != shown) lineEdit()->setText(shown);
    } else {
        setCurrentIndex(findText(shown));
    }
}

void TCommandBarComboBox::Apply() {
    TCommandManager& commands = GetCommandManager();
    const std::string text = currentText().toStdString();
    const bool picked = currentIndex() >= 0 && itemText(currentIndex()) == currentText();
    auto warn = [](const TComboValue& value) {
        if (!value.Ok) ShowWarningMessage(value.Warning);
        return value.Ok;
    };
    switch (Command) {
    case ZOOM_COMBO: {
        if (picked && itemData(currentIndex()).isValid()) {
            const uint32_t value = itemData(currentIndex()).toUInt();
            commands.ExecuteWithParam(ZOOM_COMBO, TZoomParam{static_cast<uint16_t>(value & 0xFFFF),
                                                             static_cast<uint8_t>(value >> 16)});
            break;
        }
        const TComboValue v = ParseZoomText(text);
        if (!warn(v)) return;
        commands.ExecuteWithParam(ZOOM_COMBO, TZoomParam{static_cast<uint16_t>(v.Value), 0});
        break;
    }
    case STYLE_COMBO:
        commands.ExecuteWithParam(STYLE_COMBO, TStyleNameParam{text});
        break;
    case OUTLINE_COMBO:
        if (currentIndex() < 0) return;
        commands.ExecuteWithParam(OUTLINE_COMBO,
                                  TOutlineLevelParam{itemData(currentIndex()).toInt()});
        break;
    case FONT_COMBO:
        commands.ExecuteWithParam(FONT_COMBO, TFontNameParam{text});
        break;
    case SIZE_COMBO: {
        if (text.empty()) return;
        const TComboValue v = ParseFontSizeText(text);
        if (!warn(v)) return;
        commands.ExecuteWithParam(SIZE_COMBO, TFontSizeParam{v.Value});
        break;
    }
    default:
        return;
    }
    UserChanged = false;
    FocusActiveDocument();
    if (TDoc* doc = GetActiveDocument()) doc->UpdateSelectionFormat();
    if (const auto& update = GetCommandManager().Environment.RepaintFormatControls) update();
}

void TCommandBarComboBox::RefreshZoom(const TBarFacts& facts) {
    if (!facts.Document) {
        clear();
        SetShownText("");
        return;
    }
    const int32_t wanted = facts.ViewMode == 0 ? 13 : facts.ViewMode == 1 ? 10 : 9;
    if (count() != wanted) {
        clear();
        for (const int32_t percent : {500, 250, 200, 150, 100, 75, 50, 25, 10})
            addItem(QStringLiteral("%1%").arg(percent), static_cast<uint32_t>(percent));
        const char* kinds[] = {"Page Width", "Text Width", "Whole Pages", "Two Pages"};
        for (uint32_t kind = 1; kind <= 4; ++kind)
            if (facts.ViewMode == 0 || (facts.ViewMode == 1 && kind == 2))
                addItem(QString::fromUtf8(kinds[kind - 1]), kind << 16);
    }
    SetShownText(std::to_string(facts.Zoom) + "%");
}

void TCommandBarComboBox::RefreshStyles(const TBarFacts& facts) {
    bool same = count() == static_cast<int>(facts.StyleNames.size());
    for (int i = 0; same && i < count(); ++i)
        same = itemText(i).toStdString() == facts.StyleNames[static_cast<size_t>(i)].first &&
               itemData(i).toInt() == facts.StyleNames[static_cast<size_t>(i)].second;
    if (!same) {
        clear();
        for (const auto& [name, index] : facts.StyleNames)
            addItem(QString::fromStdString(name), index);
    }
    SetShownText(facts.StyleName);
}

void TCommandBarComboBox::Refresh(const TBarFacts& facts) {
    switch (Command) {
    case ZOOM_COMBO:
        return RefreshZoom(facts);
    case STYLE_COMBO:
        return RefreshStyles(facts);
    case OUTLINE_COMBO: {
        const int found = findData(facts.OutlineLevel == UNDEFINED_VALUE ? -1 : facts.OutlineLevel);
        if (currentIndex() != found) setCurrentIndex(found);
        return;
    }
    case FONT_COMBO:
        return SetShownText(facts.FontName);
    case SIZE_COMBO:
        return SetShownText(facts.SizeHalfPoints > 0
                                ? QString::number(facts.SizeHalfPoints / 2.0).toStdString()
                                : std::string());
    default:
        return;
    }
}

// ---- bars ----

std::function<uint32_t()>& TCommandBar::Ticks() {
    static std::function<uint32_t()> ticks = SteadyTicks;
    return ticks;
}

TCommandBar::TCommandBar(QWidget* parent, bool isOverflowBar)
    : QWidget(parent), IsOverflowBar(isOverflowBar) {
    setAttribute(Qt::WA_Hover);
}

TCommandBar::~TCommandBar() = default;

void TCommandBar::ClearControls() {
    for (QObject* child : children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && widget->parent() == this)
            widget->deleteLater(), widget->hide(), widget->setParent(nullptr);
}

QWidget* TCommandBar::AddControl(int32_t command, int32_t index, int32_t x, int32_t top,
                                 uint32_t flags) {
    const TToolbarMetrics& m = ToolbarLook().Metrics;
    if (IsToolbarCombo(command)) {
        auto* combo = new TCommandBarComboBox(this, command);
        combo->ListIndex = index;
        int32_t width = 0;
        if (TToolbarManager* manager = GetToolbarManager())
            width = manager->ActiveLayout().GetComboWidth(Category, command);
        combo->setGeometry(x, top + (m.ButtonStep - combo->sizeHint().height()) / 2,
                           std::max(width, 2 * m.ButtonStep), combo->sizeHint().height());
        combo->setToolTip(
            QString::fromStdString(GetCommandManager().GetHint(command, true, true, false)));
        combo->show();
        return combo;
    }
    auto* button = new TCommandBarButton(this);
    button->Command = command;
    button->ListIndex = index;
    button->DesignedLeft = x;
    const bool separator = command == TOOLBAR_SEPARATOR;
    button->setGeometry(x, top, separator ? m.SeparatorWidth : m.ButtonStep, m.ButtonStep);
    button->GlyphIndex = std::max(0, GetGlyphIndex(command));
    if (!separator) {
        button->setToolTip(QString::fromStdString(
            GetCommandManager().GetHint(command, !AdvancedTooltips, true, false)));
        button->OnClick = [](TCommandBarButton& b) { GetCommandManager().Execute(b.Command); };
    }
    if (HasGeneralDropDown(command)) button->DropDownMenu = EmptyMenu(button);
    if (IsSplitButtonCommand(command) && !(flags & cbCommandList))
        AddSplitArrow(*button, x + m.ButtonStep, top);
    button->show();
    return button;
}

void TCommandBar::AddSplitArrow(TCommandBarButton& main, int32_t x, int32_t top) {
    const TToolbarMetrics& m = ToolbarLook().Metrics;
    auto* arrow = new TCommandBarButton(this);
    arrow->Command = main.Command;
    arrow->ListIndex = main.ListIndex;
    arrow->IsArrowPart = true;
    arrow->GlyphIndex = std::max(0, GetGlyphIndex(ARROW_PART_GLYPH));
    arrow->setGeometry(x, top, m.SeparatorWidth, m.ButtonStep);
    // The drop-down menus of these commands come with their own builders; until then each
    // arrow offers an empty menu rather than nothing.
    arrow->DropDownMenu = EmptyMenu(arrow);
    arrow->SplitPartner = &main;
    main.SplitPartner = arrow;
    main.IsSplit = true;
    arrow->show();
}

void TCommandBar::BuildButtons(const std::vector<int32_t>& commands, size_t first, uint32_t flags,
                               int32_t category, int32_t rows, int32_t widthLimit) {
    ClearControls();
    Category = category;
    const TToolbarMetrics& m = ToolbarLook().Metrics;
    const bool topOverflowBar = IsOverflowBar && !SideBar;
    const int32_t top0 = topOverflowBar ? 0 : m.Gap + 1;
    int32_t x = 1, row = 0;
    bool firstInRow = true;
    size_t i = first;
    for (; i < commands.size(); ++i) {
        const int32_t command = commands[i];
        if (command == 0) break;
        if (command == -2 || (command == TOOLBAR_ROW_BREAK && !Customizable)) {
            if (row + 1 >= rows) continue;
            x = 1, ++row, firstInRow = true;
            continue;
        }
        int32_t slot = 2 * m.Gap;
        if (command == TOOLBAR_SEPARATOR)
            slot += m.SeparatorWidth;
        else if (IsToolbarCombo(command)) {
            TToolbarManager* manager = GetToolbarManager();
            slot += std::max(manager ? manager->ActiveLayout().GetComboWidth(category, command) : 0,
                             2 * m.ButtonStep);
        } else
            slot +=
                m.ButtonStep +
                (IsSplitButtonCommand(command) && !(flags & cbCommandList) ? m.SeparatorWidth : 0);
        const bool oneRowBar = !HasOverflow && !IsOverflowBar && rows == 1;
        const bool fits = firstInRow || x + slot < widthLimit || oneRowBar ||
                          (command == TOOLBAR_ROW_BREAK && Customizable);
        if (!fits) {
            if (row + 1 < rows) {
                x = 1, ++row, firstInRow = true;
                --i;
                continue;
            }
            break;
        }
        if (command != TOOLBAR_ROW_BREAK)
            AddControl(command, static_cast<int32_t>(i), x + m.Gap,
                       top0 + row * (m.ButtonStep + m.Gap), flags);
        x += slot - m.Gap;
        firstInRow = false;
    }
    RowsUsed = row + 1;
    const bool rest = i < commands.size() && commands[i] != 0;
    if (HasOverflow) {
        if (!overflowWindow_) {
            overflowWindow_ = std::make_unique<QWidget>(
                nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus);
            overflowWindow_->setAttribute(Qt::WA_ShowWithoutActivating);
            overflowBar_ = new TCommandBar(overflowWindow_.get(), true);
            overflowBar_->OwnerBar = this;
        }
        overflowBar_->SideBar = SideBar;
        overflowBar_->Customizable = Customizable;
        overflowBar_->AdvancedTooltips = AdvancedTooltips;
        overflowBar_->BorderBits = SideBar ? 7 : 3 | 8;
        if (rest)
            overflowBar_->BuildButtons(commands, i, 0, category, INT32_MAX, widthLimit);
        else if (category != 29)
            overflowBar_->BuildButtons({}, 0, 0, category, INT32_MAX, widthLimit);
        overflowWindow_->resize(overflowBar_->size());
    }
    if (!(flags & cbKeepSize)) {
        const int32_t shownRows = IsOverflowBar || rows == INT32_MAX ? RowsUsed : rows;
        const int32_t height = top0 +
                               (IsOverflowBar && !rest && x == 1 && row == 0 ? 0 : shownRows) *
                                   (m.ButtonStep + m.Gap) +
                               (shownRows > 0 ? 1 : 0);
        resize(widthLimit, height);
    }
}

QWidget* TCommandBar::FindControl(int32_t command) const {
    for (QObject* child : children()) {
        if (auto* button = dynamic_cast<TCommandBarButton*>(child);
            button && button->Command == command && !button->IsArrowPart)
            return button;
        if (auto* combo = dynamic_cast<TCommandBarComboBox*>(child);
            combo && combo->Command == command)
            return combo;
    }
    return nullptr;
}

void TCommandBar::UpdateButtons(const TBarFacts& facts) {
    TCommandManager& commands = GetCommandManager();
    for (QObject* child : children()) {
        if (auto* button = dynamic_cast<TCommandBarButton*>(child)) {
            if (button->Command == TOOLBAR_SEPARATOR) continue;
            const bool enabled = facts.Customizing ||
                                 (button->Command == 1260 && button->IsArrowPart) ||
                                 commands.IsEnabled(button->Command);
            uint8_t state = button->State;
            if (facts.Customizing)
                state = 0;
            else if (!button->IsArrowPart) {
                const TCheckState check = commands.GetCheckState(button->Command);
                state = check == 0 ? 1 : check == 2 ? 2 : 0;
            }
            button->SetLook(enabled, state);
            if ((button->Command == 3840 || button->Command == 3860) && !button->IsArrowPart) {
                std::string hint =
                    commands.GetHint(button->Command, !AdvancedTooltips, true, false);
                const std::string& name = button->Command == 3840 ? facts.UndoName : facts.RedoName;
                if (enabled && !facts.Customizing && !name.empty()) hint += " " + name;
                button->setToolTip(QString::fromStdString(hint));
            }
        } else if (auto* combo = dynamic_cast<TCommandBarComboBox*>(child)) {
            if (combo->hasFocus() || combo->DroppedDown()) continue;
            const bool enabled = facts.Customizing || commands.IsEnabled(combo->Command);
            if (combo->isEnabled() != enabled) combo->setEnabled(enabled);
            if (!facts.Customizing) combo->Refresh(facts);
        }
    }
    if (overflowBar_) overflowBar_->UpdateButtons(facts);
}

// ---- overflow ----

void TCommandBar::OpenOverflow() {
    if (!overflowWindow_ || OverflowOpen) return;
    OverflowOpen = true;
    QPoint at = mapToGlobal(QPoint(0, height() - 1));
    if (SideBar)
        at = OpensLeft ? mapToGlobal(QPoint(1 - overflowBar_->width(), 0))
                       : mapToGlobal(QPoint(width() - 1, 0));
    overflowWindow_->move(at);
    overflowWindow_->resize(SideBar ? overflowBar_->width() : width(), overflowBar_->height());
    overflowWindow_->show();
    update();
}

void TCommandBar::CloseOverflow() {
    if (!OverflowOpen) return;
    OverflowOpen = false;
    if (overflowWindow_) overflowWindow_->hide();
    enterTick_ = leaveTick_ = 0;
    update();
    StopTimerWhenIdle();
}

void TCommandBar::PollHover(uint32_t tick, bool overBar, bool overOverflow) {
    if (!HasOverflow || !isVisible() || !overflowBar_ || overflowBar_->children().isEmpty()) {
        CloseOverflow();
        return;
    }
    if (GetCommandManager().Customizing) return;
    if (!overBar && !overOverflow) {
        enterTick_ = 0;
        if (!OverflowOpen) return StopTimerWhenIdle();
        if (QWidget::mouseGrabber()) return;
        if (IsMenuModeActive() && !openDropDownMenu) return CloseOverflow();
        if (leaveTick_ == 0)
            leaveTick_ = tick;
        else if (tick - leaveTick_ > 200)
            CloseOverflow();
        return;
    }
    leaveTick_ = 0;
    if (OverflowOpen) return;
    if (enterTick_ == 0) enterTick_ = tick;
    if (tick - enterTick_ > 500 && (!IsMenuModeActive() || openDropDownMenu) &&
        !QWidget::mouseGrabber())
        OpenOverflow();
}

bool TCommandBar::TimerRunning() const {
    return timerId_ != 0;
}

void TCommandBar::EnsureTimer() {
    if (timerId_ == 0 && HasOverflow) timerId_ = startTimer(50);
}

void TCommandBar::StopTimerWhenIdle() {
    if (timerId_ != 0 && !OverflowOpen && enterTick_ == 0) {
        killTimer(timerId_);
        timerId_ = 0;
    }
}

void TCommandBar::enterEvent(QEnterEvent*) {
    EnsureTimer();
}

void TCommandBar::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timerId_) return QWidget::timerEvent(event);
    const QPoint cursor = QCursor::pos();
    const bool overBar = rect().contains(mapFromGlobal(cursor));
    const bool overOverflow = overflowWindow_ && overflowWindow_->isVisible() &&
                              overflowWindow_->geometry().contains(cursor);
    PollHover(Ticks()(), overBar, overOverflow);
}

void TCommandBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect r = rect();
    painter.fillRect(r, ToColor(ToolbarLook().Tint));
    if (Accent && !GetCommandManager().Customizing)
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 4), QColor(112, 160, 224));
    painter.setPen(QColor(160, 160, 160));
    if (BorderBits & 1) painter.drawLine(r.topLeft(), r.bottomLeft());
    if (BorderBits & 2) painter.drawLine(r.topRight(), r.bottomRight());
    if ((BorderBits & 4) && !Accent) painter.drawLine(r.topLeft(), r.topRight());
    if ((BorderBits & 8) && !(OverflowOpen && !SideBar))
        painter.drawLine(r.bottomLeft(), r.bottomRight());
}

} // namespace vel
