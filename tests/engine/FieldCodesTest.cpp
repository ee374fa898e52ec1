/*
 * Checks how field instructions are split into arguments, parsed into option structures and built
 * back into text, and how fields format numbers, dates and letter case. Most tests go through the
 * free functions, where parse and build must be exact inverses for instructions in the builder's
 * own spelling. Others set a field's instruction and ask the field for its result. Finding the
 * note behind a NOTEREF needs a real document, whose field index is rebuilt from the marks in the
 * text. Date formats also depend on global options and the system language, which their test saves
 * and restores.
 */
#include "engine/model/FieldCodes.h"

#include "core/DateFormats.h"
#include "core/Languages.h"
#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/StyleSheet.h"
#include "tests/engine/RunBuilder.h"

#include <gtest/gtest.h>

using namespace vel;
using test::RunBuilder;

TEST(FieldCodes, SplittingHonoursQuotesAndEscapes) {
    // The field's keyword is not returned, so the first element is the address. Switches come back
    // with their backslash, as ordinary elements.
    std::vector<std::u16string> args =
        SplitFieldCode(u"HYPERLINK \"http://a.com/my page\" \\o \"say \\\"hi\\\"\"");
    ASSERT_EQ(args.size(), 3u);
    EXPECT_EQ(args[0], u"http://a.com/my page");
    EXPECT_EQ(args[1], u"\\o");
    EXPECT_EQ(args[2], u"say \"hi\"");
    // A closing quote ends an argument even without a space after it, so "a"b gives two. The empty
    // pair of quotes gives none, and the doubled backslash becomes one.
    EXPECT_EQ(SplitFieldCode(u"X \"a\"b  \"\" c\\\\d"),
              (std::vector<std::u16string>{u"a", u"b", u"c\\d"}));
    // A backslash escapes only a quote or a backslash: before a space it is plain text.
    EXPECT_EQ(SplitFieldCode(u"X a\\ b \\x"), (std::vector<std::u16string>{u"a\\", u"b", u"\\x"}));
    EXPECT_EQ(EscapeFieldText(u"a\"b\\c"), u"a\\\"b\\\\c");
    // An argument that ends with an escaped backslash still loses its closing quote.
    EXPECT_EQ(SplitFieldCode(u"HYPERLINK \"C:\\\\docs\\\\\" \\l \"x\""),
              (std::vector<std::u16string>{u"C:\\docs\\", u"\\l", u"x"}));
    THyperlinkInfo folder;
    // Written without escaping, the final backslash of the folder would swallow the closing quote;
    // the builder has to double it for the parser to get the path back.
    ParseHyperlinkField(BuildHyperlinkField(u"C:\\docs\\", u"", u""), folder);
    EXPECT_EQ(folder.Address, u"C:\\docs\\");
}

// The results are compared as whole strings, so the samples must use the builder's switch order
// and quoting. An instruction with the same meaning but another order would parse well and still
// fail here.
TEST(FieldCodes, InstructionsRoundTripThroughParseAndBuild) {
    const std::u16string hyperlinks[] = {
        u"HYPERLINK \"http://example.com\"",
        u"HYPERLINK \"http://example.com/a b\" \\l \"part 2\" \\o \"the \\\"tip\\\"\"",
    };
    for (const auto& i : hyperlinks) {
        THyperlinkInfo h;
        ParseHyperlinkField(i, h);
        EXPECT_EQ(BuildHyperlinkField(h.Address, h.Location, h.Tooltip), i);
    }
    const std::u16string tocs[] = {u"TOC \\h \\o \"1-3\" \\p \" \"", u"TOC \\h \\o \"1-9\" \\n",
                                   u"TOC \\h \\o \"1-2\" \\r3 \\e \"; \\\"x\\\"\"",
                                   u"TOC \\h \\o \"1-4\" \\r0"};
    for (const auto& i : tocs) {
        TTocOptions t;
        ParseTocField(i, t);
        EXPECT_EQ(BuildTocField(t), i);
    }
    const std::u16string symbols[] = {u"SYMBOL 183 \\f \"Symbol\"",
                                      u"SYMBOL 8364 \\f \"Arial\" \\u"};
    for (const auto& i : symbols) {
        std::u16string font;
        int32_t code = ParseSymbolField(i, font);
        EXPECT_EQ(BuildSymbolField(code, font), i);
    }
    const std::u16string xes[] = {u"XE \"Apples:Red\" \\t \"see Fruit\" \\r \"bm\" \\b \\i",
                                  u"XE \"Pears\""};
    for (const auto& i : xes) {
        TXEOptions x;
        ParseXEField(i, x);
        EXPECT_EQ(BuildXEField(x), i);
    }
    // The \z value is a language identifier in decimal: 1031 is 0x0407, German, and 1033 is
    // 0x0409, US English.
    const std::u16string indexes[] = {u"INDEX \\c \"2\" \\e \"\t\" \\h \"A\" \\r \\z \"1031\" \\y3",
                                      u"INDEX \\c \"0\" \\z \"1033\""};
    for (const auto& i : indexes) {
        TIndexOptions x;
        ParseIndexField(i, x);
        EXPECT_EQ(BuildIndexField(x), i);
    }
    const std::u16string pagerefs[] = {u"PAGEREF bm1 \\h \\p", u"PAGEREF bm2"};
    for (const auto& i : pagerefs) {
        TRefFieldInfo r;
        ParsePageRefField(i, r);
        EXPECT_EQ(BuildPageRefField(r), i);
    }
    // Bookmark names from files are data: spaces, quotes and backslashes come back whole.
    for (std::u16string name : {u"two words", u"say \"hi\"", u"back\\slash", u"\\h", u"\"q"}) {
        // The name \h is the hardest case: once unescaped it looks just like the hyperlink switch,
        // yet it must come back as the bookmark while the real switch is still recognised.
        TRefFieldInfo r;
        r.Bookmark = name;
        r.Hyperlink = true;
        TRefFieldInfo back;
        ParsePageRefField(BuildPageRefField(r), back);
        EXPECT_EQ(back.Bookmark, name);
        EXPECT_TRUE(back.Hyperlink);
        ParseNoteRefField(BuildNoteRefField(r), back);
        EXPECT_EQ(back.Bookmark, name);
    }
    TRefFieldInfo note;
    ParseNoteRefField(u"NOTEREF _Ref1 \\f \\h", note);
    EXPECT_EQ(BuildNoteRefField(note), u"NOTEREF _Ref1 \\f \\h");
}

TEST(FieldCodes, ParsedValuesFollowTheSwitches) {
    THyperlinkInfo h;
    // An address with an @ and no scheme is taken for e-mail and gets the mailto: prefix. The
    // second address also contains an @ but has a scheme, so it stays as it is.
    EXPECT_EQ(BuildHyperlinkField(u"joe@example.com", u"", u""),
              u"HYPERLINK \"mailto:joe@example.com\"");
    EXPECT_EQ(BuildHyperlinkField(u"http://x.org/@joe", u"", u""),
              u"HYPERLINK \"http://x.org/@joe\"");
    TTocOptions t;
    // An upper level of 12 yields 2, neither 12 nor the maximum of 9. The upper level 0 below is
    // raised to 1, so a table of contents has at least one level.
    ParseTocField(u"TOC \\o \"1-12\"", t);
    EXPECT_EQ(t.Levels, 2);
    ParseTocField(u"TOC \\o \"1-0\" \\r2", t);
    EXPECT_EQ(t.Levels, 1);
    EXPECT_EQ(t.RightAligned, 1);
    EXPECT_EQ(t.Leader, 1);
    TIndexOptions x;
    // Nine columns are cut to the maximum of 4.
    ParseIndexField(u"INDEX \\c \"9\" \\y2", x);
    EXPECT_EQ(x.Columns, 4);
    EXPECT_EQ(x.LevelSwitch, 1);
    std::u16string font;
    // Without any argument the code is 63, the question mark; an argument that is not a number
    // gives 0.
    EXPECT_EQ(ParseSymbolField(u"SYMBOL", font), 63);
    EXPECT_EQ(ParseSymbolField(u"SYMBOL x", font), 0);
    // Of two date pictures the last one wins, and the case switch after it is not mistaken for a
    // picture.
    EXPECT_EQ(GetFieldDateFormat(u"DATE \\@ \"d.M.yy\" \\@ \"yyyy\" \\* Upper"), u"yyyy");
    EXPECT_EQ(GetFieldDateFormat(u"DATE"), u"");
}

// Each string is given to every parser whatever its keyword, so a parser also meets instructions
// of other field kinds. The values must stay within the ranges that users of the options rely on:
// 1 to 9 levels, 0 to 4 columns, symbol codes within 16 bits.
TEST(FieldCodes, ForeignInstructionsParseWithoutHarm) {
    const std::u16string bad[] = {
        u"HYPERLINK \"unbalanced",
        u"HYPERLINK \\",
        u"TOC \\o \\r \\e",
        u"TOC \\o \"",
        u"INDEX \\c \"99999999999999999999\" \\z \"-5\" \\y",
        u"SYMBOL 99999999999999999999 \\f \"",
        u"SYMBOL 70000 \\f Wingdings",
        u"XE \\t \\r",
        u"PAGEREF",
        u"\"\"\"\\\\\\\"",
        u"",
        u"   ",
        u"STYLEREF \\* \\l",
    };
    for (const auto& i : bad) {
        THyperlinkInfo h;
        ParseHyperlinkField(i, h);
        TTocOptions t;
        ParseTocField(i, t);
        EXPECT_GE(t.Levels, 1);
        EXPECT_LE(t.Levels, 9);
        TIndexOptions x;
        ParseIndexField(i, x);
        EXPECT_GE(x.Columns, 0);
        EXPECT_LE(x.Columns, 4);
        TXEOptions e;
        ParseXEField(i, e);
        std::u16string font;
        int32_t code = ParseSymbolField(i, font);
        EXPECT_GE(code, 0);
        EXPECT_LE(code, 0xFFFF);
        bool n = false;
        // Starts at 0 so that the -1 expected below must come from the parser: none of these
        // strings names a built-in style.
        int32_t index = 0;
        std::string name;
        ParseStyleRefField(i, nullptr, n, index, name);
        EXPECT_EQ(index, -1);
        GetFieldDateFormat(i);
    }
    THyperlinkInfo h;
    // A quote that is never closed runs to the end of the instruction, and the text after it is
    // kept.
    ParseHyperlinkField(u"HYPERLINK \"unbalanced", h);
    EXPECT_EQ(h.Address, u"unbalanced");
    ParseHyperlinkField(u"HYPERLINK \"a\" \\z \"ignored\" \\l \"b\"", h);
    EXPECT_EQ(h.Address, u"a") << "an unknown switch does not take the main argument";
    EXPECT_EQ(h.Location, u"b");
    std::u16string font;
    // A number too large for the code falls back to the question mark, 63, like a missing one, and
    // the lone quote gives an empty font name.
    EXPECT_EQ(ParseSymbolField(u"SYMBOL 99999999999999999999 \\f \"", font), 63);
    EXPECT_EQ(font, u"");
}

// Phonetic guides kept in EQ fields: the base text comes back from what Word and this program
// write; other equations, and damaged ones, have none.
TEST(FieldCodes, PhoneticGuidesGiveTheirBaseText) {
    // Guide and base contain the characters that structure an EQ field. Unescaped, the parentheses
    // would close the raised part early and the commas would split the list, so the builder puts a
    // backslash before each, and before a backslash too: x\y,z is written as x\\y\,z.
    TRubyField ruby;
    ruby.Guide = u"(a,b)";
    ruby.Base = u"x\\y,z";
    ruby.Font = u"MS Mincho";
    const std::u16string built = BuildRubyField(ruby);
    EXPECT_EQ(built, u"EQ \\* jc0 \\* \"Font:MS Mincho\" \\* hps20 \\o\\ad(\\s\\up 10(\\(a\\,b\\)),"
                     u"x\\\\y\\,z)");
    // A guide needs exactly two list elements, the first of them raised or lowered; a third
    // element or a missing parenthesis makes the parser refuse. Keywords match in either case, and
    // spaces around the base are trimmed, as in the third row.
    const struct {
        std::u16string Instruction;
        const char16_t* Base; // nullptr: no phonetic guide
    } cases[] = {
        {built, u"x\\y,z"},
        {u" EQ \\* jc2 \\* hps10 \\o\\ad(\\s\\up 9(\u3068\u3046),\u6771\u4EAC)", u"\u6771\u4EAC"},
        {u"eq \\O\\AC( base ,\\S\\DO 4(under))", u"base"},
        {u"EQ \\f(1,2)", nullptr},
        {u"EQ \\o(a,b)", nullptr},               // nothing raised: an overstrike
        {u"EQ \\o\\ad(\\s\\up 9(a),b", nullptr}, // unclosed
        {u"EQ \\o\\ad(\\s\\up 9(a),b,c)", nullptr},
        {u"EQ \\o", nullptr},
        {u"EQ \\o\\ad(", nullptr},
        {u"", nullptr},
    };
    for (const auto& c : cases) {
        std::u16string base = u"unchanged";
        EXPECT_EQ(ParseRubyField(c.Instruction, base), c.Base != nullptr)
            << WideToUtf8(c.Instruction);
        if (c.Base) EXPECT_EQ(base, c.Base);
    }
}

TEST(FieldCodes, NumbersAndCaseFormats) {
    // Format 2 counts in capital letters, so 27 is the first number after Z. Format 3 is small
    // Roman and 4 capital Roman, which has no zero, so 0 stays a digit.
    EXPECT_EQ(FormatNumberAs(27, 2), "AA");
    EXPECT_EQ(FormatNumberAs(4, 3), "iv");
    EXPECT_EQ(FormatNumberAs(0, 4), "0");
    // The spelling of the keyword picks the letter case: ROMAN gives format 4, the capital form,
    // and alphabetic gives 1, the small letters.
    EXPECT_EQ(GetFieldNumberFormat(u"PAGE \\* ROMAN", 0), 4);
    EXPECT_EQ(GetFieldNumberFormat(u"PAGE \\* alphabetic", 0), 1);
    EXPECT_EQ(GetFieldNumberFormat(u"PAGE", 255), 0);
    TField f(fkField, ftPage);
    // Both switches apply, one after the other: 14 becomes xiv, then XIV.
    f.Instruction = u"PAGE \\* roman \\* Upper";
    EXPECT_EQ(f.FormatNumber(14, 0), u"XIV");
    f.Instruction = u"TITLE \\* Caps";
    // Caps and FirstCap also lower the remaining letters, so WORDS does not keep its capitals in
    // either result.
    EXPECT_EQ(f.ApplyCaseFormat(u"two WORDS"), u"Two Words");
    f.Instruction = u"TITLE \\* FirstCap";
    EXPECT_EQ(f.ApplyCaseFormat(u"two WORDS"), u"Two words");
    f.Instruction = u"TITLE \\* Lower";
    EXPECT_EQ(f.ApplyCaseFormat(u"Two"), u"two");
    f.Instruction = u"TITLE";
    EXPECT_EQ(f.ApplyCaseFormat(u"Two"), u"Two");
    // This is a page field, which has no date format to fall back on: without a picture the result
    // is empty.
    EXPECT_EQ(f.FormatDate(0x0409, 0), u"");
    f.Instruction = u"DATE \\@ \"yyyy\"";
    // Dates are day numbers with the time as a fraction: 45000.5 is noon on 15 March 2023.
    EXPECT_EQ(f.FormatDate(0x0409, 45000.5), u"2023");
    // Note formats are numbered differently from those above: capital letters are 3 here and 2
    // there.
    EXPECT_EQ(FormatNoteNumber(27, 3), "AA");
    // The signs repeat in a cycle of four, so 6 is the second sign, the dagger (0x86 in
    // Windows-1252), written twice.
    EXPECT_EQ(FormatNoteNumber(6, 9), "\x86\x86");
}

// Without a picture switch a date field takes the first format the date and time catalogue
// offers for its language (the user's replacement when there is one).
TEST(FieldCodes, DatesWithoutPictureFollowTheFormatCatalogue) {
    const TDateTimeFormatInfo saved = Options().DateTime;
    const uint32_t system = SystemDefaultLanguage();
    // The system language must differ from the French of the fields. For the system's own language
    // the catalogue would offer formats 0 and 1 first, and the expected results would change.
    SetSystemDefaultLanguage(0x0409);
    struct Case {
        uint8_t type;
        const char* override2; // replacement of the French group's format 2
        std::u16string expected;
    };
    const Case cases[] = {
        {31, "", u"15/03/23"},             // "dd/MM/yy": formats 0 and 1 are the system's only
        {31, "yyyy-MM-dd", u"2023-03-15"}, // the user's replacement text
        {32, "", u"12:00"},                // times start with "HH:mm"
    };
    for (const Case& c : cases) {
        // Clearing the list removes the replacement set by the case before.
        Options().DateTime.Items.clear();
        Options().DateTime.GetLangInfo(0x040C).Overrides[2] = c.override2;
        TField f(fkField, c.type);
        f.Instruction = c.type == 32 ? u"TIME" : u"DATE";
        EXPECT_EQ(f.FormatDate(0x040C, 45000.5), c.expected) << c.override2;
    }
    // The checks in the loop do not stop the test on failure, so these restoring lines are reached
    // and later tests see the original settings.
    Options().DateTime = saved;
    SetSystemDefaultLanguage(system);
}

TEST(FieldCodes, TypeNamesAndHyperlinkSwitch) {
    // Type 50 has no name of its own, so the first word of its instruction is used, with the
    // leading space skipped.
    TField page(fkField, ftPage), other(fkField, 50);
    EXPECT_EQ(page.GetTypeName(), "Current Page Number");
    other.Instruction = u" MERGEFIELD Name";
    EXPECT_EQ(other.GetTypeName(), "MERGEFIELD");
    // In PAGEREF the \h makes the reference a link. A HYPERLINK field answers no even with \h in
    // its text, so the field's type counts as well as the switch.
    TField ref(fkField, ftPageRef), hyper(fkField, ftHyperlink);
    ref.Instruction = u"PAGEREF bm \\h";
    hyper.Instruction = u"HYPERLINK \"x\" \\h";
    EXPECT_TRUE(ref.HasHyperlinkSwitch());
    EXPECT_FALSE(hyper.HasHyperlinkSwitch());
}

// The lookup takes the bookmark name from the instruction, finds the bookmark by that name and
// then the note reference mark inside its range. All positions come from the field index.
TEST(FieldCodes, NoteReferenceFieldsFindTheirNote) {
    EngineUnitInit(0x0407);
    TDoc doc;
    TField* bookmark = doc.AddField(std::make_unique<TField>(fkBookmark));
    bookmark->Instruction = u"_Ref1";
    TField* hidden = doc.AddField(std::make_unique<TField>(fkBookmark));
    hidden->Instruction = u"_Hidden";
    hidden->Flags = FIELD_HIDDEN_BOOKMARK;
    TField* reference = doc.AddField(std::make_unique<TField>(fkNoteReference));
    // The positions are stale until the field index is rebuilt from the marks.
    bookmark->Start = reference->Start = {7, 7};
    // Replaces the paragraph's content. The companion text is derived from the run buffer and so
    // is rebuilt after it; marking the index dirty makes the next lookup read the marks again
    // instead of using the old positions.
    auto setText = [&](const RunBuilder& text) {
        TPar& par = *doc.GetParagraph(0);
        par.RunBuffer.SetData(text.Memory().Bytes(), text.Memory().Size);
        par.RebuildCompanion();
        par.ContentChanged();
        doc.FieldIndex.Dirty = true;
    };
    // Takes and returns the builder by reference, so the calls continue on the same object.
    auto note = [&](RunBuilder& b) -> RunBuilder& {
        return b.Start(reference->Handle()).Special(scNoteNumber).End(reference->Handle());
    };
    // "abcd", then the bookmark around the note reference mark.
    RunBuilder around;
    // Both bookmarks enclose the same note mark, so the hidden one can fail only because of its
    // flag, not its position.
    around.Text("abcd").Start(bookmark->Handle()).Start(hidden->Handle());
    note(around).End(bookmark->Handle()).End(hidden->Handle()).ParMark();
    setText(around);
    TField noteRef(fkField, ftNoteRef);
    struct Case {
        const char16_t* instruction;
        const TField* found;
    } cases[] = {
        {u"NOTEREF _Ref1 \\h", reference},
        {u"NOTEREF _REF1", reference}, // bookmark names are matched ignoring case
        {u"NOTEREF _Hidden", nullptr}, // hidden bookmarks are not looked up by name
        {u"NOTEREF missing", nullptr},
    };
    for (const Case& c : cases) {
        noteRef.Instruction = c.instruction;
        EXPECT_EQ(noteRef.FindReferencedNote(doc), c.found)
            << std::string(noteRef.Instruction.begin(), noteRef.Instruction.end());
    }
    // Marks take up no text position: after the four letters the reference starts at 4. The value
    // also proves that the lookup rebuilt the index, since 7 was stored before.
    EXPECT_EQ(reference->Start.Offset, 4);

    // A bookmark that starts before the mark finds it as the character before its end.
    RunBuilder before;
    // The bookmark now starts at 3, on the letter d, and the note mark is at 4, so looking only at
    // the bookmark's start would miss it.
    before.Text("abc").Start(bookmark->Handle()).Text("d");
    note(before).End(bookmark->Handle()).ParMark();
    setText(before);
    noteRef.Instruction = u"NOTEREF _Ref1";
    EXPECT_EQ(noteRef.FindReferencedNote(doc), reference);
    EXPECT_EQ(bookmark->Start.Offset, 3);
}

TEST(FieldCodes, IndexEntriesCompareLevelByLevel) {
    // The first level decides before the second is looked at, and without regard to case: b comes
    // after A although its subentry a would come before z.
    EXPECT_GT(CompareIndexEntries(u"b:a", u"A:z"), 0);
    EXPECT_LT(CompareIndexEntries(u"a:Green", u"a:red"), 0);
    // An entry sorts before its own subentries.
    EXPECT_LT(CompareIndexEntries(u"apple", u"apple:red"), 0);
    EXPECT_EQ(CompareIndexEntries(u"a:b", u"a:b"), 0);
    EXPECT_NE(CompareIndexEntries(u"a", u"A"), 0) << "ties broken case-sensitively";
}
