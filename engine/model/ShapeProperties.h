#pragma once
// The format parameters of a picture or object: its goal size, scales, fit-to-page state and
// the shape properties of the Office drawing format it carries (sorted by id, a property at
// its default value not stored), with their RTF text.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vel {

class TDoc;

// Shape property ids of the Office drawing format that the program reads and writes.
enum : int32_t {
    spShapeType = 1,
    spFLockAspectRatio = 120,
    spFillColor = 385,
    spFFilled = 443,
    spFLine = 508,
    spPctHR = 915,
    spAlignHR = 916,
    spDxHeightHR = 917,
    spDxWidthHR = 918,
    spFStandardHR = 946,
    spFNoshadeHR = 947,
    spFHorizRule = 948,
};

struct TShapePropertyName {
    int32_t Id;
    const char* Name; // as RTF shape properties name it
};
// The properties written back, in id order; readers keep any other id they meet as well.
extern const TShapePropertyName ShapePropertyNames[12];
// The RTF name of a written property, or nullptr.
const char* ShapePropertyName(int32_t id);

using TShapeProperty = std::pair<int32_t, int32_t>; // id, value

class TDocObjFormatParams {
public:
    int32_t GoalWidth = 0;  // twips
    int32_t GoalHeight = 0; // twips
    int32_t ScaleX = 100;   // percent
    int32_t ScaleY = 100;   // percent
    int32_t FitToPage = 0;  // the object is scaled to fit the page by layout
    int32_t FitScale = 100; // percent both ways, computed by layout while FitToPage is on
    // invariant: sorted by id, ids unique, no value equal to its property's default
    std::vector<TShapeProperty> Properties;

    bool SameAs(const TDocObjFormatParams& other) const;
    void Assign(const TDocObjFormatParams& other) { *this = other; }

    const int32_t* FindProperty(int32_t id) const;
    // The stored value, else the property's default (0x80000000 when it has none).
    int32_t GetProperty(int32_t id) const;
    // A value equal to the default removes the pair.
    void SetProperty(int32_t id, int32_t value);

    // "{\sp{\sn name}{\sv value}}" for each stored property that is written back, in id order.
    std::string GetShapePropsRtf() const;
    // Reads shape-property groups as the RTF reader reads a picture's properties and takes
    // the parameters of the picture it made; unchanged when the text yields no picture.
    void ParsePicProps(std::string_view text);
};

// A picture of its own size (twips) shown at another size (twips) along one side: the scale
// becomes the whole percent nearest to it, and the own size takes up what that rounding
// lost (unless that is more than a twentieth of it), so that the two give the shown size to
// the twip and a save writes the size the file gave. False, with nothing changed, when the
// shown size is not 1..1000 percent of the own.
bool ScaleToShownSize(int64_t shown, int32_t& own, int32_t& percent);

// Gives a horizontal line its fixed shape properties: a filled rectangle without outline,
// standard, unshaded, a horizontal rule, at least 30 twips (1.5 pt) high.
void SetHorizontalRuleDefaults(TDocObjFormatParams& params);

// The RTF reader's entry for loading a document from memory into a hidden document; it is
// installed by the readers, which live above this layer. True when the text was read.
using TLoadRtfFromMemory = bool (*)(TDoc& document, std::string_view rtf);
void SetLoadRtfFromMemory(TLoadRtfFromMemory loader);

} // namespace vel
