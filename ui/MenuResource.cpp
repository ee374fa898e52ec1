/*
 * Turns the bytes of a menu resource into a tree of entries, and page sizes into display names.
 * One reader walks the bytes with a single position shared by the recursive ReadLevel calls, one
 * call per open level. The two commands with a sub-menu of their own get their children from a new
 * reader over another resource, one depth further down.
 */
#include "ui/MenuResource.h"

#include "core/ConstTables.h"
#include "core/Languages.h"
#include "platform/text/CodePage.h"
#include "ui/Resources.h"

#include <iterator>

namespace vel {

namespace {

// Menus that load menus of their own; deeper nesting means a resource names itself.
constexpr int kMaxMenuDepth = 16;

class TMenuReader {
public:
    TMenuReader(std::span<const uint8_t> data, int depth) : data_(data), depth_(depth) {}

    void ReadLevel(std::vector<TMenuEntry>& items) {
        while (pos_ < data_.size() && !cut_) {
            const uint8_t b = data_[pos_];
            // Ends the current level. At the top level, where nothing is open, it ends the reading
            // altogether.
            if (b == 0xFF) {
                ++pos_;
                return;
            }
            if (b == 0xFE) {
                ++pos_;
                // Children of a sub-menu loaded from its own resource, or before any entry of
                // the level, are read past and dropped.
                std::vector<TMenuEntry> dropped;
                const bool fixed = items.empty() || IsLoadedSubMenu(items.back().Command);
                // The nested call adds to the children only, not to items, so the reference to the
                // last entry's list stays valid.
                ReadLevel(fixed ? dropped : items.back().Children);
                continue;
            }
            const size_t length = b;
            // An entry takes 1 + L + 4 bytes: with the caption "Copy" that is 9.
            if (data_.size() - pos_ < 1 + length + 4) {
                cut_ = true;
                return;
            }
            const uint8_t* p = data_.data() + pos_ + 1;
            TMenuEntry entry;
            entry.Caption =
                WideToUtf8(AnsiToWide(1252, {reinterpret_cast<const char*>(p), length}));
            p += length;
            // The bytes 2A 0D 00 00 give 0x0D2A = 3370. The top byte is widened to unsigned first,
            // so that shifting it by 24 cannot overflow an int.
            entry.Command =
                static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t{p[3]} << 24);
            pos_ += 1 + length + 4;
            if (entry.Command == kPasteOptionsCommand) {
                entry.Caption = "Pa&ste Options";
                entry.Children = LoadNested("PASTEOPTIONS");
            } else if (entry.Command == kCellAlignmentCommand) {
                entry.Caption = "Cell Alignment";
                entry.Children = LoadNested("CELLALIGN");
            }
            items.push_back(std::move(entry));
        }
    }

private:
    static bool IsLoadedSubMenu(int32_t command) {
        return command == kPasteOptionsCommand || command == kCellAlignmentCommand;
    }

    std::vector<TMenuEntry> LoadNested(std::string_view name) const {
        std::vector<TMenuEntry> items;
        // Past the limit the sub-menu is simply left empty, which ends a chain of resources that
        // load each other.
        if (depth_ >= kMaxMenuDepth) return items;
        TMenuReader nested(GetResourceData(name, "_MENU"), depth_ + 1);
        nested.ReadLevel(items);
        return items;
    }

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    int depth_;
    // Set at an entry cut short; since all levels share it, the enclosing ones stop as well.
    bool cut_ = false;
};

} // namespace

std::vector<TMenuEntry> ParseMenuResource(std::span<const uint8_t> data) {
    std::vector<TMenuEntry> items;
    TMenuReader(data, 0).ReadLevel(items);
    return items;
}

std::vector<TMenuEntry> LoadMenuEntries(std::string_view name) {
    return ParseMenuResource(GetResourceData(name, "_MENU"));
}

std::string GetPageSizeName(int32_t index, bool landscape) {
    if (index < 0 || index >= static_cast<int32_t>(std::size(PaperSizes))) return {};
    std::string name = PaperSizes[index].Name;
    if (landscape) {
        // Portrait reads "^210^ x ^297^ mm"; the landscape form puts the text between marks 2 and
        // 3 first and that between marks 0 and 1 second, keeping what stands around them: "^297^ x
        // ^210^ mm".
        size_t marks[4];
        size_t found = 0;
        for (size_t at = name.find('^'); at != std::string::npos && found < 4;
             at = name.find('^', at + 1))
            marks[found++] = at;
        // A name with fewer than four marks has no two dimensions to swap and keeps its order.
        if (found == 4) {
            const std::string first = name.substr(marks[0] + 1, marks[1] - marks[0] - 1);
            const std::string second = name.substr(marks[2] + 1, marks[3] - marks[2] - 1);
            name = name.substr(0, marks[0] + 1) + second +
                   name.substr(marks[1], marks[2] - marks[1] + 1) + first + name.substr(marks[3]);
        }
    }
    std::erase(name, '^');
    return name;
}

} // namespace vel
