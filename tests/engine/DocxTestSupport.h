#pragma once
// What the DOCX reader tests share: small packages made here, part by part, read through the
// loading door, and a small PNG picture.

#include "core/Zip.h"
#include "tests/engine/LoadTestSupport.h"
#include "tests/engine/PngBytes.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vel::test {

// A package: parts by path; [Content_Types].xml and the package relationships are made
// from them unless given.
using TDocxParts = std::map<std::string, std::string>;

inline constexpr std::string_view kWordNs =
    "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
    "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

inline std::string DocxDocument(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><w:document " + std::string(kWordNs) +
           "><w:body>" + body + "</w:body></w:document>";
}

inline std::string DocxRelationships(const std::vector<std::string>& relationships) {
    std::string out = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
                      "relationships\">";
    for (const std::string& r : relationships)
        out += r;
    return out + "</Relationships>";
}

inline std::string DocxRelationship(const std::string& id, const std::string& type,
                                    const std::string& target, bool external = false) {
    return "<Relationship Id=\"" + id +
           "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/" + type +
           "\" Target=\"" + target + "\"" + (external ? " TargetMode=\"External\"" : "") + "/>";
}

// The content type of a part the reader finds by type, by its path.
inline std::string DocxContentTypes(const TDocxParts& parts) {
    static const std::pair<const char*, const char*> known[] = {
        {"word/document.xml", "wordprocessingml.document.main+xml"},
        {"word/styles.xml", "wordprocessingml.styles+xml"},
        {"word/numbering.xml", "wordprocessingml.numbering+xml"},
        {"word/settings.xml", "wordprocessingml.settings+xml"},
        {"word/footnotes.xml", "wordprocessingml.footnotes+xml"},
        {"word/endnotes.xml", "wordprocessingml.endnotes+xml"},
        {"word/theme/theme1.xml", "theme+xml"},
        {"docProps/app.xml", "extended-properties+xml"},
    };
    std::string out = "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
                      "package/2006/content-types\">";
    for (const auto& [path, type] : known)
        if (parts.count(path))
            out += "<Override PartName=\"/" + std::string(path) +
                   "\" ContentType=\"application/vnd.openxmlformats-officedocument." + type +
                   "\"/>";
    if (parts.count("docProps/core.xml"))
        out += "<Override PartName=\"/docProps/core.xml\" ContentType=\"application/"
               "vnd.openxmlformats-package.core-properties+xml\"/>";
    return out + "</Types>";
}

class DocxTest : public LoadTest {
protected:
    // Writes the package as a file of the test's folder and returns its path.
    std::string Package(TDocxParts parts, const std::string& name = "test.docx") {
        if (!parts.count("[Content_Types].xml"))
            parts["[Content_Types].xml"] = DocxContentTypes(parts);
        const std::string path = (folder_ / name).string();
        TZipFile zip;
        EXPECT_TRUE(zip.Open(path));
        for (const auto& [member, bytes] : parts)
            EXPECT_TRUE(zip.AddBytes(bytes, member)) << member;
        EXPECT_TRUE(zip.Close());
        return path;
    }
    // Reads the package through the door (its format detected unless given).
    std::unique_ptr<TDoc> Open(const TDocxParts& parts, bool* ok = nullptr,
                               int32_t format = dfDetect) {
        bool read = false;
        TDocOpeningOptions options;
        auto doc = LoadFile(Package(parts), format, &read, &options);
        if (ok) {
            *ok = read;
        } else {
            EXPECT_TRUE(read) << Asked();
        }
        if (read) {
            EXPECT_EQ(options.Format, dfDOCX);
        }
        return doc;
    }
    // A body alone, with more parts when given.
    std::unique_ptr<TDoc> OpenBody(const std::string& body, TDocxParts parts = {},
                                   std::vector<std::string> relationships = {}) {
        parts["word/document.xml"] = DocxDocument(body);
        if (!relationships.empty())
            parts["word/_rels/document.xml.rels"] = DocxRelationships(relationships);
        return Open(parts);
    }
    // The main text's paragraphs, one run dump a line.
    std::string Text(const TDoc& doc, int32_t story = 0) {
        int32_t first = 0;
        for (int32_t s = 0; s < story; ++s)
            first += doc.StoryCounts[s];
        std::string out;
        for (int32_t i = first; i < first + doc.StoryCounts[story]; ++i)
            out += DumpRunBuffer(doc, *doc.GetParagraph(i)) + "\n";
        return out;
    }
};

} // namespace vel::test
