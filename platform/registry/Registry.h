#pragma once
// The program's registry: a hierarchical store of keys holding named, typed values. It is
// kept as one text file a person can read and edit ($XDG_CONFIG_HOME/velmoran/registry.txt),
// read once when first used and written atomically when it has changed.
//
// File form: a line "[Key\Path]" opens a key; below it each value is one line,
// "Name"=dword:0000002a or "Name"="text". Inside quotes a backslash escapes \\ \" \r \n \t and
// \xHH (any other byte below 32 and 127); other bytes stand as they are. In key paths "%HH"
// escapes "%", "]" and control bytes. Lines starting with ";" are comments. The program's
// file begins with a header line that says so and ends with the line "; end": a file that
// begins with the header but lacks the end line was cut where a line ended.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

enum class TRegKind : uint8_t { Dword, String };

struct TRegValue {
    TRegKind Kind = TRegKind::String;
    uint32_t Dword = 0;
    std::string Text; // String values only
};

class TRegistryFile {
public:
    // Reads the file; a missing file is an empty store. Lines that cannot be parsed are
    // skipped and mark the store damaged, as do a last line without its line end and a
    // missing end line (the file was cut short): what was read stays, and the damaged file
    // is kept as a copy beside itself before it is next written.
    explicit TRegistryFile(std::string fileName);
    ~TRegistryFile();

    // The user's store. It is re-read only when the configuration folder changes.
    static TRegistryFile& User();
    static std::string UserFileName();

    // Paths use "\" between key names; leading and doubled separators are ignored, and key
    // and value names are matched without regard to the case of ASCII letters.
    bool KeyExists(std::string_view path) const;
    void CreateKey(std::string_view path);
    const TRegValue* FindValue(std::string_view path, std::string_view name) const;
    void SetValue(std::string_view path, std::string_view name, TRegValue value);
    bool DeleteValue(std::string_view path, std::string_view name);
    std::vector<std::string> ValueNames(std::string_view path) const;

    // Writes the store when it changed since it was read or last written. Throws
    // std::system_error when the file cannot be written.
    void Flush();
    bool Damaged() const { return Damaged_; }
    const std::string& FileName() const { return FileName_; }
    // The copy of the damaged file made by the last Flush (empty when none was needed).
    const std::string& DamagedCopy() const { return DamagedCopy_; }

    std::string Serialize() const;

private:
    struct TKey {
        std::string Path; // as first written, without leading separator
        // folded name -> (name as written, value); insertion order is kept in Order
        std::map<std::string, std::pair<std::string, TRegValue>> Values;
        std::vector<std::string> Order;
    };
    TKey* Find(std::string_view path);
    const TKey* Find(std::string_view path) const;
    void Parse(std::string_view text);

    std::string FileName_;
    std::map<std::string, TKey> Keys_; // folded path -> key
    bool Dirty_ = false;
    bool Damaged_ = false;
    std::string DamagedCopy_;
};

} // namespace vel
