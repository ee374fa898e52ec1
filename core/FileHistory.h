#pragma once
// Most-recently-used lists of files or folders, kept in the settings.

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TSettingsStorage;

class TFileList {
public:
    explicit TFileList(uint8_t kind = 0) : ListKind(kind) {}

    uint8_t ListKind;               // 0 files; 1 folders, which the user can lock
    std::vector<std::string> Items; // most recent first
    bool Locked = false;            // folder lists only: AddFile and Trim leave it alone

    // From the storage's current section: "Count" (0..30), the items named "A", "B", ...
    // in portable form, and "Locked" for folder lists; added to what the list holds.
    void Load(TSettingsStorage& storage);
    // To the current section; on the registry stale names of a longer list are removed first.
    void Save(TSettingsStorage& storage) const;
    // Moves or adds the name to the top, keeping at most docsToKeep entries ("DocsToKeep").
    void AddFile(const std::string& name, int docsToKeep);
    void Trim(int count);
    // Drops files that are gone, and folders that are gone unless they lie on a removable
    // drive (which may just be unplugged).
    void RemoveMissing();
};

} // namespace vel
