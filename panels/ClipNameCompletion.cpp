// Clip-name completion: the trigger before the caret and its matches.

#include "panels/ClipNameCompletion.h"

#include "core/Languages.h"

#include <algorithm>

namespace vel {

// Looks back from the caret for the nearest run of asterisks and takes all text after it as the
// name. An early return leaves Asterisks at 0, which CollectClipNameMatches answers with an empty
// list. "see **ab" asks for nothing, since fewer than three asterisks need three characters of
// name; "see **abc" gives 2, "abc" and Start 4.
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
    // A scan that has already finished is applied first, so its tree serves this very call.
    // Otherwise StartRescan is called, which does nothing while a scan runs, so repeated
    // keystrokes do not pile up scans.
    if (!library.HasTree()) {
        library.ApplyFinishedScan();
        if (!library.HasTree()) {
            library.StartRescan();
            return matches;
        }
    }
    // Indexed by the asterisk count less one, which the range check above keeps within the table.
    static constexpr uint8_t modes[] = {cmAllClips, cmFolders, cmCurrentFolderClips};
    CollectClips(library.Root(), WideToUtf8(trigger.Name), modes[trigger.Asterisks - 1],
                 currentFolder, matches);
    // Sorted by keys folded once: thousands of paths that share their folders compared letter
    // by letter, folding each time, would hold every keystroke.
    std::vector<std::pair<std::u32string, size_t>> keys;
    keys.reserve(matches.size());
    for (size_t i = 0; i < matches.size(); ++i)
        keys.emplace_back(FoldedClipName(matches[i].Path), i);
    // Paths that differ only in letter case have equal keys; the exact comparison gives them a
    // fixed order.
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) {
        if (a.first != b.first) return a.first < b.first;
        return matches[a.second].Path < matches[b.second].Path;
    });
    std::vector<TCollectedClip> sorted;
    sorted.reserve(matches.size());
    // Each index occurs once in keys, and the comparator that reads the paths is done, so the
    // matches can be moved out.
    for (const auto& [key, i] : keys)
        sorted.push_back(std::move(matches[i]));
    return sorted;
}

} // namespace vel
