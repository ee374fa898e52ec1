/*
 * Exercises the functions that work on a paragraph's run buffer, where text bytes are mixed with
 * 8-byte control records. Most tests build an input with RunBuilder, pass its bytes to one engine
 * function and compare the result with a second built run, an offset or a status. The tests fall
 * into three groups: normalizing a run, deriving other data from it (companion bytes, UTF-16 text,
 * offsets), and refusing damaged runs or transfer blocks. Records name fields, sections and
 * objects by handle, so those objects are created before the runs and stay alive while the checks
 * read them.
 */
#include "engine/model/RunBuffer.h"

#include "core/Languages.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/Field.h"
#include "engine/model/Paragraph.h"
#include "engine/model/Section.h"
#include "tests/engine/RunBuilder.h"
#include "tests/engine/TestFonts.h"

#include <gtest/gtest.h>

using namespace vel;
using test::DumpRun;
using test::RunBuilder;

namespace {

class RunBuffer : public ::testing::Test {
protected:
    void SetUp() override { EngineUnitInit(0x0409); }

    // Works on a copy, so the builder passed in can still be dumped when a check fails. The three
    // flags start set so that a caller can see through flagsOut which of them normalizing clears;
    // the content flags start clear and can only come from the run itself.
    static std::string Normalized(const RunBuilder& in, uint16_t* flagsOut = nullptr) {
        TMemory m = in.Memory();
        uint16_t flags = pfWideTextValid | pfWordListValid | pfLinesValid;
        NormalizeRunBuffer(m, flags);
        if (flagsOut) *flagsOut = flags;
        return std::string(m.View());
    }
};

} // namespace

// An attribute record survives only if it changes the formatting of a character that follows it.
// Size 24 is already in force at the start, so that record goes. Between "a" and "b", sizes 30 and
// 40 leave only 40, and bold 1 followed by bold 0 leaves nothing. The paragraph mark and special
// characters count as characters, but attributes after the paragraph mark have nothing left to
// format.
TEST_F(RunBuffer, NormalizeDropsRedundantAttributes) {
    struct Case {
        const char* what;
        RunBuilder in, out;
    } cases[] = {
        {"value already in force", RunBuilder().Text("a").Attr(cfSize, 24).Text("b").ParMark(),
         RunBuilder().Text("ab").ParMark()},
        {"two records collapse into the later",
         RunBuilder()
             .Text("a")
             .Attr(cfBold, 1)
             .Attr(cfSize, 30)
             .Attr(cfSize, 40)
             .Text("b")
             .ParMark(),
         RunBuilder().Text("a").Attr(cfBold, 1).Attr(cfSize, 40).Text("b").ParMark()},
        {"and into none when the later restores the previous character",
         RunBuilder().Text("a").Attr(cfBold, 1).Attr(cfBold, 0).Text("b").ParMark(),
         RunBuilder().Text("ab").ParMark()},
        {"repeats after a character stay separate",
         RunBuilder().Attr(cfBold, 1).Text("a").Attr(cfBold, 0).Text("b").ParMark(),
         RunBuilder().Attr(cfBold, 1).Text("a").Attr(cfBold, 0).Text("b").ParMark()},
        {"a bold record before the paragraph mark formats the mark",
         RunBuilder().Text("a").Attr(cfBold, 1).ParMark().Attr(cfItalic, 1).Attr(cfSize, 30),
         RunBuilder().Text("a").Attr(cfBold, 1).ParMark()},
        {"a special character counts as a character",
         RunBuilder().Attr(cfBold, 1).Special(scTab).Attr(cfBold, 0).Text("x").ParMark(),
         RunBuilder().Attr(cfBold, 1).Special(scTab).Attr(cfBold, 0).Text("x").ParMark()},
    };
    // Dumps are compared instead of raw bytes so that a failure prints readable records; the
    // builder's own bytes serve as the expected form.
    for (const Case& c : cases)
        EXPECT_EQ(DumpRun(Normalized(c.in)), DumpRun(c.out.Bytes())) << c.what;
}

// Between two characters, marks come before attributes, and marks have an order among themselves
// that depends on the kind of field. A record carries only a handle, so the kind has to be found
// through the live field. In the longest case the XE end moves left past the bookmark end and the
// other field's start, then stops directly behind its own start. Characters are barriers: no mark
// in these cases crosses one.
TEST_F(RunBuffer, NormalizeOrdersMarks) {
    TField bookmark(fkBookmark), note(fkNote), xe(fkField, ftXE), other(fkField, ftPage);
    TField reference(fkNoteReference);
    struct Case {
        const char* what;
        RunBuilder in, out;
    } cases[] = {
        {"a bookmark end written after an attribute ends up before it",
         RunBuilder().Text("a").Attr(cfBold, 1).End(bookmark.Handle()).Text("b").ParMark(),
         RunBuilder().Text("a").End(bookmark.Handle()).Attr(cfBold, 1).Text("b").ParMark()},
        {"a note holder start moves before a bookmark end",
         RunBuilder().Text("a").End(bookmark.Handle()).Start(note.Handle()).Text("b").ParMark(),
         RunBuilder().Text("a").Start(note.Handle()).End(bookmark.Handle()).Text("b").ParMark()},
        {"a note reference start moves before a field start",
         RunBuilder().Text("a").Start(other.Handle()).Start(reference.Handle()).Text("b").ParMark(),
         RunBuilder()
             .Text("a")
             .Start(reference.Handle())
             .Start(other.Handle())
             .Text("b")
             .ParMark()},
        {"a field end moves before a note end",
         RunBuilder().Text("a").End(reference.Handle()).End(other.Handle()).ParMark(),
         RunBuilder().Text("a").End(other.Handle()).End(reference.Handle()).ParMark()},
        {"an XE end comes to rest after its own start",
         RunBuilder()
             .Text("a")
             .Start(xe.Handle())
             .Start(other.Handle())
             .End(bookmark.Handle())
             .End(xe.Handle())
             .Text("b")
             .ParMark(),
         RunBuilder()
             .Text("a")
             .Start(xe.Handle())
             .End(xe.Handle())
             .Start(other.Handle())
             .End(bookmark.Handle())
             .Text("b")
             .ParMark()},
        {"an XE end never passes a character",
         RunBuilder().Start(xe.Handle()).Text("a").End(xe.Handle()).ParMark(),
         RunBuilder().Start(xe.Handle()).Text("a").End(xe.Handle()).ParMark()},
        {"a mark stays after the paragraph mark; attributes before it are dropped",
         RunBuilder().Text("a").ParMark().Attr(cfBold, 1).End(bookmark.Handle()),
         RunBuilder().Text("a").ParMark().End(bookmark.Handle())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DumpRun(Normalized(c.in)), DumpRun(c.out.Bytes())) << c.what;
}

// Normalizing also works out from the run which kinds of content the paragraph holds. Wide
// characters are reported for a symbol font, for a ccWideChar record and for the text of a SYMBOL
// field, even when the bytes themselves are plain ASCII.
TEST_F(RunBuffer, NormalizeRecomputesContentFlags) {
    test::TTestFontManager fonts;
    fonts.Add("Arial", ANSI_CHARSET, 1);
    int symbol = fonts.Add("Symbol", SYMBOL_CHARSET, 2);
    TDocObject picture, rule;
    // With this property set, the same ccObject record is reported as a horizontal line and not as
    // an object, so the flag depends on the object behind the handle.
    rule.SetProperty(spPctHR, 1000);
    TField symbolField(fkField, ftSymbol);

    struct Case {
        RunBuilder in;
        uint16_t flags;
    } cases[] = {
        {RunBuilder().Text("plain").ParMark(), 0},
        {RunBuilder().Attr(cfFont, symbol).Text("a").ParMark(), pfWideChars},
        {RunBuilder().Rec(ccWideChar, 0x263A).ParMark(), pfWideChars},
        {RunBuilder().Start(symbolField.Handle()).Text("x").End(symbolField.Handle()).ParMark(),
         pfWideChars},
        {RunBuilder().Attr(cfPosition, 3).Text("a").ParMark(), pfRaisedText},
        {RunBuilder().Rec(ccObject, static_cast<int32_t>(picture.Handle())).ParMark(), pfHasObject},
        {RunBuilder().Rec(ccObject, static_cast<int32_t>(rule.Handle())).ParMark(),
         pfHasHorizontalLine},
    };
    for (const Case& c : cases) {
        uint16_t flags = 0;
        Normalized(c.in, &flags);
        // Of the three flags set beforehand only pfLinesValid remains. The wide text and the word
        // list are marked invalid even for a run such as "plain", which normalizing has no reason
        // to change.
        EXPECT_EQ(flags, c.flags | pfLinesValid) << DumpRun(c.in.Bytes());
    }
}

// The companion has one byte for each character position, so a position can index it directly.
// Attributes and field marks take no position and add no byte; a record that stands for a
// character adds one code byte.
TEST_F(RunBuffer, CompanionBufferHoldsOneByteForEveryPosition) {
    TSection section;
    TDocObject picture;
    TField field(fkBookmark);
    RunBuilder b;
    b.Attr(cfBold, 1)
        .Text("Ab")
        .Start(field.Handle())
        .Special(scTab)
        .End(field.Handle())
        .Rec(ccWideChar, 0x3A9)
        .Rec(ccObject, static_cast<int32_t>(picture.Handle()))
        .Rec(ccCellEnd, 0)
        .Rec(ccSectionBreak, static_cast<int32_t>(section.Handle()));
    TMemory companion;
    BuildCompanionBuffer(b.Memory().Bytes(), b.Memory().Size, companion);
    // Nine items give seven bytes: "A" and "b" stand for themselves, the tab gives 09, the wide
    // character 12, the object 0A, the cell end 04 and the section break 03. The bold record and
    // the two field marks are absent.
    EXPECT_EQ(companion.View(), std::string_view("Ab\x09\x12\x0A\x04\x03", 7));
    EXPECT_EQ(TrailingSectionBreak(b.Memory().Bytes(), b.Memory().Size), section.Handle());

    RunBuilder markOnly;
    markOnly.ParMark();
    TMemory one;
    BuildCompanionBuffer(markOnly.Memory().Bytes(), markOnly.Memory().Size, one);
    EXPECT_EQ(one.View(), std::string_view("\x02", 1));

    // These two functions take companion bytes, not a run buffer, so plain arrays will do. The two
    // kinds are separate: a line break is not a hard break, and a section break is not a line
    // break.
    const uint8_t breaks[] = {'a', scLineBreak, 'b'};
    EXPECT_TRUE(ContainsLineBreakChar(breaks, 3));
    EXPECT_FALSE(ContainsHardBreakChar(breaks, 3));
    const uint8_t section3[] = {'a', scSectionBreak};
    EXPECT_TRUE(ContainsHardBreakChar(section3, 2));
    EXPECT_FALSE(ContainsLineBreakChar(section3, 2));
}

// Turns a character position into a byte offset. The bytes lie as follows: two attributes at 0 to
// 15, "a" at 16, "b" at 17, the start mark at 18 to 25, the tab at 26 to 33, "c" at 34 and the
// paragraph mark at 35. That makes five characters, which is the third argument.
TEST_F(RunBuffer, BufferOffsetSkipsZeroWidthRecordsAndClamps) {
    TField field(fkBookmark);
    RunBuilder b;
    b.Attr(cfBold, 1)
        .Attr(cfItalic, 1)
        .Text("ab")
        .Start(field.Handle())
        .Special(scTab)
        .Text("c")
        .ParMark();
    const uint8_t* p = b.Memory().Bytes();
    int32_t n = b.Memory().Size;
    EXPECT_EQ(RunBufferOffset(p, n, 5, 0), 16);
    EXPECT_EQ(RunBufferOffset(p, n, 5, 1), 17);
    // Position 2 is the tab. The offset points at its record and not at the start mark before it,
    // so bytes inserted here would fall inside the field.
    EXPECT_EQ(RunBufferOffset(p, n, 5, 2), 26) << "after the start mark";
    EXPECT_EQ(RunBufferOffset(p, n, 5, 3), 34);
    EXPECT_EQ(RunBufferOffset(p, n, 5, 4), 35);
    EXPECT_EQ(RunBufferOffset(p, n, 5, 99), 35) << "beyond the end: the last character";
    // A negative position clamps to the first character, which is still behind the two leading
    // attributes.
    EXPECT_EQ(RunBufferOffset(p, n, 5, -3), 16);
}

// The record goes in at offset 1, between "a" and "b", and the bytes behind it move up by eight.
TEST_F(RunBuffer, InsertControlRecordAtItemBoundary) {
    RunBuilder b;
    b.Text("ab").ParMark();
    TMemory m = b.Memory();
    InsertControlRecord(m, 1, cfBold, 1);
    EXPECT_EQ(DumpRun(m.View()),
              DumpRun(RunBuilder().Text("a").Attr(cfBold, 1).Text("b").ParMark().Bytes()));
    EXPECT_EQ(TextRunLength(m.Bytes(), m.Size), 1);
    // Offset 9 is "b", behind "a" and the 8-byte record. The maximum of 1 ends the count before
    // the next record's zero byte is reached.
    EXPECT_EQ(TextRunLength(m.Bytes() + 9, 1), 1) << "no zero within the maximum";
}

// The same byte C0 gives different units depending on the font in force: U+00C0 in the ANSI font,
// 00C0 unchanged in the symbol font and U+0410 in the Cyrillic one. Two fonts share the name
// Arial, so the charset of the font index decides and not the name.
TEST_F(RunBuffer, WideTextConvertsPerFontCodePage) {
    test::TTestFontManager fonts;
    fonts.Add("Arial", ANSI_CHARSET, 1);
    int symbol = fonts.Add("Symbol", SYMBOL_CHARSET, 2);
    int cyrillic = fonts.Add("Arial", RUSSIAN_CHARSET, 1);
    RunBuilder b;
    b.Text("\xC0")
        .Attr(cfFont, symbol)
        .Text("\xC0")
        .Attr(cfFont, cyrillic)
        .Text("z\xC0")
        .Special(scTab)
        .Text("q") // ASCII alone in the Cyrillic page
        .Rec(ccWideChar, 0x263A)
        .Rec(ccCellEnd, 0);
    TMemory wide;
    BuildWideTextUnits(b.Memory().Bytes(), b.Memory().Size, 8, wide);
    // Eight positions of two bytes each. This is an ASSERT because the next line reads eight units
    // and must not run past a shorter buffer.
    ASSERT_EQ(wide.Size, 16);
    std::u16string text(reinterpret_cast<const char16_t*>(wide.Bytes()), 8);
    EXPECT_EQ(text, (std::u16string{0x00C0, 0x00C0, u'z', 0x0410, 9, u'q', 0x263A, 4}));
}

TEST_F(RunBuffer, SymbolPositionsFollowFontsFieldsAndWideChars) {
    test::TTestFontManager fonts;
    fonts.Add("Arial", ANSI_CHARSET, 1);
    int symbol = fonts.Add("Symbol", SYMBOL_CHARSET, 2);
    TField symbolField(fkField, ftSymbol);
    RunBuilder b;
    // The font change inside the SYMBOL field applies only after the field's end.
    b.Text("a")
        .Start(symbolField.Handle())
        .Text("x")
        .Attr(cfFont, symbol)
        .Text("y")
        .End(symbolField.Handle())
        .Text("z")
        .Attr(cfFont, 0)
        .Text("b")
        .Rec(ccWideChar, 0x3A9)
        .ParMark();
    // The characters are a0, x1, y2, z3, b4, the wide character 5 and the paragraph mark 6. x and
    // y count through the field, z through the symbol font that takes hold after the field, and 5
    // because it is a wide character. "b" is back in font 0, the first one added.
    auto positions = SymbolCharPositions(b.Memory().Bytes(), b.Memory().Size);
    EXPECT_EQ(positions, (std::vector<int32_t>{1, 2, 3, 5}));
}

// Writes a closed paragraph with a format, a closed one without and an open tail into one block,
// then reads them back in order with a single cursor. The negative indent shows that format values
// keep their sign.
TEST_F(RunBuffer, TransferBlockRoundTripsParagraphsAndFormats) {
    TParFormat format = DefaultParFormat;
    format[paAlignment] = 2;
    format[paLeftIndent] = -720;
    RunBuilder first, second, open;
    first.Text("One").ParMark();
    second.Text("Two").Attr(cfBold, 1).ParMark();
    open.Text("tail");
    TMemory block;
    AppendTransferParagraph(block, first.Span(), true, &format);
    AppendTransferParagraph(block, second.Span(), true, nullptr);
    AppendTransferParagraph(block, open.Span(), false, nullptr);

    TTransferCursor cursor{{block.Bytes(), static_cast<size_t>(block.Size)}};
    TTransferParagraph p;
    ASSERT_TRUE(ScanTransferParagraph(cursor, p, nullptr).Ok());
    EXPECT_EQ(std::string(p.Bytes.begin(), p.Bytes.end()), first.Bytes());
    EXPECT_TRUE(p.Closed);
    ASSERT_TRUE(p.HasFormat);
    EXPECT_EQ(p.Format, format);
    ASSERT_TRUE(ScanTransferParagraph(cursor, p, nullptr).Ok());
    EXPECT_EQ(std::string(p.Bytes.begin(), p.Bytes.end()), second.Bytes());
    // The same p is reused for each scan, so this also checks that the first paragraph's format
    // flag does not linger.
    EXPECT_FALSE(p.HasFormat);
    ASSERT_TRUE(ScanTransferParagraph(cursor, p, nullptr).Ok());
    EXPECT_EQ(std::string(p.Bytes.begin(), p.Bytes.end()), "tail");
    EXPECT_FALSE(p.Closed);
    EXPECT_TRUE(cursor.AtEnd());
}

// Each case breaks one rule and expects the offset of the fault. In a record, byte 0 is zero, byte
// 1 the code, bytes 3 to 6 the value and byte 7 is 1. "ab" puts the record at 2, so a bad code is
// reported at 3 and a bad end at 9. A bad value is reported at its first byte: the dead handle's
// record begins at 9, giving 12.
TEST_F(RunBuffer, DamagedInputIsRefusedWithItsOffset) {
    TField field(fkBookmark);
    THandle dead = NO_HANDLE;
    {
        // The field is destroyed at the end of this block, which leaves a handle that once named a
        // field but no longer does.
        TField gone;
        dead = gone.Handle();
    }
    TDocObject picture;
    auto withByte = [](RunBuilder b, size_t at, uint8_t value) {
        std::string s = b.Bytes();
        s[at] = static_cast<char>(value);
        return s;
    };
    const std::string good = RunBuilder().Text("ab").ParMark().Bytes();
    struct Case {
        const char* what;
        std::string bytes;
        TRunBufferStatus status;
        int32_t offset;
    } cases[] = {
        {"truncated record", good.substr(0, good.size() - 3), TRunBufferStatus::TruncatedRecord, 2},
        {"code out of range", withByte(RunBuilder().Text("ab").ParMark(), 3, 32),
         TRunBufferStatus::CodeOutOfRange, 3},
        {"byte 7 not 1", withByte(RunBuilder().Text("ab").ParMark(), 9, 0),
         TRunBufferStatus::BadRecordEnd, 9},
        {"control byte in text", std::string("a\x05") + good.substr(2),
         TRunBufferStatus::ControlByteInText, 1},
        {"unknown special character", RunBuilder().Special(3).ParMark().Bytes(),
         TRunBufferStatus::BadSpecialChar, 3},
        {"dead field handle",
         RunBuilder().Text("a").Start(field.Handle()).End(dead).ParMark().Bytes(),
         TRunBufferStatus::NoObject, 12},
        {"object record naming no object", RunBuilder().Rec(ccObject, 0x00FFFF00).ParMark().Bytes(),
         TRunBufferStatus::NoObject, 3},
        {"OLE record naming a picture",
         RunBuilder().Rec(ccOleObject, static_cast<int32_t>(picture.Handle())).ParMark().Bytes(),
         TRunBufferStatus::NoObject, 3},
        {"no paragraph end", RunBuilder().Text("ab").Bytes(), TRunBufferStatus::MissingParagraphEnd,
         2},
        {"two paragraph ends", RunBuilder().ParMark().Text("x").ParMark().Bytes(),
         TRunBufferStatus::EarlyParagraphEnd, 0},
    };
    for (const Case& c : cases) {
        std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(c.bytes.data()),
                                       c.bytes.size());
        // With a null document only the existence and kind of the named objects are checked. The
        // field here belongs to no document, and its start mark still passes in the dead handle
        // case.
        TRunBufferError e = ValidateRunBuffer(bytes, true, nullptr);
        EXPECT_EQ(e.Status, c.status) << c.what << ": " << RunBufferStatusText(e.Status);
        EXPECT_EQ(e.Offset, c.offset) << c.what;
    }
    EXPECT_TRUE(ValidateRunBuffer({reinterpret_cast<const uint8_t*>(good.data()), good.size()},
                                  true, nullptr)
                    .Ok());
}

// A closed paragraph is followed by byte 29 (1D), and a format, if there is one, by byte 30 (1E)
// and its values. The last case has 29 as a value byte inside a record: the scan must step over
// whole records, or it would stop there and report a truncated record.
TEST_F(RunBuffer, DamagedTransferBlocksAreRefused) {
    const std::string par = RunBuilder().Text("ab").ParMark().Bytes();
    struct Case {
        const char* what;
        std::string block;
        TRunBufferStatus status;
    } cases[] = {
        {"format cut short", par + "\x1D\x1E" + std::string(40, '\0'),
         TRunBufferStatus::TruncatedFormat},
        {"record cut by the block's end", par.substr(0, 6), TRunBufferStatus::TruncatedRecord},
        {"a 29 before the paragraph's end", "ab\x1D", TRunBufferStatus::MissingParagraphEnd},
        {"an open part holding a paragraph end", par, TRunBufferStatus::EarlyParagraphEnd},
        {"a 29 inside a record does not end the paragraph",
         std::string("a\0\x02\0\x1D\0\0\0\x01", 9) + "\x1D", TRunBufferStatus::MissingParagraphEnd},
    };
    for (const Case& c : cases) {
        TTransferCursor cursor{{reinterpret_cast<const uint8_t*>(c.block.data()), c.block.size()}};
        TTransferParagraph p;
        EXPECT_EQ(ScanTransferParagraph(cursor, p, nullptr).Status, c.status) << c.what;
        // A refused paragraph leaves the cursor where it was, so the caller has not consumed part
        // of the block.
        EXPECT_EQ(cursor.Position, 0) << c.what;
    }
}

// A transfer block read into one document may only refer to that document's sections,
// fields, objects and lists; the records of another document are refused, not adopted.
TEST_F(RunBuffer, TransferBlocksOfAnotherDocumentAreRefused) {
    TDoc a, b;
    TField* fieldA = a.AddField(std::make_unique<TField>(fkBookmark));
    TField* fieldB = b.AddField(std::make_unique<TField>(fkBookmark));
    TAutoList* listA = a.AddList(std::make_unique<TAutoList>());
    TAutoList* listB = b.AddList(std::make_unique<TAutoList>());
    auto mark = [](const TField* f) {
        return RunBuilder().Text("x").Start(f->Handle()).End(f->Handle()).ParMark().Bytes();
    };
    // Goes through the real writer, so the offsets expected below match its layout: "x" and the
    // mark record take 9 bytes, then 1D and 1E, which puts the first format value at 11 and each
    // further one 4 bytes on.
    auto withFormat = [](std::string par, int32_t list, int32_t style) {
        TParFormat format = DefaultParFormat;
        format[paList] = list;
        format[paStyle] = style;
        TMemory block;
        AppendTransferParagraph(block, {reinterpret_cast<const uint8_t*>(par.data()), par.size()},
                                true, &format);
        return std::string(reinterpret_cast<const char*>(block.Bytes()), size_t(block.Size));
    };
    const std::string plain = RunBuilder().Text("x").ParMark().Bytes();
    const int32_t listOfA = static_cast<int32_t>(listA->Handle());
    const int32_t listOfB = static_cast<int32_t>(listB->Handle());
    struct Case {
        const char* what;
        std::string block;
        TRunBufferStatus status;
        int32_t offset;
    } cases[] = {
        {"own field", mark(fieldB) + "\x1D", TRunBufferStatus::Ok, 0},
        {"field of another document", mark(fieldA) + "\x1D", TRunBufferStatus::ForeignObject, 4},
        {"section of another document",
         RunBuilder().Text("x").Rec(ccSectionBreak, int32_t(a.Sections[0]->Handle())).Bytes() +
             "\x1D",
         TRunBufferStatus::ForeignObject, 4},
        {"own list and style", withFormat(plain, listOfB, 3), TRunBufferStatus::Ok, 0},
        {"list of another document", withFormat(plain, listOfA, 0),
         TRunBufferStatus::BadListReference, 11 + 4 * paList},
        {"list that is no list", withFormat(plain, 0x00ABCDEF, 0),
         TRunBufferStatus::BadListReference, 11 + 4 * paList},
        {"negative style index", withFormat(plain, 0, -1), TRunBufferStatus::BadStyleIndex,
         11 + 4 * paStyle},
    };
    for (const Case& c : cases) {
        TTransferCursor cursor{{reinterpret_cast<const uint8_t*>(c.block.data()), c.block.size()}};
        TTransferParagraph p;
        // Everything is read as if into document b. A handle from a is live and of the right kind,
        // yet it is refused because of its owner. A list value of 0 means no list, which lets the
        // negative style case get as far as the style check.
        TRunBufferError e = ScanTransferParagraph(cursor, p, &b);
        EXPECT_EQ(e.Status, c.status) << c.what << ": " << RunBufferStatusText(e.Status);
        EXPECT_EQ(e.Offset, c.offset) << c.what;
    }

    // The paragraph reader checks against the paragraph's own document.
    const std::string foreign = mark(fieldA) + "\x1D";
    TTransferCursor cursor{{reinterpret_cast<const uint8_t*>(foreign.data()), foreign.size()}};
    TPar* target = b.GetParagraph(0);
    const std::string before(target->RunBuffer.View());
    EXPECT_EQ(ReadTransferParagraph(*target, nullptr, cursor).Status,
              TRunBufferStatus::ForeignObject);
    EXPECT_EQ(std::string(target->RunBuffer.View()), before) << "left unchanged";
    // The same bytes are read again from the start, this time into a paragraph of the document
    // that owns the field, and are accepted.
    cursor.Position = 0;
    EXPECT_TRUE(ReadTransferParagraph(*a.GetParagraph(0), nullptr, cursor).Ok());
}
