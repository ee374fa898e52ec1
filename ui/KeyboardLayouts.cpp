// The keyboard layouts of the desktop, compiled with libxkbcommon from the system's XKB data.
// A layout's "virtual key" is its XKB key code; the shift state is whether the character
// sits on the key's shifted level.

#include "core/Languages.h"
#include "ui/LangManager.h"

#include "platform/text/CodePage.h"

#include <unicode/uloc.h>
#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon.h>
#include <xkbcommon/xkbregistry.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

namespace vel {

namespace {

// An entry in use is a key code up to 255 plus perhaps kShiftBit, so at most 0x1FF; 0xFFFF cannot
// collide with one.
constexpr uint16_t kNoKey = 0xFFFF;
constexpr uint16_t kShiftBit = 0x100;

// Empty parts are kept, because JoinLayouts pairs layouts and variants by position.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ','))
        parts.push_back(part);
    // getline yields nothing after a final comma, so the empty last part is added by hand:
    // "us,ru," gives three parts, not two.
    if (!text.empty() && text.back() == ',') parts.emplace_back();
    return parts;
}

// "layout" or "layout(variant)" for each layout of the lists.
std::vector<std::string> JoinLayouts(const std::string& layouts, const std::string& variants) {
    // Pairs by position: "us,de" with ",nodeadkeys" gives "us" and "de(nodeadkeys)". Layouts past
    // the end of the variant list stay plain, and surplus variants are ignored.
    std::vector<std::string> names = SplitCommas(layouts);
    const std::vector<std::string> kinds = SplitCommas(variants);
    for (size_t i = 0; i < names.size() && i < kinds.size(); ++i)
        if (!kinds[i].empty()) names[i] += "(" + kinds[i] + ")";
    // Empty names go only after the pairing; removing them earlier would shift the later layouts
    // onto the wrong variants.
    std::erase_if(names, [](const std::string& n) { return n.empty(); });
    return names;
}

// The X server's _XKB_RULES_NAMES: rules, model, layouts, variants and options, each ended
// by a zero byte. Empty without a display.
std::vector<std::string> ServerLayouts() {
    if (!std::getenv("DISPLAY")) return {};
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    std::vector<std::string> names;
    if (connection && !xcb_connection_has_error(connection)) {
        const char* atomName = "_XKB_RULES_NAMES";
        // The 1 in the request asks only for an existing atom: a server that has no such name
        // answers XCB_ATOM_NONE instead of creating it.
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection,
            xcb_intern_atom(connection, 1, static_cast<uint16_t>(strlen(atomName)), atomName),
            nullptr);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (atom && atom->atom != XCB_ATOM_NONE && screen) {
            // The length of 1024 counts 32-bit units, so up to 4096 bytes of the property are
            // read.
            xcb_get_property_reply_t* reply = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, screen->root, atom->atom, XCB_ATOM_STRING, 0, 1024),
                nullptr);
            if (reply) {
                const char* value = static_cast<const char*>(xcb_get_property_value(reply));
                const int length = xcb_get_property_value_length(reply);
                std::vector<std::string> fields;
                std::string field;
                // A field counts only once its zero byte is met; an unterminated tail is dropped.
                // The layouts are field 2 and the variants field 3, hence the need for at least
                // four fields.
                for (int i = 0; i < length; ++i) {
                    if (value[i] == '\0') {
                        fields.push_back(field);
                        field.clear();
                    } else {
                        field += value[i];
                    }
                }
                if (fields.size() >= 4) names = JoinLayouts(fields[2], fields[3]);
                free(reply);
            }
        }
        free(atom);
    }
    // xcb_connect hands back an object even when connecting failed, and that one has to be
    // released as well.
    if (connection) xcb_disconnect(connection);
    return names;
}

// The system's keyboard configuration (Debian's /etc/default/keyboard).
std::vector<std::string> ConfiguredLayouts() {
    std::ifstream in("/etc/default/keyboard");
    std::string line, layouts, variants;
    // Takes what follows the first "=" and drops the quotes: XKBLAYOUT="us,ru" gives us,ru.
    auto value = [](const std::string& l) {
        std::string v = l.substr(l.find('=') + 1);
        std::erase(v, '"');
        return v;
    };
    // The key must start the line, so commented-out settings do not match; of repeated settings
    // the last one wins.
    while (std::getline(in, line)) {
        if (line.rfind("XKBLAYOUT=", 0) == 0) layouts = value(line);
        if (line.rfind("XKBVARIANT=", 0) == 0) variants = value(line);
    }
    return JoinLayouts(layouts, variants);
}

// Tries the X server, then the configuration file, then plain "us", so the list has at least one
// name.
std::vector<std::string> DesktopLayouts() {
    std::vector<std::string> names = ServerLayouts();
    if (names.empty()) names = ConfiguredLayouts();
    if (names.empty()) names.push_back("us");
    return names;
}

// The language id of an ISO 639 code (two or three letters); 0 when unknown.
uint32_t LanguageOfIsoCode(const std::string& code) {
    // Two-letter codes are tags already. Longer ones are compared with ICU's three-letter code of
    // each tag in the table, and the first match wins.
    if (code.size() == 2) return LangTagToId(code);
    for (const TLanguageTag& tag : PrimaryLanguageTagTable) {
        if (std::strcmp(uloc_getISO3Language(tag.Tag), code.c_str()) == 0)
            return LangTagToId(tag.Tag);
    }
    return 0;
}

// The language of each layout from the XKB registry; "us" and the like are registered
// with their ISO 639 codes ("eng").
uint32_t RegistryLanguage(const std::string& name) {
    // Keeps the answer for each name, 0 included, so the costly parsing of the registry happens
    // once per name even when nothing was found.
    static std::map<std::string, uint32_t> cache;
    if (auto it = cache.find(name); it != cache.end()) return it->second;
    // For "de(nodeadkeys)" the bracket is at 2 and the size is 14, so the variant is the 14 - 2 -
    // 2 = 10 characters from position 3. Without a bracket the whole name is the layout.
    const size_t open = name.find('(');
    const std::string layout = name.substr(0, open);
    const std::string variant =
        open == std::string::npos ? "" : name.substr(open + 1, name.size() - open - 2);
    uint32_t language = 0;
    if (rxkb_context* context = rxkb_context_new(RXKB_CONTEXT_NO_FLAGS)) {
        if (rxkb_context_parse_default_ruleset(context)) {
            // Goes on until a matching entry gives a known language. Only the first ISO 639 code
            // of an entry is looked at.
            for (rxkb_layout* l = rxkb_layout_first(context); l && !language;
                 l = rxkb_layout_next(l)) {
                const char* v = rxkb_layout_get_variant(l);
                // The registry gives a null variant for a plain layout, which is compared as an
                // empty one.
                if (layout != rxkb_layout_get_name(l) || variant != (v ? v : "")) continue;
                if (rxkb_iso639_code* code = rxkb_layout_get_iso639_first(l))
                    language = LanguageOfIsoCode(rxkb_iso639_code_get_code(code));
            }
        }
        rxkb_context_unref(context);
    }
    return cache[name] = language;
}

} // namespace

struct TLayoutManager::TKeymaps {
    // For each layout, the byte each key types on its two levels (0: none).
    std::vector<std::array<std::array<uint8_t, 256>, 2>> Typed;
};

TLayoutManager::TLayoutManager() : TLayoutManager(TLayoutSource{}) {}

TLayoutManager::TLayoutManager(TLayoutSource source)
    : source_(std::move(source)), keymaps_(std::make_unique<TKeymaps>()) {
    Refresh();
}

// Defined here because destroying the unique_ptr needs the complete TKeymaps, which the header
// only declares.
TLayoutManager::~TLayoutManager() = default;

// Rebuilds the layouts and their key maps from nothing, then settles which one is active. Indexes
// and references into Layouts() taken before a refresh must not be used after it.
void TLayoutManager::Refresh() {
    layouts_.clear();
    keymaps_->Typed.clear();
    const std::vector<std::string> names =
        source_.LayoutNames ? source_.LayoutNames() : DesktopLayouts();
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    for (const std::string& name : names) {
        const size_t open = name.find('(');
        const std::string layout = name.substr(0, open);
        const std::string variant =
            open == std::string::npos ? "" : name.substr(open + 1, name.size() - open - 2);
        xkb_rule_names rules{"evdev", "pc105", layout.c_str(), variant.c_str(), nullptr};
        xkb_keymap* keymap =
            context ? xkb_keymap_new_from_names(context, &rules, XKB_KEYMAP_COMPILE_NO_FLAGS)
                    : nullptr;
        // A name that does not compile is left out of both lists, which therefore stay in step.
        if (!keymap) continue;
        TLayout entry;
        const uint32_t language = RegistryLanguage(name);
        // The position in the high half tells apart two layouts of one language: language 0x0409
        // in second place gives 0x10409.
        entry.Handle = language | (static_cast<uint32_t>(layouts_.size()) << 16);
        entry.LanguageName = GetLangManager().GetLangName(language);
        entry.Charset = GetLangCharset(language, false);
        const uint32_t codePage = GetLangCodePage(language) ? GetLangCodePage(language) : 1252;
        // The byte of the code page for each character it has.
        std::map<char32_t, uint8_t> byteOf;
        // Counts down so that the lowest byte wins when several give the same character. Byte 0 is
        // left out because 0 in Typed means that the key types nothing.
        for (int b = 255; b >= 1; --b) {
            const std::u16string wide = AnsiToWide(codePage, std::string(1, static_cast<char>(b)));
            if (wide.size() == 1) byteOf[wide[0]] = static_cast<uint8_t>(b);
        }
        // The table starts as zeros, which would read as key code 0 rather than as no key.
        std::fill(std::begin(entry.KeyTable), std::end(entry.KeyTable), kNoKey);
        std::array<std::array<uint8_t, 256>, 2> typed{};
        // Key codes above 255 would run into kShiftBit and past the 256 columns of Typed.
        const xkb_keycode_t last = std::min<xkb_keycode_t>(xkb_keymap_max_keycode(keymap), 255);
        // The unshifted level goes first and a filled slot is kept, so a character found on
        // several keys gets an unshifted key if it has one, and the lowest code within a level.
        for (xkb_level_index_t level = 0; level < 2; ++level) {
            for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= last; ++key) {
                const xkb_keysym_t* syms = nullptr;
                if (xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms) < 1) continue;
                const char32_t c = xkb_keysym_to_utf32(syms[0]);
                auto it = byteOf.find(c);
                if (c == 0 || it == byteOf.end()) continue;
                typed[level][key] = it->second;
                uint16_t& slot = entry.KeyTable[it->second];
                // On a US layout key 38 types "a" and, shifted, "A": KeyTable[97] becomes 38 and
                // KeyTable[65] becomes 38 | 0x100 = 0x126.
                if (slot == kNoKey) slot = static_cast<uint16_t>(key | (level ? kShiftBit : 0));
            }
        }
        xkb_keymap_unref(keymap);
        layouts_.push_back(std::move(entry));
        keymaps_->Typed.push_back(typed);
    }
    if (context) xkb_context_unref(context);
    int32_t wanted = source_.ActiveIndex ? source_.ActiveIndex() : 0;
    desktopActive_ = wanted;
    // A changed desktop index since ActivateLayout means the user has switched, so the program's
    // choice is forgotten. If it merely is not found below, activated_ is kept and a later refresh
    // can find it again.
    if (wanted != desktopAtActivation_) activated_ = 0;
    // The layout the program activated stays active while it is installed (searched from
    // the end, as the desktop's own layout would be) and the desktop's has not changed.
    for (int32_t i = static_cast<int32_t>(layouts_.size()) - 1; activated_ != 0 && i >= 0; --i)
        if (layouts_[static_cast<size_t>(i)].Handle == activated_) {
            wanted = i;
            break;
        }
    // An index of -1 from the source becomes the first layout and one past the end the last;
    // active_ is -1 only when there are no layouts.
    active_ = layouts_.empty() ? -1 : std::clamp<int32_t>(wanted, 0, int32_t(layouts_.size()) - 1);
}

bool TLayoutManager::ActivateLayout(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(layouts_.size())) return false;
    active_ = index;
    activated_ = layouts_[static_cast<size_t>(index)].Handle;
    // Compares later against the desktop's index as of the last refresh; the desktop is not asked
    // again here.
    desktopAtActivation_ = desktopActive_;
    return true;
}

// Compares the low 16 bits only, as the high half of a handle is its position. The fallback can be
// -1 when no layout is installed.
int32_t TLayoutManager::IndexOfLanguage(uint32_t language) const {
    for (int32_t i = static_cast<int32_t>(layouts_.size()) - 1; i >= 0; --i)
        if ((layouts_[static_cast<size_t>(i)].Handle & 0xFFFF) == (language & 0xFFFF)) return i;
    return active_;
}

// Finds the key and level that type c in the source, then reads what they type in the target. From
// US to Russian, "q" is key 24 unshifted, which types byte 0xE9 if the target's code page is 1251.
uint8_t TLayoutManager::TranslateChar(uint8_t c, int32_t source, int32_t target) const {
    const auto count = static_cast<int32_t>(layouts_.size());
    uint8_t result = c;
    if (source >= 0 && source < count && target >= 0 && target < count) {
        const uint16_t key = layouts_[static_cast<size_t>(source)].KeyTable[c];
        if (key != kNoKey) {
            const uint8_t typed =
                keymaps_->Typed[static_cast<size_t>(target)][(key & kShiftBit) ? 1 : 0][key & 0xFF];
            if (typed != 0) result = typed;
        }
    }
    // Holds for unchanged characters too: a tab comes back as a space even when an index is out of
    // range.
    return result < 32 ? ' ' : result;
}

uint32_t TLayoutManager::GetActiveLayout() const {
    return active_ < 0 ? 0 : layouts_[static_cast<size_t>(active_)].Handle;
}

TLayoutManager& GetLayoutManager() {
    // Made on the first call, which compiles the layouts; later changes on the desktop show only
    // after Refresh.
    static TLayoutManager manager;
    return manager;
}

} // namespace vel
