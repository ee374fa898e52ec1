// Build-time tool: turns the files under resources/ into one C++ source that holds their
// bytes, so the program finds its resources in its own memory for the whole process.
//
//   velmoran_rescomp OUTPUT.cpp ROOT FILE...
//
// Each FILE is a path below ROOT:
//   <TYPE>/<NAME>.<ext>   raw bytes, resource type TYPE and name NAME
//   strings/<NAME>.txt    a packed string table of type and name NAME, built from lines
//                         "id<TAB>text" (UTF-8; '#' at the start of a line is a comment)
//   menus/<NAME>.txt      a menu of type "_MENU" and name NAME, from lines "caption<TAB>id"
//                         indented by two spaces per level (see PackMenu)
//   TXT/<NAME>.txt        a word list, written plain and stored front-coded (FrontCodeList):
//                         comma lists for INFLECTEDFORMS_ and HOMOPHONES_, lines of a key
//                         and an optional TAB and value for the others; ORDINALS_ stay plain
//
// A packed string table is: int32 N; N int32 ids, strictly increasing; N uint32 references
// (offset from the table's start x 1024 + byte length); the texts, Windows-1252, no
// terminators, in id order. All integers little-endian.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Windows-1252 code of a Unicode character, or -1 when the code page has none.
int ToWindows1252(uint32_t c) {
    static const uint16_t high[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (high[i] != 0 && high[i] == c) return 0x80 + i;
    return -1;
}

int Byte(char c) {
    return static_cast<unsigned char>(c);
}

// UTF-8 text with the escapes \\ \t \n \r \xNN to Windows-1252 bytes.
std::string ToAnsi(const std::string& text, const std::string& where) {
    std::string out;
    for (size_t i = 0; i < text.size();) {
        auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\' && i + 1 < text.size()) {
            char e = text[i + 1];
            if (e == '\\' || e == 't' || e == 'n' || e == 'r') {
                out += e == '\\' ? '\\' : e == 't' ? '\t' : e == 'n' ? '\n' : '\r';
                i += 2;
                continue;
            }
            if (e == 'x' && i + 3 < text.size() && std::isxdigit(Byte(text[i + 2])) &&
                std::isxdigit(Byte(text[i + 3]))) {
                out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
                i += 4;
                continue;
            }
            throw std::runtime_error(where + ": unknown escape");
        }
        uint32_t c = byte;
        int extra = byte < 0x80 ? 0 : (byte & 0xE0) == 0xC0 ? 1 : (byte & 0xF0) == 0xE0 ? 2 : 3;
        if (extra > 0) c = byte & (0x3F >> extra);
        if ((byte >= 0x80 && byte < 0xC0) || byte >= 0xF8 || i + extra >= text.size())
            throw std::runtime_error(where + ": invalid UTF-8");
        for (int k = 1; k <= extra; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) throw std::runtime_error(where + ": invalid UTF-8");
            c = (c << 6) | (next & 0x3F);
        }
        i += static_cast<size_t>(extra) + 1;
        int ansi = ToWindows1252(c);
        if (ansi < 0) throw std::runtime_error(where + ": character not in Windows-1252");
        out += static_cast<char>(ansi);
    }
    return out;
}

void PutInt32(std::string& out, uint32_t value) {
    for (int k = 0; k < 4; ++k)
        out += static_cast<char>((value >> (8 * k)) & 0xFF);
}

// Calls use(line, where) for each line of a source that is neither empty nor a comment;
// `where` names the file and line for errors.
template <class TUse>
void ForEachSourceLine(const std::string& source, const std::string& fileName, TUse use) {
    std::istringstream lines(source);
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        use(line, fileName + ":" + std::to_string(lineNumber));
    }
}

std::string PackStringTable(const std::string& source, const std::string& fileName) {
    std::map<int32_t, std::string> entries;
    ForEachSourceLine(source, fileName, [&](const std::string& line, const std::string& where) {
        size_t tab = line.find('\t');
        if (tab == std::string::npos) throw std::runtime_error(where + ": no tab after the id");
        int32_t id = 0;
        auto parsed = std::from_chars(line.data(), line.data() + tab, id);
        if (parsed.ec != std::errc() || parsed.ptr != line.data() + tab)
            throw std::runtime_error(where + ": bad id");
        std::string text = ToAnsi(line.substr(tab + 1), where);
        if (text.size() > 1023) throw std::runtime_error(where + ": text longer than 1023 bytes");
        if (!entries.emplace(id, text).second)
            throw std::runtime_error(where + ": id listed twice");
    });
    std::string table;
    auto n = static_cast<uint32_t>(entries.size());
    PutInt32(table, n);
    for (const auto& entry : entries)
        PutInt32(table, static_cast<uint32_t>(entry.first));
    uint64_t offset = 4 + 8 * uint64_t{n};
    for (const auto& entry : entries) {
        if (offset >= (uint64_t{1} << 22)) throw std::runtime_error(fileName + ": over 4 MiB");
        PutInt32(table, static_cast<uint32_t>(offset * 1024 + entry.second.size()));
        offset += entry.second.size();
    }
    for (const auto& entry : entries)
        table += entry.second;
    return table;
}

// A menu source: one item a line, "caption<TAB>command id" (the id may be left out, with its
// tab, for 0), indented by two spaces per level; a line indented one level deeper than the
// line before it starts that item's children. "-" is a separator. Captions are UTF-8 with the
// escapes of string tables, stored as Windows-1252.
//
// "_MENU" bytes, per item: the caption's length L (0..253), the caption, the command id
// (int32, little-endian); an item with children is followed by 0xFE, the children and 0xFF.
// The top level has no closing byte.
struct TMenuLine {
    int Level;
    std::string Caption;
    int32_t Command;
};

void PutMenuItems(std::string& out, const std::vector<TMenuLine>& lines, size_t& at, int level) {
    while (at < lines.size() && lines[at].Level == level) {
        const TMenuLine& line = lines[at++];
        out += static_cast<char>(line.Caption.size());
        out += line.Caption;
        PutInt32(out, static_cast<uint32_t>(line.Command));
        if (at < lines.size() && lines[at].Level > level) {
            out += static_cast<char>(0xFE);
            PutMenuItems(out, lines, at, level + 1);
            out += static_cast<char>(0xFF);
        }
    }
}

std::string PackMenu(const std::string& source, const std::string& fileName) {
    std::vector<TMenuLine> lines;
    ForEachSourceLine(source, fileName, [&](const std::string& line, const std::string& where) {
        size_t indent = line.find_first_not_of(' ');
        if (indent == std::string::npos) throw std::runtime_error(where + ": blank item");
        if (indent % 2 != 0) throw std::runtime_error(where + ": odd indentation");
        int level = static_cast<int>(indent / 2);
        int previous = lines.empty() ? -1 : lines.back().Level;
        if (level > previous + 1) throw std::runtime_error(where + ": indented too deep");
        size_t tab = line.find('\t', indent);
        int32_t command = 0;
        if (tab != std::string::npos) {
            auto parsed =
                std::from_chars(line.data() + tab + 1, line.data() + line.size(), command);
            if (parsed.ec != std::errc() || parsed.ptr != line.data() + line.size())
                throw std::runtime_error(where + ": bad command id");
        }
        std::string caption =
            ToAnsi(line.substr(indent, tab == std::string::npos ? std::string::npos : tab - indent),
                   where);
        if (caption.size() > 253) throw std::runtime_error(where + ": caption over 253 bytes");
        lines.push_back({level, caption, command});
    });
    std::string menu;
    size_t at = 0;
    PutMenuItems(menu, lines, at, 0);
    return menu;
}

std::string Quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

struct TResource {
    std::string Type, Name, Bytes;
};

// n shared leading characters (2 to 18) with the field before become the byte n + 13.
std::string FrontCode(const std::string& previous, const std::string& field) {
    const size_t limit = std::min({previous.size(), field.size(), size_t(18)});
    size_t n = 0;
    while (n < limit && previous[n] == field[n]) ++n;
    return n < 2 ? field : static_cast<char>(n + 13) + field.substr(n);
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    return lines;
}

// The program expands these lists field by field against the field before (a key against
// the previous key, a value against the previous value, an item against the previous item).
std::string FrontCodeList(const std::string& name, const std::string& text, const std::string& where) {
    if (name.rfind("ORDINALS_", 0) == 0) return text;
    const bool commaForm = name.rfind("INFLECTEDFORMS_", 0) == 0 || name.rfind("HOMOPHONES_", 0) == 0;
    std::string out, previousKey, previousValue, previousItem;
    bool first = true;
    for (const std::string& line : SplitLines(text)) {
        for (unsigned char c : line)
            if (c >= 14 && c <= 31) throw std::runtime_error(where + ": a control character in the list");
        if (commaForm) {
            size_t start = 0;
            for (bool firstItem = true;; firstItem = false) {
                const size_t comma = line.find(',', start);
                const std::string item = line.substr(start, comma == std::string::npos ? comma : comma - start);
                if (!firstItem) out += ',';
                out += FrontCode(previousItem, item);
                previousItem = item;
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
        } else {
            const size_t tab = line.find('\t');
            const std::string key = line.substr(0, tab);
            out += first ? key : FrontCode(previousKey, key);
            previousKey = key;
            if (tab != std::string::npos) {
                const std::string value = line.substr(tab + 1);
                out += '\t' + FrontCode(previousValue, value);
                previousValue = value;
            } else {
                previousValue.clear();
            }
        }
        out += "\r\n";
        first = false;
    }
    return out;
}

TResource CompileFile(const std::string& root, const std::string& relative) {
    size_t slash = relative.find('/');
    if (slash == std::string::npos || relative.find('/', slash + 1) != std::string::npos)
        throw std::runtime_error(relative + ": expected TYPE/NAME.ext");
    std::string folder = relative.substr(0, slash);
    std::string file = relative.substr(slash + 1);
    std::string stem = file.substr(0, file.rfind('.'));
    std::string bytes = ReadFile(root + "/" + relative);
    if (folder == "strings") return {stem, stem, PackStringTable(bytes, relative)};
    if (folder == "menus") return {"_MENU", stem, PackMenu(bytes, relative)};
    if (folder == "TXT") return {folder, stem, FrontCodeList(stem, bytes, relative)};
    return {folder, stem, bytes};
}

void WriteSource(const std::string& output, const std::vector<TResource>& resources) {
    std::ostringstream out;
    out << "// Generated by velmoran_rescomp from resources/; do not edit.\n"
        << "#include \"ui/Resources.h\"\n\nnamespace vel {\nnamespace {\n";
    for (size_t i = 0; i < resources.size(); ++i) {
        const std::string& bytes = resources[i].Bytes;
        out << "alignas(8) const unsigned char kData" << i << "[] = {";
        for (size_t k = 0; k < bytes.size(); ++k) {
            if (k % 16 == 0) out << "\n";
            char hex[8];
            std::snprintf(hex, sizeof hex, "0x%02X,", static_cast<unsigned char>(bytes[k]));
            out << hex;
        }
        if (bytes.empty()) out << "0";
        out << "};\n";
    }
    out << "const TBuiltInResource kResources[] = {\n";
    for (size_t i = 0; i < resources.size(); ++i)
        out << "    {" << Quote(resources[i].Type) << ", " << Quote(resources[i].Name) << ", kData"
            << i << ", " << resources[i].Bytes.size() << "},\n";
    if (resources.empty()) out << "    {\"\", \"\", nullptr, 0},\n";
    out << "};\n} // namespace\n\nstd::span<const TBuiltInResource> BuiltInResources() {\n"
        << "    return {kResources, " << resources.size() << "};\n}\n\n} // namespace vel\n";
    std::string text = out.str();
    // Left alone when unchanged, so nothing downstream rebuilds.
    std::ifstream old(output, std::ios::binary);
    if (old) {
        std::ostringstream oldText;
        oldText << old.rdbuf();
        if (oldText.str() == text) return;
    }
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    file << text;
    if (!file.flush()) throw std::runtime_error("cannot write " + output);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: velmoran_rescomp OUTPUT.cpp ROOT FILE...\n";
        return 2;
    }
    try {
        std::vector<TResource> resources;
        for (int i = 3; i < argc; ++i)
            resources.push_back(CompileFile(argv[2], argv[i]));
        std::sort(resources.begin(), resources.end(), [](const TResource& a, const TResource& b) {
            return a.Type != b.Type ? a.Type < b.Type : a.Name < b.Name;
        });
        for (size_t i = 1; i < resources.size(); ++i)
            if (resources[i].Type == resources[i - 1].Type &&
                resources[i].Name == resources[i - 1].Name)
                throw std::runtime_error(resources[i].Type + "/" + resources[i].Name +
                                         ": two files give this resource");
        WriteSource(argv[1], resources);
    } catch (const std::exception& e) {
        std::cerr << "velmoran_rescomp: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
