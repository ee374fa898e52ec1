#include "shell/gui/ToolbarDropDownMenus.h"

#include "engine/model/AutoList.h"
#include "engine/ops/ListGallery.h"
#include "engine/writers/Save.h"
#include "platform/gdi/Canvas.h"
#include "shell/Command.h"
#include "shell/CommandParams.h"
#include "shell/Sounds.h"
#include "shell/ToolbarDropDowns.h"
#include "shell/gui/LanguageCommands.h"
#include "shell/gui/MainForm.h"
#include "ui/ColorManager.h"
#include "ui/DrawingHelpers.h"
#include "ui/LangManager.h"
#include "ui/gui/ColorPal.h"
#include "ui/gui/Menus.h"
#include "ui/gui/ShellServices.h"

#include <QAction>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QScreen>

#include <memory>
#include <string>

namespace vel {

namespace {

QPixmap UnderlineSample(int32_t kind, int width, int height) {
    auto canvas = gdi::TCanvas::CreateImage(width, height);
    canvas->FillRect({0, 0, width, height}, gdi::MakeRgb(255, 255, 255));
    canvas->SetBrush({false, gdi::MakeRgb(0, 0, 0)});
    if (kind != 0) DrawUnderlineSample(*canvas, {2, 0, width - 2, height}, kind, true);
    canvas->BeginDirectAccess();
    const QImage image(reinterpret_cast<const uchar*>(canvas->Bits()), width, height,
                       canvas->StrideWords() * 4, QImage::Format_RGB32);
    QPixmap pixmap = QPixmap::fromImage(image.copy());
    canvas->EndDirectAccess();
    return pixmap;
}

void FillUnderlines(QMenu& menu) {
    const int32_t current = CurrentUnderlineKind(GetCommandManager());
    const int height = menu.fontMetrics().height() + 6;
    menu.setStyleSheet(QStringLiteral("QMenu { icon-size: 100px; }"));
    for (int32_t kind : UnderlineKinds) {
        QAction* item = menu.addAction(QIcon(UnderlineSample(kind, 100, height)),
                                       kind == 0 ? QStringLiteral("(None)") : QStringLiteral(" "));
        SetMenuItemTag(item, kind);
        item->setCheckable(true);
        item->setChecked(kind == current);
        QObject::connect(item, &QAction::triggered, [kind] {
            GetCommandManager().ExecuteWithParam(cmUnderlineKind, TUnderlineKindParam{kind});
        });
    }
}

void FillGallery(QMenu& menu, int32_t command) {
    LoadListGallery(false);
    const int32_t current = CurrentGalleryEntry(command);
    const std::vector<const TAutoList*>& entries = ListGalleryKind(command - 9320);
    for (int32_t i = -1; i < static_cast<int32_t>(entries.size()); ++i) {
        const QString caption =
            i < 0 ? QStringLiteral("(None)")
                  : QString::fromStdU16String(ListGalleryCaption(*entries[static_cast<size_t>(i)],
                                                                 GetActiveDocument()));
        QAction* item = menu.addAction(caption.isEmpty() ? QStringLiteral(" ") : caption);
        SetMenuItemTag(item, i);
        item->setCheckable(true);
        item->setChecked(i == current);
        QObject::connect(item, &QAction::triggered,
                         [command, i] { ChooseGalleryEntry(GetCommandManager(), command, i); });
    }
}

// Owned by the main window, so that it goes (without a choice) when the window closes.
QPointer<TColorPalForm>& ColorForm() {
    static QPointer<TColorPalForm> form;
    return form;
}

uint32_t SchemeColor(TColorRole role) {
    return ColorManager() ? static_cast<uint32_t>(ColorManager()->Current()[role]) & 0xFFFFFF
                          : 0xFFFFFFu;
}

} // namespace

void FillToolbarDropDown(QMenu& menu, int32_t command) {
    PlaySoundEvent(400);
    menu.clear();
    if (const char* resource = DropDownMenuResource(command)) {
        LoadMenuFromResource(menu, resource);
        ShellServices().BindMenu(menu);
        ShellServices().UpdateMenu(menu);
    } else if (command == 12160) {
        FillUnderlines(menu);
    } else if (IsGalleryCommand(command)) {
        FillGallery(menu, command);
    } else if (command == 3960) {
        TLayoutManager& layouts = GetLayoutManager();
        layouts.Refresh();
        for (const TLayoutPairItem& pair : KeyboardLayoutPairs(layouts)) {
            if (pair.StartsGroup && !menu.actions().isEmpty()) menu.addSeparator();
            QAction* item = menu.addAction(QString::fromStdString(pair.Caption));
            SetMenuItemTag(item, pair.Target + 256 * pair.Source);
            if (pair.Default) menu.setDefaultAction(item);
            const TLayoutConversionParam param{2, static_cast<uint8_t>(pair.Source),
                                               static_cast<uint8_t>(pair.Target)};
            QObject::connect(item, &QAction::triggered, [param] {
                GetCommandManager().ExecuteWithParam(cmConvertKeyboardLayout, param);
            });
        }
    } else if (command == 15900) {
        // Choosing one inserts it as a clip (command 5200); the previews are still to come.
        for (const std::string& file : QuickTableFiles(GetClipLibraryFolder())) {
            const QFileInfo info(QString::fromStdString(file));
            QAction* item = menu.addAction(info.completeBaseName());
            QObject::connect(item, &QAction::triggered, [] { GetCommandManager().Execute(5200); });
        }
        if (!menu.actions().isEmpty()) {
            QAction* edit = menu.addAction(QStringLiteral("Edit Quick Tables..."));
            SetMenuItemTag(edit, 5260);
            menu.setDefaultAction(edit);
            QObject::connect(edit, &QAction::triggered, [] { GetCommandManager().Execute(5260); });
        }
    } else if (command == 12440) {
        BuildLanguageMenu(menu, GetCommandManager()); // nothing without recent languages
    } else if (command == 3540 || command == 3560) {
        for (const TDateTimeItem& format : DateTimeDropDownItems(command)) {
            QAction* item = menu.addAction(QString::fromStdString(format.Caption));
            SetMenuItemTag(item, format.Command);
            if (format.Default) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
                menu.setDefaultAction(item);
            }
            const int32_t id = format.Command;
            QObject::connect(item, &QAction::triggered, [id] { GetCommandManager().Execute(id); });
        }
    } else if (command == 15600) {
        for (const TColumnPresetItem& preset : ColumnPresetItems) {
            QAction* item = menu.addAction(QString::fromUtf8(preset.Caption));
            SetMenuItemTag(item, preset.Preset);
            const int32_t index = preset.Preset;
            QObject::connect(item, &QAction::triggered, [index] { ApplyColumnPreset(index); });
        }
    }
    // The other drop-downs (recent files, the clipboard history,
    // the Format Palette) offer nothing in this version.
    if (menu.actions().isEmpty())
        menu.addAction(command == 3620 ? QStringLiteral("(No history)") : QStringLiteral("(Empty)"))
            ->setEnabled(false);
}

TColorPalForm* ColorDropDownForm() {
    return ColorForm().data();
}

void OpenColorDropDown(QWidget& button, int32_t command) {
    if (!IsColorDropDownCommand(command)) return;
    QPointer<TColorPalForm>& form = ColorForm();
    if (!form) {
        form = new TColorPalForm();
        if (QWidget* main = GetMainForm()) form->setParent(main, form->windowFlags());
    }
    TColorPal& pal = *form->Palette;
    const TColorDropDownSetup setup = ColorDropDownSetup(command);
    pal.HasSpecial1 = true;
    pal.HasSpecial2 = false;
    pal.SpecialValues[0] = kAutomaticColor;
    pal.SpecialCaptions[0] = setup.Caption;
    pal.SpecialSwatches[0] = SchemeColor(setup.WindowSwatch ? crPageBackground : crAutoText);
    pal.SelectedColor = setup.Selected;
    pal.Context = command;
    // The choice belongs to the document the picker opened over; once another one is
    // active (or none) it does nothing.
    TDoc* document = GetActiveDocument();
    pal.OnSelect = [command, document, f = form.data()] {
        const uint32_t color = f->Palette->SelectedColor;
        f->hide();
        if (GetActiveDocument() != document) return;
        ColorChosen(GetCommandManager(), command, static_cast<int32_t>(color));
    };
    pal.BuildColorButtons();
    form->resize(pal.size());
    QPoint at = button.mapToGlobal(QPoint(0, button.height()));
    if (const QScreen* screen = button.screen()) {
        const QRect area = screen->availableGeometry();
        if (at.y() + form->height() > area.bottom())
            at.setY(button.mapToGlobal(QPoint(0, 0)).y() - form->height());
        if (at.x() + form->width() > area.right()) at.setX(area.right() - form->width());
        at.setX(std::max(at.x(), area.left()));
    }
    form->move(at);
    form->show();
    form->raise();
}

} // namespace vel
