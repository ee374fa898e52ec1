#pragma once
// The date and time format catalogue: per language the offered formats, the user's
// replacement texts and the default and last used formats.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vel {

// The language id of the system's default locale; the locale's own short and long date
// (formats 0 and 1) are offered only for it. Start-up sets it from the locale.
uint32_t SystemDefaultLanguage();
void SetSystemDefaultLanguage(uint32_t lang);

struct TFormatListItem {
    std::string Text;
    int32_t Index = 0; // index into the language group's formats
};

class TLangDateTimeFormatInfo {
public:
    // Overrides as text, one format a line; out-of-range indexes fall back to the defaults.
    TLangDateTimeFormatInfo(uint32_t lang, const std::string& overrides, int32_t last,
                            int32_t defTime, int32_t defDate);

    uint32_t Lang;
    int32_t DefDateFmt;
    int32_t DefTimeFmt;
    int32_t LastDateFmt;
    std::vector<std::string> Overrides; // exactly as many as the group has formats
    bool Stored = false;

    // The group's formats: 0 every other language, 1 English (United States), 2 French.
    int Group() const;
    int FormatCount() const;
    int DateFormatCount() const;
    const char* BuiltInFormat(int index) const;
    // kinds bit 0 dates, bit 1 times. With a formatter (format, language -> text of the
    // current date and time) given, later items that print like an earlier one are dropped.
    std::vector<TFormatListItem> GetFormatList(
        int kinds,
        const std::function<std::string(const std::string&, uint32_t)>& formatter = nullptr) const;
};

class TDateTimeFormatInfo {
public:
    TDateTimeFormatInfo() = default;
    TDateTimeFormatInfo(const TDateTimeFormatInfo& other) { *this = other; }
    TDateTimeFormatInfo& operator=(const TDateTimeFormatInfo& other) {
        if (this != &other) {
            Assign(other);
            LastUsedDateTimeCaseFormat = other.LastUsedDateTimeCaseFormat;
            UpdDtTm = other.UpdDtTm;
        }
        return *this;
    }
    TDateTimeFormatInfo(TDateTimeFormatInfo&&) = default;
    TDateTimeFormatInfo& operator=(TDateTimeFormatInfo&&) = default;

    std::vector<std::unique_ptr<TLangDateTimeFormatInfo>> Items;
    uint8_t LastUsedDateTimeCaseFormat = 0;
    bool UpdDtTm = false;

    // The entry of the language, made (all defaults, not stored) when there is none.
    TLangDateTimeFormatInfo& GetLangInfo(uint32_t lang);
    void Assign(const TDateTimeFormatInfo& other);
};

} // namespace vel
