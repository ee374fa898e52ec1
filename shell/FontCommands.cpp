#include "shell/FontCommands.h"

#include "engine/model/Document.h"
#include "engine/model/FormatBrush.h"
#include "engine/model/Formats.h"
#include "engine/ops/Operation.h"
#include "shell/Command.h"
#include "shell/CommandData.h"
#include "shell/Events.h"
#include "shell/ShellManagers.h"
#include "shell/Sounds.h"

#include <cstdint>

namespace vel {

namespace {

// The size steps of otChangeCharAttribute that go to the next predefined size rather than by
// half-points.
constexpr int32_t kPredefinedSizeStep = 2000;

int32_t ToggledWord(int32_t id) {
    if (const int32_t word = CharToggleWord(id); word >= 0) return word;
    return id >= 12160 && id <= 12169 ? cfUnderline : -1;
}

// The attribute and step of otChangeCharAttribute for the stepping commands; false for the others.
bool AttributeStep(int32_t id, int32_t& attribute, int32_t& step) {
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

void Toggle(int32_t id, int32_t word, bool brushOn, const TCharFormat& current,
            TCharFormat& format) {
    const int32_t now = current[word];
    const int32_t on = word == cfUnderline ? UnderlineKindOfCommand(id) : 1;
    if (now == UNDEFINED_VALUE)
        format[word] = on;
    else if (brushOn && now == 0)
        format[word] = UNDEFINED_VALUE; // the attribute leaves the brush
    else if (word == cfUnderline)
        format[word] = now == on ? 0 : on;
    else
        format[word] = now ^ 1;
    if (format[word] == 1) SwitchOffPartners(word, format);
}

void SetVerticalPosition(int32_t position, bool brushOn, const TCharFormat& current,
                         TCharFormat& format) {
    const int32_t now = current[cfVertPos];
    if (brushOn && now == 0)
        format[cfVertPos] = UNDEFINED_VALUE;
    else
        format[cfVertPos] = now == position ? 0 : position;
}

void PlayToggleSound(int32_t id) {
    if (id == 12120)
        PlaySoundEvent(evBold);
    else if (id == 12140)
        PlaySoundEvent(evItalic);
    else if (id >= 12160 && id <= 12169)
        PlaySoundEvent(evUnderline);
}

void RunFontCommand(TCommandManager& manager, int32_t id) {
    TDoc* command = GetCommandDocument();
    if (!command) return;
    TDoc& doc = *command;
    doc.EndOvertypeMulSelection();

    int32_t attribute = 0, step = 0;
    if (AttributeStep(id, attribute, step)) {
        doc.Perform(otChangeCharAttribute, {nullptr, nullptr, &attribute, &step});
        return;
    }
    if (id == 12320) {
        uint8_t character = 1;
        doc.Perform(otResetFormatToStyle, {nullptr, nullptr, &character});
        return;
    }

    const bool brushOn = manager.MainFormMode == mmFormatBrush && IsFormatBrushCommand(id);
    const TCharFormat current = brushOn ? FormatBrushState().CharFormat : doc.SelectionCharFormat;
    TCharFormat format = brushOn ? current : UndefinedCharFormat;
    if (const int32_t word = ToggledWord(id); word >= 0) {
        Toggle(id, word, brushOn, current, format);
        PlayToggleSound(id);
    } else if (id == 12180 || id == 12200) {
        SetVerticalPosition(id == 12180 ? 1 : 2, brushOn, current, format);
    } else {
        return;
    }

    if (brushOn) {
        FormatBrushState().CharFormat = format;
        FormatBrushState().PaletteItemName.clear();
        if (ShellManagers().UpdateUI) ShellManagers().UpdateUI();
        manager.RepaintFormatControls();
        return;
    }
    // Only what changes goes into the operation, and never the language: a toggle on text of
    // mixed languages must not make it one.
    SubtractCharFormat(format, current);
    format[cfLanguage] = UNDEFINED_VALUE;
    uint8_t flags = 0;
    doc.Perform(otFormatFont, {nullptr, nullptr, &flags, &format});
}

} // namespace

void RegisterFontCommands(TCommandManager& manager) {
    auto add = [&manager](int32_t first, int32_t last) {
        manager.RegisterHandler(
            {first, last, [&manager](int32_t id) { RunFontCommand(manager, id); }, {}});
    };
    add(12120, 12120);
    add(12140, 12140);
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
        return -1;
    }
}

} // namespace vel
