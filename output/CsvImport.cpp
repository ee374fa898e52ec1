/*
 * Turns the bytes of a CSV file into address book entries. ReadCsv decodes the bytes to UTF-8,
 * picks the separator from the header line and splits the text into a table; a template then says
 * which columns go on which address line, and MakeCsvAddresses builds one entry for each record it
 * keeps. Templates come from stored settings, known headers or ticked columns, and dragging
 * rearranges them through the layout, drop target and drop functions. The functions pass
 * everything through their arguments, apart from StoreCsvTemplate, which writes to the options.
 * Long loops report progress to a step callback, and a false answer from it abandons the work.
 */
#include "output/CsvImport.h"

#include "core/Languages.h"
#include "core/Settings.h"
#include "platform/text/CodePage.h"
#include "platform/text/Locale.h"
#include "platform/text/Utf8Check.h"

#include <algorithm>
#include <cmath>

namespace vel {

namespace {

// Pairs the bytes into units; an odd last byte is dropped. The bytes 41 00 give 0x0041 in
// little-endian order and 0x4100 in big-endian order. Surrogates stay as two separate units, so a
// caller working in pieces must not cut between them.
std::u16string Utf16Units(std::string_view bytes, bool bigEndian) {
    std::u16string units;
    units.reserve(bytes.size() / 2);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<uint8_t>(bytes[i]), b = static_cast<uint8_t>(bytes[i + 1]);
        units.push_back(static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a)));
    }
    return units;
}

// True for a blank line, which is read as one empty field, and for a line of separators alone. A
// field holding just a space is not empty, so such a record stays.
bool RecordIsEmpty(const std::vector<std::string>& fields) {
    return std::all_of(fields.begin(), fields.end(),
                       [](const std::string& f) { return f.empty(); });
}

// The order matters: DefaultCsvTemplate pairs these names one by one with its digits "011223", so
// street and city share the second line, postal code and state the third.
const char* const EnglishColumns[] = {
    "Name", "Home Street", "Home City", "Home Postal Code", "Home State", "Home Country/Region"};
const char* const FrenchColumns[] = {"Nom",
                                     "Rue (domicile)",
                                     "Ville (domicile)",
                                     "Code postal (domicile)",
                                     "D\xC3\xA9partement (domicile)",
                                     "Pays/r\xC3\xA9gion (domicile)"};

// Names must match exactly, including case; their order and additional columns make no difference.
bool HasColumns(const std::vector<std::string>& columns, const char* const* names, size_t count) {
    for (size_t i = 0; i < count; ++i)
        if (std::find(columns.begin(), columns.end(), names[i]) == columns.end()) return false;
    return true;
}

// A large file is decoded a few megabytes at a time, each piece ending where a character
// (or, in a code page, a line) ends, so that the step is answered between the pieces.
constexpr size_t DecodePiece = 2u << 20;

enum class TCsvEncoding : uint8_t { Utf8, Utf16Le, Utf16Be, CodePage };

// Gives the end of the piece that starts at from, which must lie before the end of the bytes. The
// result is always greater than from, so the loops in DecodeCsvText move forward.
size_t PieceEnd(std::string_view bytes, size_t from, TCsvEncoding encoding) {
    size_t end = std::min(bytes.size(), from + DecodePiece);
    if (end == bytes.size()) return end;
    switch (encoding) {
    case TCsvEncoding::Utf8:
        // Not inside a character: back to the byte that starts one.
        for (int k = 0;
             k < 3 && end > from + 1 && (static_cast<uint8_t>(bytes[end]) & 0xC0) == 0x80; ++k)
            --end;
        return end;
    case TCsvEncoding::Utf16Le:
    case TCsvEncoding::Utf16Be: {
        // Units are two bytes counted from the piece's start, so the length must be even; an odd
        // DecodePiece would otherwise shift the units of all later pieces.
        end -= (end - from) % 2;
        // Not between the two halves of a pair.
        const size_t high = encoding == TCsvEncoding::Utf16Le ? end - 1 : end - 2;
        // A high byte of D8 to DB marks the first half of a pair; that unit is left for the next
        // piece, where its second half follows. Asking for four bytes keeps at least one unit in
        // this piece.
        if (end >= from + 4 && (static_cast<uint8_t>(bytes[high]) & 0xFC) == 0xD8) end -= 2;
        return end;
    }
    case TCsvEncoding::CodePage: {
        // A line feed is never the second byte of a double-byte character.
        const size_t line = bytes.rfind('\n', end - 1);
        // The backward search may run past from into an earlier piece, so a line feed found there
        // is ignored.
        return line != std::string_view::npos && line >= from ? line + 1 : end;
    }
    }
    return end;
}

// An empty step means nobody is watching: the work goes on.
bool StepOn(const TAddressStep& step, double done) {
    return !step || step(done);
}

} // namespace

// Works in two passes: text without a mark is first checked as UTF-8 (progress 0 to 0.1), then
// everything is converted (0.1 to 0.2). ReadCsv continues the same scale from 0.2. An empty file
// also gives empty text, so only stopped tells the two cases apart.
std::string DecodeCsvText(std::string_view bytes, const TAddressStep& step, bool* stopped) {
    if (stopped) *stopped = false;
    TCsvEncoding encoding = TCsvEncoding::Utf8;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        // The mark must go, or it would become part of the first column's name and that name would
        // match no template.
        bytes.remove_prefix(3);
    } else if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        encoding = bytes[0] == '\xFF' ? TCsvEncoding::Utf16Le : TCsvEncoding::Utf16Be;
        bytes.remove_prefix(2);
    } else {
        // UTF-8 when all of it is.
        for (size_t at = 0; at < bytes.size() && encoding == TCsvEncoding::Utf8;) {
            const size_t end = PieceEnd(bytes, at, encoding);
            // One bad piece settles it for the whole file: the loop ends and the second pass
            // starts again from the first byte in the code page, so the encodings are never mixed.
            if (!IsValidUtf8(bytes.substr(at, end - at))) encoding = TCsvEncoding::CodePage;
            at = end;
            if (!StepOn(step, 0.1 * static_cast<double>(at) / static_cast<double>(bytes.size()))) {
                if (stopped) *stopped = true;
                return {};
            }
        }
    }
    uint32_t codePage = LocaleAnsiCodePage(UserDefaultLangId());
    if (codePage == 0) codePage = 1252;
    std::string text;
    text.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const size_t end = PieceEnd(bytes, at, encoding);
        const std::string_view piece = bytes.substr(at, end - at);
        switch (encoding) {
        case TCsvEncoding::Utf8:
            text += piece;
            break;
        case TCsvEncoding::Utf16Le:
        case TCsvEncoding::Utf16Be:
            // Each piece is converted on its own, which works because PieceEnd keeps surrogate
            // pairs whole.
            text += WideToUtf8(Utf16Units(piece, encoding == TCsvEncoding::Utf16Be));
            break;
        case TCsvEncoding::CodePage:
            text += WideToUtf8(AnsiToWide(codePage, piece));
            break;
        }
        at = end;
        if (!StepOn(step,
                    0.1 + 0.1 * static_cast<double>(at) / static_cast<double>(bytes.size()))) {
            if (stopped) *stopped = true;
            return {};
        }
    }
    // Zero characters are no part of an address (and would end its wide form).
    std::erase(text, '\0');
    return text;
}

// Reads character by character with two flags: quoted while inside quotes, wasQuoted once the
// current field has had its opening quote. A blank line still returns true with one empty field;
// callers drop it themselves. A quote that is never closed takes in the rest of the text.
bool ReadCsvRecord(std::string_view text, size_t& pos, char separator,
                   std::vector<std::string>& fields, bool& endsWithSeparator) {
    fields.clear();
    endsWithSeparator = false;
    if (pos >= text.size()) return false;
    std::string field;
    bool quoted = false, wasQuoted = false;
    while (pos < text.size()) {
        const char c = text[pos];
        // Inside quotes, separators and line ends are plain text. Of two quotes in a row one is
        // kept, and a single one closes the stretch, so "a ""b""" in quotes reads as a "b". Text
        // after the closing quote is added to the same field.
        if (quoted) {
            ++pos;
            if (c != '"')
                field += c;
            else if (pos < text.size() && text[pos] == '"')
                field += '"', ++pos;
            else
                quoted = false;
            continue;
        }
        // CR LF, a lone CR and a lone LF each end the record once.
        if (c == '\r' || c == '\n') {
            ++pos;
            if (c == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
            break;
        }
        ++pos;
        if (c == separator) {
            fields.push_back(std::move(field));
            field.clear();
            wasQuoted = false;
            endsWithSeparator = true;
            continue;
        }
        // Anything after a separator, even an opening quote, means a field has begun. So a,b,
        // gives two fields, while a,"" gives two with the second one empty.
        endsWithSeparator = false;
        // A quote opens a quoted stretch only at the start of a field; elsewhere it is text.
        if (c == '"' && field.empty() && !wasQuoted) {
            quoted = wasQuoted = true;
            continue;
        }
        field += c;
    }
    // A separator at the end of a line adds no empty field.
    if (!endsWithSeparator || wasQuoted) fields.push_back(std::move(field));
    return true;
}

// Splits the header once per candidate. In Name;City,State;Zip the comma gives two fields and the
// semicolon three, so the semicolon wins. Starting from a count of one makes a header that does
// not split return 0, as does empty text.
char DetectCsvSeparator(std::string_view text) {
    char best = 0;
    size_t bestCount = 1;
    for (const char separator : {',', ';', '\t'}) {
        size_t pos = 0;
        std::vector<std::string> fields;
        bool trailing = false;
        ReadCsvRecord(text, pos, separator, fields, trailing);
        // The reader adds no field after a final separator, so it is counted here; this lets a
        // header such as Name; pass with a count of two.
        const size_t count = fields.size() + (trailing ? 1 : 0);
        if (count > bestCount) best = separator, bestCount = count;
    }
    return best;
}

// When the header is good but no record follows, the result is false although the table keeps its
// columns and separator.
bool ReadCsv(std::string_view bytes, TCsvTable& table, const TAddressStep& step) {
    table = {};
    bool stopped = false;
    const std::string text = DecodeCsvText(bytes, step, &stopped);
    if (stopped) return false;
    size_t pos = 0;
    // Empty lines before the header are dropped like any other.
    while (pos < text.size() && (text[pos] == '\r' || text[pos] == '\n'))
        ++pos;
    // A view into text, which must stay alive while records are read; the fields themselves are
    // copies.
    const std::string_view rest = std::string_view(text).substr(pos);
    table.Separator = DetectCsvSeparator(rest);
    if (table.Separator == 0) return false;
    std::vector<std::string> fields;
    bool trailing = false;
    pos = 0;
    ReadCsvRecord(rest, pos, table.Separator, table.Columns, trailing);
    // Room for a record a line, made once rather than grown while records are read.
    table.Records.reserve(static_cast<size_t>(std::count(rest.begin(), rest.end(), '\n')));
    // Dropped records count too, so the step is asked at regular intervals even in a long run of
    // blank lines.
    for (size_t read = 1; ReadCsvRecord(rest, pos, table.Separator, fields, trailing); ++read) {
        if (!RecordIsEmpty(fields)) table.Records.push_back(fields);
        if (step && read % 4096 == 0 &&
            !step(0.2 + 0.8 * static_cast<double>(pos) / static_cast<double>(rest.size()))) {
            table = {};
            return false;
        }
    }
    return !table.Records.empty();
}

TCsvTemplate DefaultCsvTemplate(const std::vector<std::string>& columns) {
    if (HasColumns(columns, EnglishColumns, 6))
        return {{EnglishColumns, EnglishColumns + 6}, "011223"};
    // The state column is needed to recognise the header but is left out of the address. Postal
    // code comes before city here, and the two share line '2'.
    if (HasColumns(columns, FrenchColumns, 6))
        return {{FrenchColumns[0], FrenchColumns[1], FrenchColumns[3], FrenchColumns[2],
                 FrenchColumns[5]},
                "01223"};
    return {};
}

// BuildCsvAddress indexes and subtracts these digits, so it relies on their count and order. For
// four items "0113" is kept, while "0121" goes back and becomes "0011". The first digit need not
// be '0'.
std::string RepairCsvDigits(size_t items, const std::string& digits) {
    bool valid = digits.size() == items;
    for (size_t i = 0; valid && i < digits.size(); ++i)
        valid = digits[i] >= '0' && digits[i] <= '5' && (i == 0 || digits[i] >= digits[i - 1]);
    if (valid) return digits;
    std::string repaired;
    for (size_t i = 0; i < items; ++i)
        repaired += static_cast<char>('0' + std::min<size_t>(5, i / 2));
    return repaired;
}

// A single stored name missing from the columns rejects the whole stored template, not just that
// item.
TCsvTemplate InitialCsvTemplate(const std::vector<std::string>& columns,
                                const std::vector<std::string>& storedNames,
                                const std::string& storedDigits) {
    bool usable = !storedNames.empty();
    for (const std::string& name : storedNames)
        usable = usable && std::find(columns.begin(), columns.end(), name) != columns.end();
    if (!usable) return DefaultCsvTemplate(columns);
    return {storedNames, RepairCsvDigits(storedNames.size(), storedDigits)};
}

TCsvTemplate TickedCsvTemplate(const std::vector<std::string>& ticked) {
    TCsvTemplate tmpl;
    tmpl.Items = ticked;
    const size_t n = ticked.size();
    for (size_t i = 0; i < n; ++i) {
        int line = 0;
        if (i == 0)
            line = 0;
        else if (i + 1 < n)
            line = std::min<int>(5, static_cast<int>(i + 1) / 2);
        else // the last item goes one line down, but never past the sixth line
            line = std::min(5, tmpl.Digits.back() - '0' + 1);
        tmpl.Digits += static_cast<char>('0' + line);
    }
    return tmpl;
}

// When two columns have the same name, the first one supplies the value.
std::string CsvValue(const TCsvTable& table, size_t record, const std::string& item) {
    const auto column = std::find(table.Columns.begin(), table.Columns.end(), item);
    if (column == table.Columns.end() || record >= table.Records.size()) return {};
    const auto index = static_cast<size_t>(column - table.Columns.begin());
    const std::vector<std::string>& fields = table.Records[record];
    return index < fields.size() ? fields[index] : std::string();
}

// Builds a rough text with line breaks taken from the digits, then splits it into lines again and
// joins those that are not empty.
std::string BuildCsvAddress(const TCsvTable& table, size_t record, const TCsvTemplate& tmpl) {
    if (tmpl.Items.empty()) return {};
    const std::string digits = RepairCsvDigits(tmpl.Items.size(), tmpl.Digits);
    std::string text;
    for (int i = 0; i < digits[0] - '0'; ++i)
        text += "\r\n";
    text += CsvValue(table, record, tmpl.Items[0]);
    for (size_t i = 1; i < tmpl.Items.size(); ++i) {
        // A step from '1' to '3' adds a break, then a space and a break. The space keeps the
        // skipped line alive, since empty lines are removed below.
        for (int k = 0; k < digits[i] - digits[i - 1]; ++k)
            text += k == 0 ? "\r\n" : " \r\n";
        const std::string value = CsvValue(table, record, tmpl.Items[i]);
        // The breaks are already added at this point, so an item without a value still moves the
        // next ones to their proper line.
        if (value.empty()) continue;
        if (!text.empty() && text.back() != '\n' && text.back() != '\r' && text.back() != ' ')
            text += ' ';
        text += value;
    }
    // Values may hold line breaks of their own; every line end becomes CR LF.
    std::string address, line;
    // Skipping empty lines here is what removes lines whose items had no value, and also the
    // breaks put before the first item.
    const auto flush = [&] {
        if (line.empty()) return;
        if (!address.empty()) address += "\r\n";
        address += line;
        line.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            flush();
        } else {
            line += text[i];
        }
    }
    flush();
    return address;
}

// A record is kept when its first item is empty or another item has a value. A stop returns an
// empty vector, which MakeCsvAddresses recognises by its size.
std::vector<bool> ScreenCsvRecords(const TCsvTable& table, const TCsvTemplate& tmpl,
                                   const TAddressStep& step) {
    std::vector<bool> import(table.Records.size(), true);
    if (tmpl.Items.size() < 4) return import;
    bool any = false;
    for (size_t r = 0; r < table.Records.size(); ++r) {
        if (step && r % 4096 == 4095 &&
            !step(0.3 * static_cast<double>(r) / static_cast<double>(table.Records.size())))
            return {};
        bool keep = CsvValue(table, r, tmpl.Items[0]).empty();
        for (size_t i = 1; !keep && i < tmpl.Items.size(); ++i)
            keep = !CsvValue(table, r, tmpl.Items[i]).empty();
        import[r] = keep;
        any = any || keep;
    }
    if (!any) import.assign(table.Records.size(), true);
    return import;
}

// Screening takes progress from 0 to 0.3 and building the rest. cutCount is written only when the
// work is completed.
TEnvAddressList MakeCsvAddresses(const TCsvTable& table, const TCsvTemplate& tmpl,
                                 int32_t* cutCount, const TAddressStep& step, bool* stopped) {
    TEnvAddressList list;
    int32_t cut = 0;
    if (stopped) *stopped = false;
    const std::vector<bool> import = ScreenCsvRecords(table, tmpl, step);
    if (import.size() != table.Records.size()) {
        if (stopped) *stopped = true;
        return {};
    }
    list.reserve(table.Records.size());
    // The number in a title is the record's place in the table, so skipped records leave gaps: the
    // third record is "Address 3" even when the second was not imported.
    for (size_t r = 0; r < table.Records.size(); ++r) {
        if (step && r % 4096 == 4095 &&
            !step(0.3 + 0.7 * static_cast<double>(r) / static_cast<double>(table.Records.size()))) {
            if (stopped) *stopped = true;
            return {};
        }
        if (!import[r]) continue;
        TEnvAddress entry;
        entry.Address = BuildCsvAddress(table, r, tmpl);
        const size_t lineEnd = entry.Address.find("\r\n");
        if (lineEnd != std::string::npos && lineEnd > 0)
            entry.Title = entry.Address.substr(0, lineEnd);
        else
            entry.Title = "Address " + std::to_string(r + 1);
        if (CutAddressEntry(entry)) ++cut;
        list.push_back(std::move(entry));
    }
    if (cutCount) *cutCount = cut;
    return list;
}

// Takes the item out, finds its new place among the rest and puts it back, changing Items and
// Digits together so that they stay in step. k must not exceed the line's item count, or the digit
// would land after greater ones and break the order.
void DropCsvTemplateItem(TCsvTemplate& tmpl, size_t item, int32_t targetLine, int32_t k) {
    if (item >= tmpl.Items.size()) return;
    tmpl.Digits = RepairCsvDigits(tmpl.Items.size(), tmpl.Digits);
    targetLine = std::clamp(targetLine, 0, CsvTemplateLines - 1);
    const char target = static_cast<char>('0' + targetLine);
    // The dragged item counts among the k items before the drop point when it lies there.
    if (tmpl.Digits[item] == target) {
        // The item is about to be removed, so it must not count in k. With "0111", dropping item 1
        // on its own line with k = 2 makes k 1, and it ends between the two others of that line.
        int32_t before = 0;
        for (size_t i = 0; i < item; ++i)
            before += tmpl.Digits[i] == target;
        if (before < k) --k;
    }
    std::string name = tmpl.Items[item];
    tmpl.Items.erase(tmpl.Items.begin() + static_cast<ptrdiff_t>(item));
    tmpl.Digits.erase(item, 1);
    // A line below all the others means the end. Otherwise the place is the first digit not less
    // than the target, moved on by k.
    size_t at = tmpl.Items.size();
    if (tmpl.Digits.empty() || target <= tmpl.Digits.back()) {
        at = 0;
        while (at < tmpl.Digits.size() && tmpl.Digits[at] < target)
            ++at;
        at = std::min(tmpl.Digits.size(), at + static_cast<size_t>(std::max(0, k)));
    }
    tmpl.Items.insert(tmpl.Items.begin() + static_cast<ptrdiff_t>(at), std::move(name));
    tmpl.Digits.insert(at, 1, target);
    // Moving the only item of the first line down can leave that line empty: "112" becomes "001".
    // Gaps between later lines stay.
    while (!tmpl.Digits.empty() && tmpl.Digits[0] != '0')
        for (char& d : tmpl.Digits)
            --d;
}

std::vector<TCsvItemRect> LayoutCsvTemplate(const TCsvTemplate& tmpl,
                                            const std::vector<int32_t>& textWidths, int32_t h) {
    std::vector<TCsvItemRect> rects;
    for (size_t i = 0; i < tmpl.Items.size() && i < tmpl.Digits.size(); ++i) {
        TCsvItemRect r;
        const int32_t line = tmpl.Digits[i] - '0';
        // Digits never decrease, so comparing with the previous one is enough to find the start of
        // a line.
        const bool newLine = i == 0 || tmpl.Digits[i] != tmpl.Digits[i - 1];
        r.Left = newLine ? 10 : rects.back().Right + 4;
        r.Top = line * (h + 4) + 10;
        r.Right = r.Left + (i < textWidths.size() ? textWidths[i] : 0) + 4;
        r.Bottom = r.Top + h;
        rects.push_back(r);
    }
    return rects;
}

TCsvDropTarget CsvDropTargetAt(const TCsvTemplate& tmpl, const std::vector<TCsvItemRect>& rects,
                               int32_t x, int32_t y, int32_t h) {
    TCsvDropTarget target;
    const double line = std::nearbyint(static_cast<double>(y - 10) / (h + 4)); // halves to even
    target.Line = std::clamp(static_cast<int32_t>(line), 0, CsvTemplateLines - 1);
    for (size_t i = 0; i < rects.size() && i < tmpl.Digits.size(); ++i)
        if (tmpl.Digits[i] - '0' == target.Line && (rects[i].Left + rects[i].Right) / 2 <= x)
            ++target.Count;
    return target;
}

// Names and digits are stored together, since InitialCsvTemplate replaces digits that do not fit
// the number of names.
void StoreCsvTemplate(const TCsvTemplate& tmpl) {
    TEnvelopeOptions& options = Options().Internal.Envelopes;
    options.CSVNames = tmpl.Items;
    options.CSVTemplate = tmpl.Digits;
}

} // namespace vel
