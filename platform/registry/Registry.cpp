/*
 * Keeps settings as keys with named values in memory and converts them to and from a line-based
 * text file. Lookups go through folded, normalised names, while the spelling first seen is kept
 * for writing. Parsing builds the store with the same calls that callers use to change it, then
 * sets the two flags that decide whether Flush writes: changed and damaged. Flush puts a damaged
 * file aside first, then replaces it with the serialized store. The quoting and path escaping
 * functions come in pairs that must stay exact inverses, or settings would change from one run to
 * the next.
 */
#include "platform/registry/Registry.h"

#include "platform/text/Hex.h"

#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/text/Lines.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <sys/stat.h>

namespace vel {

namespace {

// The file's first and last lines. A file cut while it was written may end where a line
// ended; only the end line tells that it is whole. A file without the header (made by hand)
// needs no end line.
constexpr std::string_view HeaderLine =
    "; Velmoran Word Processor settings (a whole file ends with the line \"; end\")";
constexpr std::string_view EndLine = "; end";

// Lowers ASCII letters only, whatever the locale; bytes of UTF-8 sequences pass unchanged, so
// accented letters still differ by case.
std::string Fold(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// "\A\\B\" -> "A\B": the registry's paths are relative to the user's root.
std::string NormalPath(std::string_view path) {
    std::string r;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '\\')
            ++i;
        size_t start = i;
        while (i < path.size() && path[i] != '\\')
            ++i;
        if (i > start) {
            if (!r.empty()) r += '\\';
            r.append(path.substr(start, i - start));
        }
    }
    return r;
}

// Escapes every control byte, so a text with line breaks still takes one line of the file. Byte
// 27, for example, becomes \x1b.
std::string QuoteText(std::string_view s) {
    std::string r = "\"";
    for (char ch : s) {
        // Where char is signed, bytes from 128 up are negative and would pass for control bytes in
        // the test below; the cast keeps UTF-8 text as it is.
        auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '\\':
            r += "\\\\";
            break;
        case '"':
            r += "\\\"";
            break;
        case '\r':
            r += "\\r";
            break;
        case '\n':
            r += "\\n";
            break;
        case '\t':
            r += "\\t";
            break;
        default:
            if (c < 32 || c == 127) {
                r += "\\x";
                r += LowerHexDigits[c >> 4];
                r += LowerHexDigits[c & 15];
            } else {
                r += ch;
            }
        }
    }
    return r + '"';
}

// Parses a quoted text starting at s[pos] == '"'; pos ends after the closing quote.
bool UnquoteText(std::string_view s, size_t& pos, std::string& out) {
    if (pos >= s.size() || s[pos] != '"') return false;
    ++pos;
    out.clear();
    while (pos < s.size()) {
        char c = s[pos++];
        if (c == '"') return true;
        if (c != '\\') {
            out += c;
            continue;
        }
        if (pos >= s.size()) return false;
        char e = s[pos++];
        switch (e) {
        case '\\':
            out += '\\';
            break;
        case '"':
            out += '"';
            break;
        case 'r':
            out += '\r';
            break;
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'x': {
            if (pos + 2 > s.size()) return false;
            int hi = HexDigitValue(s[pos]), lo = HexDigitValue(s[pos + 1]);
            if (hi < 0 || lo < 0) return false;
            out += static_cast<char>(hi * 16 + lo);
            pos += 2;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

// The percent sign is escaped because it starts an escape, the bracket because it closes the key
// line: "50%]" becomes "50%25%5d".
std::string EscapePath(std::string_view s) {
    std::string r;
    for (char ch : s) {
        auto c = static_cast<unsigned char>(ch);
        if (c < 32 || c == 127 || c == '%' || c == ']') {
            r += '%';
            r += LowerHexDigits[c >> 4];
            r += LowerHexDigits[c & 15];
        } else {
            r += ch;
        }
    }
    return r;
}

bool UnescapePath(std::string_view s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must lie inside the text: in "%5d" i is 0 and the last digit has index 2,
        // just below the size of 3.
        if (i + 2 >= s.size()) return false;
        int hi = HexDigitValue(s[i + 1]), lo = HexDigitValue(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
    }
    return true;
}

} // namespace

TRegistryFile::TRegistryFile(std::string fileName) : FileName_(std::move(fileName)) {
    struct stat st {};
    if (stat(FileName_.c_str(), &st) != 0) return; // no file yet: an empty store
    std::string bytes;
    try {
        bytes = ReadWholeFile(FileName_);
    } catch (const std::system_error&) {
        // Unreadable: run with defaults, and keep whatever is there before replacing it.
        Damaged_ = true;
        return;
    }
    Parse(bytes);
}

TRegistryFile::~TRegistryFile() = default;

void TRegistryFile::Parse(std::string_view text) {
    // Every line is written with its line end: a last line without one was cut off. What it
    // holds is read when it is whole (a value's closing quote, all eight digits).
    bool damaged = text.find('\0') != std::string_view::npos ||
                   (!text.empty() && text.back() != '\n' && text.back() != '\r');
    const std::vector<std::string_view> lines = SplitLines(text);
    const bool marked = !lines.empty() && lines.front() == HeaderLine;
    bool ended = false;
    TKey* current = nullptr;
    for (std::string_view line : lines) {
        if (ended) damaged = true; // lines after the end were added by something else
        // Tested before the comment check, since the end line also starts with ";" and would be
        // skipped as a comment.
        if (line == EndLine) {
            ended = true;
            continue;
        }
        if (line.empty() || line[0] == ';') continue;
        if (line[0] == '[') {
            std::string path;
            if (line.back() != ']' || !UnescapePath(line.substr(1, line.size() - 2), path)) {
                damaged = true;
                // Without a current key the values below a bad key line are dropped and count as
                // damage, rather than landing in the key before it.
                current = nullptr;
                continue;
            }
            CreateKey(path);
            // The pointer stays valid while further keys are added, because a std::map does not
            // move its elements.
            current = Find(path);
            continue;
        }
        std::string name, text2;
        size_t p = 0;
        // On success p stands just after the name's closing quote, where the "=" must be.
        if (!current || !UnquoteText(line, p, name) || p >= line.size() || line[p] != '=') {
            damaged = true;
            continue;
        }
        ++p;
        TRegValue value;
        // Six characters of "dword:" and exactly eight digits make 14. Eight hex digits fill 32
        // bits, so v cannot overflow: "0000002a" gives 42.
        if (line.substr(p, 6) == "dword:" && line.size() - p == 14) {
            uint32_t v = 0;
            bool ok = true;
            for (size_t i = p + 6; i < line.size(); ++i) {
                int h = HexDigitValue(line[i]);
                if (h < 0) ok = false;
                v = v * 16 + static_cast<uint32_t>(h < 0 ? 0 : h);
            }
            if (!ok) {
                damaged = true;
                continue;
            }
            value.Kind = TRegKind::Dword;
            value.Dword = v;
        } else if (UnquoteText(line, p, text2) && p == line.size()) {
            value.Kind = TRegKind::String;
            value.Text = std::move(text2);
        } else {
            damaged = true;
            continue;
        }
        SetValue(current->Path, name, std::move(value));
    }
    // CreateKey and SetValue marked the store as changed while it was being filled, though it only
    // mirrors the file.
    Dirty_ = false;
    // The end line is demanded only where the header was found.
    Damaged_ = damaged || (marked && !ended);
}

std::string TRegistryFile::UserFileName() {
    return ConfigHomeFolder() + "velmoran/registry.txt";
}

TRegistryFile& TRegistryFile::User() {
    // Never freed: a store made earlier keeps pointing at its file after the user's folder
    // changed, and the options' store, which lives to the end of the process, flushes its
    // file from an exit-time destructor that may run after this function's statics are gone.
    static auto* files = new std::vector<std::unique_ptr<TRegistryFile>>();
    // Only the newest store is compared. When the name differs another one is added, and
    // references handed out earlier stay valid.
    std::string name = UserFileName();
    if (files->empty() || files->back()->FileName() != name)
        files->push_back(std::make_unique<TRegistryFile>(name));
    return *files->back();
}

TRegistryFile::TKey* TRegistryFile::Find(std::string_view path) {
    auto it = Keys_.find(Fold(NormalPath(path)));
    return it == Keys_.end() ? nullptr : &it->second;
}

const TRegistryFile::TKey* TRegistryFile::Find(std::string_view path) const {
    auto it = Keys_.find(Fold(NormalPath(path)));
    return it == Keys_.end() ? nullptr : &it->second;
}

bool TRegistryFile::KeyExists(std::string_view path) const {
    return Find(path) != nullptr;
}

// For "A\B\C" the loop makes "A", "A\B" and "A\B\C" in turn. A key that exists keeps its first
// spelling and does not mark the store as changed.
void TRegistryFile::CreateKey(std::string_view path) {
    // Every parent exists in a registry, so they are created too.
    std::string normal = NormalPath(path);
    size_t i = 0;
    while (true) {
        size_t slash = normal.find('\\', i);
        std::string part = normal.substr(0, slash);
        std::string folded = Fold(part);
        if (!Keys_.count(folded)) {
            Keys_[folded].Path = part;
            Dirty_ = true;
        }
        if (slash == std::string::npos) break;
        i = slash + 1;
    }
}

const TRegValue* TRegistryFile::FindValue(std::string_view path, std::string_view name) const {
    const TKey* key = Find(path);
    if (!key) return nullptr;
    auto it = key->Values.find(Fold(name));
    return it == key->Values.end() ? nullptr : &it->second.second;
}

// Creates the key when needed, so the Find after it cannot fail. An existing value keeps its place
// and the spelling of its name; only its content is replaced. The store counts as changed even
// when the new value equals the old one.
void TRegistryFile::SetValue(std::string_view path, std::string_view name, TRegValue value) {
    CreateKey(path);
    TKey* key = Find(path);
    std::string folded = Fold(name);
    auto it = key->Values.find(folded);
    if (it == key->Values.end()) {
        key->Values.emplace(folded, std::make_pair(std::string(name), std::move(value)));
        key->Order.push_back(folded);
    } else {
        it->second.second = std::move(value);
    }
    Dirty_ = true;
}

bool TRegistryFile::DeleteValue(std::string_view path, std::string_view name) {
    TKey* key = Find(path);
    if (!key) return false;
    std::string folded = Fold(name);
    if (!key->Values.erase(folded)) return false;
    // Order and Values must list the same folded names: ValueNames and Serialize look up each
    // entry of Order with at(), which throws on a missing one.
    std::erase(key->Order, folded);
    Dirty_ = true;
    return true;
}

std::vector<std::string> TRegistryFile::ValueNames(std::string_view path) const {
    std::vector<std::string> names;
    if (const TKey* key = Find(path))
        for (const auto& folded : key->Order)
            names.push_back(key->Values.at(folded).first);
    return names;
}

// Keys come out sorted by folded path, which puts a parent before its children; values keep the
// order in which they were added.
std::string TRegistryFile::Serialize() const {
    std::string out = std::string(HeaderLine) + "\n";
    for (const auto& [folded, key] : Keys_) {
        out += "\n[" + EscapePath(key.Path) + "]\n";
        for (const auto& f : key.Order) {
            const auto& [name, value] = key.Values.at(f);
            out += QuoteText(name) + "=";
            if (value.Kind == TRegKind::Dword) {
                // "dword:" with eight digits and the closing zero takes 15 bytes.
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", value.Dword);
                out += buf;
            } else {
                out += QuoteText(value.Text);
            }
            out += '\n';
        }
    }
    return out + "\n" + std::string(EndLine) + "\n";
}

void TRegistryFile::Flush() {
    if (!Dirty_ && !Damaged_) return;
    // Keeps the final slash: "a/b.txt" gives "a/". A name without a slash gives an empty folder,
    // as npos + 1 wraps to 0.
    std::string folder = FileName_.substr(0, FileName_.rfind('/') + 1);
    if (!folder.empty()) MakeFolders(folder, 0700);
    if (Damaged_) {
        // Must come before the write, which replaces the damaged file.
        DamagedCopy_ = KeepDamagedCopy(FileName_);
        Damaged_ = false;
    }
    WriteFileAtomic(FileName_, Serialize());
    // Reached only when the write did not throw, so after a failure a changed store stays marked
    // and the next Flush tries again.
    Dirty_ = false;
}

} // namespace vel
