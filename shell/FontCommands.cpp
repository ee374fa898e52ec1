/*
 * Turns font command ids into character formats for the format brush or the command document's
 * selection. A plain id runs through RunFontCommand and an id with a parameter through
 * RunFontParamCommand; both pick the target, read its current format, fill in a second format and
 * finish in CommonEnd. A word holding UNDEFINED_VALUE is one the format leaves open, so it changes
 * nothing when applied. Steps, resets and copying to the brush branch off earlier, in
 * RunOwnEndCase. A language takes its own way through ApplyLanguage, because CommonEnd drops it.
 */
#include "shell/FontCommands.h"

#include "core/Settings.h"
#include "dialogs/DialogServices.h"
#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Formats.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandData.h"
#include "shell/CommandParams.h"
#include "shell/CommandSupport.h"
#include "shell/Events.h"
#include "shell/ShellManagers.h"
#include "shell/Sounds.h"
#include "ui/FontManager.h"
#include "ui/LangManager.h"
#include "ui/MessageBox.h"

#include <algorithm>
#include <any>
#include <cstdint>

namespace vel {

namespace {

// The size steps of otChangeCharAttribute that go to the next predefined size rather than by
// half-points.
constexpr int32_t kPredefinedSizeStep = 2000;

// Adds the ten underline ids to what CharToggleWord knows, so 12163 gives cfUnderline while 12120
// gives cfBold. A result of -1 tells RunFontCommand to try its other branches.
int32_t ToggledWord(int32_t id) {
    if (const int32_t word = CharToggleWord(id); word >= 0) return word;
    return id >= 12160 && id <= 12169 ? cfUnderline : -1;
}

// The attribute and step of otChangeCharAttribute for the stepping commands; false for the others.
bool AttributeStep(int32_t id, int32_t& attribute, int32_t& step) {
    // Sizes are counted in half-points, so a step of 2 is one point. The outputs are written only
    // for an id that is found; on false they keep what the caller put in.
    switch (id) {
    case 12220:
    case 12240:
        attribute = cfSize;
        step = id == 12220 ? -2 : 2; // one point
        return true;
    case 12260:
    case 12280:
        attribute = cfSize;
        step = id == 12260 ? -kPredefinedSizeStep : kPredefinedSizeStep;
        return true;
    case 12340:
    case 12360:
        attribute = cfSpacing;
        step = id == 12340 ? -2 : 2;
        return true;
    case 12380:
    case 12400:
        attribute = cfPosition;
        step = id == 12380 ? 1 : -1;
        return true;
    default:
        return false;
    }
}

// An attribute switched on switches off the one it cannot be shown with.
void SwitchOffPartners(int32_t word, TCharFormat& format) {
    // The partner gets an explicit 0, not UNDEFINED_VALUE: an undefined word would leave the
    // partner's attribute as it is in the text.
    switch (word) {
    case cfStrike:
        format[cfDoubleStrike] = 0;
        break;
    case cfDoubleStrike:
        format[cfStrike] = 0;
        break;
    case cfSmallCaps:
        format[cfAllCaps] = 0;
        break;
    case cfAllCaps:
        format[cfSmallCaps] = 0;
        break;
    case cfShadow:
        format[cfEmboss] = format[cfEngrave] = 0;
        break;
    default:
        break;
    }
}

// An attribute the current format leaves open is switched on first. In the brush a toggle has
// three states: undefined goes to on, on goes to 0, and 0 goes back to undefined. On a selection
// it just alternates between on and 0.
void Toggle(int32_t id, int32_t word, bool brushOn, const TCharFormat& current,
            TCharFormat& format) {
    const int32_t now = current[word];
    // For underlines the value is a kind, so pressing the same kind again clears it while another
    // kind replaces it: with kind 3 set, the command for kind 3 gives 0 and the one for kind 1
    // gives 1. The other words hold 0 or 1, which is what lets the last branch flip them with an
    // exclusive or.
    const int32_t on = word == cfUnderline ? UnderlineKindOfCommand(id) : 1;
    if (now == UNDEFINED_VALUE)
        format[word] = on;
    else if (brushOn && now == 0)
        format[word] = UNDEFINED_VALUE; // the attribute leaves the brush
    else if (word == cfUnderline)
        format[word] = now == on ? 0 : on;
    else
        format[word] = now ^ 1;
    // Tested on the result, so switching an attribute off or taking it out of the brush leaves its
    // partners alone. An underline kind of 1 gets here too, but SwitchOffPartners has no case for
    // it.
    if (format[word] == 1) SwitchOffPartners(word, format);
}

// Superscript and subscript share one word, with 1 and 2 as its values, so choosing one replaces
// the other without any partner handling. Repeating the value already set gives 0, and in the
// brush a 0 then becomes undefined, as in Toggle.
void SetVerticalPosition(int32_t position, bool brushOn, const TCharFormat& current,
                         TCharFormat& format) {
    const int32_t now = current[cfVertPos];
    if (brushOn && now == 0)
        format[cfVertPos] = UNDEFINED_VALUE;
    else
        format[cfVertPos] = now == position ? 0 : position;
}

// Runs before CommonEnd, so the sound does not depend on whether the format turns out to change
// anything. The other toggles are silent.
void PlayToggleSound(int32_t id) {
    if (id == 12120)
        PlaySoundEvent(evBold);
    else if (id == 12140)
        PlaySoundEvent(evItalic);
    else if (id >= 12160 && id <= 12169)
        PlaySoundEvent(evUnderline);
}

// The colour commands: automatic when the selection already has the current colour, else
// the current colour. Bit 0 of the flags asks the operation to colour the word at a caret.
void SetColor(int32_t id, TDoc& doc, const TCharFormat& current, TCharFormat& format,
              uint8_t& flags) {
    const bool highlight = id == 12500;
    const int32_t word = highlight ? cfHighlight : cfColor;
    const int32_t color = highlight ? Options().Internal.HiliteCol : Options().Internal.FontCol;
    // A caret never counts as already coloured, so without a selection the command sets the
    // current colour and does not go back to automatic.
    const bool already = doc.HasSelection() && current[word] == color;
    format[word] = already ? AUTOMATIC_COLOR : color;
    // Highlighting sets the bit with or without a selection, the text colour only at a caret. The
    // flags matter only on the selection path, since CommonEnd ignores them for the brush.
    if (highlight || !doc.HasSelection()) flags |= 1;
}

// Applies the new format: to the brush while it is on and the id is one of its commands,
// else to the selection, only what changes and never the language (a toggle on text of
// mixed languages must not make it one).
void CommonEnd(TCommandManager& manager, TDoc& doc, bool brushOn, const TCharFormat& current,
               TCharFormat& format, uint8_t flags) {
    // The brush takes the whole format, undefined words included, because it started as a copy of
    // the brush. The palette item name is cleared since it belonged to the format before this
    // change. The document is not touched on this path.
    if (brushOn) {
        FormatBrushState().CharFormat = format;
        FormatBrushState().PaletteItemName.clear();
        RequestInterfaceUpdate();
        manager.RepaintFormatControls();
        return;
    }
    // Words equal to the current format become undefined here. If the selection is bold and the
    // new format asks for bold, nothing is left of that word.
    SubtractCharFormat(format, current);
    // Matters most for 12040, which starts from the complete brush format and could otherwise
    // carry a language along with it.
    format[cfLanguage] = UNDEFINED_VALUE;
    const bool empty = std::all_of(format.W.begin(), format.W.end(),
                                   [](int32_t w) { return w == UNDEFINED_VALUE; });
    // With nothing left to change, no operation is performed, so the command adds no undo step.
    if (empty) return;
    doc.Perform(otFormatFont, {nullptr, nullptr, &flags, &format});
}

// The commands that end without the common end. False for the others.
bool RunOwnEndCase(TCommandManager& manager, int32_t id, TDoc& doc) {
    int32_t attribute = 0, step = 0;
    if (AttributeStep(id, attribute, step)) {
        doc.Perform(otChangeCharAttribute, {nullptr, nullptr, &attribute, &step});
        return true;
    }
    switch (id) {
    case 12320: {
        uint8_t character = 1;
        doc.Perform(otResetFormatToStyle, {nullptr, nullptr, &character});
        return true;
    }
    case 12310:
        // The order counts: command 7200 runs while EditedHeaderFooter is set, and the page count
        // is shrunk after it.
        if (doc.EditedHeaderFooter) manager.Execute(7200);
        doc.Perform(otShrinkPageCount);
        return true;
    case 12020:
        // Here the selection is the source and the brush the destination, the reverse of 12040.
        // The brush is overwritten as a whole, so attributes it held before do not survive.
        FormatBrushState().CharFormat = doc.SelectionCharFormat;
        CopiedFormats().Font = true;
        RequestInterfaceUpdate();
        manager.ForgetFormatBrushName();
        return true;
    default:
        return false;
    }
}

void RunFontCommand(TCommandManager& manager, int32_t id) {
    // Handled before the document is looked up, because clearing the recent languages needs no
    // document and must work without one.
    if (id == 12600) {
        DialogServices().ClearRecentLanguages();
        RequestInterfaceUpdate();
        return;
    }
    TDoc* command = GetCommandDocument();
    if (!command) return;
    TDoc& doc = *command;
    // Called before SelectionCharFormat is read, so the format compared against later is that of
    // the selection as this call leaves it.
    doc.EndOvertypeMulSelection();
    if (RunOwnEndCase(manager, id, doc)) return;

    // Both conditions are needed: in brush mode an id that is not a brush command still goes to
    // the selection.
    const bool brushOn = manager.MainFormMode == mmFormatBrush && IsFormatBrushCommand(id);
    const TCharFormat current = brushOn ? FormatBrushState().CharFormat : doc.SelectionCharFormat;
    // For the brush the starting point is a full copy, so untouched attributes stay in it. For the
    // selection it is an empty format, so only the words the command sets can reach the text.
    TCharFormat format = brushOn ? current : UndefinedCharFormat;
    uint8_t flags = 0;
    if (const int32_t word = ToggledWord(id); word >= 0) {
        Toggle(id, word, brushOn, current, format);
        PlayToggleSound(id);
    } else if (id == 12180 || id == 12200) {
        SetVerticalPosition(id == 12180 ? 1 : 2, brushOn, current, format);
    } else if (id == 12040) {
        format = FormatBrushState().CharFormat;
    } else if (id == 12500 || id == 12520) {
        SetColor(id, doc, current, format, flags);
    } else {
        return;
    }
    CommonEnd(manager, doc, brushOn, current, format, flags);
}

// A font name is an argument, never a format: blank names and names with control
// characters are refused.
bool AcceptableFontName(const std::string& name) {
    // An empty name is refused here too, since the search finds no character other than a space in
    // it.
    if (name.find_first_not_of(' ') == std::string::npos) return false;
    // The cast is needed where char is signed: the bytes of a non-ASCII UTF-8 name would be
    // negative, count as less than 32 and make the name be refused.
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 32; });
}

// 212100 to 212500: one attribute from the record.
bool ParamAttribute(int32_t id, const std::any& param, TCharFormat& format) {
    switch (id) {
    case cmFontName: {
        const std::string& name = std::any_cast<const TFontNameParam&>(param).Name;
        TFontManager* fonts = FontManager();
        if (!fonts || !AcceptableFontName(name)) return false;
        int32_t index = -1;
        // The font manager may inform the user or ask a question through the two callbacks. Both
        // an accepted result and an index of 0 or more are required before the font word is
        // written.
        const bool accepted = fonts->CheckFontName(
            index, name, [](const std::string& text) { ShowInfoMessage(text); },
            [](const std::string& text) {
                return ShowOptionalMessage(text, mtConfirmation, 10) == mrYes;
            });
        if (!accepted || index < 0) return false;
        format[cfFont] = index;
        return true;
    }
    // An out-of-range size is pulled to the nearest limit instead of being refused: 0 is stored as
    // 2 and 3000 as 2000.
    case cmFontSize:
        // Half-points: 1 pt to 1000 pt, as the size steps keep it.
        format[cfSize] =
            std::clamp(std::any_cast<const TFontSizeParam&>(param).HalfPoints, 2, 2000);
        return true;
    case cmFontColor:
    case cmUnderlineColor: {
        // A value of -1 means no colour given. In the brush it takes the attribute out; on a
        // selection the word stays undefined, so CommonEnd finds nothing to do.
        const int32_t color = std::any_cast<const TColorParam&>(param).Color;
        format[id == cmFontColor ? cfColor : cfUnderlineColor] =
            color == -1 ? UNDEFINED_VALUE : color;
        return true;
    }
    case cmUnderlineKind: {
        const int32_t kind = std::any_cast<const TUnderlineKindParam&>(param).Kind;
        format[cfUnderline] = kind == -1 ? UNDEFINED_VALUE : kind;
        return true;
    }
    default:
        return false;
    }
}

void RunFontParamCommand(TCommandManager& manager, int32_t id, const std::any& param) {
    TDoc* command = GetCommandDocument();
    if (!command) return;
    TDoc& doc = *command;
    doc.EndOvertypeMulSelection();
    const bool brushOn = manager.MainFormMode == mmFormatBrush && IsFormatBrushCommand(id);
    const TCharFormat current = brushOn ? FormatBrushState().CharFormat : doc.SelectionCharFormat;
    TCharFormat format = brushOn ? current : UndefinedCharFormat;
    if (!ParamAttribute(id, param, format)) return;
    // The flags are 0, so unlike SetColor a colour given as a parameter does not ask for the word
    // at a caret.
    CommonEnd(manager, doc, brushOn, current, format, 0);
}

constexpr uint8_t kChangeLanguageUndoName = 39; // "change language"

} // namespace

void ApplyLanguage(TDoc& doc, uint32_t language, bool fromMenu) {
    // Done before the comparison below, so a picked language moves up in the recent list even when
    // the text already has it.
    if (fromMenu) GetLangManager().AddRecentLang(language);
    TCharFormat format = UndefinedCharFormat;
    format[cfLanguage] = static_cast<int32_t>(language);
    SubtractCharFormat(format, doc.SelectionCharFormat);
    // The subtraction has left the word undefined, which means the whole selection already has
    // this language.
    if (format[cfLanguage] == UNDEFINED_VALUE) return;
    uint8_t flags = 0;
    doc.UndoNameOverride = kChangeLanguageUndoName;
    // The flag must be on during Perform and popped right after it; the push and the pop share one
    // condition so that they stay paired.
    if (fromMenu) doc.PushFlagOn(flMenuLanguage);
    doc.Perform(otFormatFont, {nullptr, nullptr, &flags, &format});
    if (fromMenu) doc.PopFlag();
    RequestInterfaceUpdate();
}

void RegisterFontCommands(TCommandManager& manager) {
    // Both ends of a range are included. The handler keeps a reference to the manager, so the
    // manager must outlive it.
    auto add = [&manager](int32_t first, int32_t last) {
        manager.RegisterHandler(
            {first, last, [&manager](int32_t id) { RunFontCommand(manager, id); }, {}});
    };
    add(12020, 12020);
    add(12040, 12040);
    add(12120, 12120);
    add(12140, 12140);
    // One range covers the ten underline ids and the two strikeouts, 12170 and 12171; ToggledWord
    // tells them apart.
    add(12160, 12171);
    add(12180, 12180);
    add(12200, 12200);
    add(12210, 12210);
    add(12215, 12215);
    add(12220, 12220);
    add(12240, 12240);
    add(12260, 12260);
    add(12280, 12280);
    add(12285, 12285);
    add(12320, 12320);
    add(12340, 12340);
    add(12360, 12360);
    add(12380, 12380);
    add(12400, 12400);
    add(12310, 12310);
    add(12500, 12500);
    add(12520, 12520);
    add(12600, 12600);
    // The ids between the two ends come here as well; one that ParamAttribute does not know
    // changes no format.
    manager.RegisterHandler(
        {cmFontName, cmUnderlineColor, {}, [&manager](int32_t id, const std::any& param) {
             RunFontParamCommand(manager, id, param);
         }});
}

int32_t CharToggleWord(int32_t id) {
    switch (id) {
    case 12120:
        return cfBold;
    case 12140:
        return cfItalic;
    case 12170:
        return cfStrike;
    case 12171:
        return cfDoubleStrike;
    case 12210:
        return cfSmallCaps;
    case 12215:
        return cfAllCaps;
    case 12285:
        return cfShadow;
    default:
        // Callers test for 0 or more, so the failure value has to stay negative.
        return -1;
    }
}

} // namespace vel
