/*
 * Connects the clip library panel to the control board, the command manager and clip-name
 * completion, and carries out the commands on clip files. The command functions take their clip
 * from CommandClip, and those that change files end in ShowLibraryAgain, which reloads the panel
 * and passes its selection to SetCurrentClip. The panel itself reaches back through the services
 * given to it when the board's factory builds it, among them the preview renderer. The current
 * clip is shared state, held in ClipNameToInsert and in the RecentClip option, so commands still
 * have a clip while no panel exists. InstallClipLibraryPage must run before the board is asked for
 * this page.
 */
#include "shell/gui/ClipLibraryPage.h"

#include "core/ConstTables.h"
#include "core/Settings.h"
#include "dialogs/gui/OrganiserDlgs.h"
#include "dialogs/gui/SmallDlgs.h"
#include "docwindow/gui/ClipNamePopup.h"
#include "docwindow/gui/DocPreview.h"
#include "docwindow/gui/PicturePreview.h"
#include "engine/model/CompoundFragment.h"
#include "engine/model/Document.h"
#include "engine/ops/EditorHost.h"
#include "panels/ClipLibrary.h"
#include "panels/ClipboardManager.h"
#include "panels/gui/ClipLibPanel.h"
#include "platform/gdi/Canvas.h"
#include "platform/system/Process.h"
#include "platform/system/Trash.h"
#include "shell/ClipCommands.h"
#include "shell/Command.h"
#include "shell/CommandSupport.h"
#include "shell/ControlBoard.h"
#include "shell/DocDisp.h"
#include "shell/EnablingRules.h"
#include "shell/SavePictures.h"
#include "shell/gui/ControlBoard.h"
#include "shell/gui/MainForm.h"
#include "ui/MessageBox.h"

#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace vel {

namespace {

// Used both as the index of the page factory and as the stored tab number, so the two must stay
// equal; it also has to fit the uint8_t option.
constexpr int32_t kClipLibraryPage = 9;

// Observes the panel without owning it. QPointer turns null by itself when the widget is
// destroyed, so callers ask again each time and test the result.
QPointer<TClipLibPanel>& PagePointer() {
    static QPointer<TClipLibPanel> page;
    return page;
}

// Replaces the first %s only and returns text without one unchanged. The value is inserted as it
// is, so a clip name that contains a percent sign does no harm.
std::string Fill(std::string text, const std::string& value) {
    const size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, value);
    return text;
}

// Drops the folder and the last extension only: "Logos/star.v2.png" gives "star.v2".
std::string CaptionOf(const std::string& clip) {
    return std::filesystem::path(clip).stem().string();
}

bool IsPictureClip(const std::string& clip) {
    return GetPictureTypeOfFile(clip) != 255;
}

// The clip the commands act on: the page's current clip, else the one last used.
std::string CommandClip() {
    // An existing page decides even when it has no current clip: the result is then empty and the
    // callers return, rather than acting on a clip used earlier.
    if (TClipLibPanel* page = ClipLibraryPage()) return page->CurrentClip();
    return ClipNameToInsert();
}

// Keeps both records in step: ClipNameToInsert serves CommandClip, and RecentClip gives completion
// its folder when the page has none selected.
void SetCurrentClip(const std::string& clip) {
    ClipNameToInsert() = clip;
    Options().ClipLib.RecentClip = clip;
    RequestInterfaceUpdate();
}

// After the command changed files: the page shows the library as it is now, with `clip`
// current when it is still there.
void ShowLibraryAgain(const std::string& clip) {
    TClipLibPanel* page = ClipLibraryPage();
    if (!page) return;
    // The reload comes before the selection because a renamed or newly added file must be in the
    // list before it can be selected.
    page->RefreshNow();
    if (!clip.empty()) {
        const std::filesystem::path path(clip);
        page->SelectFolder(path.parent_path().string());
        page->SelectClip(path.filename().string());
    }
    // Read back from the page instead of taken from the argument, since the clip may no longer be
    // there to select.
    SetCurrentClip(page->CurrentClip());
}

// 5205: the clip goes to the desktop's trash.
void DeleteClip() {
    const std::string clip = CommandClip();
    if (clip.empty()) return;
    const std::string question = Fill(OptionalMessages[22].Text, CaptionOf(clip));
    if (ShowOptionalMessage(question, mtConfirmation, 22) != mrYes) return;
    TClipLibPanel* page = ClipLibraryPage();
    // Asked before the file moves, while the clip still has its place in the list. Without a page
    // there is no neighbour and the name stays empty.
    const std::string next = page ? page->NeighbourClip() : std::string();
    // Our own trash (the desktop's rules): the toolkit's may put it beside the working folder
    // when it cannot decide where the trash lies.
    errno = 0;
    // errno was cleared just before, so a nonzero value afterwards belongs to this call. It is
    // saved before the message is built, because building strings may change it.
    if (!MoveToTrash(clip)) {
        // Whatever the reason, the user is told and the clip stays current.
        const int error = errno;
        ShowErrorMessage("Unable to delete clip \"" + clip + "\". " +
                         (error ? std::string(std::strerror(error)) : std::string()));
        return;
    }
    ShowLibraryAgain(next);
}

// 5210: a picture opens in the desktop's program for it; a document clip as a document.
void EditClip() {
    const std::string clip = CommandClip();
    if (clip.empty()) return;
    // A clip that is already open is brought to the front, pictures included. Otherwise a document
    // clip opens here, and a picture falls through to the desktop's opener, as any clip does when
    // there is no dispatcher.
    if (TDocDispatcher* dispatcher = GetDocDispatcher()) {
        if (TDoc* open = dispatcher->FindDocument(clip, false)) {
            dispatcher->WindowHost().ActivateWindow(*open);
            return;
        }
        if (!IsPictureClip(clip)) {
            dispatcher->OpenPath(clip);
            return;
        }
    }
    // Nothing on the desktop may edit pictures: that is said once the opener has ended.
    const std::string failure = "Unable to launch editor for clip \"" + clip + "\".";
    if (!StartWatchedProgram("xdg-open", {clip}, failure)) ShowErrorMessage(failure);
}

// 5212
void RenameClip() {
    const std::string clip = CommandClip();
    if (clip.empty()) return;
    const std::filesystem::path path(clip);
    std::string name = path.stem().string();
    // The original path goes along with each typed text, so the validation knows which clip is
    // being renamed.
    const auto check = [&clip](void*, const std::string& text) {
        return ValidateClipName(text, clip);
    };
    // A cancelled dialog and an unchanged name both end here, before any file is touched.
    if (!EditStringValue(name, "Rename Clip", check) || name == path.stem().string()) return;
    // The old extension is appended, not substituted: "star.png" renamed to "v1.2" becomes
    // "v1.2.png".
    const std::filesystem::path target = path.parent_path() / (name + path.extension().string());
    std::error_code error;
    // A name taken meanwhile is not written over.
    if (std::filesystem::exists(target, error) && target.filename() != path.filename()) {
        ShowErrorMessage("Unable to rename clip \"" + path.filename().string() + "\". \"" +
                         target.filename().string() + "\" already exists.");
        return;
    }
    // On POSIX systems a rename silently replaces an existing file, hence the test before it. This
    // overload reports failure through the error code instead of throwing, and success clears the
    // code.
    std::filesystem::rename(path, target, error);
    if (error) {
        ShowErrorMessage("Unable to rename clip \"" + path.filename().string() + "\". " +
                         error.message());
        return;
    }
    ShowLibraryAgain(target.string());
}

// 5213: the clip's content goes to the clipboard as a copy of it would.
void CopyClip() {
    const std::string clip = CommandClip();
    TClipboardManager* clipboard = ClipboardManager();
    if (clip.empty() || !clipboard) return;
    // The clip is first inserted into a throwaway document, so the user's own document and
    // selection are not involved.
    TDoc scratch(true);
    {
        // Makes the scratch document the command target for the insertion only; the block restores
        // the earlier target before copying starts.
        const TCommandDocumentScope scope(&scratch);
        if (!InsertClipFile(GetCommandManager(), clip)) return;
    }
    const TDocRange all = scratch.GetMainTextRange();
    // CopySelection works from the document's selection, so the whole main text is selected first.
    scratch.Selection->SetSingle(all.Start.Par, all.Start.Offset, all.End.Par, all.End.Offset);
    scratch.Caret = all.End;
    if (!clipboard->Open(10000)) return;
    // The result is kept so that the clipboard is closed before any message box appears.
    const bool copied = clipboard->CopySelection(scratch);
    clipboard->Close();
    if (!copied)
        ShowErrorMessage("Error copying data to the clipboard. This error might be caused by "
                         "lack of system resources.");
}

QImage ClipCanvasImage(gdi::TCanvas& canvas, const gdi::TRect& part) {
    canvas.BeginDirectAccess();
    // This image only borrows the canvas memory, at four bytes a pixel. The deep copy below must
    // be taken before direct access ends, and it is what makes the returned image independent of
    // the canvas.
    const QImage whole(reinterpret_cast<const uchar*>(canvas.Bits()), canvas.Width(),
                       canvas.Height(), canvas.StrideWords() * 4, QImage::Format_RGB32);
    QImage copy = whole.copy(part.Left, part.Top, part.Right - part.Left, part.Bottom - part.Top);
    canvas.EndDirectAccess();
    return copy;
}

// A clip as a picture: the picture itself, or a document's first page (at the given width,
// or at 100 % with width 0) trimmed to its content. Null when it cannot be made.
QImage ClipAsPicture(const std::string& clip, int32_t width) {
    if (IsPictureClip(clip)) return QImage(QString::fromStdString(clip));
    TDocPreviewer previewer;
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        previewer.ScreenWidth = screen->size().width();
        previewer.ScreenHeight = screen->size().height();
    }
    if (!previewer.LoadFile(clip, 7)) return {};
    constexpr gdi::TColorRef white = gdi::MakeRgb(255, 255, 255);
    std::unique_ptr<gdi::TCanvas> page;
    if (width > 0) {
        // Only a fixed width gets its canvas here; with width 0 the pointer goes to DrawToBitmap
        // empty and is tested afterwards. The white fill matters because trimming treats white as
        // background.
        page = gdi::TCanvas::CreateImage(width, std::max(200, previewer.ScreenHeight));
        if (!page) return {};
        page->FillRect({0, 0, page->Width(), page->Height()}, white);
    }
    previewer.DrawToBitmap(page, width > 0);
    if (!page) return {};
    gdi::TRect content = GetBitmapContentRect(*page, white);
    // A page with nothing but background has no content rectangle and yields a null picture.
    if (content.IsEmpty()) return {};
    return ClipCanvasImage(*page, content);
}

QPixmap RenderClipPreview(const std::string& clip, QSize room) {
    if (room.width() < 8 || room.height() < 8) return {};
    QImage picture;
    if (IsPictureClip(clip)) {
        QImageReader reader(QString::fromStdString(clip));
        const QSize size = reader.size();
        // Pictures are only ever shrunk: 4000 x 3000 in a 200 x 200 room is read as 200 x 150,
        // while 40 x 30 stays as it is. When the reader cannot tell the size beforehand, the
        // picture is read unscaled.
        if (size.isValid() && (size.width() > room.width() || size.height() > room.height()))
            reader.setScaledSize(size.scaled(room, Qt::KeepAspectRatio));
        picture = reader.read();
    } else {
        // Drawn at three times the room's width, then trimmed and smoothly reduced. With a room of
        // 200 x 200 the page is 600 wide; content of 450 x 300 ends as 200 x 133.
        picture = ClipAsPicture(clip, room.width() * 3);
        if (!picture.isNull() &&
            (picture.width() > room.width() || picture.height() > room.height()))
            picture = picture.scaled(room, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
}

// 5260: the page on the "Tables" folder.
void ShowQuickTables(TCommandManager& manager) {
    if (!Options().View.ControlBoard) manager.Execute(cmControlBoard);
    Options().View.ControlBoardTab = static_cast<uint8_t>(kClipLibraryPage);
    if (TMainForm* form = GetMainForm(); form && form->ControlBoard) {
        form->ControlBoard->SelectPage(kClipLibraryPage);
        // The panel has to exist before the lookup that follows, which otherwise finds no page and
        // skips the folder.
        form->ControlBoard->CreatePagePanel();
    }
    if (TClipLibPanel* page = ClipLibraryPage()) {
        // Plain joining, so the root path must end with a separator.
        const std::string tables = GetClipLibrary().RootPath() + "Tables";
        std::error_code error;
        // An existing folder is no error. Creating it before the reload lets the list include it
        // when it is selected.
        std::filesystem::create_directories(tables, error);
        page->RefreshNow();
        page->SelectFolder(tables);
        SetCurrentClip(page->CurrentClip());
    }
    ShowInfoMessage(QuickTablesInfo);
}

} // namespace

TClipLibPanel* ClipLibraryPage() {
    return PagePointer();
}

void InstallClipLibraryPage(std::function<void()> focusDocument) {
    BoardPageFactory(kClipLibraryPage) = [focusDocument](TControlBoard&) {
        TClipPageServices services;
        services.RunCommand = [](int32_t command) { GetCommandManager().Execute(command); };
        services.CurrentClipChanged = SetCurrentClip;
        services.DragAndDrop = [] { return true; };
        services.RenderPreview = RenderClipPreview;
        services.ShowPreviewWindow = [](const std::string& clip) {
            ShowPicturePreview(ClipAsPicture(clip, 0), clip);
        };
        auto* page = new TClipLibPanel(GetClipLibrary(), std::move(services));
        // Set before the first refresh, so anything that refresh calls back into already finds the
        // page.
        PagePointer() = page;
        page->Refresh();
        TBoardPageContent content;
        content.Widget = page;
        content.WheelTarget = page->ClipList;
        // Captures the bare pointer, so this callback may be used only while the panel lives.
        content.Refresh = [page] { page->Refresh(); };
        return content;
    };
    (void)focusDocument;
    // Clip-name completion while typing: the same library, the page's folder as the current
    // one (else the folder of the clip last used).
    TClipCompletionEnvironment& completion = ClipCompletionEnvironment();
    completion.Library = [] { return &GetClipLibrary(); };
    // The fallback cuts the recent clip to its folder and restores the slash:
    // "/clips/Logos/star.png" gives "/clips/Logos/". With no recent clip the result is empty.
    completion.CurrentFolder = []() -> std::string {
        if (TClipLibPanel* page = ClipLibraryPage())
            if (const TClipLibFolder* folder = page->SelectedFolder()) return folder->Path;
        const std::string& recent = Options().ClipLib.RecentClip;
        return recent.empty() ? std::string()
                              : std::filesystem::path(recent).parent_path().string() + "/";
    };
    completion.InsertClip = [](TDoc& doc, const std::string& clip) {
        // Directs the insertion to the document being typed in, whichever document commands would
        // otherwise act on.
        const TCommandDocumentScope scope(&doc);
        return InsertClipFile(GetCommandManager(), clip);
    };
    completion.ShowInfo = [](const std::string& text) { ShowInfoMessage(text); };
    GetCommandManager().Environment.HideCompletionPopups = HideClipNameCompletion;
    // The rule holds only when the page exists and has a current clip; a remembered clip alone is
    // not enough.
    if (TEnablingRules* rules = EnablingRules())
        rules->Environment.ClipFolderShownWithClips = [] {
            TClipLibPanel* page = ClipLibraryPage();
            return page && !page->CurrentClip().empty();
        };
}

void RegisterClipLibraryCommands(TCommandManager& manager) {
    manager.RegisterHandler({5205, 5205, [](int32_t) { DeleteClip(); }, {}});
    manager.RegisterHandler({5210, 5210, [](int32_t) { EditClip(); }, {}});
    manager.RegisterHandler({5212, 5212, [](int32_t) { RenameClip(); }, {}});
    manager.RegisterHandler({5213, 5213, [](int32_t) { CopyClip(); }, {}});
    // The reload after the options dialog keeps the current clip selected if it is still listed.
    manager.RegisterHandler({5215,
                             5215,
                             [](int32_t) {
                                 ShowClipLibraryOptions();
                                 ShowLibraryAgain(CommandClip());
                             },
                             {}});
    manager.RegisterHandler({5250,
                             5250,
                             [](int32_t) {
                                 TDoc* doc = GetCommandDocument();
                                 // Without a document, or when nothing was added, the list is left
                                 // alone.
                                 if (doc && AddToClipLibrary(*doc)) ShowLibraryAgain(CommandClip());
                             },
                             {}});
    // Holds the manager by reference, since showing the board is itself a command run through it.
    manager.RegisterHandler({5260, 5260, [&manager](int32_t) { ShowQuickTables(manager); }, {}});
}

} // namespace vel
