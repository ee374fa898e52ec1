#include "core/SettingsStorage.h"

#include "platform/text/Hex.h"

#include "core/Languages.h"

#include "platform/registry/Registry.h"
#include "platform/system/Files.h"
#include "platform/text/Lines.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace vel {

namespace {

int32_t Clamp(int64_t v, int32_t min, int32_t max) {
    if (v < min) return min;
    if (v > max) return max;
    return static_cast<int32_t>(v);
}

// Matching without regard to case, as the program's 8-bit (code page 1252) text folds.
unsigned char FoldByte(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<unsigned char>(c + 32);
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<unsigned char>(c + 32);
    if (c == 0x8A || c == 0x8C || c == 0x8E) return static_cast<unsigned char>(c + 16);
    if (c == 0x9F) return 0xFF;
    return c;
}

std::set<std::string>& DamagedFiles() {
    static std::set<std::string> files;
    return files;
}

const char Escape = '\x1B';

// The INI file's first and last lines, both of which the dialect passes over (a line before
// the first section, a line without "="). A file cut while it was written may end where a
// line ended; only the end line tells that it is whole. A file without the header (of an
// older writer, or made by hand) needs no end line.
constexpr std::string_view IniHeaderLine =
    "; Velmoran Word Processor settings (a whole file ends with the line \"; end\")";
constexpr std::string_view IniEndLine = "; end";

} // namespace

void NoteDamagedSettingsFile(const std::string& fileName) {
    DamagedFiles().insert(fileName);
}
bool IsDamagedSettingsFile(const std::string& fileName) {
    return DamagedFiles().count(fileName) != 0;
}

// ---- the null store and the operations every back end shares ----

TSettingsStorage::~TSettingsStorage() = default;
bool TSettingsStorage::SectionExists(std::string_view) {
    return false;
}
void TSettingsStorage::OpenSection(std::string_view) {}
bool TSettingsStorage::ReadBool(std::string_view, bool def) {
    return def;
}
int32_t TSettingsStorage::ReadInteger(std::string_view, int32_t, int32_t, int32_t def) {
    return def;
}
std::string TSettingsStorage::ReadString(std::string_view, std::string_view def) {
    return std::string(def);
}
void TSettingsStorage::WriteBool(std::string_view, bool) {}
void TSettingsStorage::WriteInteger(std::string_view, int32_t) {}
void TSettingsStorage::WriteString(std::string_view, std::string_view) {}
void TSettingsStorage::DeleteValue(std::string_view) {}

std::u16string TSettingsStorage::ReadWideString(std::string_view name, const std::u16string& def) {
    // A lone NUL can never come back from a store, so it tells "absent" from "empty".
    std::string text = ReadString(name, std::string_view("\0", 1));
    if (text == std::string_view("\0", 1)) return def;
    return Utf8ToWide(text);
}

void TSettingsStorage::WriteWideString(std::string_view name, const std::u16string& value) {
    WriteString(name, WideToUtf8(value));
}

namespace {
// No store can give this back: reading with it as the default tells "absent" from "empty".
const std::string_view Absent("\0\x01\0", 3);
} // namespace

bool TSettingsStorage::HasValue(std::string_view name) {
    return ReadString(name, Absent) != Absent;
}

std::string TSettingsStorage::ReadLongString(std::string_view name, std::string_view def) {
    OpenSection(name);
    int32_t count = ReadInteger("Count", -1, 2147483647, -1);
    if (count == -1) return std::string(def);
    // A damaged "Count" may promise far more chunks than exist: the first absent chunk ends
    // the text (chunks are never written empty) instead of two billion futile reads.
    std::string text;
    for (int32_t i = 0; i < count && i < MaxLongStringChunks; ++i) {
        std::string part = ReadString(std::to_string(i), Absent);
        if (part == Absent) break;
        text += part;
    }
    return text;
}

void TSettingsStorage::WriteLongString(std::string_view name, std::string_view text) {
    OpenSection(name);
    std::vector<std::string_view> chunks;
    size_t pos = 0;
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    while (pos < text.size()) {
        size_t len = std::min<size_t>(512, text.size() - pos);
        // No chunk starts or ends at a blank: stores that trim values would lose them.
        while (pos + len < text.size() && (blank(text[pos + len]) || blank(text[pos + len - 1])))
            ++len;
        chunks.push_back(text.substr(pos, len));
        pos += len;
    }
    WriteInteger("Count", static_cast<int32_t>(chunks.size()));
    for (size_t i = 0; i < chunks.size(); ++i)
        WriteString(std::to_string(i), chunks[i]);
}

std::string TSettingsStorage::ReadBinary(std::string_view name) {
    return HexToBytes(ReadLongString(name, ""));
}

void TSettingsStorage::WriteBinary(std::string_view name, std::string_view bytes) {
    WriteLongString(name, BytesToHex(bytes));
}

// ---- the registry ----

TRegistryEx::TRegistryEx() : Registry_(&TRegistryFile::User()) {}
TRegistryEx::TRegistryEx(TRegistryFile& registry) : Registry_(&registry) {}

TRegistryEx::~TRegistryEx() {
    try {
        Registry_->Flush();
    } catch (const std::system_error&) {
        // Registry writes fail silently; the next save tries again.
    }
}

namespace {
// "\A\B" is taken from the root; "A" lies below the open key.
std::string KeyPath(const std::string& current, bool hasKey, const std::string& path) {
    if (!path.empty() && path[0] == '\\') return path;
    if (!hasKey) return "\\" + path;
    return current + "\\" + path;
}
} // namespace

bool TRegistryEx::SectionExists(std::string_view name) {
    return Registry_->KeyExists(KeyPath(CurrentKey_, HasKey_, KeyPrefix + std::string(name)));
}

void TRegistryEx::OpenSection(std::string_view name) {
    CurrentKey_ = KeyPath(CurrentKey_, HasKey_, KeyPrefix + std::string(name));
    Registry_->CreateKey(CurrentKey_);
    HasKey_ = true;
}

bool TRegistryEx::ReadBool(std::string_view name, bool def) {
    const TRegValue* v = HasKey_ ? Registry_->FindValue(CurrentKey_, name) : nullptr;
    if (!v || v->Kind != TRegKind::Dword) return def;
    return v->Dword != 0;
}

int32_t TRegistryEx::ReadInteger(std::string_view name, int32_t min, int32_t max, int32_t def) {
    const TRegValue* v = HasKey_ ? Registry_->FindValue(CurrentKey_, name) : nullptr;
    if (!v || v->Kind != TRegKind::Dword) return def;
    return Clamp(static_cast<int32_t>(v->Dword), min, max);
}

std::string TRegistryEx::ReadString(std::string_view name, std::string_view def) {
    const TRegValue* v = HasKey_ ? Registry_->FindValue(CurrentKey_, name) : nullptr;
    if (!v || v->Kind != TRegKind::String) return std::string(def);
    return v->Text.substr(0, v->Text.find('\0'));
}

void TRegistryEx::WriteBool(std::string_view name, bool value) {
    WriteInteger(name, value ? 1 : 0);
}

void TRegistryEx::WriteInteger(std::string_view name, int32_t value) {
    if (!HasKey_) return;
    TRegValue v;
    v.Kind = TRegKind::Dword;
    v.Dword = static_cast<uint32_t>(value);
    Registry_->SetValue(CurrentKey_, name, std::move(v));
}

void TRegistryEx::WriteString(std::string_view name, std::string_view value) {
    if (!HasKey_) return;
    TRegValue v;
    v.Kind = TRegKind::String;
    v.Text = std::string(value.substr(0, value.find('\0')));
    Registry_->SetValue(CurrentKey_, name, std::move(v));
}

void TRegistryEx::DeleteValue(std::string_view name) {
    if (HasKey_) Registry_->DeleteValue(CurrentKey_, name);
}

// ---- the INI file ----

bool TIniFile::TCaseLess::operator()(const std::string& a, const std::string& b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = FoldByte(static_cast<unsigned char>(a[i]));
        unsigned char y = FoldByte(static_cast<unsigned char>(b[i]));
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

std::string TIniFile::EncodeField(std::string_view text, bool isKey, bool force) {
    bool needs = force || (!text.empty() && text[0] == Escape);
    // A key starting with "[" would start a section.
    if (isKey && !text.empty() && text[0] == '[') needs = true;
    for (char c : text)
        if (c == '\r' || c == '\n' || c == '\0' || (isKey && c == '=')) needs = true;
    if (!needs) return std::string(text);
    std::string r(1, Escape);
    for (char c : text) {
        switch (c) {
        case '\x1B':
            r += "\x1B"
                 "e";
            break;
        case '\r':
            r += "\x1B"
                 "r";
            break;
        case '\n':
            r += "\x1B"
                 "n";
            break;
        case '\0':
            r += "\x1B"
                 "0";
            break;
        case '=':
            r += "\x1B"
                 "q";
            break;
        default:
            r += c;
        }
    }
    return r;
}

std::string TIniFile::DecodeField(std::string_view text) {
    if (text.empty() || text[0] != Escape) return std::string(text);
    std::string r;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != Escape || i + 1 >= text.size()) {
            r += text[i];
            continue;
        }
        switch (text[++i]) {
        case 'e':
            r += Escape;
            break;
        case 'r':
            r += '\r';
            break;
        case 'n':
            r += '\n';
            break;
        case '0':
            r += '\0';
            break;
        case 'q':
            r += '=';
            break;
        default:
            r += Escape, r += text[i];
        }
    }
    return r;
}

TIniFile::TIniFile(std::string fileName, bool writeMode)
    : FileName_(std::move(fileName)), WriteMode_(writeMode) {
    if (WriteMode_) return;
    struct stat st {};
    if (stat(FileName_.c_str(), &st) != 0) return;
    std::string text;
    try {
        text = ReadWholeFile(FileName_);
    } catch (const std::system_error&) {
        Damaged_ = true;
        NoteDamagedSettingsFile(FileName_);
        return;
    }
    size_t nul = text.find('\0');
    if (nul != std::string::npos) {
        text.resize(nul);
        Damaged_ = true;
    }
    // Every line is written with its line end: a last line without one was cut off while
    // the file was written or copied, and its value may be cut too. A file of ours then
    // loses that line; one of an older writer (whose last line had no line end) keeps it.
    // Either way the file is kept as it was before the next save replaces it.
    const bool cutLine = !text.empty() && text.back() != '\r' && text.back() != '\n';
    if (cutLine) Damaged_ = true;
    std::vector<std::string_view> lines = SplitLines(text);
    const bool marked = !lines.empty() && lines.front() == IniHeaderLine;
    if (marked && cutLine) lines.pop_back();
    bool ended = false;
    TIniFileGroup* group = nullptr;
    for (size_t i = marked ? 1 : 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (ended) Damaged_ = true; // lines after the end were added by something else
        if (line == IniEndLine) {
            ended = true;
            continue;
        }
        if (line.size() <= 2) continue;
        if (line[0] == '[') {
            group = &Groups_[std::string(line.substr(1, line.size() - 2))];
            continue;
        }
        size_t eq = line.find('=');
        if (!group || eq == std::string_view::npos) {
            Damaged_ = true; // such lines are dropped; we never write them
            continue;
        }
        // When a key repeats, the first value stays.
        group->Keys.emplace(DecodeField(line.substr(0, eq)), DecodeField(line.substr(eq + 1)));
    }
    if (marked && !ended) Damaged_ = true;
    if (Damaged_) NoteDamagedSettingsFile(FileName_);
}

TIniFile::~TIniFile() {
    if (!WriteMode_ || Saved_) return;
    try {
        Save();
    } catch (const std::system_error&) {
        // Callers that must know call Save themselves.
    }
}

std::string TIniFile::Text() const {
    // The last line ends with CR LF too, so a file cut short is known by its last line.
    std::string text = std::string(IniHeaderLine) + "\r\n";
    for (const std::string& line : Lines_)
        text += line + "\r\n";
    return text + "\r\n" + std::string(IniEndLine) + "\r\n";
}

void TIniFile::Save() {
    if (!WriteMode_) return;
    if (IsDamagedSettingsFile(FileName_)) {
        KeepDamagedCopy(FileName_);
        DamagedFiles().erase(FileName_);
    }
    WriteFileAtomic(FileName_, Text());
    Saved_ = true;
}

bool TIniFile::SectionExists(std::string_view name) {
    if (WriteMode_) return false;
    return Groups_.count(KeyPrefix + std::string(name)) != 0;
}

void TIniFile::OpenSection(std::string_view name) {
    if (WriteMode_) {
        if (!Lines_.empty()) Lines_.emplace_back();
        Lines_.push_back("[" + KeyPrefix + std::string(name) + "]");
        Saved_ = false;
        return;
    }
    auto it = Groups_.find(KeyPrefix + std::string(name));
    CurrentGroup_ = it == Groups_.end() ? nullptr : &it->second;
}

std::string TIniFile::ReadString(std::string_view name, std::string_view def) {
    if (WriteMode_ || !CurrentGroup_) return std::string(def);
    auto it = CurrentGroup_->Keys.find(std::string(name));
    return it == CurrentGroup_->Keys.end() ? std::string(def) : it->second;
}

bool TIniFile::ReadBool(std::string_view name, bool def) {
    return ReadString(name, def ? "1" : "0") == "1";
}

int32_t TIniFile::ReadInteger(std::string_view name, int32_t min, int32_t max, int32_t def) {
    std::string text = ReadString(name, "");
    int64_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    if (first != last && *first == '+') ++first;
    auto [ptr, ec] = std::from_chars(first, last, value);
    if (text.empty() || ec != std::errc() || ptr != last || value < INT32_MIN || value > INT32_MAX)
        return def;
    if (value == def) return def; // the default is trusted even outside Min..Max
    return Clamp(value, min, max);
}

void TIniFile::WriteString(std::string_view name, std::string_view value) {
    if (!WriteMode_) return;
    // "A=" is too short a line to be read back: such a key is written in the escaped form.
    bool shortLine = name.size() + value.size() < 2;
    Lines_.push_back(EncodeField(name, true, shortLine) + "=" + EncodeField(value, false));
    Saved_ = false;
}

void TIniFile::WriteBool(std::string_view name, bool value) {
    WriteString(name, value ? "1" : "0");
}

void TIniFile::WriteInteger(std::string_view name, int32_t value) {
    WriteString(name, std::to_string(value));
}

} // namespace vel
