/*
 * Moves recently used names between memory and the settings, most recent first in both. Paths pass
 * through EncodePortablePath on the way out and DecodePortablePath on the way in. While Locked is
 * set, AddFile and Trim change nothing, though Load and RemoveMissing still do.
 */
#include "core/FileHistory.h"

#include "core/Paths.h"
#include "core/PortableMode.h"
#include "core/ProgramData.h"
#include "core/SettingsStorage.h"
#include "platform/system/Folders.h"

#include <algorithm>

namespace vel {

namespace {
constexpr int MaxItems = 30;
// Items are named by one character each: "A" for the first, up to "^" for the thirtieth.
std::string ItemName(int index) {
    return std::string(1, static_cast<char>('A' + index));
}
} // namespace

void TFileList::Load(TSettingsStorage& storage) {
    int count = storage.ReadInteger("Count", 0, MaxItems, 0);
    // Runs backwards because each item goes in at the front: with three stored, C, B and A are
    // inserted in turn and A ends on top, above anything the list held before.
    for (int i = count - 1; i >= 0; --i) {
        std::string item = DecodePortablePath(storage.ReadString(ItemName(i), ""));
        if (!item.empty()) Items.insert(Items.begin(), item);
    }
    if (ListKind == 1) Locked = storage.ReadBool("Locked", false);
}

void TFileList::Save(TSettingsStorage& storage) const {
    if (storage.KeepsOldValues())
        for (int i = 0; i < MaxItems; ++i)
            storage.DeleteValue(ItemName(i));
    int count = static_cast<int>(std::min<size_t>(Items.size(), MaxItems));
    storage.WriteInteger("Count", count);
    for (int i = 0; i < count; ++i)
        storage.WriteString(ItemName(i), EncodePortablePath(Items[static_cast<size_t>(i)]));
    if (ListKind == 1) storage.WriteBool("Locked", Locked);
}

void TFileList::AddFile(const std::string& name, int docsToKeep) {
    if (Locked) return;
    auto it = std::find_if(Items.begin(), Items.end(),
                           [&](const std::string& item) { return PathsEqual(item, name); });
    // A name already listed only moves up, so nothing has to make room. A new one first trims the
    // list to docsToKeep - 1, for example from 4 to 3 before the insertion.
    if (it != Items.end())
        Items.erase(it);
    else
        Trim(docsToKeep - 1);
    if (docsToKeep > 0) Items.insert(Items.begin(), name);
}

void TFileList::Trim(int count) {
    if (Locked) return;
    if (count < 0) count = 0;
    if (Items.size() > static_cast<size_t>(count)) Items.resize(static_cast<size_t>(count));
}

void TFileList::RemoveMissing() {
    std::erase_if(Items, [&](const std::string& item) {
        if (ListKind == 0) return !IsRegularFile(item);
        return !IsRemovableDrive(item) && !FolderExists(item);
    });
}

} // namespace vel
