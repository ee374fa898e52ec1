#pragma once
// Writes compressed lexicon files for the tests: the words in the order given (sorted
// without regard to case), front-coded against the previous word with a prefix byte wherever
// the entry's own first byte would be 63 or less, or where sharing a prefix saves bytes.

#include "core/Compression.h"
#include "language/SpellcheckLexicon.h"

#include <string>
#include <vector>

namespace vel::test {

inline void Put32(std::string& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct TLexiconFileHeader {
    int32_t WordCount = -1; // -1: the real count
    int32_t DataSize = -1;
    int32_t BodySize = -1;
};

// Entries may be "misspelling\treplacement\t..." when corrections is set. A word given as
// {prefix, own bytes} pair is written raw (for the case-change marker).
inline std::string WriteLexiconFile(const std::vector<std::string>& words, int32_t locale,
                                    bool corrections = false, TLexiconFileHeader header = {},
                                    const std::vector<std::string>& rawBodies = {}) {
    std::string body;
    std::string previous;
    size_t data = 0;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& w = words[i];
        if (i < rawBodies.size() && !rawBodies[i].empty()) {
            body += rawBodies[i];
        } else if (i == 0) {
            body += w;
        } else {
            size_t common = 0;
            const std::string prevWord = previous.substr(0, previous.find('\t'));
            while (common < prevWord.size() && common < w.size() - 1 && common < 63 &&
                   prevWord[common] == w[common])
                ++common;
            const bool needsPrefix = common > 0 || static_cast<uint8_t>(w[0]) <= 63;
            if (needsPrefix) body += static_cast<char>(common);
            body += w.substr(common);
        }
        body += '\x7F';
        data += w.size() + 1;
        previous = w;
    }
    std::string out;
    Put32(out, LEXICON_MAGIC);
    Put32(out, static_cast<uint32_t>(header.WordCount >= 0 ? header.WordCount
                                                           : static_cast<int32_t>(words.size())));
    Put32(out, static_cast<uint32_t>(header.BodySize >= 0 ? header.BodySize
                                                          : static_cast<int32_t>(body.size())));
    Put32(out, static_cast<uint32_t>(header.DataSize >= 0 ? header.DataSize
                                                          : static_cast<int32_t>(data)));
    Put32(out, static_cast<uint32_t>(locale));
    out += corrections ? '\x01' : '\x00';
    out += std::string(3, '\0');
    out += Deflate(body);
    return out;
}

} // namespace vel::test
