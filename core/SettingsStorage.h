#pragma once
// The settings store: a section is opened, then values are read or written by name in it.
// The base class is the null store (reads give their defaults, writes are dropped);
// TRegistryEx keeps settings in the program's registry, TIniFile in an INI file.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vel {

class TRegistryFile;

class TSettingsStorage {
public:
    static constexpr int32_t MaxLongStringChunks = 1 << 19;

    TSettingsStorage() = default;
    TSettingsStorage(const TSettingsStorage&) = delete;
    TSettingsStorage& operator=(const TSettingsStorage&) = delete;
    virtual ~TSettingsStorage();

    // Put in front of every section name; a caller may lengthen it for a call and restores it.
    std::string KeyPrefix;

    virtual bool SectionExists(std::string_view name);
    virtual void OpenSection(std::string_view name);
    virtual bool ReadBool(std::string_view name, bool def);
    // The argument order is (Name, Min, Max, Default); stored values are clamped to Min..Max.
    virtual int32_t ReadInteger(std::string_view name, int32_t min, int32_t max, int32_t def);
    virtual std::string ReadString(std::string_view name, std::string_view def);
    virtual void WriteBool(std::string_view name, bool value);
    virtual void WriteInteger(std::string_view name, int32_t value);
    virtual void WriteString(std::string_view name, std::string_view value);
    // Removes a value of the current section where the back end keeps values between runs
    // (only the registry does; an INI file is written whole).
    virtual void DeleteValue(std::string_view name);
    // True for the registry back end: its values outlive the writer, so stale ones must go.
    virtual bool KeepsOldValues() const { return false; }

    // True when the current section holds the value.
    bool HasValue(std::string_view name);
    // How many numbered entries stand behind a stored count: no more than the count says or
    // `limit` allows, and none from the first entry that is missing (a damaged count may
    // promise billions). present(i) tells whether entry i is stored.
    template <class F> static int32_t CountPresent(int32_t count, int32_t limit, F&& present) {
        int32_t n = 0;
        while (n < count && n < limit && present(n))
            ++n;
        return n;
    }

    // Wide text as UTF-8 (the program's codec, core/Languages.h).
    std::u16string ReadWideString(std::string_view name, const std::u16string& def);
    void WriteWideString(std::string_view name, const std::u16string& value);
    // Long text in a section of its own (KeyPrefix + name): "Count" and chunks "0", "1", ...
    // Both leave that section current. Reading stops at the first missing chunk and after
    // MaxLongStringChunks chunks (256 MiB and more).
    std::string ReadLongString(std::string_view name, std::string_view def);
    void WriteLongString(std::string_view name, std::string_view text);
    // Bytes as a long string of lower-case hexadecimal digit pairs.
    std::string ReadBinary(std::string_view name);
    void WriteBinary(std::string_view name, std::string_view bytes);
};

class TRegistryEx : public TSettingsStorage {
public:
    // The user's registry file, or a given store (which must outlive this object).
    TRegistryEx();
    explicit TRegistryEx(TRegistryFile& registry);
    // Writes the registry file when values changed; failures are lost, as registry writes are.
    ~TRegistryEx() override;

    bool SectionExists(std::string_view name) override;
    void OpenSection(std::string_view name) override;
    bool ReadBool(std::string_view name, bool def) override;
    int32_t ReadInteger(std::string_view name, int32_t min, int32_t max, int32_t def) override;
    std::string ReadString(std::string_view name, std::string_view def) override;
    void WriteBool(std::string_view name, bool value) override;
    void WriteInteger(std::string_view name, int32_t value) override;
    void WriteString(std::string_view name, std::string_view value) override;
    void DeleteValue(std::string_view name) override;
    bool KeepsOldValues() const override { return true; }

    TRegistryFile& Registry() { return *Registry_; }

private:
    TRegistryFile* Registry_;
    std::string CurrentKey_;
    bool HasKey_ = false;
};

class TIniFile : public TSettingsStorage {
public:
    // Read mode reads the whole file now (a file that cannot be read is an empty store);
    // write mode collects lines and writes them with Save or at destruction.
    TIniFile(std::string fileName, bool writeMode);
    ~TIniFile() override;

    // Write mode: writes the file atomically, keeping a damaged file of that name as a copy
    // first. Throws std::system_error when the file cannot be written. Later writes are kept
    // for another Save; the destructor saves only unsaved lines and swallows errors.
    void Save();

    bool SectionExists(std::string_view name) override;
    void OpenSection(std::string_view name) override;
    bool ReadBool(std::string_view name, bool def) override;
    int32_t ReadInteger(std::string_view name, int32_t min, int32_t max, int32_t def) override;
    std::string ReadString(std::string_view name, std::string_view def) override;
    void WriteBool(std::string_view name, bool value) override;
    void WriteInteger(std::string_view name, int32_t value) override;
    void WriteString(std::string_view name, std::string_view value) override;

    const std::string& FileName() const { return FileName_; }
    bool WriteMode() const { return WriteMode_; }
    // Read mode: the file existed but could not be read, held a NUL byte or lines that are
    // neither a section nor a key=value pair, or was cut short: its last line had no line
    // end (that line is not read when the file is one of ours), or it began with our header
    // line but lacked our end line. What was read stays; the content is kept as a copy
    // beside the file before the file is next written.
    bool Damaged() const { return Damaged_; }
    // The text written so far (write mode), as Save writes it.
    std::string Text() const;

    // Keys and values holding CR, LF, NUL or (keys) "=" are written as ESC + an escaped
    // form, so no value can split a line; everything else is written as it is.
    static std::string EncodeField(std::string_view text, bool isKey, bool force = false);
    static std::string DecodeField(std::string_view text);

private:
    struct TCaseLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    struct TIniFileGroup {
        std::map<std::string, std::string, TCaseLess> Keys; // first value of a repeated key
    };

    std::string FileName_;
    bool WriteMode_;
    bool Damaged_ = false;
    bool Saved_ = false;
    std::vector<std::string> Lines_;                         // write mode
    std::map<std::string, TIniFileGroup, TCaseLess> Groups_; // read mode
    TIniFileGroup* CurrentGroup_ = nullptr;
};

// Files the INI back end found damaged in this run; a later writer of the same file keeps a
// copy of it first.
void NoteDamagedSettingsFile(const std::string& fileName);
bool IsDamagedSettingsFile(const std::string& fileName);

} // namespace vel
