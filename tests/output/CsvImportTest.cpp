/*
 * Follows a delimited text file from its raw bytes to the entries of an address list. ReadCsv
 * turns the bytes into columns and records, a template picks columns and assigns them to lines,
 * and MakeCsvAddresses combines the two into titled addresses, whose repeated names
 * NormalizeAddressList then numbers. A template is a list of column names beside a string with one
 * line digit per name, so the two must stay equally long and the digits must not decrease. The
 * tests share no fixture: the tables and templates are built where they are used.
 */
#include "output/CsvImport.h"

#include "core/Settings.h"
#include "platform/text/Locale.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace vel;

namespace {

using TRows = std::vector<std::vector<std::string>>;

// The separator is judged from the header line, and a header without one is refused, which is why
// "Name," passes with a single column while "Name" does not. Records consisting of empty fields,
// such as ",,", are dropped, and short ones keep their own length instead of being padded, so code
// that uses a record must not index it by column count.
TEST(CsvImportTest, ReaderFollowsQuotingRulesAndRefusesWhatHoldsNoTable) {
    // The UTF-16 bytes hold zeros, so that case passes its length, 16: two for the mark and two
    // for each of seven characters. Without the length the string would end at the first zero.
    struct TCase {
        const char* name;
        std::string bytes;
        bool accepted;
        std::vector<std::string> columns;
        TRows records;
    } cases[] = {
        {"one line", "Name,Street\r\n", false, {}, {}},
        {"no separator", "Name\r\nAcme\r\n", false, {}, {}},
        {"trailing separator gives one column", "Name,\r\nAcme\r\n", true, {"Name"}, {{"Acme"}}},
        {"quoted comma",
         "Name,City\r\n\"Smith, John\",Leeds\r\n",
         true,
         {"Name", "City"},
         {{"Smith, John", "Leeds"}}},
        {"doubled quotes",
         "Name,Note\r\nA,\"say \"\"hi\"\"\"\r\n",
         true,
         {"Name", "Note"},
         {{"A", "say \"hi\""}}},
        {"line break inside quotes",
         "Name;Street\n\"A\";\"1 High St\nFlat 2\"\n",
         true,
         {"Name", "Street"},
         {{"A", "1 High St\nFlat 2"}}},
        {"semicolon chosen over the comma inside names",
         "Name;Street, no.;City\nA;1;L\n",
         true,
         {"Name", "Street, no.", "City"},
         {{"A", "1", "L"}}},
        {"tab", "Name\tCity\nA\tB\n", true, {"Name", "City"}, {{"A", "B"}}},
        {"empty lines and short records",
         "\n\nName,City,Zip\r\n\r\nA\r\n\r\n,,\r\nB,C\r",
         true,
         {"Name", "City", "Zip"},
         {{"A"}, {"B", "C"}}},
        {"quote inside an unquoted field is text",
         "Name,City\r\n5\" disk,X\r\n",
         true,
         {"Name", "City"},
         {{"5\" disk", "X"}}},
        {"UTF-16 LE with mark",
         std::string("\xFF\xFE"
                     "N\0,\0C\0\n\0\xE9\0,\0x\0",
                     16),
         true,
         {"N", "C"},
         {{"\xC3\xA9", "x"}}},
        {"UTF-8 with mark",
         "\xEF\xBB\xBFName,City\nA,\xC3\xA9\n",
         true,
         {"Name", "City"},
         {{"A", "\xC3\xA9"}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TCsvTable table;
        EXPECT_EQ(ReadCsv(c.bytes, table), c.accepted);
        // For refused input only the return value is checked; what the table then holds is not
        // part of this case.
        if (!c.accepted) continue;
        EXPECT_EQ(table.Columns, c.columns);
        EXPECT_EQ(table.Records, c.records);
    }
}

TEST(CsvImportTest, TemplatesComeFromStoredNamesOrTheKnownExports) {
    const std::vector<std::string> english = {
        "First Name",       "Name",       "Home Street",        "Home City",
        "Home Postal Code", "Home State", "Home Country/Region"};
    const std::vector<std::string> french = {"Nom",
                                             "Rue (domicile)",
                                             "Ville (domicile)",
                                             "Code postal (domicile)",
                                             "D\xC3\xA9partement (domicile)",
                                             "Pays/r\xC3\xA9gion (domicile)"};
    // Six digits for seven columns: "First Name" gets no place, because "Name" already fills the
    // first line.
    EXPECT_EQ(DefaultCsvTemplate(english).Digits, "011223");
    EXPECT_EQ(DefaultCsvTemplate(english).Items.front(), "Name");
    const TCsvTemplate fr = DefaultCsvTemplate(french);
    // The order comes from the known layout, not from the file: the postal code precedes the town
    // although the file lists the town first. The département column is left out, which leaves
    // five items for five digits.
    EXPECT_EQ(fr.Items,
              (std::vector<std::string>{"Nom", "Rue (domicile)", "Code postal (domicile)",
                                        "Ville (domicile)", "Pays/r\xC3\xA9gion (domicile)"}));
    EXPECT_EQ(fr.Digits, "01223");
    // Columns that match no known export give an empty template, not a guess at a layout.
    EXPECT_TRUE(DefaultCsvTemplate({"A", "B"}).Items.empty());

    // Stored digits are used only if every name has one, none is above 5 and they never go down.
    // Otherwise the stored names stay, in their stored order, and are laid out two to a line: five
    // names give 00112.
    struct TCase {
        std::vector<std::string> names;
        std::string digits, expected;
    } cases[] = {
        {{"Name", "Home City"}, "01", "01"},
        {{"Name", "Home City", "Home State"}, "021", "001"}, // decreasing
        {{"Name", "Home City", "Home State"}, "06", "001"},  // outside 0-5
        {{"Name", "Home City", "Home State"}, "0", "001"},   // too short
        {{"Name", "Home City", "Home State", "Home Street", "Home Postal Code"}, "x", "00112"},
    };
    for (const TCase& c : cases) {
        const TCsvTemplate t = InitialCsvTemplate(english, c.names, c.digits);
        EXPECT_EQ(t.Items, c.names);
        EXPECT_EQ(t.Digits, c.expected);
    }
    // A stored name the file lacks: the default.
    EXPECT_EQ(InitialCsvTemplate(english, {"Name", "Fax"}, "01").Digits, "011223");
}

TEST(CsvImportTest, TickedItemsSpreadOverAtMostSixLines) {
    const std::pair<size_t, std::string> cases[] = {
        {1, "0"}, {3, "012"}, {6, "011223"}, {7, "0112234"}, {12, "011223344555"}};
    for (const auto& [count, digits] : cases) {
        std::vector<std::string> items;
        for (size_t i = 0; i < count; ++i)
            items.push_back("c" + std::to_string(i));
        EXPECT_EQ(TickedCsvTemplate(items).Digits, digits) << count;
    }
}

TCsvTable Table(std::vector<std::string> columns, TRows records) {
    TCsvTable t;
    t.Columns = std::move(columns);
    t.Records = std::move(records);
    return t;
}

TEST(CsvImportTest, AddressesAreBuiltLineByLine) {
    const TCsvTable table =
        Table({"Name", "Home Street", "Home City", "Home Postal Code", "Home Country/Region"},
              {{"Acme Ltd", "1 High St", "Leeds", "LS1 4AB", ""}, {"Bo", "", "", "", "UK"}});
    const TCsvTemplate tmpl{table.Columns, "01223"};
    EXPECT_EQ(BuildCsvAddress(table, 0, tmpl), "Acme Ltd\r\n1 High St\r\nLeeds LS1 4AB");
    // An empty line of the template between two items shows as one space.
    const TCsvTemplate gap{{"Name", "Home Country/Region"}, "02"};
    EXPECT_EQ(BuildCsvAddress(table, 1, gap), "Bo\r\n \r\nUK");

    const TEnvAddressList list = MakeCsvAddresses(table, tmpl);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].Title, "Acme Ltd");
    EXPECT_EQ(list[1].Address, "Bo\r\nUK");
    // All items on one line: every entry is titled by its record number.
    const TEnvAddressList flat = MakeCsvAddresses(table, {table.Columns, "00000"});
    EXPECT_EQ(flat[0].Title, "Address 1");
    EXPECT_EQ(flat[0].Address, "Acme Ltd 1 High St Leeds LS1 4AB");
    EXPECT_EQ(flat[1].Title, "Address 2");
}

TEST(CsvImportTest, RecordsWithOnlyTheFirstItemAreSkippedFromFourItemsOn) {
    const TCsvTable table = Table({"N", "A", "B", "C"}, {{"x", "1"}, {"only"}, {"", ""}});
    // One flag per record, true for those to import. The second record fills only its first item
    // and is dropped; the third, with nothing filled, does not match that rule and stays.
    EXPECT_EQ(ScreenCsvRecords(table, {{"N", "A", "B", "C"}, "0123"}),
              (std::vector<bool>{true, false, true}));
    EXPECT_EQ(ScreenCsvRecords(table, {{"N", "A", "B"}, "012"}),
              (std::vector<bool>{true, true, true}));
    // If the rule would drop every record, it is not applied: a plain list of names still imports
    // in full.
    const TCsvTable names = Table({"N", "A", "B", "C"}, {{"x"}, {"y"}});
    EXPECT_EQ(ScreenCsvRecords(names, {{"N", "A", "B", "C"}, "0123"}),
              (std::vector<bool>{true, true}));
}

TEST(CsvImportTest, ImportCutsOverlongEntriesAndCountsThem) {
    const TCsvTable table = Table({"N", "S"}, {{std::string(300, 'n'), "s"}, {"a", "b"}});
    int32_t cut = 0;
    const TEnvAddressList list = MakeCsvAddresses(table, {{"N", "S"}, "01"}, &cut);
    // Counts entries, not characters: only the first record is too long. Its title is cut to 128,
    // while the address keeps all 303 characters: 300 for the name, 2 for the line break and 1 for
    // the street.
    EXPECT_EQ(cut, 1);
    EXPECT_EQ(list[0].Title.size(), 128u);
    EXPECT_EQ(list[0].Address.size(), 303u);
}

// A large import reports how far each long step is, and stops when asked, leaving nothing
// half done: no table, no addresses, the book's list as it was.
TEST(CsvImportTest, LongStepsReportProgressAndStopWhenAsked) {
    SetUserDefaultLangId(0x0409);
    std::string csv = "Name,Home Street\r\n";
    // Names repeat every 7,000 rows, so 6,000 of them occur three times and 1,000 twice, while the
    // street number keeps each address distinct. The normalizing step below therefore has names to
    // number but no identical entries.
    for (int i = 0; i < 20000; ++i)
        csv += "Person " + std::to_string(i % 7000) + "," + std::to_string(i) + " High St\r\n";
    const TCsvTemplate tmpl{{"Name", "Home Street"}, "01"};
    std::vector<double> seen;
    const TAddressStep record = [&](double done) {
        seen.push_back(done);
        return true;
    };
    int32_t calls = 0;
    // Lets the first report pass and stops at the second, so work is already under way when the
    // stop arrives. The counter is shared by reference and must be set back to 0 before each use,
    // or the next step would stop at its first report.
    const TAddressStep stopSecond = [&](double) { return ++calls < 2; };

    TCsvTable table;
    EXPECT_FALSE(ReadCsv(csv, table, stopSecond));
    EXPECT_TRUE(table.Records.empty());
    ASSERT_TRUE(ReadCsv(csv, table, record));
    // Several reports are required, since a single one at the end would also pass the order and
    // range checks that follow.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), 1.0);

    calls = 0;
    bool stopped = false;
    EXPECT_TRUE(MakeCsvAddresses(table, tmpl, nullptr, stopSecond, &stopped).empty());
    // An empty list could also come from a table without records, so the flag is what tells a stop
    // apart. The next call gets the flag still set and has to clear it itself.
    EXPECT_TRUE(stopped);
    TEnvAddressList list = MakeCsvAddresses(table, tmpl, nullptr, record, &stopped);
    EXPECT_FALSE(stopped);
    ASSERT_EQ(list.size(), 20000u);

    // Normalizing changes the list in place, so a copy is needed to show that a stopped run left
    // it untouched.
    const TEnvAddressList before = list;
    calls = 0;
    EXPECT_FALSE(NormalizeAddressList(list, stopSecond));
    EXPECT_TRUE(list == before);
    seen.clear();
    EXPECT_TRUE(NormalizeAddressList(list, record));
    EXPECT_EQ(list.size(), 20000u); // 7,000 names, numbered where they repeat
    EXPECT_EQ(seen.back(), 1.0);
}

TEST(CsvImportTest, DroppingAnItemMovesItAndKeepsLinesStartingAtZero) {
    struct TCase {
        const char* name;
        TCsvTemplate before;
        size_t item;
        int32_t line, k;
        TCsvTemplate after;
    } cases[] = {
        {"the only item of line 0 goes down: all move up",
         {{"A", "B", "C"}, "011"},
         0,
         1,
         2,
         {{"B", "C", "A"}, "000"}},
        {"below the last line: appended", {{"A", "B"}, "01"}, 0, 4, 0, {{"B", "A"}, "03"}},
        {"before the first item of a line",
         {{"A", "B", "C"}, "012"},
         2,
         1,
         0,
         {{"A", "C", "B"}, "011"}},
        {"within its own line, after the next item",
         {{"A", "B", "C"}, "000"},
         0,
         0,
         2,
         {{"B", "A", "C"}, "000"}},
    };
    for (TCase& c : cases) {
        SCOPED_TRACE(c.name);
        DropCsvTemplateItem(c.before, c.item, c.line, c.k);
        EXPECT_EQ(c.before, c.after);
    }
}

TEST(CsvImportTest, DropTargetRoundsToTheNearestLine) {
    const TCsvTemplate tmpl{{"A", "B"}, "00"};
    const std::vector<TCsvItemRect> rects = LayoutCsvTemplate(tmpl, {20, 30}, 16);
    EXPECT_EQ(rects[1].Left, 38); // 10 + 20 + 4 + 4
    EXPECT_EQ(rects[1].Top, 10);
    // x = 40 lies past the first item and just inside the second, which starts at 38, so one item
    // precedes the drop.
    const TCsvDropTarget t = CsvDropTargetAt(tmpl, rects, 40, 12, 16);
    EXPECT_EQ(t.Line, 0);
    EXPECT_EQ(t.Count, 1);
    EXPECT_EQ(CsvDropTargetAt(tmpl, rects, 0, 10 + 20 * 9, 16).Line, 5);
    EXPECT_EQ(CsvDropTargetAt(tmpl, rects, 0, 10 + 30, 16).Line, 2); // 1.5 rounds to even
}

// Files as Python's csv module writes them, in its dialects, import with every field whole.
TEST(CsvImportTest, FilesWrittenByPythonsCsvModuleImportWhole) {
    if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    // mkdtemp replaces the X characters in the string it is given, so the pattern has to be a
    // writable buffer.
    std::string pattern = (std::filesystem::temp_directory_path() / "velcsvXXXXXX").string();
    const std::string dir = mkdtemp(pattern.data());
    const std::string script = dir + "/w.py";
    // In a raw string the backslash escapes reach Python as written, and Python turns them into
    // the quotes, line break, tab and accented letter that the expected rows spell out in C++.
    std::ofstream(script) << R"(import csv, sys
rows = [["Name", "Home Street", "Home City"],
        ["Smith, John", "1 \"High\" St", "Leeds"],
        ["Ann; Bo", "Flat 2\n3 Elm Road", "\u00c9vry"],
        ["Tab\there", "", "x"]]
for dialect, enc in (("excel", "utf-8-sig"), ("excel-tab", "utf-8"), ("unix", "utf-8")):
    with open(sys.argv[1] + "/" + dialect + ".csv", "w", newline="", encoding=enc) as f:
        csv.writer(f, dialect=dialect).writerows(rows)
with open(sys.argv[1] + "/semi.csv", "w", newline="", encoding="utf-8") as f:
    csv.writer(f, delimiter=";", quoting=csv.QUOTE_ALL).writerows(rows)
)";
    ASSERT_EQ(std::system(("python3 " + script + " " + dir).c_str()), 0);
    const TRows expected = {{"Smith, John", "1 \"High\" St", "Leeds"},
                            {"Ann; Bo", "Flat 2\n3 Elm Road", "\xC3\x89vry"},
                            {"Tab\there", "", "x"}};
    // The four files differ in separator, quoting, record ending and byte order mark but hold the
    // same rows, so one expected table serves them all. The line break inside the address must
    // stay a bare \n even where records end in \r\n.
    for (const char* name : {"excel", "excel-tab", "unix", "semi"}) {
        SCOPED_TRACE(name);
        std::ifstream in(dir + "/" + name + ".csv", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        TCsvTable table;
        ASSERT_TRUE(ReadCsv(bytes.str(), table));
        EXPECT_EQ(table.Columns, (std::vector<std::string>{"Name", "Home Street", "Home City"}));
        EXPECT_EQ(table.Records, expected);
    }
    std::filesystem::remove_all(dir);
}

} // namespace
