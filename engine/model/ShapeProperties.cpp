/*
 * Holds a picture's shape properties as a sorted list without default values, writes them as RTF
 * and reads them back. Lookup and change share one binary search, which depends on the list
 * staying sorted by id. Reading is left to the installed loader: the text is wrapped in a small
 * document, and the picture that comes out supplies the parameters. The scale and horizontal rule
 * helpers adjust values for such pictures.
 */
#include "engine/model/ShapeProperties.h"

#include "core/ConstTables.h"
#include "core/HookSlots.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"

#include <algorithm>
#include <cstdlib>

namespace vel {

// GetShapePropsRtf writes only ids named here, so a new property needs an entry, and the array
// size in the header has to follow.
const TShapePropertyName ShapePropertyNames[12] = {
    {spShapeType, "shapeType"},   {spFLockAspectRatio, "fLockAspectRatio"},
    {spFillColor, "fillColor"},   {spFFilled, "fFilled"},
    {spFLine, "fLine"},           {spPctHR, "pctHR"},
    {spAlignHR, "alignHR"},       {spDxHeightHR, "dxHeightHR"},
    {spDxWidthHR, "dxWidthHR"},   {spFStandardHR, "fStandardHR"},
    {spFNoshadeHR, "fNoshadeHR"}, {spFHorizRule, "fHorizRule"},
};

const char* ShapePropertyName(int32_t id) {
    for (const TShapePropertyName& p : ShapePropertyNames)
        if (p.Id == id) return p.Name;
    return nullptr;
}

namespace {
// Gives the first pair whose id is not below the key, which is also the place to insert; callers
// must still compare the id.
auto LowerBound(std::vector<TShapeProperty>& list, int32_t id) {
    return std::lower_bound(list.begin(), list.end(), id,
                            [](const TShapeProperty& p, int32_t key) { return p.first < key; });
}

THookSlot<TLoadRtfFromMemory> rtfLoader("SetLoadRtfFromMemory");
} // namespace

void SetLoadRtfFromMemory(TLoadRtfFromMemory loader) {
    rtfLoader = loader;
}

// Comparing the lists directly is enough because order is fixed and defaults are not stored: equal
// settings have one form.
bool TDocObjFormatParams::SameAs(const TDocObjFormatParams& other) const {
    return GoalWidth == other.GoalWidth && GoalHeight == other.GoalHeight &&
           ScaleX == other.ScaleX && ScaleY == other.ScaleY && FitToPage == other.FitToPage &&
           FitScale == other.FitScale && Properties == other.Properties;
}

// The cast only lets LowerBound be shared; nothing is written. The pointer leads into the vector,
// so a later SetProperty can invalidate it.
const int32_t* TDocObjFormatParams::FindProperty(int32_t id) const {
    auto it = LowerBound(const_cast<std::vector<TShapeProperty>&>(Properties), id);
    return it != Properties.end() && it->first == id ? &it->second : nullptr;
}

int32_t TDocObjFormatParams::GetProperty(int32_t id) const {
    const int32_t* value = FindProperty(id);
    return value ? *value : DrawingPropertyDefault(id);
}

void TDocObjFormatParams::SetProperty(int32_t id, int32_t value) {
    auto it = LowerBound(Properties, id);
    bool found = it != Properties.end() && it->first == id;
    if (value == DrawingPropertyDefault(id)) {
        if (found) Properties.erase(it);
    } else if (found) {
        it->second = value;
    } else {
        Properties.insert(it, {id, value});
    }
}

std::string TDocObjFormatParams::GetShapePropsRtf() const {
    std::string text;
    for (const auto& [id, value] : Properties)
        if (const char* name = ShapePropertyName(id))
            text += std::string("{\\sp{\\sn ") + name + "}{\\sv " + std::to_string(value) + "}}";
    return text;
}

bool ScaleToShownSize(int64_t shown, int32_t& own, int32_t& percent) {
    if (shown <= 0 || own <= 0) return false;
    // Adding half the own size rounds to the nearest percent. Own 3000 shown at 1000 gives 33
    // percent; the own size then becomes 3031, since 33 percent of 3031 is 1000 again.
    const int64_t nearest = (shown * 100 + own / 2) / own;
    if (nearest < 1 || nearest > 1000) return false;
    percent = static_cast<int32_t>(nearest);
    // The smallest own size whose product reaches the shown size: it stays below the shown
    // size plus half a twip while the percent is at most 50, and within a twip up to 100.
    // Tiny scales, where a whole percent is far off, keep the picture's own size.
    const int64_t exact = (shown * 100 + percent - 1) / percent;
    if (std::abs(exact - own) * 20 <= own) own = static_cast<int32_t>(exact);
    return true;
}

void SetHorizontalRuleDefaults(TDocObjFormatParams& params) {
    params.SetProperty(spShapeType, 1);
    // A positive height is kept; only a missing or non-positive one becomes 30.
    if (params.GetProperty(spDxHeightHR) <= 0) params.SetProperty(spDxHeightHR, 30);
    params.SetProperty(spFFilled, 1);
    params.SetProperty(spFLine, 0);
    params.SetProperty(spFStandardHR, 1);
    params.SetProperty(spFNoshadeHR, 1);
    params.SetProperty(spFHorizRule, 1);
}

// Does nothing until a loader is installed. The text lands inside a picture group, so its braces
// must balance.
void TDocObjFormatParams::ParsePicProps(std::string_view text) {
    TLoadRtfFromMemory load = rtfLoader.Get();
    if (!load) return;
    std::string rtf = "{\\rtf1\\ansi{\\pict{\\*\\picprop";
    rtf.append(text);
    rtf += "}}}";
    TDoc scratch(true);
    // Takes all parameters of the first object, goal size and scales included, not just its shape
    // properties.
    if (load(scratch, rtf) && !scratch.Objects.empty()) Assign(scratch.Objects.front()->Params);
}

} // namespace vel
