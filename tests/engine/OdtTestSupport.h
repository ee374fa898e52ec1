/*
 * Builds small OpenDocument text packages from XML fragments and loads them for tests. The string
 * builders wrap fragments into whole XML members, the fixture zips a map of member name to bytes
 * into its folder, and the file goes through LoadFile like any other document. The result comes
 * back as a document, which can be flattened to text for comparison.
 */
#pragma once
// What the OpenDocument reader tests share: packages made here, member by member, and read
// through the loading door.

#include "core/ConstTables.h"
#include "core/Zip.h"
#include "tests/engine/DocumentDump.h"
#include "tests/engine/LoadTestSupport.h"

#include <map>
#include <string>

namespace vel::test {

using TOdtParts = std::map<std::string, std::string>;

// Fragments may use these prefixes freely; one that needs another prefix must declare it itself.
inline constexpr std::string_view kOdtNs =
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\"";

// content.xml of a body and its automatic styles.
inline std::string OdtContent(const std::string& body, const std::string& automatic = "",
                              const std::string& fonts = "") {
    // Fragments are pasted in unescaped, so a literal ampersand or angle bracket must already be
    // written as an entity.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-content " +
           std::string(kOdtNs) + "><office:font-face-decls>" + fonts +
           "</office:font-face-decls><office:automatic-styles>" + automatic +
           "</office:automatic-styles><office:body><office:text>" + body +
           "</office:text></office:body></office:document-content>";
}

inline std::string OdtStyles(const std::string& common, const std::string& automatic = "") {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><office:document-styles " +
           std::string(kOdtNs) + "><office:styles>" + common +
           "</office:styles><office:automatic-styles>" + automatic +
           "</office:automatic-styles></office:document-styles>";
}

class OdtTest : public LoadTest {
protected:
    // Takes the map by value, so the default added below never reaches the caller's copy. Two
    // calls with the same name in one test give the same path.
    std::string Package(TOdtParts parts, const std::string& name = "test.odt") {
        // Tests for the key, not its content: a caller's own mimetype is kept, even an empty one.
        if (!parts.count("mimetype")) parts["mimetype"] = "application/vnd.oasis.opendocument.text";
        const std::string path = (folder_ / name).string();
        TZipFile zip;
        EXPECT_TRUE(zip.Open(path));
        // The map yields names in byte order, so content.xml is written before mimetype.
        for (const auto& [member, bytes] : parts)
            EXPECT_TRUE(zip.AddBytes(bytes, member)) << member;
        EXPECT_TRUE(zip.Close());
        return path;
    }
    std::unique_ptr<TDoc> Open(const TOdtParts& parts, bool* ok = nullptr) {
        bool read = false;
        TDocOpeningOptions options;
        auto doc = LoadFile(Package(parts), dfDetect, &read, &options);
        // Without ok, a failed read fails the test; with it, the caller judges the result, so
        // refusals can be tested too.
        if (ok) {
            *ok = read;
        } else {
            EXPECT_TRUE(read) << Asked();
        }
        if (read) {
            // The load was asked to detect the format, so this checks what detection settled on.
            EXPECT_EQ(options.Format, dfODT);
        }
        return doc;
    }
    std::unique_ptr<TDoc> OpenBody(const std::string& body, const std::string& automatic = "",
                                   TOdtParts parts = {}) {
        // Replaces any content.xml already in parts.
        parts["content.xml"] = OdtContent(body, automatic);
        return Open(parts);
    }
    // The main text's paragraphs, one run dump a line.
    static std::string Text(const TDoc& doc) {
        std::string out;
        // Each paragraph ends in a newline, the last included; a count of zero gives an empty
        // string.
        for (int32_t i = 0; i < doc.StoryCounts[0]; ++i)
            out += DumpRunBuffer(doc, *doc.GetParagraph(i)) + "\n";
        return out;
    }
};

} // namespace vel::test
