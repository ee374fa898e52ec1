/*
 * Shows the clip library as a folder tree, a list of the selected folder's clips and a preview,
 * and starts drags and commands from the list. A folder change refills the list, and a change of
 * row redraws the preview and reports the clip through the services. The constructor only builds
 * the controls; Refresh or RefreshNow brings in the folders. While updating_ is set, the handlers
 * ignore the signals that a rebuild causes, so the rebuild settles the selection itself
 * afterwards. Thumbnails are requested when the list is filled and put on it later by a timer.
 */
#include "panels/gui/ClipLibPanel.h"

#include "core/Settings.h"
#include "panels/ClipLibrary.h"
#include "panels/ClipboardManager.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vel {

namespace {

// Tree items carry their folder's path under this role; list items carry the clip's name under
// Qt::UserRole.
constexpr int kFolderRole = Qt::UserRole + 1;

QString ToQ(const std::string& text) {
    return QString::fromStdString(text);
}

// Cuts only the last extension, so a.b.txt becomes a.b. A name whose only dot comes first stays
// whole, since nothing would be left of it.
std::string ClipCaption(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

} // namespace

// ---- TClipListBox ----

TClipListBox::TClipListBox(TClipLibPanel& panel) : QListWidget(&panel), panel_(panel) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setMouseTracking(true);
}

void TClipListBox::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier) {
        // The key is accepted even with no clip to act on, so the list itself does not see a plain
        // Delete.
        if (!panel_.CurrentClip().empty() && panel_.Services().RunCommand)
            panel_.Services().RunCommand(5205);
        event->accept();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TClipListBox::mousePressEvent(QMouseEvent* event) {
    // The base class goes first, so the pressed row is already current when a drag takes its clip
    // from CurrentClip.
    QListWidget::mousePressEvent(event);
    pressed_ = event->button() == Qt::LeftButton;
    pressPoint_ = event->position().toPoint();
}

void TClipListBox::mouseMoveEvent(QMouseEvent* event) {
    // A drag starts only past the platform's drag distance, so that a click's jitter
    // never drags.
    if (pressed_ && event->buttons() == Qt::LeftButton &&
        (event->position().toPoint() - pressPoint_).manhattanLength() >=
            QApplication::startDragDistance()) {
        // Cleared before the drag runs, so one press starts at most one drag, and a refusal is not
        // asked for again on the next move.
        pressed_ = false;
        const auto& dragAndDrop = panel_.Services().DragAndDrop;
        // An unset service counts as permission.
        if (!dragAndDrop || dragAndDrop()) {
            StartClipDrag();
            return;
        }
    }
    QListWidget::mouseMoveEvent(event);
}

void TClipListBox::mouseDoubleClickEvent(QMouseEvent* event) {
    pressed_ = false;
    // The itemAt check keeps a double click on empty space from running the command on the clip
    // that is still current.
    if (itemAt(event->position().toPoint()) && !panel_.CurrentClip().empty() &&
        panel_.Services().RunCommand) {
        panel_.Services().RunCommand(5200);
        event->accept();
        return;
    }
    QListWidget::mouseDoubleClickEvent(event);
}

// One runner shared by all lists; when set, it takes the place of the real drag.
std::function<void(QMimeData* data)>& TClipListBox::DragRunner() {
    static std::function<void(QMimeData*)> runner;
    return runner;
}

void TClipListBox::StartClipDrag() {
    const std::string clip = panel_.CurrentClip();
    if (clip.empty()) return;
    // Only the private format: the drop inserts the current clip with the Insert Clip
    // command, and no other program is offered anything.
    auto* data = new QMimeData;
    data->setData(ToQ(ClipLibraryDragFormat()), QByteArray::fromStdString(clip));
    if (DragRunner()) {
        // The data passes to the runner for good, as nothing here deletes it afterwards.
        DragRunner()(data);
        return;
    }
    auto* drag = new QDrag(this);
    // The drag object takes ownership of the data.
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

// ---- TClipLibPanel ----

TClipLibPanel::TClipLibPanel(TClipLibrary& library, TClipPageServices services, QWidget* parent)
    : QWidget(parent), library_(library), services_(std::move(services)) {
    // The panel keeps a reference to the library, which must therefore outlive it. The check boxes
    // get their state before their signals are connected, so building the panel neither writes an
    // option nor draws a preview.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 0, 2, 2);
    layout->setSpacing(3);
    QFont bold = font();
    bold.setBold(true);
    FoldersLabel = new QLabel(QStringLiteral("Clip folders:"), this);
    FoldersLabel->setFont(bold);
    FolderTree = new QTreeWidget(this);
    FolderTree->setHeaderHidden(true);
    FolderTree->setObjectName(QStringLiteral("ClipFolderTree"));
    ClipsLabel = new QLabel(QStringLiteral("Clips:"), this);
    ClipsLabel->setFont(bold);
    ThumbnailsBox = new QCheckBox(QStringLiteral("Thumbnails"), this);
    ThumbnailsBox->setChecked(Options().ClipLib.ClipLibFlags & 1);
    ThumbnailsBox->hide();
    ClipList = new TClipListBox(*this);
    ClipList->setObjectName(QStringLiteral("ClipList"));
    layout->addWidget(FoldersLabel);
    layout->addWidget(FolderTree, 26);
    auto* clipsRow = new QHBoxLayout;
    clipsRow->addWidget(ClipsLabel);
    clipsRow->addStretch(1);
    clipsRow->addWidget(ThumbnailsBox);
    layout->addLayout(clipsRow);
    layout->addWidget(ClipList, 74);
    ShowPreviewBox = new QCheckBox(QStringLiteral("Show preview"), this);
    ShowPreviewBox->setChecked(Options().ClipLib.ClipLibFlags & 2);
    PreviewButton = new QToolButton(this);
    PreviewButton->setText(QStringLiteral("Preview"));
    PreviewButton->setToolTip(QStringLiteral("Preview"));
    auto* previewRow = new QHBoxLayout;
    previewRow->addWidget(ShowPreviewBox);
    previewRow->addStretch(1);
    previewRow->addWidget(PreviewButton);
    layout->addLayout(previewRow);
    PreviewImage = new QLabel(this);
    PreviewImage->setAlignment(Qt::AlignCenter);
    PreviewImage->setFixedHeight(96);
    PreviewImage->setAutoFillBackground(true);
    layout->addWidget(PreviewImage);
    connect(ShowPreviewBox, &QCheckBox::toggled, this, [this](bool on) {
        uint8_t& flags = Options().ClipLib.ClipLibFlags;
        // The value 2 in the flags stands for the preview and 1 for the thumbnails; the other bits
        // pass through unchanged.
        flags = static_cast<uint8_t>(on ? flags | 2 : flags & ~2);
        DrawPreview();
    });
    connect(PreviewButton, &QToolButton::clicked, this, [this] {
        const std::string clip = CurrentClip();
        if (!clip.empty() && services_.ShowPreviewWindow) services_.ShowPreviewWindow(clip);
    });
    // Thumbnails are made in idle slices of at most 20 ms, never in a paint.
    thumbnailTimer_ = new QTimer(this);
    // An interval of zero fires whenever the event loop has handled its waiting events, so input
    // gets its turn between slices.
    thumbnailTimer_->setInterval(0);
    connect(thumbnailTimer_, &QTimer::timeout, this, [this] {
        // 12 ms of making, the rest of the 20 for putting them on the list and painting.
        const bool more = InlinePreviewCache().MakePending(12);
        ShowMadeThumbnails();
        if (!more) thumbnailTimer_->stop();
    });
    connect(ThumbnailsBox, &QCheckBox::toggled, this, [this](bool on) {
        // FillClipList sets this box itself, and must not be started again from within.
        if (updating_) return;
        uint8_t& flags = Options().ClipLib.ClipLibFlags;
        flags = static_cast<uint8_t>(on ? flags | 1 : flags & ~1);
        const int row = ClipList->currentRow();
        FillClipList();
        if (row >= 0 && row < ClipList->count()) ClipList->setCurrentRow(row);
    });
    connect(FolderTree, &QTreeWidget::currentItemChanged, this, [this] { FolderChanged(); });
    connect(ClipList, &QListWidget::currentRowChanged, this, [this] { ClipChanged(); });
}

// Does not wait for a scan: it takes over what a finished one found and, if none is running, may
// start the next, whose result shows at a later call. Without rescan, and once there is a tree, a
// new scan starts only when more than 2000 ms have passed since the last start made here.
void TClipLibPanel::Refresh(bool rescan) {
    int32_t result = library_.ApplyFinishedScan();
    if (!library_.ScanRunning() &&
        (rescan || !library_.HasTree() || !sinceScan_.isValid() || sinceScan_.elapsed() > 2000)) {
        library_.StartRescan();
        sinceScan_.start();
    }
    // The library may hold a tree that this panel has not shown yet. With nothing new reported the
    // tree would stay empty, so this case counts as changed folders.
    if (result < 0 && FolderTree->topLevelItemCount() == 0 && library_.HasTree())
        result = crFoldersChanged;
    // Has to come before the list is refilled, since refilling asks the cache for thumbnails
    // again.
    if (result > 0 && library_.Root()) InlinePreviewCache().InvalidateChanged(*library_.Root());
    if (result == crFoldersChanged) {
        RebuildFolderTree();
    } else if (result == crClipsChanged) {
        FillClipList();
    }
}

void TClipLibPanel::RefreshNow() {
    // A scan already under way may have passed over the latest changes, so it is finished first
    // and a fresh one is run to its end.
    library_.FinishRescan();
    library_.StartRescan();
    const int32_t result = library_.FinishRescan();
    if (result > 0 && library_.Root()) InlinePreviewCache().InvalidateChanged(*library_.Root());
    if (result == crFoldersChanged || FolderTree->topLevelItemCount() == 0)
        RebuildFolderTree();
    else
        FillClipList();
}

// Links both ways: the item stores the folder's path, and the folder stores its item. Clearing the
// tree deletes the items, so the folders need new ones before TreeNode is used again.
void TClipLibPanel::AddFolderNode(TClipLibFolder& folder, QTreeWidgetItem* parent) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(FolderTree);
    item->setText(0, ToQ(folder.Name));
    item->setData(0, kFolderRole, ToQ(folder.Path));
    folder.TreeNode = item;
    for (const auto& sub : folder.SubFolders)
        AddFolderNode(*sub, item);
}

void TClipLibPanel::RebuildFolderTree() {
    const std::string keep = currentFolder_;
    updating_ = true;
    FolderTree->clear();
    if (TClipLibFolder* root = library_.Root()) {
        AddFolderNode(*root, nullptr);
        FolderTree->topLevelItem(0)->setExpanded(true);
    }
    updating_ = false;
    // With the old path left in place, FolderChanged would take the reselected folder for
    // unchanged and not refill the list. If that folder is gone the top one is chosen, and with no
    // folders at all the list is filled directly to show its empty state.
    currentFolder_.clear();
    if (keep.empty() || !SelectFolder(keep)) {
        if (QTreeWidgetItem* top = FolderTree->topLevelItem(0))
            FolderTree->setCurrentItem(top);
        else
            FillClipList();
    }
}

bool TClipLibPanel::SelectFolder(const std::string& path) {
    TClipLibFolder* folder = FindClipFolderByPath(library_.Root(), path);
    if (!folder || !folder->TreeNode) return false;
    auto* item = static_cast<QTreeWidgetItem*>(folder->TreeNode);
    FolderTree->setCurrentItem(item);
    // The signal has usually done this already, and the second call then returns at once. It is
    // needed when the item was current before, since Qt then sends no signal.
    FolderChanged();
    return true;
}

TClipLibFolder* TClipLibPanel::SelectedFolder() const {
    const QTreeWidgetItem* item = FolderTree->currentItem();
    if (!item) return nullptr;
    // Goes by path instead of a stored pointer, so the folder comes from the library's present
    // tree, or is null when the path is no longer in it.
    return FindClipFolderByPath(library_.Root(), item->data(0, kFolderRole).toString().toStdString());
}

void TClipLibPanel::FolderChanged() {
    if (updating_) return;
    const TClipLibFolder* folder = SelectedFolder();
    const std::string path = folder ? folder->Path : std::string();
    if (path == currentFolder_) return;
    currentFolder_ = path;
    FillClipList();
}

void TClipLibPanel::FillClipList() {
    const TClipLibFolder* folder = SelectedFolder();
    const std::string keep = currentClip_;
    // Clearing and filling can move the current row, and setting the box can toggle it. None of
    // this may reach ClipChanged or start a second fill.
    updating_ = true;
    ClipList->clear();
    if (!folder || folder->Clips.empty()) {
        thumbnails_ = false;
        ThumbnailsBox->hide();
        ClipList->setViewMode(QListView::ListMode);
        ClipList->setGridSize(QSize());
        auto* item = new QListWidgetItem(QString::fromLatin1(NoClipsText), ClipList);
        // Without flags the item is not enabled, which is how CurrentClip tells this placeholder
        // from a clip.
        item->setFlags(Qt::NoItemFlags);
        ClipList->setEnabled(false);
    } else {
        ClipList->setEnabled(true);
        const bool symbols = IsSymbolsFolder(folder);
        const bool pictures = symbols || IsImagesFolder(folder);
        ThumbnailsBox->setVisible(pictures);
        ThumbnailsBox->setChecked(Options().ClipLib.ClipLibFlags & 1);
        thumbnails_ = pictures && (Options().ClipLib.ClipLibFlags & 1);
        ClipList->setViewMode(thumbnails_ ? QListView::IconMode : QListView::ListMode);
        ClipList->setIconSize(thumbnails_ ? QSize(TInlinePreviewCache::kThumbnailSize,
                                                  TInlinePreviewCache::kThumbnailSize)
                                          : QSize(16, 16));
        ClipList->setGridSize(thumbnails_ ? (symbols ? QSize(35, 34) : QSize(50, 42)) : QSize());
        for (const TClipFile& clip : folder->Clips) {
            const std::string path = folder->ClipPath(clip);
            auto* item = new QListWidgetItem(thumbnails_ ? QString() : ToQ(ClipCaption(clip.Name)),
                                             ClipList);
            // Kept apart from the caption, which is shortened or, with thumbnails, empty.
            item->setData(Qt::UserRole, ToQ(clip.Name));
            // The full name when the caption hides its extension.
            item->setToolTip(ToQ(clip.Name));
            if (!thumbnails_) {
                item->setIcon(icons_.GetIcon(path));
            } else {
                // ShowMadeThumbnails looks the picture up with the same path, time and size, so
                // the two calls must stay alike.
                InlinePreviewCache().Request(path, {clip.ModifiedNs, clip.Size}, symbols);
            }
        }
        if (thumbnails_) {
            // Pictures that are already made appear at once; the timer starts only if some are
            // still pending.
            ShowMadeThumbnails();
            if (InlinePreviewCache().HasPending()) thumbnailTimer_->start();
        }
    }
    updating_ = false;
    // The old clip's path without this folder's path: with the folder a/b/ and the clip a/b/x.txt
    // it is x.txt. A clip from another folder gives an empty name, and the first row is chosen
    // instead.
    const std::string keepName =
        folder && keep.rfind(folder->Path, 0) == 0 ? keep.substr(folder->Path.size()) : "";
    if (!folder || folder->Clips.empty()) {
        ClipChanged();
    } else if (keepName.empty() || !SelectClip(keepName)) {
        ClipList->setCurrentRow(0);
        ClipChanged();
    }
}

void TClipLibPanel::ShowMadeThumbnails() {
    const TClipLibFolder* folder = SelectedFolder();
    if (!thumbnails_ || !folder) return;
    TInlinePreviewCache& cache = InlinePreviewCache();
    // The list holds the folder's clips in their order.
    const int count = std::min<int>(ClipList->count(), static_cast<int>(folder->Clips.size()));
    for (int i = 0; i < count; ++i) {
        QListWidgetItem* item = ClipList->item(i);
        // This runs after each timer slice, so rows that have their picture are passed over and
        // only the others are looked up.
        if (!item->icon().isNull()) continue;
        const TClipFile* clip = &folder->Clips[static_cast<size_t>(i)];
        const std::string path = folder->ClipPath(*clip);
        if (const QImage* image = cache.Find(path, {clip->ModifiedNs, clip->Size})) {
            item->setIcon(QIcon(QPixmap::fromImage(*image)));
            const std::string hint = cache.GetHint(path);
            if (!hint.empty()) item->setToolTip(ToQ(hint));
        }
    }
}

bool TClipLibPanel::SelectClip(const std::string& name) {
    for (int i = 0; i < ClipList->count(); ++i)
        if (ClipList->item(i)->data(Qt::UserRole).toString().toStdString() == name) {
            ClipList->setCurrentRow(i);
            ClipChanged();
            return true;
        }
    return false;
}

std::string TClipLibPanel::CurrentClip() const {
    const TClipLibFolder* folder = SelectedFolder();
    const QListWidgetItem* item = ClipList->currentItem();
    if (!folder || !item || !(item->flags() & Qt::ItemIsEnabled)) return {};
    const std::string name = item->data(Qt::UserRole).toString().toStdString();
    return name.empty() ? std::string() : folder->Path + name;
}

// Gives the clip below the current one, or the one above it at the end of the list: of three
// clips, row 0 and row 2 both give row 1. With fewer than two rows the result is empty.
std::string TClipLibPanel::NeighbourClip() const {
    const TClipLibFolder* folder = SelectedFolder();
    const int row = ClipList->currentRow();
    if (!folder || row < 0 || ClipList->count() < 2) return {};
    const int next = row + 1 < ClipList->count() ? row + 1 : row - 1;
    return folder->Path + ClipList->item(next)->data(Qt::UserRole).toString().toStdString();
}

void TClipLibPanel::ClipChanged() {
    if (updating_) return;
    const std::string clip = CurrentClip();
    // Stops the second of two calls, one from the signal and one made directly. An empty clip goes
    // on, so that the preview is cleared and the owner hears that nothing is selected.
    if (clip == currentClip_ && !clip.empty()) return;
    currentClip_ = clip;
    PreviewButton->setVisible(!clip.empty());
    DrawPreview();
    if (services_.CurrentClipChanged) services_.CurrentClipChanged(clip);
}

void TClipLibPanel::DrawPreview() {
    const bool on = (Options().ClipLib.ClipLibFlags & 2) != 0;
    PreviewImage->setVisible(on);
    if (!on) return;
    const std::string clip = CurrentClip();
    QPixmap picture;
    if (!clip.empty() && services_.RenderPreview)
        picture = services_.RenderPreview(clip, PreviewImage->size() - QSize(4, 4));
    // No clip, no rendering service and a rendering without a picture all end here alike. QLabel
    // drops its old picture when it gets text, and its text when it gets a picture.
    if (picture.isNull())
        PreviewImage->setText(QStringLiteral("(None)"));
    else
        PreviewImage->setPixmap(picture);
}

} // namespace vel
