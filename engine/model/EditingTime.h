#pragma once
// The per-file editing records: for each file name (the clipboard collector's document under
// "Davevu Vode") the editing seconds, the characters typed and the day stamp of the last
// edit, kept sorted by name in the settings' "WritingData" list. A document takes its
// editing time and typed characters from its record when opened and writes them back when
// saved; in between the typing ticks the time on (TDoc::TickEditingTime).

#include <cstdint>
#include <optional>
#include <string>

namespace vel {

class TDoc;

struct TEditingRecord {
    int32_t Seconds = 0;
    int32_t TypedChars = 0;
    int32_t Day = 0; // day stamp of the last edit
};

// A pause between two ticks longer than this (or a clock that went back) counts as
// EditingPauseMs of editing.
inline constexpr int64_t EditingTickLimitMs = 30000;
inline constexpr int64_t EditingPauseMs = 1000;

std::optional<TEditingRecord> FindEditingRecord(const std::string& name);
// Finds or creates the record of the name.
void WriteEditingRecord(const std::string& name, const TEditingRecord& record);
// The name the document's record is kept under.
std::string EditingRecordName(const TDoc& doc);
// The editing time in whole seconds, rounded to the nearest (ties to even).
int32_t EditingSeconds(double editingTimeMs);

} // namespace vel
