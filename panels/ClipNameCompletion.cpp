// Clip-name completion: the trigger before the caret and its matches.

#include "panels/ClipNameCompletion.h"

#include "core/Languages.h"

#include <algorithm>

namespace vel {

TClipNameTrigger ReadClipNameTrigger(std::u16string_view before) {
    TClipNameTrigger trigger;
    if (before.size() > 260) before = before.substr(before.size() - 260);
    const size_t last = before.rfind(u'*');
    if (last == std::u16string_view::npos) return trigger;
    size_t first = last;
    while (first > 0 && before[first - 1] == u'*')
        --first;
    const int32_t count = static_cast<int32_t>(last - first + 1);
    if (count > 3) return trigger;
    const std::u16string_view name = before.substr(last + 1);
    if (count < 3 && name.size() <= 2) return trigger;
    trigger.Asterisks = count;
    trigger.Name = std::u16string(name);
    trigger.Start = static_cast<int32_t>(first);
    return trigger;
}

std::vector<TCollectedClip> CollectClipNameMatches(TClipLibrary& library,
                                                   const TClipNameTrigger& trigger,
                                                   std::string_view currentFolder) {
    std::vector<TCollectedClip> matches;
    if (trigger.Asterisks < 1 || trigger.Asterisks > 3) return matches;
    if (!library.HasTree()) {
        library.ApplyFinishedScan();
        if (!library.HasTree()) {
            library.StartRescan();
            return matches;
        }
    }
    static constexpr uint8_t modes[] = {cmAllClips, cmFolders, cmCurrentFolderClips};
    CollectClips(library.Root(), WideToUtf8(trigger.Name), modes[trigger.Asterisks - 1],
                 currentFolder, matches);
    std::sort(matches.begin(), matches.end(), [](const TCollectedClip& a, const TCollectedClip& b) {
        return ClipNameLess(a.Path, b.Path);
    });
    return matches;
}

} // namespace vel
