#pragma once
// What the saving tests share: the reader tests' managers, saving a document into memory or
// to a file, a private folder for files, and the model dump compared across a round trip.

#include "core/Settings.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/model/Section.h"
#include "engine/model/TableRow.h"
#include "engine/writers/Save.h"
#include "tests/engine/RtfTestSupport.h"
#include "ui/MessageBox.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace vel::test {

// Paragraphs (as RTF) and whether each reads from the right: the first strong letter decides.
struct TRightToLeftCase {
    const char* Text;
    bool RightToLeft;
};
inline constexpr TRightToLeftCase kRightToLeftCases[] = {
    {"\\u1605?\\u1585?\\u1581?\\u1576?\\u1575?", true}, // Arabic
    {"\\u1513?\\u1500?\\u1493?\\u1501?", true},         // Hebrew
    {"Latin", false},
    {"12 \\u1513?\\u1500?", true}, // digits have no direction of their own
    {"Latin \\u1513?\\u1500?", false},
    {"{\\b\\fs30 \\u1605?\\u1585?} \\u1581?", true},
};

inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

class SaveTest : public RtfReaderTest {
protected:
    void SetUp() override {
        savedOptions_ = Options();
        Options().General.UsrName = "Tester";
        SaveEnvironment() = TSaveEnvironment{};
        services_ = TRecordingSaveServices{};
        SetSaveServices(&services_);
        box_ = TRecordingMessageBox{};
        SetMessageBoxService(&box_);
        folder_ = std::filesystem::path(VELMORAN_TEST_OUTPUT) / "save" /
                  (std::to_string(getpid()) + "-" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override {
        SetSaveServices(nullptr);
        SetMessageBoxService(nullptr);
        SaveEnvironment() = TSaveEnvironment{};
        Options() = savedOptions_;
        std::filesystem::remove_all(folder_);
    }

    // Native pictures (PNG and JPEG as they are) and, in file saves, raw 8-bit text.
    static void SetCompactSaving(bool on) {
        uint16_t& flags = Options().LoadSave.LoadSaveFlags;
        flags = static_cast<uint16_t>(on ? flags | 1 : flags & ~1);
    }

    static std::string SaveToMemory(TDoc& doc, int32_t format = 0, uint8_t flags = 0,
                                    const TDocRange* range = nullptr, uint8_t* result = nullptr) {
        TMemory memory;
        TDocSavingOptions options;
        options.ToMemory = true;
        options.Memory = &memory;
        options.Range = range ? *range : doc.GetMainTextRange();
        options.Format = format;
        options.Flags = flags;
        const uint8_t r = doc.Save(options);
        if (result) *result = r;
        return std::string(memory.View());
    }

    static uint8_t SaveToFile(TDoc& doc, const std::string& name, int32_t format = 0,
                              uint8_t flags = 0) {
        doc.FileName = name;
        TDocSavingOptions options;
        options.Range = doc.GetMainTextRange();
        options.Format = format;
        options.Flags = flags;
        return doc.Save(options);
    }

    // A paragraph's run as what it holds: each character with the format changes before it
    // and the marks where they stand; the same text whichever order the zero-width records
    // of one place come in. Character style numbers are left out.
    static std::string CanonicalRun(const TDoc& doc, const TPar& par) {
        auto place = [](const auto& list, const void* object) {
            for (size_t i = 0; i < list.size(); ++i)
                if (list[i].get() == object) return "#" + std::to_string(i);
            return std::string("?");
        };
        std::string out, text;
        TCharFormat running = DefaultCharFormat, shown = DefaultCharFormat;
        auto flushText = [&] {
            if (!text.empty()) out += "\"" + text + "\"";
            text.clear();
        };
        auto formats = [&] {
            if (running != shown) flushText();
            for (int a = 0; a < CHAR_FORMAT_WORDS; ++a)
                if (a != cfCharStyle && running[a] != shown[a])
                    out += "<" + std::to_string(a) + "=" + std::to_string(running[a]) + ">";
            shown = running;
        };
        const uint8_t* b = par.RunBuffer.Bytes();
        for (int32_t o = 0; o < par.RunBuffer.Size;) {
            if (b[o] != 0) {
                formats();
                const int32_t n = TextRunLength(b + o, par.RunBuffer.Size - o);
                text.append(reinterpret_cast<const char*>(b + o), static_cast<size_t>(n));
                o += n;
                continue;
            }
            const uint8_t code = RecordCode(b + o);
            const int32_t value = RecordValue(b + o);
            o += RECORD_SIZE;
            if (IsAttributeCode(code)) {
                if (code != cfCharStyle) running[code] = value;
                continue;
            }
            const auto handle = static_cast<THandle>(value);
            flushText();
            if (IsMarkCode(code)) {
                out += std::string(code == ccMarkStart ? "[start " : "[end ") +
                       place(doc.Fields, TField::FromHandle(handle)) + "]";
                continue;
            }
            formats();
            if (code == ccObject || code == ccOleObject)
                out += "[object " + place(doc.Objects, TDocObject::FromHandle(handle)) + "]";
            else if (code == ccRowEnd)
                out += "[row " + place(doc.Rows, TTableRow::FromHandle(handle)) + "]";
            else if (code == ccSectionBreak)
                out += "[sect " + place(doc.Sections, TSection::FromHandle(handle)) + "]";
            else
                out += "[" + std::to_string(code) + ":" + std::to_string(value) + "]";
        }
        formats();
        flushText();
        return out;
    }

    // The dump of what a document holds, without what only says how a file numbered things
    // (list and style numbers of the file) and what the model does not carry as document
    // content (character style numbers, the levels a single-level list does not use, the
    // texts the older paragraph numbering leaves for the loading door).
    static std::string ContentDump(TDoc& doc) {
        doc.GetSectionOf(0); // own column widths are fitted to the page on first use
        std::string dump = DumpDocument(doc, dpAll & ~dpParagraphs);
        std::istringstream paragraphs(DumpDocument(doc, dpParagraphs));
        int32_t index = 0;
        for (std::string line; std::getline(paragraphs, line);) {
            if (line.rfind("paragraph ", 0) != 0) continue;
            dump += line + "\n  " + CanonicalRun(doc, *doc.GetParagraph(index++)) + "\n";
        }
        dump = std::regex_replace(dump, std::regex(" fullysaved"), "");
        // a horizontal line's height is its shape property
        dump = std::regex_replace(dump, std::regex("goal=[0-9]+x[0-9]+( .*p948=1)"), "$1");
        dump = std::regex_replace(dump, std::regex("(list #[0-9]+) id=-?[0-9]+"), "$1");
        dump = std::regex_replace(dump, std::regex(" numbers=\\[[0-9,]*\\]"), "");
        dump = std::regex_replace(dump, std::regex("(style [0-9]+ \"[^\"]*\") id=-?[0-9]+"), "$1");
        dump = std::regex_replace(dump, std::regex(" (before|after)=\"[^\"]*\""), "");
        std::string out;
        std::istringstream lines(dump);
        bool single = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("list #", 0) == 0) single = line.find(" single") != std::string::npos;
            if (single && line.rfind("  level ", 0) == 0 && line.rfind("  level 0 ", 0) != 0)
                continue;
            out += line + "\n";
        }
        return out;
    }

    TRecordingSaveServices services_;
    TRecordingMessageBox box_;
    std::filesystem::path folder_;

private:
    TOptions savedOptions_;
};

} // namespace vel::test
