// The format tests of loading: signatures in the first block, the members that name a ZIP
// package's kind, the stream of a Word storage, and the binary-looking text test.

#include "core/Encrypt.h"
#include "core/Zip.h"
#include "engine/readers/Load.h"
#include "engine/readers/word/WordReader.h"
#include "platform/storage/CompoundFile.h"
#include "platform/text/CodePage.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>

namespace vel {

namespace {

uint16_t Word16(std::span<const uint8_t> bytes, size_t at) {
    return at + 1 < bytes.size() ? static_cast<uint16_t>(bytes[at] | bytes[at + 1] << 8) : 0;
}
bool IsRtf(const TFormatProbe& probe) {
    const auto& b = probe.First;
    auto lower = [](uint8_t c) { return static_cast<uint8_t>(c | 0x20); };
    return probe.Size > 5 && b.size() >= 5 && b[0] == '{' && b[1] == '\\' && lower(b[2]) == 'r' &&
           lower(b[3]) == 't' && lower(b[4]) == 'f';
}

// Write, and Word for DOS, whose header Write took over: Word for DOS leaves the page count
// out, so there the pages the header names must lie in the file (the paragraph runs after the
// text's pages).
bool IsWrite(const TFormatProbe& probe) {
    const auto& b = probe.First;
    if (probe.Size <= 0 || probe.Size % 128 != 0 || b.size() < 0x62) return false;
    const uint16_t ident = Word16(b, 0);
    if ((ident != 0xBE31 && ident != 0xBE32) || Word16(b, 4) != 0xAB00) return false;
    if (Word16(b, 0x60) != 0) return true;
    const int64_t fcMac = Word16(b, 0x0E) | int64_t{Word16(b, 0x10)} << 16;
    const int64_t pnPara = Word16(b, 0x12);
    return Word16(b, 2) == 0 && fcMac >= 128 && fcMac <= probe.Size &&
           pnPara >= (fcMac + 127) / 128 && pnPara < probe.Size / 128;
}

bool IsEncrypted(const TFormatProbe& probe) {
    const std::string_view first(reinterpret_cast<const char*>(probe.First.data()),
                                 probe.First.size());
    return IsEncryptedDocument(first, probe.Size);
}

// A ZIP package's member, read whole; empty when the package or the member is missing.
// Members that name a package's kind are a few hundred bytes; a larger one is no sign.
std::string PackageMember(const TFormatProbe& probe, std::string_view name) {
    const auto& b = probe.First;
    if (probe.FileHandle < 0 || b.size() < 4 || b[0] != 0x50 || b[1] != 0x4B || b[2] != 3 ||
        b[3] != 4)
        return {};
    try {
        if (!probe.Zip) probe.Zip = std::make_shared<TUnpackedZip>(probe.FileHandle, "");
        const TUnpackedZip& zip = *probe.Zip;
        const int32_t index = zip.IndexOf(name);
        if (index < 0 || zip.Entry(index).Size > 65536) return {};
        std::string bytes;
        if (!zip.ReadEntry(index, bytes).Ok()) return {};
        return bytes;
    } catch (const std::exception&) {
        return {};
    }
}

bool IsDocx(const TFormatProbe& probe) {
    // Documents and templates, with macros or without (macros are never read).
    const std::string types = PackageMember(probe, "[Content_Types].xml");
    for (std::string_view type :
         {"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml",
          "application/vnd.openxmlformats-officedocument.wordprocessingml.template.main+xml",
          "application/vnd.ms-word.document.macroEnabled.main+xml",
          "application/vnd.ms-word.template.macroEnabledTemplate.main+xml"})
        if (types.find(type) != std::string::npos) return true;
    return false;
}

bool IsOdt(const TFormatProbe& probe) {
    return PackageMember(probe, "mimetype") == "application/vnd.oasis.opendocument.text";
}

// A Word 97-2003 document: a compound file whose "WordDocument" stream begins with the Word
// identifier and a version above 100 (or a password-protected DOCX package, which the Word
// reader names in its message).
bool IsWord(const TFormatProbe& probe) {
    if (!TCompoundFile::HasSignature(probe.First)) return false;
    if (probe.FileHandle < 0) return IsWordCompoundFile(TMemoryCfbSource(probe.First));
    return IsWordCompoundFile(TFileCfbSource(probe.FileHandle, probe.Size));
}

} // namespace

bool MatchesFormat(int32_t format, const TFormatProbe& probe) {
    switch (format) {
    case dfRTF:
        return IsRtf(probe);
    case dfDOC:
        return IsWord(probe);
    case dfDOCX:
        return IsDocx(probe);
    case dfODT:
        return IsOdt(probe);
    case dfCOD:
        return IsEncrypted(probe);
    case dfWRI:
        return IsWrite(probe);
    default:
        return true;
    }
}

int32_t DetectFormat(const TFormatProbe& probe) {
    for (int32_t format : {dfWRI, dfCOD, dfODT, dfDOCX, dfDOC, dfRTF})
        if (MatchesFormat(format, probe)) return format;
    return dfTXT;
}

std::string_view UnreadableFormatName(const TFormatProbe& probe) {
    const auto& b = probe.First;
    // Word for Windows 1 and 2 wrote flat files, Word 6 and later a compound file
    const uint16_t ident = Word16(b, 0), version = Word16(b, 2);
    if (ident == 0xA59B && version > 0 && version <= 100) return "Word for Windows 1";
    if (ident == 0xA5DB && version > 0 && version <= 100) return "Word for Windows 2";
    if (b.size() >= 4 && b[0] == 0xFF && b[1] == 'W' && b[2] == 'P' && b[3] == 'C')
        return "WordPerfect";
    const std::string_view text(reinterpret_cast<const char*>(b.data()), b.size());
    if (text.find("<w:wordDocument") != std::string_view::npos &&
        text.find("schemas.microsoft.com/office/word/2003/wordml") != std::string_view::npos)
        return "Word 2003 XML";
    return {};
}

bool LooksBinary(std::span<const uint8_t> first) {
    // EBCDIC's control bytes (its tab is 5, its new line 21) are text there, and so is the
    // escape that switches the character set of ISO-2022 text
    if (IsEbcdicText(first)) return false;
    const bool escaped = EscapedTextCodePage(first) != 0;
    auto binary = [escaped](uint32_t c) {
        return c < 9 || (c >= 17 && c <= 30 && !(escaped && c == 27));
    };
    if (first.size() >= 2 &&
        ((first[0] == 0xFF && first[1] == 0xFE) || (first[0] == 0xFE && first[1] == 0xFF))) {
        const bool big = first[0] == 0xFE;
        for (size_t at = 2; at + 1 < first.size(); at += 2) {
            const uint32_t unit =
                big ? (first[at] << 8 | first[at + 1]) : (first[at + 1] << 8 | first[at]);
            if (binary(unit)) return true;
        }
        return false;
    }
    return std::any_of(first.begin(), first.end(), binary);
}

} // namespace vel
