/*
 * Makes the program the desktop's default for file extensions, and undoes that, through its
 * desktop entry, its MIME package and mimeapps.list. An extension is normalized and mapped to a
 * MIME type, and the program's entry goes ahead of that type's defaults. The registry remembers,
 * per type, the former entry, the entry set here and the extensions that need it. TAssociationWork
 * gathers such changes; its Commit flushes the registry, saves mimeapps.list and rebuilds the
 * other two files from what is remembered. AssociationFailedFile is the state these steps share
 * for reporting a file that failed.
 */
#include "core/Associations.h"

#include "core/PortableMode.h"
#include "core/Settings.h"
#include "platform/registry/Registry.h"
#include "platform/system/Files.h"
#include "platform/system/Folders.h"
#include "platform/system/Process.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

namespace vel {

// The last column marks the document types: AssociateFileTypes enters these in the FileAssoc list
// by default, while the others are associated without being listed there. The first row's
// description also serves as the comment of private types in MimePackageText, so the row order
// matters.
const TFileType FileTypes[FileTypeCount] = {
    {".rtf", "Velmoran Document", "application/rtf", true},
    {".cod", "Velmoran Encrypted Document", "application/x-velmoran-encrypted-document", true},
    {".vdpr", "Velmoran Document Project", "application/x-velmoran-document-project", true},
    {".vsc", "Velmoran Spellchecker", "application/x-velmoran-spellchecker", false},
    {".vsn", "Velmoran Sound Scheme", "application/x-velmoran-sound-scheme", false},
};

// When false, RefreshDatabases starts no program; the registration files themselves are still
// written or removed.
bool RefreshDesktopDatabases = true;

namespace {

// Completed with the extension without its dot when no MIME database knows it: ".abc" becomes
// "application/x-velmoran-extension-abc". IsPrivateType recognizes such types by this prefix
// alone.
constexpr const char* PrivateTypePrefix = "application/x-velmoran-extension-";
// Counted without the leading dot.
constexpr size_t MaxExtensionLength = 32;

std::string InternalKey() {
    return std::string(SettingsKeyPrefix) + "Internal";
}

// Strips '\r' as well, so lines of a file with CRLF breaks compare equal to plain ones after
// SplitLineStrings has cut them at '\n'.
std::string Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return std::string(s.substr(b, e - b));
}

// Changes ASCII letters only and does not depend on the locale; bytes of UTF-8 sequences pass
// through unchanged.
std::string Lower(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return r;
}

// The parts between separators; empty parts are dropped unless keepEmpty.
std::vector<std::string> Split(std::string_view s, char separator, bool keepEmpty = false) {
    std::vector<std::string> parts;
    size_t pos = 0;
    // The comparison is "<=" so that the part after a final separator is visited too: with
    // keepEmpty, "a:" gives "a" and "", and an empty text gives one empty part.
    while (pos <= s.size()) {
        size_t end = s.find(separator, pos);
        if (end == std::string_view::npos) end = s.size();
        if (keepEmpty || end > pos) parts.emplace_back(s.substr(pos, end - pos));
        pos = end + 1;
    }
    return parts;
}

// Lines, blank ones kept; the line break that ends the text makes no line of its own.
std::vector<std::string> SplitLineStrings(std::string_view text) {
    std::vector<std::string> lines = Split(text, '\n', true);
    // Drops the empty part after the final line break: "a\n\n" splits into "a", "" and "", and
    // keeps "a" and "". An empty text ends with no lines at all.
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// A missing file reads as empty; nothing when it exists but cannot be read, so that it is
// never replaced by a file that lost its content.
std::optional<std::string> ReadIfPresent(const std::string& file) {
    try {
        return ReadWholeFile(file);
    } catch (const std::system_error& e) {
        if (e.code() == std::errc::no_such_file_or_directory) return std::string();
        return std::nullopt;
    }
}

// Sets changed to true after a write and otherwise leaves it alone, so the caller must start it at
// false. A file that already holds the text counts as success without being touched, which spares
// the desktop databases a needless refresh. A failure puts the path in AssociationFailedFile.
bool WriteIfChanged(const std::string& file, const std::string& text, bool& changed) {
    if (ReadIfPresent(file) == text) return true;
    size_t slash = file.rfind('/');
    // The slash is kept in the folder's path: "/a/b.xml" asks for "/a/".
    if (!MakeFolders(file.substr(0, slash + 1))) {
        AssociationFailedFile = file;
        return false;
    }
    try {
        WriteFileAtomic(file, text);
    } catch (const std::system_error&) {
        AssociationFailedFile = file;
        return false;
    }
    changed = true;
    return true;
}

// ---- Desktop entries --------------------------------------------------------------------

// An argument of an Exec key: quoted, with '"', '`', '$' and '\' escaped by a backslash for
// the quoting and every backslash then doubled for the string value (so one backslash
// becomes four), and '%' doubled. Control characters cannot stand in it.
bool QuoteExecArgument(std::string_view argument, std::string& out) {
    out = "\"";
    for (char c : argument) {
        auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127) return false;
        if (c == '"' || c == '`' || c == '$') {
            // Two backslashes go out here and the character itself follows below, so a$b becomes
            // "a\\$b" in the file.
            out += "\\\\";
        } else if (c == '\\') {
            // Three backslashes here and the original one below make the four that a single
            // backslash needs.
            out += "\\\\\\";
        } else if (c == '%') {
            out += '%';
        }
        out += c;
    }
    out += '"';
    return true;
}

// The first argument of an Exec value, undoing the escapes of QuoteExecArgument.
std::string FirstExecArgument(std::string_view value) {
    // The escapes come off in the reverse order of their making: first those of the string value,
    // then those of the quoting, last the doubled '%'. For "a\\$b" the first pass leaves "a\$b" in
    // its quotes and the second yields a$b.
    std::string unescaped; // the string value's own escapes
    for (size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == '\\' && i + 1 < value.size()) {
            char n = value[++i];
            c = n == 's' ? ' ' : n == 'n' ? '\n' : n == 't' ? '\t' : n == 'r' ? '\r' : n;
        }
        unescaped += c;
    }
    std::string argument;
    size_t i = 0;
    if (!unescaped.empty() && unescaped[0] == '"') {
        // An escaped quote is skipped over together with its backslash, so it does not end the
        // argument; the first bare quote does.
        for (i = 1; i < unescaped.size() && unescaped[i] != '"'; ++i) {
            if (unescaped[i] == '\\' && i + 1 < unescaped.size()) ++i;
            argument += unescaped[i];
        }
    } else {
        argument = unescaped.substr(0, unescaped.find(' '));
    }
    std::string result;
    for (i = 0; i < argument.size(); ++i) {
        result += argument[i];
        // Steps over the second '%' of a pair, so "100%%" reads as "100%". A single '%' is kept as
        // it stands.
        if (argument[i] == '%' && i + 1 < argument.size() && argument[i + 1] == '%') ++i;
    }
    return result;
}

bool IsPrivateType(const std::string& type) {
    return type.compare(0, std::char_traits<char>::length(PrivateTypePrefix), PrivateTypePrefix) ==
           0;
}

// ---- mimeapps.list ----------------------------------------------------------------------

// The lines of mimeapps.list; only entries of "[Default Applications]" are changed, every
// other line is written back as it was read.
class TMimeAppsList {
public:
    // False means that the file exists but could not be read. The caller must then not save, since
    // Lines_ does not hold the file's content; a missing file loads as an empty list.
    bool Load() {
        std::optional<std::string> text = ReadIfPresent(MimeAppsListFile());
        if (!text) return false;
        Lines_ = SplitLineStrings(*text);
        return true;
    }
    bool Save() {
        // Without a real change the file is not rewritten, not even to add a missing final line
        // break.
        if (!Changed_) return true;
        std::string text;
        for (const std::string& line : Lines_)
            text += line + '\n';
        bool changed = false;
        return WriteIfChanged(MimeAppsListFile(), text, changed);
    }

    // Returns nothing when the type has no line, which differs from an empty value after the '='.
    // Set and the restoring of former entries rely on that difference.
    std::optional<std::string> Get(const std::string& type) const {
        size_t line = Find(type);
        if (line == std::string::npos) return std::nullopt;
        return Trim(std::string_view(Lines_[line]).substr(Lines_[line].find('=') + 1));
    }

    // Replaces, adds or, when value is nothing, deletes the type's line. Setting what is already
    // there leaves Changed_ alone, so Save then writes nothing.
    void Set(const std::string& type, const std::optional<std::string>& value) {
        if (Get(type) == value) return;
        Changed_ = true;
        size_t line = Find(type);
        if (line != std::string::npos) {
            if (value)
                Lines_[line] = type + "=" + *value;
            else
                Lines_.erase(Lines_.begin() + static_cast<std::ptrdiff_t>(line));
            return;
        }
        if (!value) return;
        auto [begin, end] = Group();
        if (begin == std::string::npos) {
            // A new group is set off by one blank line, unless the file is empty or already ends
            // with a blank one.
            if (!Lines_.empty() && !Trim(Lines_.back()).empty()) Lines_.emplace_back();
            Lines_.emplace_back(Header);
            Lines_.push_back(type + "=" + *value);
            return;
        }
        // The new line goes ahead of the blank lines that close the group. With the header at 0,
        // an entry at 1, a blank line at 2 and the next group's header at 3, end is 3 and the line
        // is inserted at 2. The search stops right below the header, so the entry cannot land
        // above it.
        size_t at = end;
        while (at > begin + 1 && Trim(Lines_[at - 1]).empty())
            --at;
        Lines_.insert(Lines_.begin() + static_cast<std::ptrdiff_t>(at), type + "=" + *value);
    }

private:
    static constexpr const char* Header = "[Default Applications]";

    // The header's line and the line after the group's last.
    std::pair<size_t, size_t> Group() const {
        size_t begin = std::string::npos;
        for (size_t i = 0; i < Lines_.size(); ++i) {
            std::string t = Trim(Lines_[i]);
            if (begin == std::string::npos) {
                if (t == Header) begin = i;
            } else if (!t.empty() && t[0] == '[') {
                return {begin, i};
            }
        }
        // Reached when the group runs to the end of the file, or when the header is missing; begin
        // is then npos, which callers must test before using it.
        return {begin, Lines_.size()};
    }

    size_t Find(const std::string& type) const {
        auto [begin, end] = Group();
        if (begin == std::string::npos) return std::string::npos;
        for (size_t i = begin + 1; i < end; ++i) {
            size_t eq = Lines_[i].find('=');
            // An '=' was found, so the line is not empty and its first character can be read.
            // Lines starting with '#' are comments, even if they hold an '='.
            if (eq != std::string::npos && Lines_[i][0] != '#' &&
                Trim(std::string_view(Lines_[i]).substr(0, eq)) == type)
                return i;
        }
        return std::string::npos;
    }

    std::vector<std::string> Lines_;
    bool Changed_ = false;
};

// "velmoran.desktop;" ahead of what the entry named, so the desktop falls back to the
// earlier choice should the program's entry go.
std::string OurEntry(const std::optional<std::string>& current) {
    // The program's own id is skipped in the old list, so a repeated call gives the same result:
    // "a.desktop;velmoran.desktop;" becomes "velmoran.desktop;a.desktop;", and so does that one.
    std::string entry = std::string(DesktopEntryName) + ";";
    if (current)
        for (const std::string& id : Split(*current, ';'))
            if (Trim(id) != DesktopEntryName && !Trim(id).empty()) entry += Trim(id) + ";";
    return entry;
}

// ---- What the program remembers ---------------------------------------------------------

std::string Remembered(const std::string& type, const char* what) {
    // Values are named by type and kind: "Save" holds the entry found before the first
    // association, "Last" the entry set here, and "Extensions" the extensions associated through
    // the type, separated by spaces. A missing value reads as empty text, so whoever must tell the
    // two apart asks the registry directly.
    const TRegValue* v = TRegistryFile::User().FindValue(AssociationsKey, type + ":" + what);
    return v ? v->Text : std::string();
}

// "Last" serves as the mark, because Associate writes it for each type it handles, whereas "Save"
// is absent when the type had no entry before.
bool IsRemembered(const std::string& type) {
    return TRegistryFile::User().FindValue(AssociationsKey, type + ":Last") != nullptr;
}

void Remember(const std::string& type, const char* what, const std::string& text) {
    TRegValue value;
    value.Text = text;
    TRegistryFile::User().SetValue(AssociationsKey, type + ":" + what, value);
}

void Forget(const std::string& type, const char* what) {
    TRegistryFile::User().DeleteValue(AssociationsKey, type + ":" + what);
}

// The remembered types, each with the extensions associated through it.
std::vector<std::pair<std::string, std::vector<std::string>>> RememberedTypes() {
    std::vector<std::pair<std::string, std::vector<std::string>>> types;
    const std::string tail = ":Extensions";
    // A name such as "text/plain:Extensions" yields the type "text/plain". The result is a copy,
    // so callers may change or delete the registry values while they walk through it.
    for (const std::string& name : TRegistryFile::User().ValueNames(AssociationsKey))
        if (name.size() > tail.size() &&
            name.compare(name.size() - tail.size(), tail.size(), tail) == 0) {
            std::string type = name.substr(0, name.size() - tail.size());
            types.emplace_back(type, Split(Remembered(type, "Extensions"), ' '));
        }
    return types;
}

std::vector<std::string> FileAssocList() {
    const TRegValue* v = TRegistryFile::User().FindValue(InternalKey(), "FileAssoc");
    return v ? Split(v->Text, ' ') : std::vector<std::string>();
}

// An empty list deletes the value instead of storing an empty one. Otherwise each extension is
// followed by a space; the last space does no harm, since Split drops the empty part after it.
void SetFileAssocList(const std::vector<std::string>& list) {
    if (list.empty()) {
        TRegistryFile::User().DeleteValue(InternalKey(), "FileAssoc");
        return;
    }
    TRegValue value;
    for (const std::string& ext : list)
        value.Text += ext + " ";
    TRegistryFile::User().SetValue(InternalKey(), "FileAssoc", value);
}

// ---- Registration files -----------------------------------------------------------------

void RunIfInstalled(const std::string& program, const std::string& argument) {
    int pid = 0;
    if (!StartProgram(program, {argument}, {}, &pid)) return; // not installed
    int status = 0;
    // A signal can interrupt the wait; it is then taken up again, so that the child is still
    // collected.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

void RefreshDatabases(bool mime, bool desktop) {
    if (!RefreshDesktopDatabases) return;
    if (mime) RunIfInstalled("update-mime-database", DataHomeFolder() + "mime");
    if (desktop) RunIfInstalled("update-desktop-database", DataHomeFolder() + "applications");
}

bool RemoveFile(const std::string& path) {
    // A file that is already gone counts as removed.
    return unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::string XmlText(std::string_view s) {
    std::string r;
    for (char c : s)
        r += c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : std::string(1, c);
    return r;
}

std::string
MimePackageText(const std::vector<std::pair<std::string, std::vector<std::string>>>& remembered) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<mime-info xmlns=\"http://www.freedesktop.org/standards/"
                      "shared-mime-info\">\n";
    auto add = [&](const std::string& type, const std::string& comment,
                   const std::vector<std::string>& extensions) {
        xml += "  <mime-type type=\"" + XmlText(type) + "\">\n    <comment>" + XmlText(comment) +
               "</comment>\n";
        for (const std::string& ext : extensions)
            xml += "    <glob pattern=\"*" + XmlText(ext) + "\"/>\n";
        xml += "  </mime-type>\n";
    };
    for (const TFileType& t : FileTypes)
        if (std::string_view(t.Extension) != ".rtf") // the system defines RTF
            add(t.MimeType, t.Description, {t.Extension});
    // Remembered types from the shared database are left out, as they are defined elsewhere; a
    // private type needs its globs here or the desktop would not know its extension.
    for (const auto& [type, extensions] : remembered)
        if (IsPrivateType(type)) add(type, FileTypes[0].Description, extensions);
    return xml + "</mime-info>\n";
}

// Writes the desktop entry and the MIME package as the remembered associations need them;
// refreshes the desktop's caches for what changed.
bool WriteRegistrations() {
    std::string open, print;
    // Nothing is written when the program's path holds a control character, which an Exec value
    // cannot carry.
    if (!QuoteExecArgument(ProgramFile(), open)) return false;
    print = open + " -p %F";
    open += " %F";
    auto remembered = RememberedTypes();
    std::vector<std::string> types;
    for (const TFileType& t : FileTypes)
        types.emplace_back(t.MimeType);
    // A remembered type is often one of the program's own, such as application/rtf, so those
    // already listed are not added twice.
    for (const auto& entry : remembered)
        if (std::find(types.begin(), types.end(), entry.first) == types.end())
            types.push_back(entry.first);
    std::string mimeTypes;
    for (const std::string& type : types)
        mimeTypes += type + ";";

    std::string desktop = "[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Velmoran Word Processor\n"
                          "GenericName=Word Processor\n"
                          "Comment=Compact, fast-loading, but still powerful and efficient word "
                          "processor\n"
                          "Exec=" +
                          open +
                          "\n"
                          "Terminal=false\n"
                          "StartupNotify=true\n"
                          "Categories=Office;WordProcessor;\n"
                          "MimeType=" +
                          mimeTypes +
                          "\n"
                          "Actions=Print;\n"
                          "\n"
                          "[Desktop Action Print]\n"
                          "Name=Print\n"
                          "Exec=" +
                          print + "\n";

    bool desktopChanged = false, mimeChanged = false;
    bool ok = WriteIfChanged(DesktopEntryFile(), desktop, desktopChanged);
    // The write stands before "&& ok", so the MIME package is attempted even when the desktop
    // entry failed. The same order of operands is used wherever results are gathered in this code.
    ok = WriteIfChanged(MimePackageFile(), MimePackageText(remembered), mimeChanged) && ok;
    RefreshDatabases(mimeChanged, desktopChanged);
    return ok;
}

// One run of changes: the list is read once, and everything is written by Commit.
class TAssociationWork {
public:
    TAssociationWork() { Loaded_ = Apps_.Load(); }

    // Changes the loaded list and the registry; the files follow with Commit. An unusable
    // extension or an unread list returns before anything is changed. With remember, the extension
    // also joins the FileAssoc list, which AssociatedExtensions and RemoveFileAssociations go by.
    bool Associate(std::string_view extension, bool remember) {
        std::string ext = NormalizeExtension(extension);
        if (ext.empty() || !Loaded_) return false;
        if (remember) {
            std::vector<std::string> list = FileAssocList();
            if (std::find(list.begin(), list.end(), ext) == list.end()) {
                list.push_back(ext);
                SetFileAssocList(list);
            }
        }
        std::string type = MimeTypeOfExtension(ext);
        std::optional<std::string> current = Apps_.Get(type);
        // The former entry is saved on the first association of a type only. A second extension of
        // the same type would otherwise save the program's own entry over it, and the original
        // choice could not be restored. This test must therefore come before "Last" is written
        // below. A type without an entry drops any leftover "Save".
        if (!IsRemembered(type)) {
            if (current)
                Remember(type, "Save", *current);
            else
                Forget(type, "Save");
        }
        std::string entry = OurEntry(current);
        Apps_.Set(type, entry);
        Remember(type, "Last", entry);
        std::vector<std::string> extensions = Split(Remembered(type, "Extensions"), ' ');
        if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end())
            extensions.push_back(ext);
        Remember(type, "Extensions", Join(extensions));
        return true;
    }

    // Takes the extension from each type that lists it. The type's entry in mimeapps.list is
    // restored only when its last extension goes: if ".htm" and ".html" share a type, removing
    // ".htm" just shortens the remembered list.
    void Unassociate(std::string_view extension) {
        if (extension.size() <= 1) return;
        std::string ext = Lower(extension);
        if (ext[0] != '.') ext.insert(0, 1, '.');
        for (auto& [type, extensions] : RememberedTypes()) {
            auto it = std::find(extensions.begin(), extensions.end(), ext);
            if (it == extensions.end()) continue;
            extensions.erase(it);
            if (!extensions.empty()) {
                Remember(type, "Extensions", Join(extensions)); // another still needs it
                continue;
            }
            // Only an entry that is still the one set here goes back to what it was.
            if (Loaded_ && Apps_.Get(type) == Remembered(type, "Last")) {
                const TRegValue* save =
                    TRegistryFile::User().FindValue(AssociationsKey, type + ":Save");
                // No "Save" means that the type had no entry before, so the line is deleted rather
                // than left empty.
                Apps_.Set(type, save ? std::optional<std::string>(save->Text) : std::nullopt);
            }
            Forget(type, "Save");
            Forget(type, "Last");
            Forget(type, "Extensions");
        }
        std::vector<std::string> list = FileAssocList();
        list.erase(std::remove(list.begin(), list.end(), ext), list.end());
        SetFileAssocList(list);
    }

    bool Commit() {
        bool ok = Loaded_;
        if (!Loaded_) AssociationFailedFile = MimeAppsListFile();
        try {
            // The registry goes first, so that the former entries are normally stored before the
            // list that replaces them. A failed flush is reported but does not stop the later
            // steps; when several files fail, AssociationFailedFile names the last one.
            TRegistryFile::User().Flush();
        } catch (const std::system_error&) {
            AssociationFailedFile = TRegistryFile::User().FileName();
            ok = false;
        }
        if (Loaded_) ok = Apps_.Save() && ok;
        return WriteRegistrations() && ok;
    }

private:
    static std::string Join(const std::vector<std::string>& list) {
        std::string text;
        for (const std::string& s : list)
            text += (text.empty() ? "" : " ") + s;
        return text;
    }

    TMimeAppsList Apps_;
    bool Loaded_ = false;
};

} // namespace

int32_t VersionToNumber(std::string_view text) {
    static constexpr int64_t Weights[] = {10000000, 100000, 1000};
    int64_t sum = 0;
    size_t index = 0, pos = 0;
    for (;;) {
        size_t dot = text.find('.', pos);
        std::string_view part =
            text.substr(pos, dot == std::string_view::npos ? std::string_view::npos : dot - pos);
        // A part is a decimal integer with an optional sign; anything else, or a number out
        // of the range of a 32-bit integer, counts 0.
        int64_t value = 0;
        // Means at first that there is a sign of either kind, which sets where the digits start;
        // two lines below it is narrowed to a minus. A lone sign has no digits and is invalid.
        bool negative = !part.empty() && (part[0] == '-' || part[0] == '+');
        size_t i = negative ? 1 : 0;
        negative = negative && part[0] == '-';
        bool valid = i < part.size();
        for (; valid && i < part.size(); ++i) {
            valid = part[i] >= '0' && part[i] <= '9';
            value = value * 10 + (part[i] - '0');
            // Ends the loop as soon as the value passes the 32-bit range, so even a very long row
            // of digits cannot overflow the 64-bit value.
            valid = valid && value <= INT32_MAX;
        }
        if (valid) sum += (negative ? -value : value) * (index < 3 ? Weights[index] : 1);
        // Keeps the sum within bounds however many parts the text has. One part adds at most about
        // 2.1e16, far less than the room between 2^60 and the 64-bit limit, so the next addition
        // cannot overflow.
        sum = std::clamp<int64_t>(sum, -(int64_t{1} << 60), int64_t{1} << 60);
        ++index;
        if (dot == std::string_view::npos) break;
        pos = dot + 1;
    }
    return static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
}

std::string DesktopEntryFile() {
    return DataHomeFolder() + "applications/" + DesktopEntryName;
}

std::string MimePackageFile() {
    return DataHomeFolder() + "mime/packages/velmoran.xml";
}

std::string MimeAppsListFile() {
    return ConfigHomeFolder() + "mimeapps.list";
}

// Tells whether the file at path starts this very program, by comparing the first argument of its
// Exec line with ProgramFile(). O_NOFOLLOW makes a symbolic link fail to open, so a link is not
// taken for the program's own entry. A file that cannot be read, is not a regular file or has 64
// KB or more gives false.
bool IsOwnDesktopEntry(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    std::string text;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < 65536) {
        char buf[65536];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) text.assign(buf, static_cast<size_t>(n));
    }
    close(fd);
    bool inEntry = false;
    for (const std::string& raw : SplitLineStrings(text)) {
        std::string line = Trim(raw);
        // Each group header switches the flag, so the Exec line of "[Desktop Action Print]" is not
        // considered.
        if (!line.empty() && line[0] == '[') inEntry = line == "[Desktop Entry]";
        if (inEntry && line.compare(0, 5, "Exec=") == 0)
            return FirstExecArgument(Trim(std::string_view(line).substr(5))) == ProgramFile();
    }
    return false;
}

// Gives the lower-case form with one leading dot, or an empty string if the extension is unusable:
// " TXT" and ".txt" both give ".txt", while "tar.gz" is refused for its inner dot. The characters
// allowed leave out the space, ';' and ':', which separate items in the registry values, the
// desktop entry and the MIME database.
std::string NormalizeExtension(std::string_view extension) {
    std::string ext = Lower(Trim(extension));
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    if (ext.empty() || ext.size() > MaxExtensionLength) return std::string();
    for (char c : ext)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '+'))
            return std::string();
    return "." + ext;
}

std::string MimeTypeOfExtension(std::string_view extension) {
    std::string ext = NormalizeExtension(extension);
    if (ext.empty()) return std::string();
    for (const TFileType& t : FileTypes)
        if (ext == t.Extension) return t.MimeType;

    // The shared MIME database: "weight:type:glob[:flags]" lines; the heaviest simple
    // "*.ext" glob wins, the user's own database and then the earlier folders first.
    std::vector<std::string> folders{DataHomeFolder()};
    const char* dirs = std::getenv("XDG_DATA_DIRS");
    // An unset or empty variable falls back to the standard folders. Split drops empty parts, so
    // d[0] exists; relative paths are ignored.
    for (const std::string& d : Split(dirs && *dirs ? dirs : "/usr/local/share:/usr/share", ':'))
        if (d[0] == '/') folders.push_back(d.back() == '/' ? d : d + "/");
    std::string best;
    long bestWeight = -1;
    for (const std::string& folder : folders) {
        std::optional<std::string> text = ReadIfPresent(folder + "mime/globs2");
        if (!text) continue;
        for (const std::string& line : SplitLineStrings(*text)) {
            if (line[0] == '#') continue;
            std::vector<std::string> f = Split(line, ':', true);
            // Skips lines with too few fields and globs that do not begin with '*' or consist of
            // it alone. "50:text/plain:*.txt" passes and leaves ".txt" to compare; "*.tar.gz"
            // leaves ".tar.gz", which does not match ".gz".
            if (f.size() < 3 || f[2].size() < 2 || f[2][0] != '*') continue;
            bool caseSensitive = f.size() > 3 && f[3].find("cs") != std::string::npos;
            std::string glob = f[2].substr(1);
            // The extension is already in lower case, so a glob "*.C" marked "cs" does not match
            // ".c", while an unmarked "*.TXT" matches ".txt".
            if (!(caseSensitive ? glob == ext : Lower(glob) == ext)) continue;
            long weight = std::strtol(f[0].c_str(), nullptr, 10);
            // Strictly greater, so on equal weights the first match stays; this is what gives the
            // user's folder and the earlier folders precedence.
            if (weight > bestWeight) {
                bestWeight = weight;
                best = f[1];
            }
        }
    }
    return best.empty() ? PrivateTypePrefix + ext.substr(1) : best;
}

// Makes the program known to the desktop as able to open its types, without touching the defaults
// in mimeapps.list.
bool RegisterFileTypes() {
    AssociationFailedFile.clear();
    return WriteRegistrations();
}

std::string AssociationFailedFile;

// An extension that NormalizeExtension refuses ends here without Commit, so no file is written for
// it.
bool AssociateExtension(std::string_view extension, bool remember) {
    AssociationFailedFile.clear();
    TAssociationWork work;
    return work.Associate(extension, remember) && work.Commit();
}

// The list is separated by '_', as in "rtf_cod"; the non-document types are added to it in any
// case. An empty list associates all types of the table. One failing extension does not hold up
// the others: Commit still writes those that succeeded, and the result is false.
bool AssociateFileTypes(std::string_view list) {
    TAssociationWork work;
    bool ok = true;
    if (!list.empty()) {
        for (const std::string& ext : Split(list, '_'))
            ok = work.Associate(ext, true) && ok;
        for (const TFileType& t : FileTypes)
            if (!t.Document) ok = work.Associate(t.Extension, false) && ok;
    } else {
        for (const TFileType& t : FileTypes)
            ok = work.Associate(t.Extension, t.Document) && ok;
    }
    return work.Commit() && ok;
}

bool DissociateExtension(std::string_view extension) {
    AssociationFailedFile.clear();
    TAssociationWork work;
    work.Unassociate(extension);
    return work.Commit();
}

// Works from a copy of the FileAssoc list, taken before the list is cleared, and goes through it
// from the last extension to the first. The non-document types follow by table, because
// AssociateFileTypes does not enter them in that list.
bool RemoveFileAssociations() {
    TAssociationWork work;
    std::vector<std::string> list = FileAssocList();
    SetFileAssocList({});
    for (auto it = list.rbegin(); it != list.rend(); ++it)
        work.Unassociate(*it);
    for (const TFileType& t : FileTypes)
        if (!t.Document) work.Unassociate(t.Extension);
    return work.Commit();
}

// An extension counts while mimeapps.list still holds the entry that was set for its type; once
// another program or the user has changed that entry, it is left out. The result is empty if the
// list cannot be read.
std::vector<std::string> AssociatedExtensions() {
    TMimeAppsList apps;
    std::vector<std::string> result;
    if (!apps.Load()) return result;
    auto remembered = RememberedTypes();
    for (const std::string& ext : FileAssocList())
        for (const auto& [type, extensions] : remembered)
            if (std::find(extensions.begin(), extensions.end(), ext) != extensions.end() &&
                apps.Get(type) == Remembered(type, "Last")) {
                result.push_back(ext);
                // One matching type is enough, and leaving the loop here keeps the extension from
                // being reported twice.
                break;
            }
    return result;
}

bool RemoveRegistrations() {
    std::string desktop = DesktopEntryFile();
    struct stat st {};
    // lstat looks at the path itself, so a dangling symbolic link counts as present. An absent
    // entry is a success; one that is not the program's own stays in place and makes the result
    // false. The MIME package is removed either way.
    bool ok =
        lstat(desktop.c_str(), &st) != 0 || (IsOwnDesktopEntry(desktop) && RemoveFile(desktop));
    ok = RemoveFile(MimePackageFile()) && ok;
    RefreshDatabases(true, true);
    return ok;
}

} // namespace vel
