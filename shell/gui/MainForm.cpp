#include "shell/gui/MainForm.h"

#include "shell/gui/AutoCorrectCommands.h"
#include "shell/gui/CommandBarBand.h"
#include "shell/gui/CustomizeToolbars.h"

#include "core/CommandLine.h"
#include "core/Encrypt.h"
#include "core/FileHistory.h"
#include "core/PortableMode.h"
#include "core/Settings.h"
#include "dialogs/gui/EdtFldrHistoryLst.h"
#include "docwindow/gui/DocBar.h"
#include "docwindow/gui/FilePreviewPanel.h"
#include "language/OverusedWords.h"
#include "shell/Command.h"
#include "shell/DocBarCommands.h"
#include "shell/DocDisp.h"
#include "shell/DriveWatch.h"
#include "shell/EnablingRules.h"
#include "shell/Help.h"
#include "shell/Main.h"
#include "shell/Personalize.h"
#include "shell/SaveCommands.h"
#include "shell/ShellManagers.h"
#include "shell/Sounds.h"
#include "shell/ToolbarManager.h"
#include "shell/ToolbarSettings.h"
#include "shell/gui/CommandBar.h"
#include "shell/gui/CommandMenus.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/Idle.h"
#include "shell/gui/StatusBarWidget.h"
#include "ui/ColorManager.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/ServiceBitmap.h"
#include "ui/SharedManagers.h"
#include "ui/WindowMetrics.h"
#include "ui/gui/Menus.h"
#include "ui/gui/MouseHelpers.h"
#include "ui/gui/ShellServices.h"
#include "ui/gui/VirtualKeys.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QScreen>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace vel {

namespace {

TMainForm* mainForm = nullptr;

// The first-run message that start-up posts (the program's message 2044).
const QEvent::Type FirstRunEvent = static_cast<QEvent::Type>(QEvent::User + 44);

constexpr int32_t EscHotKey = 50;
constexpr uint32_t DragDropEditFlag = 1; // Edit flag "Drag&Drop": the window takes dropped files

// The main window's timers: number and interval in milliseconds. (The middle button's
// auto-scroll runs on the document window's own timer.)
constexpr std::pair<int32_t, int> MainTimers[] = {{1, 100},  {2, 15000}, {9, 10},   {10, 300},
                                                  {12, 150}, {14, 100},  {100, 100}};

const char* const ProjectFilter = "Velmoran Document Project (*.vdpr)|*.vdpr";
const char* const OpenPictureFilter =
    "All Picture Types|*.bmp;*.png;*.jpg;*.jpeg;*.gif;*.tif;*.tiff;*.pcx;*.tga;*.pcd;*.emf;*.wmf|"
    "Bitmaps (*.bmp)|*.bmp|PNG Images (*.png)|*.png|JPEG Images (*.jpg;*.jpeg)|*.jpg;*.jpeg|"
    "GIF Images (*.gif)|*.gif|TIFF Images (*.tif;*.tiff)|*.tif;*.tiff|PCX Images (*.pcx)|*.pcx|"
    "Targa Images (*.tga)|*.tga|Kodak Photo CD Images (*.pcd)|*.pcd|"
    "Enhanced Metafiles (*.emf)|*.emf|Windows Metafiles (*.wmf)|*.wmf|All Files (*.*)|*.*";
const char* const SavePictureFilter =
    "Bitmap (*.bmp)|*.bmp|PNG Image (*.png)|*.png|JPEG Image (*.jpg)|*.jpg|GIF Image (*.gif)|*.gif|"
    "TIFF Image (*.tif)|*.tif|Enhanced Metafile (*.emf)|*.emf|Windows Metafile (*.wmf)|*.wmf";

// Every save dialog asks before replacing a file, hides the read-only box, needs an existing
// folder and refuses read-only results.
constexpr uint32_t SaveOptions =
    ofOverwritePrompt | ofHideReadOnly | ofPathMustExist | ofNoReadOnlyReturn;

void SetUpSave(TOpenDialog& dialog, const char* title, const char* extension) {
    dialog.Title = title;
    dialog.DefaultExt = extension;
    dialog.Options = SaveOptions;
}

// The name in the dialog's file-name box, alone, with the extension of the chosen type.
void ReplaceDialogExtension(TOpenDialog& dialog, const std::string& extension) {
    const std::string current = dialog.GetFileName();
    const std::string name = current.substr(current.rfind('/') + 1);
    if (dialog.Dialog() && !name.empty())
        dialog.Dialog()->selectFile(QString::fromStdString(ChangeFileExtension(name, extension)));
}

} // namespace

// What the window foundation asks of the shell, answered by the main window and the shell's
// own managers; the menus are bound to the command manager.
class TMainFormServices : public TCommandShellServices {
public:
    explicit TMainFormServices(TMainForm& form) : form_(form) {}
    QWidget* MainWindow() override { return &form_; }
    bool PlaceFormAtBottom(QWidget& form, bool aboveStatusBar) override {
        form_.PlaceFormAtBottom(form, aboveStatusBar);
        return true;
    }
    void RequestUIUpdate() override { form_.RequestUIUpdate(); }
    void PlaySoundEvent(int32_t event) override { vel::PlaySoundEvent(event); }
    void ShowHelpTopic(int32_t topic) override { GetHelpManager().ShowHelpTopic(topic); }

private:
    TMainForm& form_;
};

// ---- the document bar ----

TDocBar* TMainForm::MakeDocumentBar(QWidget* parent) {
    auto* bar = new TDocBar(parent);
    bar->Host.Documents = [] {
        std::vector<TDoc*> documents;
        if (TDocDispatcher* dispatcher = GetDocDispatcher())
            for (int32_t i = 0; i < dispatcher->DocumentCount(); ++i)
                documents.push_back(dispatcher->GetDocument(i));
        return documents;
    };
    bar->Host.Active = [] { return GetActiveDocument(); };
    bar->Host.Activate = [](TDoc& doc) {
        if (TDocDispatcher* dispatcher = GetDocDispatcher())
            dispatcher->WindowHost().ActivateWindow(doc);
    };
    // The document is made the active one and closed by the usual command, which asks about
    // unsaved changes.
    auto runOn = [](TDoc& doc, int32_t command) {
        TDocDispatcher* dispatcher = GetDocDispatcher();
        if (!dispatcher || !dispatcher->HasDocument(&doc)) return;
        dispatcher->WindowHost().ActivateWindow(doc);
        if (GetActiveDocument() == &doc) GetCommandManager().Execute(command);
    };
    bar->Host.OpenFiles = [](const std::vector<std::string>& files) {
        if (TDocDispatcher* dispatcher = GetDocDispatcher())
            dispatcher->HandleDroppedFiles(files, 0);
    };
    bar->Host.Move = [](TDoc& doc, int32_t to) {
        if (TDocDispatcher* dispatcher = GetDocDispatcher()) dispatcher->MoveDocument(&doc, to);
    };
    bar->Host.Execute = [](int32_t id) { GetCommandManager().Execute(id); };
    bar->Host.Close = [runOn](TDoc& doc) { runOn(doc, 140); };
    bar->Host.Save = [runOn](TDoc& doc) { runOn(doc, 180); };
    return bar;
}

TDocBar* TMainForm::DocumentBar() const {
    return static_cast<TDocBar*>(DocBar);
}

void TMainForm::UpdateDocBar() {
    TDocBar* bar = DocumentBar();
    const TViewOptions& view = Options().View;
    TDocDispatcher* dispatcher = GetDocDispatcher();
    const int32_t count = dispatcher ? dispatcher->DocumentCount() : 0;
    constexpr uint16_t hiddenForOne = 0x100;
    const bool shown =
        view.DocBar && GetActiveDocument() && (count > 1 || (view.ViewFlags & hiddenForOne) == 0);
    // Top and bottom in the column of the window, left and right beside the documents.
    auto* column = static_cast<QVBoxLayout*>(centralWidget()->layout());
    column->removeWidget(bar);
    DocumentRow->removeWidget(bar);
    // Inside the tool band: the document bar's slot there (its toolbar), with the band's
    // measures; the band shows the slot by the same rule.
    auto* band = static_cast<TCommandBarBand*>(Band);
    QWidget* slot = band ? band->Bars[TOOLBAR_DOCUMENT_BAR] : nullptr;
    if (view.DocBarAlign == dbpEmbedded && slot) {
        TEmbeddedDocBarPlace place;
        if (TToolbarManager* toolbars = GetToolbarManager())
            place.Rows = toolbars->GetActiveSettings().CommandRows;
        place.ToolButtonHeight = ToolbarLook().Metrics.ButtonStep;
        place.Spacing = ToolbarLook().Metrics.Gap;
        place.ToolbarsOnTop = GetToolbarPosition(Options()) == 0;
        bar->Embed(*slot, place, shown);
        bar->Rebuild();
        return;
    }
    bar->Unembed();
    const int32_t position = bar->Position();
    const TDocBarMetrics& m = DocBarMetrics();
    if (position == dbpLeft || position == dbpRight) {
        bar->setMinimumHeight(0);
        bar->setMaximumHeight(QWIDGETSIZE_MAX);
        const int32_t width = std::max(view.DocBarWidth > 0 ? view.DocBarWidth : 170, m.MinWidth);
        bar->setFixedWidth(width);
        DocumentRow->insertWidget(position == dbpLeft ? 0 : DocumentRow->count(), bar);
    } else {
        bar->setMinimumWidth(0);
        bar->setMaximumWidth(QWIDGETSIZE_MAX);
        bar->setFixedHeight(bar->Rows() * m.RowHeight + 2 * m.Inset + 1);
        int32_t at = 0;
        for (int32_t i = 0; i < column->count(); ++i)
            if (column->itemAt(i)->layout() == DocumentRow) at = position == dbpBottom ? i + 1 : i;
        column->insertWidget(at, bar);
    }
    bar->setVisible(shown);
    bar->Rebuild();
}

TMainForm* GetMainForm() {
    return mainForm;
}

TMainForm::TMainForm(QWidget* owner) : TCommandForm(owner) {
    setObjectName("MainForm");
    setWindowTitle(QString::fromStdString(ApplicationTitle));
    resize(ScaleByUIFont(592), ScaleByUIFont(434));
    const int32_t minimum = ScaleByUIFont(370);
    setMinimumSize(minimum, minimum);

    auto* client = new QWidget(this);
    auto* layout = new QVBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Band = new TCommandBarBand(client);
    DocBar = MakeDocumentBar(client);
    DocumentArea = new QMdiArea(client);
    DocumentArea->setObjectName("DocumentArea");
    DocumentArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    DocumentArea->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StatusBar = new TStatusBarWidget(client);
    StatusBarWidget()->PopupMenu = [this](const std::string& name, const QPoint& at) {
        GetPopupMenu(name)->popup(at);
    };
    StatusBarWidget()->Menu = [this](const std::string& name) { return GetPopupMenu(name); };
    StatusBarWidget()->BeforeHint = [this] {
        if (Flags.UIUpdateRequested) UpdateUI();
    };
    StatusBarWidget()->CompleteInfo = [this](TDoc& document, TStatusInfo& info) {
        info.Overtype = OvertypeMode;
        info.SpellingPhase = background_->Timers.IconCounter;
        // The writing data the document was opened with (the dispatcher keeps them per file).
        if (TDocDispatcher* dispatcher = GetDocDispatcher()) {
            const TWritingStats stats = dispatcher->WritingStatsOf(document);
            info.WritingTimeMs = int64_t{stats.Seconds} * 1000;
            info.TypedChars = stats.TypedChars;
        }
    };
    layout->addWidget(Band);
    layout->addWidget(DocBar);
    DocBar->hide();
    // The band moves beside the document area when docked at the left or right.
    auto* documentRow = new QHBoxLayout();
    documentRow->setObjectName("DocumentRow");
    documentRow->setContentsMargins(0, 0, 0, 0);
    documentRow->setSpacing(0);
    documentRow->addWidget(DocumentArea, 1);
    DocumentRow = documentRow;
    connect(DocumentArea, &QMdiArea::subWindowActivated, this, [this] { UpdateDocBar(); });
    layout->addLayout(documentRow, 1);
    layout->addWidget(StatusBar);
    setCentralWidget(client);

    SetUpDialogs();
    mainForm = this;
    services_ = std::make_unique<TMainFormServices>(*this);
    SetShellServices(services_.get());
    InstallControlBoard(*this);

    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                ApplicationStateChanged(state == Qt::ApplicationActive);
            });
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { ClipboardDataChanged(); });
    connect(qApp, &QGuiApplication::commitDataRequest, this,
            [this](QSessionManager& manager) { CommitData(manager); });
    background_ = std::make_unique<TBackgroundWork>(*this);
    if (!ShellManagers().MainTimer)
        ShellManagers().MainTimer = [](int32_t timer) {
            TMainForm* form = GetMainForm();
            return form && form->Background().Timers.Tick(timer);
        };
    std::vector<int32_t> numbers;
    for (const auto& [number, interval] : MainTimers)
        numbers.push_back(number);
    StartTimers(numbers);
}

TMainForm::~TMainForm() {
    mainForm = nullptr;
    // The document windows go with the area: the bar is not made again on the way.
    disconnect(DocumentArea, nullptr, this, nullptr);
    UninstallControlBoard();
    if (&ShellServices() == services_.get()) SetShellServices(nullptr);
    for (const auto& [id, number] : timers_)
        killTimer(id);
}

void TMainForm::SetUpDialogs() {
    OpenDocDlg.Title = "Open Document";
    OpenDocDlg.DefaultExt = "rtf";
    OpenDocDlg.Options |= ofAllowMultiSelect | ofPathMustExist | ofFileMustExist;
    OpenPicDlg.Title = "Open Picture";
    OpenPicDlg.Options |= ofAllowMultiSelect;
    OpenPicDlg.Filter = OpenPictureFilter;
    SaveAsDlg.DefaultExt = "rtf";
    SaveAsDlg.Options = SaveOptions;
    SaveAsDlg.OnTypeChange = [this](TOpenDialog* dialog) { SaveAsDlgTypeChange(dialog); };
    SetUpSave(SavePictDlg, "Save Picture As", "bmp");
    SavePictDlg.Filter = SavePictureFilter;
    SavePictDlg.OnTypeChange = [this](TOpenDialog* dialog) { SavePictDlgTypeChange(dialog); };
    SetUpSave(SaveAsZipDlg, "Save Document(s) As Zip...", "zip");
    SetUpSave(SaveAsWebDlg, "Save Document As Web Page...", "htm");
    SetUpSave(SaveAsEbookDlg, "Save Document As eBook...", "epub");
    OpenDocProjectDlg.Title = "Open Document Project";
    OpenDocProjectDlg.DefaultExt = "vdpr";
    OpenDocProjectDlg.Filter = ProjectFilter;
    SetUpSave(SaveDocProjectDlg, "Save Document Project As...", "vdpr");
    SaveDocProjectDlg.Filter = ProjectFilter;
    // No file preview for archives, web pages, ebooks and projects.
    for (TExOpenDialog* dialog :
         {static_cast<TExOpenDialog*>(&SaveAsZipDlg), static_cast<TExOpenDialog*>(&SaveAsWebDlg),
          static_cast<TExOpenDialog*>(&SaveAsEbookDlg), &OpenDocProjectDlg,
          static_cast<TExOpenDialog*>(&SaveDocProjectDlg)})
        dialog->ShowPreview = false;
    // One folder history for opening documents and projects, one for every save dialog.
    auto& lists = vel::Options().RecentLists;
    OpenDocDlg.FolderHistory = OpenDocProjectDlg.FolderHistory = &lists[fhOpenDocFolders];
    for (TExSaveDialog* dialog :
         {&SaveAsDlg, &SaveAsZipDlg, &SaveAsWebDlg, &SaveAsEbookDlg, &SaveDocProjectDlg})
        dialog->FolderHistory = &lists[fhSaveAsFolders];
    OpenPicDlg.FolderHistory = SavePictDlg.FolderHistory = &lists[fhPictureFolders];
    // The open filter's index k reads format k - 1 (the last detects it).
    OpenDocDlg.PreviewFormat = [](int32_t index) { return std::clamp(index - 1, 0, 7); };
    SaveAsDlg.PreviewFormat = [](int32_t index) { return FormatOfSaveFilterIndex(index); };
    SetFilePreviewMaker(MakeFilePreviewPanel);
    SetFolderHistoryEditor([](TFileList& history) { return EditFolderHistory(history); });
}

void TMainForm::StartTimers(std::vector<int32_t> numbers) {
    // Timer 11 ticks every millisecond: without a handler it would only burn the battery.
    if (!ShellManagers().MainTimer) return;
    for (const auto& [number, interval] : MainTimers)
        if (std::find(numbers.begin(), numbers.end(), number) != numbers.end()) {
            timers_[startTimer(interval)] = number;
            std::erase(restingTimers_, number);
        }
}

// ---------------------------------------------------------------------------------------
// Menus

void TMainForm::BuildMenus() {
    QMenuBar* bar = menuBar();
    bar->clear();
    LoadMenuFromResource(*bar, "MAIN");
    ShellServices().BindMenu(*bar);
    // The command manager may outlive this window: the handlers find the window when they run.
    RegisterDocBarCommands(GetCommandManager(), [] {
        if (TMainForm* main = GetMainForm()) main->UpdateDocBar();
    });
    if (TEnablingRules* rules = EnablingRules()) {
        rules->Environment.DocBarShown = [] {
            const TMainForm* main = GetMainForm();
            return main && main->DocBar && !main->DocBar->isHidden();
        };
        // Exit (360) waits while a dialog holds the main window.
        rules->Environment.MainWindowEnabled = [] {
            TMainForm* main = GetMainForm();
            return !main || main->MainWindowEnabled();
        };
        if (!rules->Environment.OpenDocuments)
            rules->Environment.OpenDocuments = [] {
                const TDocDispatcher* dispatcher = GetDocDispatcher();
                return dispatcher ? dispatcher->DocumentCount() : 0;
            };
    }
    // The status bar chooses its menu by the section clicked.
    GetPopupMenu("STATBAR");
    const std::pair<QWidget*, const char*> places[] = {{Band, "TBAR"}, {DocBar, "DOCBAR"}};
    for (const auto& [place, name] : places) {
        QMenu* menu = GetPopupMenu(name);
        disconnect(place, &QWidget::customContextMenuRequested, nullptr, nullptr);
        connect(place, &QWidget::customContextMenuRequested, menu,
                [menu, place](const QPoint& at) { menu->popup(place->mapToGlobal(at)); });
    }
}

void TMainForm::RebindMenus() {
    ShellServices().BindMenu(*menuBar());
    for (const auto& [name, menu] : popupMenus_)
        ShellServices().BindMenu(*menu);
}

void TMainForm::RefreshMenus() {
    services_->RefreshFavoritesMenu(*menuBar());
    services_->RefreshRecentDocumentsMenu(*menuBar());
    services_->RefreshWindowMenu(*menuBar());
}

QMenu* TMainForm::GetPopupMenu(std::string_view name) {
    if (auto it = popupMenus_.find(name); it != popupMenus_.end()) return it->second;
    auto* menu = new QMenu(this);
    menu->setObjectName(QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
    LoadMenuFromResource(*menu, name);
    connect(menu, &QMenu::aboutToShow, menu, [menu] { ShellServices().UpdateMenu(*menu); });
    ShellServices().BindMenu(*menu);
    popupMenus_.emplace(std::string(name), menu);
    return menu;
}

// ---------------------------------------------------------------------------------------
// Showing, placing, the interface update

void TMainForm::PlaceFormAtBottom(QWidget& form, bool aboveStatusBar) {
    // A form not shown yet has neither its laid-out size nor its frame: both are counted,
    // so that it does not open partly below the screen.
    if (QLayout* layout = form.layout()) layout->activate();
    const QRect frame = frameGeometry();
    QSize own = form.frameGeometry().size();
    if (!form.isVisible()) own += frame.size() - geometry().size();
    int x = frame.left() + (frame.width() - own.width()) / 2;
    int y = frame.bottom() + 1 - own.height();
    if (aboveStatusBar && StatusBar->isVisible()) y -= StatusBar->height();
    const QScreen* screen = this->screen();
    if (screen) {
        const QRect available = screen->availableGeometry();
        x = std::max(available.left(), std::min(x, available.right() + 1 - own.width()));
        y = std::max(available.top(), std::min(y, available.bottom() + 1 - own.height()));
    }
    form.move(x, y);
}

void TMainForm::HideToolWindows() {
    if (ShellManagers().HideToolWindows) ShellManagers().HideToolWindows();
}

void TMainForm::ShowMainWindow() {
    if (!placed_) {
        placed_ = true;
        const TMainWindowPlacement& placement = Options().MainWnd;
        if (placement.CX > 0 && placement.CY > 0)
            setGeometry(placement.X, placement.Y, placement.CX, placement.CY);
        setAcceptDrops((Options().Edit.EditFlags & DragDropEditFlag) != 0);
        const TInternalOptions& internal = Options().Internal;
        OpenDocDlg.FilterIndex = std::max(1, internal.OpenDocDlgFilter);
        OpenPicDlg.FilterIndex = std::max(1, internal.OpenPictDlgFilter);
        SavePictDlg.FilterIndex = std::max(1, internal.SavePictDlgFilter);
        if (placement.State == 2) {
            showMaximized();
            CoverScreenIfNotMaximised();
            return;
        }
    }
    if (isMinimized())
        showNormal();
    else
        show();
}

void TMainForm::CoverScreenIfNotMaximised() {
    // With no window manager nothing maximises the window: it would stay at its normal size,
    // a small part of the screen. It takes the screen itself; the normal size it keeps is
    // still the one a window manager restores.
    const QScreen* screen = this->screen();
    if (!screen || !isMaximized()) return;
    const QRect available = screen->availableGeometry();
    const QRect frame = frameGeometry();
    if (frame.width() >= available.width() * 9 / 10 &&
        frame.height() >= available.height() * 9 / 10)
        return;
    const QMargins edges(geometry().left() - frame.left(), geometry().top() - frame.top(),
                         frame.right() - geometry().right(), frame.bottom() - geometry().bottom());
    setGeometry(available.marginsRemoved(edges));
}

void TMainForm::SaveWindowPlacement() {
    TMainWindowPlacement& placement = Options().MainWnd;
    const QRect normal =
        WorkspaceToScreenRect(normalGeometry().isValid() ? normalGeometry() : geometry());
    placement.X = normal.x();
    placement.Y = normal.y();
    placement.CX = normal.width();
    placement.CY = normal.height();
    if (isMinimized() && HasCmdLineSwitch(clsPrintTo))
        placement.State = SavedWindowState;
    else
        placement.State = isMaximized() ? 2 : 0;
}

// ---------------------------------------------------------------------------------------
// Events

void TMainForm::PostFirstRunMessage() {
    QCoreApplication::postEvent(this, new QEvent(FirstRunEvent));
}

bool TMainForm::event(QEvent* event) {
    if (event->type() == FirstRunEvent) {
        FirstRun();
        return true;
    }
    switch (event->type()) {
    case QEvent::ApplicationFontChange:
        if (FontManager()) FontManager()->Refresh();
        Flags.CommandBarsBuilt = false;
        RequestUIUpdate();
        break;
    case QEvent::ThemeChange:
    case QEvent::ApplicationPaletteChange:
        // The scheme's colours left to the system follow it, and the documents show them.
        if (TColorManager* colors = ColorManager()) {
            TColorScheme scheme;
            scheme.LoadFromHexText(Options().Colors2);
            colors->ApplyScheme(scheme);
        }
        // The off-screen surface is made again at its size, in the new colours.
        if (TServiceBitmap* surface = ServiceBitmap()) {
            surface->AllocateDIB();
            SetServiceBitmap(surface);
        }
        Flags.CommandBarsBuilt = false;
        RequestUIUpdate();
        break;
    default:
        break;
    }
    return TCommandForm::event(event);
}

void TMainForm::FirstRun() {
    StartupFlag = false;
    if (HasCmdLineSwitch(clsShutDown)) {
        close();
        return;
    }
    for (QWidget* place : {Band, DocBar})
        if (place->isVisible()) place->update();
    if (ExitWhenShown) return;
    if (PersonalizationDue()) AskForPersonalization();
}

void TMainForm::ApplicationStateChanged(bool active) {
    TShellManagers& m = ShellManagers();
    if (active) {
        if (m.ApplicationActivated) m.ApplicationActivated();
        Flags.ControlBoardRefreshRequested[0] = true;
        RequestUIUpdate();
        if (m.RegisterGlobalHotKeys) m.RegisterGlobalHotKeys();
    } else if (!Terminated) {
        if (m.UnregisterGlobalHotKeys) m.UnregisterGlobalHotKeys();
    }
}

void TMainForm::ClipboardDataChanged() {
    if (Terminated || FailureBeingHandled) return;
    if (ShellManagers().ClipboardChanged) ShellManagers().ClipboardChanged();
    Flags.ClipboardChanged = true;
    RequestUIUpdate();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    TCommandForm::resizeEvent(event);
    if (Terminated || FailureBeingHandled) return;
    // The off-screen surface covers the window with 32 pixels to spare each way.
    if (TServiceBitmap* surface = ServiceBitmap()) {
        const int32_t w = std::max(surface->Width, width() + 32);
        const int32_t h = std::max(surface->Height, height() + 32);
        if (w != surface->Width || h != surface->Height) {
            surface->Width = w;
            surface->Height = h;
            surface->AllocateDIB();
            SetServiceBitmap(surface);
        }
    }
}

// A toolbar's overflow window floats at the place of its bar: it does not follow a moved
// window, it goes.
void TMainForm::moveEvent(QMoveEvent* event) {
    TCommandForm::moveEvent(event);
    if (Terminated || FailureBeingHandled) return;
    if (auto* band = static_cast<TCommandBarBand*>(Band)) band->CloseOverflowWindows();
}

void TMainForm::keyPressEvent(QKeyEvent* event) {
    const auto& hotKeys = ShellManagers().HotKeyKeyDown;
    if (hotKeys && hotKeys(VirtualKeyOf(*event), HotKeyModifiersFromQt(event->modifiers()))) {
        event->accept();
        return;
    }
    TCommandForm::keyPressEvent(event);
}

void TMainForm::HotKey(int32_t id) {
    TShellManagers& m = ShellManagers();
    if (id != EscHotKey) {
        ExecuteCommand(id);
        return;
    }
    if (m.CancellableCommandRunning && m.CancellableCommandRunning()) {
        if (QApplication::applicationState() == Qt::ApplicationActive && m.RequestCommandCancel)
            m.RequestCommandCancel();
        return;
    }
    if (QWidget* grabber = QWidget::mouseGrabber()) {
        grabber->releaseMouse();
        return;
    }
    // The Esc key itself, to what has the focus (in this window, when it is not active).
    QWidget* target = QApplication::focusWidget();
    if (!target) target = focusWidget();
    if (!target) target = this;
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void TMainForm::timerEvent(QTimerEvent* event) {
    auto it = timers_.find(event->timerId());
    if (it == timers_.end()) {
        TCommandForm::timerEvent(event);
        return;
    }
    const int32_t number = it->second;
    if (!ShellManagers().MainTimer || ShellManagers().MainTimer(number)) return;
    // Nothing to do until something new happens: an idle program does not wake for it.
    killTimer(it->first);
    timers_.erase(it);
    restingTimers_.push_back(number);
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    if (files.empty()) return;
    event->acceptProposedAction();
    if (TDocDispatcher* dispatcher = GetDocDispatcher()) dispatcher->HandleDroppedFiles(files, 0);
}

// ---------------------------------------------------------------------------------------
// Closing and the end of the session

bool TMainForm::QueryClose() {
    if (TDocDispatcher* dispatcher = GetDocDispatcher()) dispatcher->RecordDavevuVodeWindow();
    // A running AutoCorrect pass ends first: the change its prompt shows is taken back before
    // the documents are asked, and no pass outlives its document.
    EndAutoCorrectPass();
    // The document windows answer first; a refusal there keeps everything open. A document
    // window ignores the event itself and, when it may close, has the dispatcher close its
    // document (which frees the window): that counts as accepted.
    QList<QPointer<QMdiSubWindow>> windows;
    for (QMdiSubWindow* window : DocumentArea->subWindowList())
        windows.append(window);
    for (const QPointer<QMdiSubWindow>& window : windows) {
        if (!window) continue;
        QWidget* document = window->widget() ? window->widget() : window.data();
        TDocDispatcher* dispatcher = GetDocDispatcher();
        const int32_t before = dispatcher ? dispatcher->DocumentCount() : 0;
        QCloseEvent query;
        QApplication::sendEvent(document, &query);
        const bool documentClosed = dispatcher && dispatcher->DocumentCount() < before;
        if (!query.isAccepted() && !documentClosed) return false;
    }
    return MainFormCloseQuery(Flags);
}

void TMainForm::closeEvent(QCloseEvent* event) {
    if (!TerminatedBySignal && !QueryClose()) {
        event->ignore();
        return;
    }
    event->accept();
    SaveWindowPlacement();
    Terminated = true;
    // Every loop ends, also a dialog's that the close came from. Before the main loop runs
    // there is none to end: start-up sees Terminated and never starts it.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

void TMainForm::CommitData(QSessionManager& manager) {
    // Asking for interaction lets the close query put its questions.
    const bool mayAsk = manager.allowsInteraction();
    const bool ended = EndSession();
    if (mayAsk) manager.release();
    if (!ended) manager.cancel();
}

bool TMainForm::EndSession() {
    // The customised toolbars are live already: logging out keeps them as with OK.
    if (TCustomizeToolbarsForm* customize = TCustomizeToolbarsForm::Instance())
        customize->AcceptAndClose();
    if (!QueryClose()) return false;
    SaveWindowPlacement();
    StoreOverusedWordsData();
    if (!DriveGone) OptionsHolder().SaveAtExit(OptionsForSaving(Options()));
    if (TDocDispatcher* dispatcher = GetDocDispatcher())
        for (int32_t i = dispatcher->DocumentCount() - 1; i >= 0; --i)
            dispatcher->CloseDocument(dispatcher->GetDocument(i), true);
    return true;
}

// ---------------------------------------------------------------------------------------
// Failures

void TMainForm::HandleException(const std::string& message) {
    HandleApplicationException(message, *this);
}

void TMainForm::MinimiseForFailure() {
    stateBeforeFailure_ = windowState();
    showMinimized();
}

void TMainForm::RestoreAfterFailure() {
    Flags.StatusMessageSaveDepth = 0;
    setWindowState(stateBeforeFailure_);
    if (!isVisible()) show();
}

// ---------------------------------------------------------------------------------------
// The single-instance channel

void TMainForm::SetInstanceServer(std::unique_ptr<TInstanceServer> server) {
    delete serverNotifier_;
    serverNotifier_ = nullptr;
    server_ = std::move(server);
    if (!server_) return;
    serverNotifier_ = new QSocketNotifier(server_->FileDescriptor(), QSocketNotifier::Read, this);
    connect(serverNotifier_, &QSocketNotifier::activated, this, [this] {
        // A request may open a box with its own loop; the next caller waits on the socket
        // until this one is answered, never inside it.
        serverNotifier_->setEnabled(false);
        server_->Poll(
            [this](const TInstanceRequest& r) { return AnswerInstanceRequest(*this, r); });
        if (serverNotifier_) serverNotifier_->setEnabled(true);
        // What the requests had to say waits until the callers have their answers.
        if (!DeferredMessages().empty())
            QTimer::singleShot(0, this, [] {
                while (ShowNextDeferredMessage()) {
                }
            });
    });
}

bool TMainForm::RefusesRequests() {
    return Terminated || FailureBeingHandled || Flags.CloseInProgress;
}

bool TMainForm::MainWindowEnabled() {
    return isEnabled() && !QApplication::activeModalWidget();
}

int TMainForm::OpenDocumentCount() {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    return dispatcher ? dispatcher->DocumentCount() : 0;
}

bool TMainForm::ActiveDocumentAllowsOpening() {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    return !dispatcher || dispatcher->ActiveDocumentAllowsOpening();
}

void TMainForm::ComeForward(const std::string& activationToken) {
    if (isMinimized()) showNormal();
    // The desktop lets a window take the focus only with the token the start was given;
    // Qt's Wayland window reads it from the environment when it asks to be activated.
    const bool token = !activationToken.empty();
    if (token) qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(activationToken));
    raise();
    activateWindow();
    if (token) qunsetenv("XDG_ACTIVATION_TOKEN");
}

bool TMainForm::OpenFile(const std::string& path) {
    TDocDispatcher* dispatcher = GetDocDispatcher();
    return dispatcher && dispatcher->OpenPath(path);
}

void TMainForm::ExecuteCommand(int32_t command) {
    if (ShellManagers().Execute) ShellManagers().Execute(command);
}

bool TMainForm::IsMinimised() {
    return isMinimized();
}

void TMainForm::Minimise() {
    showMinimized();
}

// ---------------------------------------------------------------------------------------
// The program's drive

void TMainForm::WatchProgramDrive(const TDriveProbe& probe) {
    delete driveNotifier_;
    driveNotifier_ = nullptr;
    driveWatch_ = std::make_unique<TDriveWatch>(ProgramFile(), probe);
    if (driveWatch_->FileDescriptor() < 0) return;
    // The mount table signals a change as an exceptional condition.
    driveNotifier_ =
        new QSocketNotifier(driveWatch_->FileDescriptor(), QSocketNotifier::Exception, this);
    connect(driveNotifier_, &QSocketNotifier::activated, this, [this] { ProgramDriveChanged(); });
}

void TMainForm::ProgramDriveChanged() {
    if (DriveRemovalClose || !driveWatch_ || !driveWatch_->IsGone()) return;
    DriveRemovalClose = DriveGone = true;
    close();
}

// ---------------------------------------------------------------------------------------
// The save dialogs' file types

void TMainForm::SaveAsDlgTypeChange(TOpenDialog* dialog) {
    ReplaceDialogExtension(*dialog, FilterExtension(dialog->Filter, dialog->GetFilterIndex()));
    const QPoint mouse = QCursor::pos();
    GetEncryptionManager().AddEntropy(static_cast<uint8_t>(mouse.x() + mouse.y()));
}

void TMainForm::SavePictDlgTypeChange(TOpenDialog* dialog) {
    std::string extension = FilterExtension(dialog->Filter, dialog->GetFilterIndex());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    ReplaceDialogExtension(*dialog, extension);
}

} // namespace vel
