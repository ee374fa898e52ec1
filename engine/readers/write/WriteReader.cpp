// The Windows Write reader (WriteReader.h).

#include "engine/readers/write/WriteReader.h"

#include "core/CharTables.h"
#include "core/Languages.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/DocumentFlags.h"
#include "engine/model/Paragraph.h"
#include "engine/model/RunBuffer.h"
#include "engine/readers/Load.h"
#include "platform/gdi/Metafile.h"
#include "platform/storage/CompoundFile.h"
#include "platform/text/CodePage.h"
#include "ui/FontManager.h"
#include "ui/MessageBox.h"
#include "ui/SharedManagers.h"
#include "ui/Tabs.h"

#include <algorithm>
#include <array>

namespace vel {

namespace {

// Turns a Windows Write or Word for DOS file into document paragraphs. ReadWri loads the whole
// file into memory, and Run checks the header, finds the property pages and loads the fonts before
// walking the text. Paragraph runs and character runs advance separately: as the text position
// passes the end of a run, the next one is decoded into the current paragraph or character format.
// Text is gathered while its format stays the same, then written into the current paragraph after
// the format changes it needs. A damaged structure throws, which ends the load with an error
// message.
constexpr int64_t kPage = 128;

struct EWriError {
    int64_t Offset = 0;
};

// The runs of one kind: FODs on consecutive pages from a first page.
struct TWriRuns {
    // -1 until the first call of Next, which then starts at FirstPage.
    int64_t Page = -1;
    int32_t Count = 0; // FODs on the page
    int32_t Index = -1;
    // File position just past the current run; the run covers the text below it.
    uint32_t Limit = 0;
    // Starts at -1, which no 16-bit bfprop equals, so the first run is always decoded.
    int32_t Applied = -1; // the bfprop last decoded
    int64_t FirstPage = 0;
};

class TWriReader {
public:
    TWriReader(TDocLoadState& state, std::vector<uint8_t> file) : st_(state), f_(std::move(file)) {}
    void Run();

private:
    // Little-endian read that throws when either byte lies outside the file, so header fields need
    // no length checks of their own.
    uint16_t U16(int64_t at) const {
        if (at < 0 || at + 2 > static_cast<int64_t>(f_.size())) throw EWriError{at};
        return static_cast<uint16_t>(f_[static_cast<size_t>(at)] | f_[static_cast<size_t>(at + 1)]
                                                                       << 8);
    }
    uint32_t U32(int64_t at) const { return U16(at) | static_cast<uint32_t>(U16(at + 2)) << 16; }
    void ReadFonts();
    // Moves to the next FOD; the property bytes (laid over the defaults) when it changed.
    bool Next(TWriRuns& runs, std::span<uint8_t> property);
    void NextPap();
    void NextChp();
    void CatchUpCharacters();
    void SkipSpecialParagraphs();
    void ReadPicture();
    void WriteCharChanges();
    void Text();
    void Flush();
    void Special(uint8_t kind);

    TDocLoadState& st_;
    std::vector<uint8_t> f_;
    // File position just past the text; Run replaces it with the header's value.
    uint32_t fcMac_ = 128;
    // Page count of the file; Next refuses any page at or beyond it.
    int64_t pnMac_ = 0;
    bool dosWord_ = false;
    int32_t dosFont_ = -1; // the one font of a Word for DOS file
    // Font manager index by position in the file's font table, which is the number the character
    // properties use.
    std::vector<int32_t> fontMap_;
    TWriRuns paps_, chps_;
    // 22 bytes of fixed fields, then 14 tab stops of 4 bytes each.
    std::array<uint8_t, 78> pap_{};
    std::array<uint8_t, 6> chp_{};
    TParFormat parFormat_ = DefaultParFormat;
    TCharFormat charFormat_ = DefaultCharFormat;
    // The format that the records in the current paragraph already establish. It goes back to the
    // defaults with every new paragraph, so each paragraph's records stand on their own.
    TCharFormat written_ = DefaultCharFormat;
    // Mapped text not yet in the paragraph, all of it in charFormat_; it must be flushed before
    // that format changes or a control record is added.
    std::string pending_;
    int64_t pos_ = 128;
};

// Entries are a 16-bit length, one byte that is skipped, and a zero-terminated name in code page
// 1252. Without a font manager or a table inside the file the map stays empty and characters keep
// the default font.
void TWriReader::ReadFonts() {
    const int64_t pnFfntb = U16(0x1C);
    TFontManager* fonts = FontManager();
    if (!fonts) return;
    if (dosWord_) {
        // Word for DOS numbers its printer's fonts and names none; its text was written on a
        // screen of fixed-pitch characters, where tables drawn with lines line up.
        dosFont_ = fonts->FindOrAddFont("Courier New", DefaultCharset, true);
        return;
    }
    if (pnFfntb >= pnMac_) return;
    int64_t at = pnFfntb * kPage + 2;
    const int64_t size = static_cast<int64_t>(f_.size());
    while (at + 2 <= size) {
        const uint16_t cb = U16(at);
        if (cb == 0) break;
        if (cb == 0xFFFF) {
            // Rounds up to the next page boundary: from 300, 300 / 128 = 2, so reading goes on at
            // 3 * 128 = 384.
            at = (at / kPage + 1) * kPage; // continues on the next page
            continue;
        }
        std::string name;
        for (int64_t k = at + 3;
             k < std::min(size, at + 2 + cb) && f_[static_cast<size_t>(k)] != 0 && name.size() < 33;
             ++k)
            name += static_cast<char>(f_[static_cast<size_t>(k)]);
        name = WideToUtf8(AnsiToWide(1252, name));
        int32_t index = fonts->IndexOfFont(name);
        if (index == -1) index = fonts->FindOrAddFont(name, DefaultCharset, true);
        // Every entry adds an element, whatever index came back, since skipping one would shift
        // the numbers of all later fonts.
        fontMap_.push_back(index);
        // The length does not count its own two bytes.
        at += int64_t{cb} + 2;
    }
}

// Limit moves forward on every call, even when the result is false; false only tells the caller
// that the format it decoded last still applies. Running out of pages throws, so callers stop once
// Limit reaches fcMac_.
bool TWriReader::Next(TWriRuns& runs, std::span<uint8_t> property) {
    if (runs.Page < 0) {
        runs.Page = runs.FirstPage;
        runs.Index = 0;
    } else if (++runs.Index >= runs.Count) {
        ++runs.Page;
        runs.Index = 0;
    }
    for (;;) {
        const int64_t base = runs.Page * kPage;
        if (runs.Page >= pnMac_ || base + kPage > static_cast<int64_t>(f_.size()))
            throw EWriError{base};
        // The last byte of a page holds its FOD count. Twenty FODs end at 4 + 20 * 6 = 124, while
        // a 21st would run over the page.
        runs.Count = f_[static_cast<size_t>(base + 127)];
        if (runs.Count > 20) throw EWriError{base + 127}; // 6-byte FODs from byte 4
        if (runs.Index < runs.Count) break;
        ++runs.Page; // a page without runs
        runs.Index = 0;
    }
    const int64_t base = runs.Page * kPage;
    const int64_t fod = base + 4 + 6 * runs.Index;
    runs.Limit = U32(fod);
    const int32_t bfprop = U16(fod + 4);
    if (bfprop == runs.Applied) return false;
    runs.Applied = bfprop;
    // 0xFFFF means no stored properties: the caller's defaults stay untouched, and true makes it
    // apply them.
    if (bfprop == 0xFFFF) return true;
    // bfprop counts from byte 4 of the page and leads to a length byte followed by the properties,
    // which must end before the count byte.
    const int64_t at = base + 4 + bfprop;
    if (at >= base + 127) throw EWriError{fod + 4};
    const int32_t cch = f_[static_cast<size_t>(at)];
    if (at + 1 + cch > base + 127) throw EWriError{at};
    // A stored property may be shorter than the full structure; the bytes it leaves out keep the
    // caller's defaults, and extra bytes are ignored.
    std::copy_n(f_.begin() + at + 1, std::min<size_t>(static_cast<size_t>(cch), property.size()),
                property.begin());
    return true;
}

void TWriReader::NextPap() {
    std::array<uint8_t, 78> pap{};
    pap[0] = 61, pap[2] = 30, pap[10] = 240 & 0xFF;
    if (!Next(paps_, pap)) return;
    pap_ = pap;
    auto s16 = [&](size_t at) { return static_cast<int16_t>(pap_[at] | pap_[at + 1] << 8); };
    // Starts again from the defaults so that nothing of the previous paragraph's format, such as
    // its tabs, carries over.
    parFormat_ = DefaultParFormat;
    parFormat_[paAlignment] = pap_[1] & 3;
    parFormat_[paRightIndent] = s16(4);
    parFormat_[paLeftIndent] = s16(6);
    parFormat_[paFirstIndent] = s16(8);
    // A stored spacing of 0 (as picture paragraphs carry) means the default spacing, and so
    // does Word for DOS's automatic spacing, which it stores as a negative one. Word for DOS
    // also keeps the space before and after a paragraph.
    const int16_t lineSpacing = s16(10);
    parFormat_[paLineSpacing] = lineSpacing != 0 && !(dosWord_ && lineSpacing < 0)
                                    ? lineSpacing
                                    : DefaultParFormat[paLineSpacing];
    parFormat_[paLineSpacingMultiple] = 1;
    if (dosWord_) {
        parFormat_[paSpaceBefore] = std::clamp<int32_t>(s16(12), 0, 31680);
        parFormat_[paSpaceAfter] = std::clamp<int32_t>(s16(14), 0, 31680);
    }
    if (s16(22) != 0) {
        // The tab table belongs to the load state and is only borrowed here, so it is emptied
        // before and after use.
        TTabTable& tabs = st_.ReaderTabs;
        tabs.Clear();
        // A position of 0 ends the list early; the limit of 14 keeps the reads within pap_.
        for (size_t k = 0; k < 14 && s16(22 + 4 * k) != 0; ++k) {
            const int32_t position = std::max<int32_t>(s16(22 + 4 * k), 0);
            // The tab's kind goes above the 24 position bits: a stop at 1440 with any of the low
            // three flag bits set becomes 0x03000000 + 1440.
            tabs.AddTab(position | ((pap_[24 + 4 * k] & 7) ? 3 << 24 : 0));
        }
        tabs.Sort();
        TTabManager* manager = TabManager();
        parFormat_[paTabs] = manager ? manager->RegisterTable(tabs) : -1;
        tabs.Clear();
    }
}

void TWriReader::NextChp() {
    std::array<uint8_t, 6> chp{1, 0, 24, 0, 0, 0};
    if (!Next(chps_, chp)) return;
    chp_ = chp;
    charFormat_ = DefaultCharFormat;
    // A nine-bit font number, its low six bits in byte 1 and its high three in byte 4: 0x0D and 1
    // give 3 + 64 = 67, with bit 0 of byte 1 making it bold.
    const int32_t font = (chp_[1] >> 2) | (chp_[4] & 7) << 6;
    if (dosFont_ >= 0)
        charFormat_[cfFont] = dosFont_;
    else if (font >= 0 && static_cast<size_t>(font) < fontMap_.size() &&
             fontMap_[static_cast<size_t>(font)] >= 0)
        charFormat_[cfFont] = fontMap_[static_cast<size_t>(font)];
    charFormat_[cfSize] = chp_[2];
    charFormat_[cfBold] = chp_[1] & 1;
    charFormat_[cfItalic] = (chp_[1] >> 1) & 1;
    charFormat_[cfUnderline] = chp_[3] & 1;
    // Only the sign counts: 0xFA reads as -6 and gives 2, while a positive offset gives 1.
    const int8_t offset = static_cast<int8_t>(chp_[5]);
    charFormat_[cfVertPos] = offset > 0 ? 1 : offset < 0 ? 2 : 0;
}

// Adds records only for the format words that differ from written_. They go to the run buffer
// alone, as Companion holds one byte per character or special item and none for formatting.
void TWriReader::WriteCharChanges() {
    TPar& p = *st_.CurPar;
    for (int w = CHAR_FORMAT_WORDS - 1; w >= 0; --w)
        if (charFormat_[w] != written_[w]) {
            AppendControlRecord(p.RunBuffer, static_cast<uint8_t>(w), charFormat_[w]);
            written_[w] = charFormat_[w];
        }
}

void TWriReader::CatchUpCharacters() {
    if (pos_ < chps_.Limit || chps_.Limit >= fcMac_) return;
    // The waiting text belongs to the old run, and Flush writes it with charFormat_, so this has
    // to come before NextChp.
    Flush();
    // Several runs may end at or before the position, as after a skipped paragraph.
    while (pos_ >= chps_.Limit && chps_.Limit < fcMac_)
        NextChp();
}

// Expects pos_ at the start of the picture paragraph and paps_ still on its run. It leaves pos_
// alone; whenever it returns early, the caller passes over the paragraph and no picture appears.
void TWriReader::ReadPicture() {
    // The picture header at the paragraph's start, the metafile after it; both end within
    // the paragraph.
    const int64_t end = std::min<int64_t>(paps_.Limit, fcMac_);
    if (pos_ + 40 > end) return;
    const int32_t mode = U16(pos_);
    if (mode == 227 || mode == 228) return; // bitmaps and objects are not shown
    const int64_t size = U32(pos_ + 32);
    // Compared by subtraction against what remains after the 40-byte header, so the metafile span
    // stays inside the file.
    if (size <= 0 || size > end - pos_ - 40) return;
    auto picture = std::make_unique<TDocPicture>(&st_.Doc);
    TDocObjFormatParams& params = picture->Params;
    params.GoalWidth = std::max<int32_t>(1, static_cast<int16_t>(U16(pos_ + 10)));
    params.GoalHeight = std::max<int32_t>(1, static_cast<int16_t>(U16(pos_ + 12)));
    // A stored 1000 becomes 100; the clamp keeps a stored value below 10 from giving a scale of 0.
    params.ScaleX = std::clamp<int32_t>(U16(pos_ + 36) / 10, 1, 1000);
    params.ScaleY = std::clamp<int32_t>(U16(pos_ + 38) / 10, 1, 1000);
    TDocObjectImage& image = picture->Image;
    image.Kind = ikMetafile;
    image.MetafileFlag = 1;
    image.MappingMode = mode & 0x0F;
    image.MetafileWidth = static_cast<int16_t>(U16(pos_ + 2));
    image.MetafileHeight = static_cast<int16_t>(U16(pos_ + 4));
    const std::span<const uint8_t> data(f_.data() + pos_ + 40, static_cast<size_t>(size));
    if (!gdi::ReadMetafileInfo(data) || !image.StoreToTempFile(data)) return;
    // The document takes ownership in the next step and leaves picture empty, so the pointer is
    // kept for the handle.
    TDocObject* added = picture.get();
    st_.Doc.AddObject(std::move(picture));
    // the picture stands in a paragraph of its own
    Flush();
    WriteCharChanges();
    TPar& p = *st_.CurPar;
    AppendControlRecord(p.RunBuffer, ccObject, static_cast<int32_t>(added->Handle()));
    p.Companion.AppendByte(scObject);
    AppendControlRecord(p.RunBuffer, ccSpecialChar, scParagraphMark);
    p.Companion.AppendByte(scParagraphMark);
    p.Format = parFormat_;
    st_.AppendParagraph();
    written_ = DefaultCharFormat;
}

void TWriReader::SkipSpecialParagraphs() {
    // Running heads (bits 1-2) are not part of the text; picture paragraphs (bit 4) hold a
    // picture instead of text. Word for DOS has no pictures and gives bit 4 other uses.
    const uint8_t special = dosWord_ ? 0x06 : 0x16;
    while (pos_ < fcMac_ && (pap_[16] & special) != 0) {
        // Must run before NextPap, which replaces the limit that bounds the picture.
        if (pap_[16] & 0x10) ReadPicture();
        // Moves at least one byte even if the run's limit is not ahead, so the loop ends.
        pos_ = std::max<int64_t>(pos_ + 1, paps_.Limit);
        if (pos_ < fcMac_) NextPap();
        // The jump may have passed the ends of character runs too.
        CatchUpCharacters();
    }
}

void TWriReader::Flush() {
    if (pending_.empty()) return;
    TPar& p = *st_.CurPar;
    WriteCharChanges();
    p.RunBuffer.Append(pending_.data(), static_cast<int32_t>(pending_.size()));
    p.Companion.Append(pending_.data(), static_cast<int32_t>(pending_.size()));
    pending_.clear();
}

void TWriReader::Special(uint8_t kind) {
    Flush();
    // Flush writes no format when nothing was waiting, so the item's own format changes are
    // written here.
    WriteCharChanges();
    TPar& p = *st_.CurPar;
    AppendControlRecord(p.RunBuffer, ccSpecialChar, kind);
    p.Companion.AppendByte(kind);
}

void TWriReader::Text() {
    // Write's text is Windows ANSI, Word for DOS's the PC's code page; where the program's
    // code page differs, its byte stands for the same character, and characters it lacks
    // become UTF-16 records.
    const uint32_t page = dosWord_ ? 437 : 1252;
    // A value of 0 or more is a byte in the program's code page; a negative one is a negated
    // UTF-16 unit. Code page 437's 0xE4 is U+03A3, so if the program's page lacks it the entry is
    // -931.
    std::array<int32_t, 256> map{};
    const std::u16string units = [page] {
        std::string all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[static_cast<size_t>(i)] = static_cast<char>(i);
        return AnsiToWide(page, all);
    }();
    for (int i = 0; i < 256; ++i) {
        map[static_cast<size_t>(i)] = i;
        if (i >= 128 && DefaultCodePage != page && static_cast<size_t>(i) < units.size()) {
            bool lossy = false;
            const std::string b =
                WideToAnsi(DefaultCodePage, units.substr(static_cast<size_t>(i), 1), &lossy);
            map[static_cast<size_t>(i)] = lossy || b.size() != 1 ? -units[static_cast<size_t>(i)]
                                                                 : static_cast<uint8_t>(b[0]);
        }
    }
    st_.CurPar->Format = parFormat_;
    while (pos_ < fcMac_) {
        const uint8_t c = f_[static_cast<size_t>(pos_)];
        if (c == 13) {
            Special(scParagraphMark);
            st_.CurPar->Format = parFormat_;
            st_.AppendParagraph();
            // The new paragraph begins without records, so any format other than the default must
            // be written again.
            written_ = DefaultCharFormat;
            // Passes the carriage return and the byte after it, which ends the paragraph with it.
            pos_ += 2;
            // One run can cover several paragraphs; until its limit is reached they share
            // parFormat_.
            if (paps_.Limit < fcMac_ && pos_ >= paps_.Limit) NextPap();
            CatchUpCharacters();
            SkipSpecialParagraphs();
            // Set after the skipping, which may have moved on to another paragraph run.
            st_.CurPar->Format = parFormat_;
            continue;
        }
        ++pos_;
        if (c == 9) {
            Special(scTab);
        } else if (c == 11) {
            Special(scLineBreak);
        } else if (c == 12) {
            Special(scPageBreak);
        } else if (c >= 32) {
            const int32_t mapped = map[c];
            // Some upper-half characters have a special code in the program and are stored as
            // control records instead of plain bytes.
            const uint8_t special = mapped >= 128 ? InputToSpecialCode[mapped] : 0;
            if (special != 0) {
                Special(special);
            } else if (mapped < 0) {
                Flush();
                WriteCharChanges();
                AppendControlRecord(st_.CurPar->RunBuffer, ccWideChar, -mapped);
                st_.CurPar->Companion.AppendByte(scWideChar);
            } else {
                pending_ += static_cast<char>(mapped);
            }
        }
        // Called after the position has moved on, so a new run's format starts with the next
        // character.
        CatchUpCharacters();
    }
    // Text after the last paragraph mark stays in the current paragraph, which gets no mark of its
    // own.
    Flush();
    st_.CurPar->Format = parFormat_;
}

void TWriReader::Run() {
    if (f_.size() < static_cast<size_t>(kPage)) throw EWriError{0};
    fcMac_ = U32(0x0E);
    pnMac_ = U16(0x60);
    // Word for DOS shares the header and leaves the page count out
    dosWord_ = pnMac_ == 0;
    if (dosWord_) pnMac_ = static_cast<int64_t>(f_.size()) / kPage;
    // Text reads bytes up to fcMac_ without further checks and relies on this one.
    if (fcMac_ < kPage || fcMac_ > f_.size()) throw EWriError{0x0E};
    paps_.FirstPage = U16(0x12);
    // Character runs start on the first page after the text: text ending at 300 gives 427 / 128 =
    // 3, and text ending exactly at 256 gives 2.
    chps_.FirstPage = (int64_t{fcMac_} + 127) / kPage;
    // Has to follow the dosWord_ decision and precede NextChp, which looks its font up in the
    // result.
    ReadFonts();
    if (!st_.CurPar) st_.AppendParagraph();
    pos_ = kPage;
    if (fcMac_ > kPage) {
        NextPap();
        NextChp();
    }
    CatchUpCharacters();
    SkipSpecialParagraphs();
    Text();
}

} // namespace

// Returns true without touching the source when the document is flagged to read nothing. A bad
// structure, a failed read or lack of memory shows one message and returns false; paragraphs
// appended before the failure are not removed here.
bool ReadWri(TDocLoadState& state, const TCfbSource& source, const std::string& fileName) {
    if (state.Doc.Flag(flReadNothing)) return true;
    try {
        const int64_t size = source.Size();
        // A Write file holds at most 65,535 pages of 128 bytes.
        if (size < 0 || size > int64_t{65536} * kPage) throw EWriError{0};
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        if (!source.ReadAt(0, bytes.data(), bytes.size())) throw EWriError{0};
        TWriReader reader(state, std::move(bytes));
        reader.Run();
        return true;
    } catch (const EWriError&) {
    } catch (const std::bad_alloc&) {
    }
    ShowErrorMessage(FormatLoadMessage(MsgOpenError, {fileName}));
    return false;
}

} // namespace vel
