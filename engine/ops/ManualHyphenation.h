#pragma once
// The hyphenation commands: the document's hyphenation settings as an undoable operation,
// and the manual run that stops at each word wrapped at a line end and asks where to break
// it. The run asks through THyphenationAsker, which the program's windows install; without
// one no word can be asked about, and the run says so and changes nothing.

#include <cstdint>
#include <string>
#include <vector>

namespace vel {

class TDoc;
class TOpParams;

// What the run asks about one word.
struct THyphenationQuestion {
    std::string Word; // ANSI text of the word's language, without optional hyphens
    int32_t Language = 0;
    std::vector<int32_t> Points; // the lookup's breaks, smallest first
    int32_t Leading = 0;  // characters before the line's start: breaks come after Leading + 1
    int32_t Trailing = 0; // characters that cannot stay on the line
};

class THyphenationAsker {
public:
    virtual ~THyphenationAsker() = default;
    // True with the chosen break (characters before it), or -1 for no break; false when the
    // user cancels the run.
    virtual bool AskBreak(const THyphenationQuestion& question, int32_t& chosen) = 0;
};

// The command of operation 50: p0 the new settings (THyphenationSettings).
void ChangeHyphenationOptionsCommand(TDoc& doc, const TOpParams& params);

// nullptr while the program has no way to ask.
THyphenationAsker* HyphenationAsker();
void SetHyphenationAsker(THyphenationAsker* asker);

// How a manual run ended.
struct TManualHyphenationResult {
    bool Completed = false; // false: cancelled, or nothing could be asked
    int32_t Skipped = 0;    // paragraphs marked "do not hyphenate"
    int32_t Asked = 0;      // words the user was asked about
};

// The messages at the end of a completed run.
extern const char* const HyphenationCompleteText;
extern const char* const HyphenationSkippedText; // %d the skipped paragraphs
extern const char* const ManualHyphenationUnavailableText;

} // namespace vel
