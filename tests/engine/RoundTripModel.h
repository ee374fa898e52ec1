#pragma once
// What the round-trip fuzz targets compare: the first place where two dumps part, and the
// content model of a document in a form that leaves out what only says how a file numbered
// or ordered things.

#include "engine/model/Document.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "tests/engine/DocumentDump.h"

#include <cstdio>
#include <map>
#include <regex>
#include <string>
#include <vector>

namespace vel::fuzz {

// The first place where two dumps part, with some context on either side.
inline std::string DifferenceReport(const char* what, const std::string& before,
                                    const std::string& after, const std::string& saved) {
    size_t at = 0;
    while (at < before.size() && at < after.size() && before[at] == after[at])
        ++at;
    const size_t from = at > 300 ? at - 300 : 0;
    return std::string(what) + " differs after a save at " + std::to_string(at) + ":\n" +
           before.substr(from, 600) + "\n---- read again\n" + after.substr(from, 600) +
           "\n---- saved\n" + saved + "\n";
}

// The model of the document's content: every paragraph of every story (its format,
// characters and character formats, in canonical form), the table rows its row ends name
// and the fields.
// Objects and lists are named without their place in the document's lists, which may hold
// pictures and lists that nothing refers to (the writer leaves those out); fields are
// numbered by where their marks first stand, as the order of the document's list only says
// in which order a file named them.
// The first line of a dumped paragraph, which names its story (its text, which follows,
// may hold anything).
inline std::string Head(const std::string& block) {
    return block.substr(0, block.find('\n'));
}

// The dump with every '#' inside quoted text written as \x23: text that reads "[end #6]" is
// no mark, and must not be numbered as one.
inline std::string HideNumberSigns(const std::string& dump) {
    std::string out;
    out.reserve(dump.size());
    bool quoted = false;
    for (size_t i = 0; i < dump.size(); ++i) {
        const char c = dump[i];
        if (quoted && c == '\\' && i + 1 < dump.size()) {
            out += c;
            out += dump[++i];
        } else if (c == '"') {
            quoted = !quoted;
            out += c;
        } else if (quoted && c == '#') {
            out += "\\x23";
        } else {
            out += c;
        }
    }
    return out;
}

inline std::string ContentModel(vel::TDoc& doc) {
    // Formats after a paragraph's last character format nothing.
    for (vel::TPar* p : doc.Paragraphs) {
        const uint8_t* b = p->RunBuffer.Bytes();
        const int32_t size = p->RunBuffer.Size;
        int32_t end = 0;
        for (int32_t o = 0; o < size;) {
            if (b[o] != 0) {
                end = ++o;
            } else {
                if (o + vel::RECORD_SIZE <= size && vel::OccupiesPosition(vel::RecordCode(b + o)))
                    end = o + vel::RECORD_SIZE;
                o += vel::RECORD_SIZE;
            }
        }
        for (int32_t o = size - vel::RECORD_SIZE; o >= end; o -= vel::RECORD_SIZE)
            if (p->RunBuffer.Bytes()[o] == 0 &&
                vel::IsAttributeCode(vel::RecordCode(p->RunBuffer.Bytes() + o)))
                p->RunBuffer.Delete(o, vel::RECORD_SIZE);
        p->RebuildCompanion();
    }
    const std::string dump = HideNumberSigns(vel::test::RoundTripDump(doc));
    std::vector<std::string> fields, rows, blocks;
    std::string* current = nullptr;
    for (size_t at = 0; at < dump.size();) {
        size_t end = dump.find('\n', at);
        if (end == std::string::npos) end = dump.size();
        const std::string line = dump.substr(at, end - at);
        at = end + 1;
        if (line.starts_with("  ")) {
            if (current) *current += "\n" + line;
            continue;
        }
        if (line.starts_with("field #")) {
            fields.push_back(line.substr(line.find(' ', 6)));
            current = &fields.back();
        } else if (line.starts_with("row #")) {
            rows.push_back(line.substr(line.find(' ', 4)));
            current = &rows.back();
        } else {
            blocks.push_back(line);
            current = &blocks.back();
        }
    }
    std::erase_if(blocks, [](const std::string& b) { return !b.starts_with("paragraph "); });
    // An empty header or footer is no header or footer: the writer leaves those of the first
    // section out.
    static const std::regex emptyStory("paragraph [0-9]+ story 3[^\n]*\n *\\[start #([0-9]+)\\]"
                                       "( <[^<>\n]*>)* \\[par\\]( <[^<>\n]*>)* \\[end #\\1\\]");
    std::vector<bool> dropped(fields.size());
    std::erase_if(blocks, [&](const std::string& b) {
        std::smatch m;
        if (!std::regex_match(b, m, emptyStory)) return false;
        if (const size_t holder = std::stoul(m[1].str()); holder < dropped.size())
            dropped[holder] = true;
        return true;
    });

    for (std::string& b : blocks)
        b = std::regex_replace(b, std::regex("^paragraph [0-9]+"), "paragraph");
    // Headers and footers stand in the order the file gave them, and the writer gives them
    // in the order of their places: they are compared as a set, each story whole.
    {
        static const std::regex storyStart("^paragraph story 3[^\n]*\n *\\[start #([0-9]+)\\]");
        std::vector<std::string> kept, stories;
        for (const std::string& b : blocks) {
            std::smatch m;
            if (Head(b).find(" story 3") == std::string::npos) {
                kept.push_back(b);
            } else if (std::regex_search(b, m, storyStart) &&
                       std::stoul(m[1].str()) < fields.size() &&
                       fields[std::stoul(m[1].str())].starts_with(" kind=5 ")) {
                stories.push_back(b);
            } else if (!stories.empty()) {
                stories.back() += "\n" + b;
            } else {
                stories.push_back(b);
            }
        }
        auto key = [](const std::string& story) {
            return std::regex_replace(story, std::regex("#[0-9]+"), "");
        };
        std::stable_sort(
            stories.begin(), stories.end(),
            [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
        kept.insert(kept.end(), stories.begin(), stories.end());
        blocks = std::move(kept);
    }

    std::string out;
    // The last paragraph of the main text, which no paragraph mark ends, has the format in
    // effect at the end of the input: RTF gives a paragraph its format at its end.
    for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
        if (Head(*it).find(" story 0") != std::string::npos) {
            const size_t brace = it->find(" {"), lineEnd = it->find('\n');
            if (it->find("[par]") == std::string::npos && brace < lineEnd)
                it->erase(brace, lineEnd - brace);
            break;
        }

    std::map<int, int> number;
    static const std::regex mark("(\\[(start|end) |reference=|note=)#([0-9]+)");
    auto renumber = [&](const std::string& text) {
        std::string result;
        auto last = text.cbegin();
        for (std::sregex_iterator m(text.begin(), text.end(), mark), stop; m != stop; ++m) {
            const int field = std::stoi((*m)[3].str());
            const int next = static_cast<int>(number.size());
            result.append(last, (*m)[0].first);
            result +=
                (*m)[1].str() + "#" + std::to_string(number.try_emplace(field, next).first->second);
            last = (*m)[0].second;
        }
        return result.append(last, text.cend());
    };
    std::string body;
    for (const std::string& b : blocks)
        body += renumber(b) + "\n";
    for (size_t i = 0; i < fields.size(); ++i)
        if (!dropped[i]) number.try_emplace(static_cast<int>(i), static_cast<int>(number.size()));
    std::map<int, std::string> listed;
    for (size_t i = 0; i < fields.size(); ++i)
        if (auto it = number.find(static_cast<int>(i)); it != number.end())
            listed[it->second] = renumber(fields[i]);
    for (const auto& [n, field] : listed)
        out += "field #" + std::to_string(n) + field + "\n";
    // Rows too are numbered by where they end: the document lists those of headers and
    // footers in the order a file gave them.
    std::map<int, int> rowNumber;
    static const std::regex rowEnd("\\[row #([0-9]+)\\]");
    std::string renumbered;
    auto last = body.cbegin();
    for (std::sregex_iterator m(body.begin(), body.end(), rowEnd), stop; m != stop; ++m) {
        const int row = std::stoi((*m)[1].str());
        const int next = static_cast<int>(rowNumber.size());
        renumbered.append(last, (*m)[0].first);
        renumbered +=
            "[row #" + std::to_string(rowNumber.try_emplace(row, next).first->second) + "]";
        last = (*m)[0].second;
    }
    body = renumbered.append(last, body.cend());
    // A row that no row end names (a table definition the text never ended) holds nothing:
    // the writers leave it out.
    std::map<int, std::string> rowsListed;
    for (const auto& [row, n] : rowNumber)
        if (static_cast<size_t>(row) < rows.size()) rowsListed[n] = rows[static_cast<size_t>(row)];
    for (const auto& [n, row] : rowsListed)
        out += "row #" + std::to_string(n) + row + "\n";
    out += body;
    out = std::regex_replace(out, std::regex(" +"), " ");
    out = std::regex_replace(out, std::regex(" \n"), "\n");
    return std::regex_replace(out, std::regex("(object |ole |list=)#[0-9]+"), "$1");
}

// The UTF-8 form of a text, for reports.
inline std::string Narrow(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else {
            char buffer[12];
            std::snprintf(buffer, sizeof buffer, "[u+%04X]", static_cast<unsigned>(c));
            out += buffer;
        }
    }
    return out;
}

} // namespace vel::fuzz
