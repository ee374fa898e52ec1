#pragma once
// The Control Board's Clip Library page: the library's folder tree above the selected
// folder's clips. A clip is inserted by a double click, or dragged into a document (the drag
// offers only this program's private clip format, so that no other program takes it), and
// deleted with the Delete key. The library is rescanned on a worker thread; the page takes
// the new tree when the scan is done, keeping its folder nodes when only clips changed.

#include "core/HookSlots.h"
#include "panels/gui/ClipThumbnails.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QPixmap>
#include <QPoint>
#include <QTreeWidget>
#include <QWidget>

#include <functional>
#include <string>

class QCheckBox;
class QToolButton;
class QLabel;
class QTimer;
class QMimeData;

namespace vel {

class TClipLibFolder;
class TClipLibrary;
class TClipLibPanel;

struct TClipPageServices {
    // Runs a program command: 5200 inserts the current clip, 5205 deletes it.
    std::function<void(int32_t command)> RunCommand;
    // The current clip changed (its full path, "" for none).
    std::function<void(const std::string& clip)> CurrentClipChanged;
    // The "Drag&Drop" option: clips may be dragged.
    std::function<bool()> DragAndDrop;
    // The clip's preview fitted into the room; null when it cannot be made.
    std::function<QPixmap(const std::string& clip, QSize room)> RenderPreview;
    // The Preview button: the clip at full size in a window of its own.
    std::function<void(const std::string& clip)> ShowPreviewWindow;
};
VEL_HOOK_SLOTS(TClipPageServices, RunCommand, CurrentClipChanged, DragAndDrop, RenderPreview,
               ShowPreviewWindow)

// The page's clip list: Delete runs the delete command; a drag starts once the pointer has
// moved beyond the platform's drag distance with the left button held.
class TClipListBox : public QListWidget {
public:
    explicit TClipListBox(TClipLibPanel& panel);
    // The drag of the selected clip (also run by the mouse).
    void StartClipDrag();
    // Runs the drag of the data, taking the data; empty, a QDrag from the list offers it.
    // (Tests record the drag instead of entering its event loop.)
    static std::function<void(QMimeData* data)>& DragRunner();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    TClipLibPanel& panel_;
    QPoint pressPoint_;
    bool pressed_ = false;
};

class TClipLibPanel : public QWidget {
public:
    // What an empty folder's list shows.
    static constexpr const char* NoClipsText = "(No clips in this folder)";

    TClipLibPanel(TClipLibrary& library, TClipPageServices services, QWidget* parent = nullptr);

    // Takes a finished scan and brings the tree and the list up to date; starts a new scan on
    // the worker thread when asked, when the page has no tree yet, or two seconds after the
    // last one (files change outside the program too).
    void Refresh(bool rescan = false);
    // Waits for the running scan, then refreshes (tests, and commands that changed files).
    void RefreshNow();
    // Recreates the folder tree from the library.
    void RebuildFolderTree();
    // Shows the selected folder's clips.
    void FillClipList();
    // Selects the folder of that path (exact); false when the tree has none.
    bool SelectFolder(const std::string& path);
    TClipLibFolder* SelectedFolder() const;
    // The full path of the selected clip; "" when none.
    std::string CurrentClip() const;
    // Selects the clip of that file name in the list; false when it is not there.
    bool SelectClip(const std::string& name);
    // The clip that follows the current one in the list, or the one before it when it is the
    // last; "" when it is alone.
    std::string NeighbourClip() const;

    // The list shows thumbnails: a folder of "Images" or "Symbols" with the option on.
    bool ThumbnailMode() const { return thumbnails_; }
    // Puts the thumbnails made so far on the list's items (the idle slices call it).
    void ShowMadeThumbnails();

    TClipLibrary& Library() { return library_; }
    const TClipPageServices& Services() const { return services_; }

    QLabel* FoldersLabel = nullptr;
    QTreeWidget* FolderTree = nullptr;
    QLabel* ClipsLabel = nullptr;
    // Shown for a folder of "Images" or "Symbols" with clips: thumbnails or names.
    QCheckBox* ThumbnailsBox = nullptr;
    TClipListBox* ClipList = nullptr;
    // The preview pane: "Show preview", the Preview button and the current clip's picture
    // ("(None)" without one).
    QCheckBox* ShowPreviewBox = nullptr;
    QToolButton* PreviewButton = nullptr;
    QLabel* PreviewImage = nullptr;
    // Draws the current clip's preview when "Show preview" is on.
    void DrawPreview();

private:
    void FolderChanged();
    void ClipChanged();
    void AddFolderNode(TClipLibFolder& folder, QTreeWidgetItem* parent);

    TClipLibrary& library_;
    TClipPageServices services_;
    TClipIconCache icons_;
    QTimer* thumbnailTimer_ = nullptr;
    QElapsedTimer sinceScan_; // the last scan started
    bool thumbnails_ = false;
    std::string currentFolder_;
    std::string currentClip_;
    bool updating_ = false;
};

} // namespace vel
