/*
 * Lets the user pick styles from another document or a template for import into the active
 * document. The constructor lists the sources and preselects the last one used, ListSourceStyles
 * opens the current source and lists its styles, and OK writes the choice into the caller's Info.
 * Both lists are sorted by caption, so each row carries its index into Paths or the style list as
 * item data. Info.Source is a plain pointer into the document held by Source, so the caller must
 * keep the source it receives for as long as it uses Info.
 */
#include "dialogs/gui/ImportStylesFrm.h"

#include "core/ProgramData.h"
#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "dialogs/gui/DialogBase.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "ui/MessageBox.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace vel {

namespace {

constexpr int kPathRole = Qt::UserRole;

// The path relative to the templates folder when it lies inside it; empty otherwise.
std::string PathInTemplatesFolder(const std::string& path) {
    namespace fs = std::filesystem;
    const std::string folder = GetTemplatesFolder();
    if (folder.empty()) return {};
    // Compares the paths as text only, without looking at the disk or resolving links. With the
    // folder "/t", "/t/a/b" gives "a/b", while "/u/c" gives "../u/c" and is turned down below.
    const fs::path relative = fs::path(path).lexically_relative(fs::path(folder));
    const std::string text = relative.generic_string();
    if (text.empty() || text == "." || text.starts_with("..")) return {};
    return text;
}

} // namespace

TImportStylesForm::TImportStylesForm(const TStyleList& destination, TImportStylesInfo& info)
    : TStdDlgForm(360, 360), Destination(destination), Info(info) {
    setWindowTitle("Import Styles");
    QWidget* body = DialogBody(*this);
    auto* layout = new QVBoxLayout(body);
    auto* explanation =
        new QLabel("Please choose from the list below the document or template\nwhose styles "
                   "you want to import to the active document.\nSelect the styles to import, "
                   "then click OK.",
                   body);
    QFont bold = explanation->font();
    bold.setBold(true);
    explanation->setFont(bold);
    layout->addWidget(explanation);
    SrcStyleLstLstBx = new QListWidget(body);
    SrcStyleLstLstBx->setSelectionMode(QAbstractItemView::SingleSelection);
    SourceErrorLbl = new QLabel(body);
    SourceErrorLbl->setWordWrap(true);
    // Paths and reasons may contain characters that would otherwise be taken for markup.
    SourceErrorLbl->setTextFormat(Qt::PlainText);
    SourceErrorLbl->hide();
    StylesToImportLstBx = new QListWidget(body);
    StylesToImportLstBx->setSelectionMode(QAbstractItemView::ExtendedSelection);
    layout->addWidget(BuddyLabel("&Documents && templates:", SrcStyleLstLstBx, body));
    layout->addWidget(SrcStyleLstLstBx);
    layout->addWidget(SourceErrorLbl);
    layout->addWidget(BuddyLabel("&Styles to import:", StylesToImportLstBx, body));
    layout->addWidget(StylesToImportLstBx);

    // Empty when there is no document or it has no file name; no path is then skipped as the
    // active document's own.
    const std::string own = Destination.Document ? Destination.Document->FileName : "";
    std::vector<std::pair<QString, int32_t>> items;
    for (const std::string& path : DialogServices().TemplatesAndOpenDocuments()) {
        // The active document is never its own source.
        if (path.empty() || (!own.empty() && path == own)) continue;
        // A path the service names twice, for instance as a template that is also open, gets one
        // row.
        if (std::find(Paths.begin(), Paths.end(), path) != Paths.end()) continue;
        const std::string inTemplates = PathInTemplatesFolder(path);
        const std::string caption =
            inTemplates.empty()
                ? "Document \"" + std::filesystem::path(path).filename().string() + "\""
                : "Template \"" + inTemplates + "\"";
        // Taken before the path is appended, so the size is the index the path is about to get.
        items.emplace_back(Q(caption), static_cast<int32_t>(Paths.size()));
        Paths.push_back(path);
    }
    // Documents of the same file name in different folders share a caption; the stable sort keeps
    // them in the service's order.
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    // The first row is the fallback, which the last used file replaces if it is still listed; -1
    // means there is nothing to select.
    int select = items.empty() ? -1 : 0;
    const std::string& last = Options().Internal.ImportStyles_LastUsedFile;
    for (const auto& [caption, index] : items) {
        auto* item = new QListWidgetItem(caption, SrcStyleLstLstBx);
        item->setData(kPathRole, index);
        if (!last.empty() && Paths[static_cast<size_t>(index)] == last)
            select = SrcStyleLstLstBx->count() - 1;
    }
    if (items.empty()) {
        SourceErrorLbl->setText("There is no other document or template to import styles from.");
        SourceErrorLbl->show();
    }
    if (select >= 0) {
        SrcStyleLstLstBx->setCurrentRow(select);
        // Called directly because the signals are connected only further down, so setting the row
        // does not list anything by itself.
        ListSourceStyles();
    }
    connect(SrcStyleLstLstBx, &QListWidget::itemClicked, this, [this] { ListSourceStyles(); });
    // Covers row changes made without a click, such as by keyboard. A click lists the styles even
    // for the current row, while a row change does so only if the path differs from SourcePath.
    connect(SrcStyleLstLstBx, &QListWidget::currentRowChanged, this, [this] {
        if (SrcStyleLstLstBx->currentItem() &&
            Paths[static_cast<size_t>(SrcStyleLstLstBx->currentItem()->data(kPathRole).toInt())] !=
                SourcePath)
            ListSourceStyles();
    });
}

// Clears the old list and source before opening the new one, so after a failure no style can be
// chosen and OK is refused.
void TImportStylesForm::ListSourceStyles() {
    StylesToImportLstBx->clear();
    SourceErrorLbl->hide();
    // The source shown before is closed, unless it is open in a window.
    Source = TStyleImportSource();
    SourcePath.clear();
    const QListWidgetItem* item = SrcStyleLstLstBx->currentItem();
    if (!item) return;
    const std::string& path = Paths[static_cast<size_t>(item->data(kPathRole).toInt())];
    // Set before opening, so SourcePath names the current row's file even when that cannot be
    // opened.
    SourcePath = path;
    std::string reason;
    // Opened into a local, so that Source stays empty unless the opening succeeds and yields a
    // document.
    TStyleImportSource opened;
    if (!DialogServices().OpenStyleSource(path, opened, reason) || !opened.Document) {
        SourceErrorLbl->setText(Q(reason.empty() ? "Cannot open file \"" + path + "\"." : reason));
        SourceErrorLbl->show();
        return;
    }
    Source = std::move(opened);
    const TStyleList* styles = Source.Document->Styles.get();
    if (!styles) return;
    std::vector<std::pair<QString, int32_t>> names;
    // The index is noted before sorting, because the import refers to styles by their place in the
    // source's list, not by row.
    for (int32_t i = 0; i < styles->Count(); ++i)
        names.emplace_back(Q(styles->Get(i)->DisplayName), i);
    std::stable_sort(names.begin(), names.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    for (const auto& [name, index] : names) {
        auto* styleItem = new QListWidgetItem(name, StylesToImportLstBx);
        styleItem->setData(Qt::UserRole, index);
    }
}

void TImportStylesForm::DlgButtonClick(QObject* sender) {
    // Cancel leaves before anything is written, so Info and the remembered file stay unchanged.
    if (TDlgButtons::KindOf(sender) == bkCancel) return;
    TStdDlgForm::DlgButtonClick(sender);
    std::vector<int32_t> selected;
    for (int i = 0; i < StylesToImportLstBx->count(); ++i)
        if (StylesToImportLstBx->item(i)->isSelected())
            selected.push_back(StylesToImportLstBx->item(i)->data(Qt::UserRole).toInt());
    if (selected.empty() || !Source.Document || !Source.Document->Styles) {
        // Taking back the result keeps the dialog open for another choice; this also catches a
        // source that failed to open.
        SetModalResult(0);
        ShowInfoMessage("Please select the styles to be imported.");
        StylesToImportLstBx->setFocus();
        return;
    }
    Info.Source = Source.Document->Styles.get();
    // Appends to whatever Selected already holds, in the order shown, so the indexes need not
    // ascend: styles 0 "Title" and 1 "Body" give 1, 0.
    Info.Selected.insert(Info.Selected.end(), selected.begin(), selected.end());
    Options().Internal.ImportStyles_LastUsedFile = SourcePath;
}

bool ChooseStylesToImport(const TStyleList& destination, TImportStylesInfo& info,
                          TStyleImportSource& source) {
    TImportStylesForm form(destination, info);
    if (form.ShowModal() != mrOK) return false;
    // Info.Source points into this source's document, so the source goes to the caller instead of
    // ending with the form.
    source = std::move(form.Source);
    return true;
}

} // namespace vel
