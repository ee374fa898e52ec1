/*
 * Answers questions about the installed fonts by querying fontconfig and copying what it finds
 * into plain strings and structures. The family list picks one representative file per family,
 * opens it through AcquireFace for its character sets and pitch, then adds document names that
 * lead to a metric twin. Adding or removing a private file changes the same fontconfig
 * configuration the queries read, and calls FontSetChanged so that earlier failed searches can be
 * repeated.
 */
#include "platform/gdi/FontSystem.h"

#include "platform/gdi/FontEngine.h"

#include <algorithm>
#include <map>
#include <set>

namespace vel::gdi {

namespace {

struct TTwin {
    std::string_view DocumentName;
    std::string_view Twin;
};

// Families that documents name and the free fonts built to the same metrics.
constexpr TTwin kTwins[] = {
    {"Times New Roman", "Liberation Serif"},
    {"Arial", "Liberation Sans"},
    {"Courier New", "Liberation Mono"},
    {"Calibri", "Carlito"},
    {"Cambria", "Caladea"},
};

// Holds one entry per successful AddFontResource, so a file added twice stays available until it
// has been removed twice.
std::vector<std::string> g_privateFiles;

// Returns the family fontconfig picks after its alias rules and defaults are applied. The matcher
// offers its closest font even for an unknown name, so a result does not prove that the family
// exists; callers compare it with the name they expect. The string belongs to the match and is
// copied before that is destroyed.
std::string MatchedFamily(const std::string& name) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    FcConfigSubstitute(FontConfig(), pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(FontConfig(), pattern, &result);
    std::string family;
    FcChar8* value = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch)
        family = reinterpret_cast<const char*>(value);
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return family;
}

} // namespace

bool SameFaceName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c + 32) : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The view points into a string literal, so it stays valid for the life of the program.
std::string_view MetricTwinOf(std::string_view documentName) {
    for (const auto& twin : kTwins) {
        if (SameFaceName(twin.DocumentName, documentName)) return twin.Twin;
    }
    return {};
}

std::vector<TFontFamilyInfo> EnumFontFamilies() {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects =
        FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, nullptr);
    FcFontSet* set = FcFontList(FontConfig(), pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    // Per family the face closest to regular describes it.
    struct TCandidate {
        std::string File;
        int Index = 0;
        int Distance = 1 << 30;
    };
    std::map<std::string, TCandidate> best;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcPattern* font = set->fonts[i];
        FcChar8* family = nullptr;
        FcChar8* file = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch) continue;
        if (FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) continue;
        int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        FcPatternGetInteger(font, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(font, FC_SLANT, 0, &slant);
        // Weight and slant keep their regular and roman defaults when the pattern gives no integer
        // for them. With fontconfig's scales a regular face scores 0, a regular italic 100 and an
        // upright bold 200 - 80 = 120, so the italic is preferred to the bold.
        const int distance = std::abs(weight - FC_WEIGHT_REGULAR) + slant;
        auto& candidate = best[reinterpret_cast<const char*>(family)];
        // Strictly less, so of two equally close faces the first one listed stays.
        if (distance < candidate.Distance) {
            candidate = {reinterpret_cast<const char*>(file), index, distance};
        }
    }
    if (set) FcFontSetDestroy(set);

    std::vector<TFontFamilyInfo> families;
    for (const auto& [name, candidate] : best) {
        const TFaceData* face = AcquireFace(candidate.File, candidate.Index);
        if (!face) continue;
        families.push_back({name, face->CharSets, face->PitchAndFamily, true});
    }
    for (const auto& twin : kTwins) {
        const std::string documentName(twin.DocumentName);
        if (best.count(documentName)) continue;
        auto real = std::find_if(families.begin(), families.end(),
                                 [&](const auto& f) { return f.Name == twin.Twin; });
        // The twin must be listed and also be what fontconfig really picks: "Arial" is added as a
        // copy of "Liberation Sans" only if matching "Arial" gives that family.
        if (real == families.end() || MatchedFamily(documentName) != twin.Twin) continue;
        // Copied before push_back, which may reallocate the vector and invalidate the iterator.
        TFontFamilyInfo info = *real;
        info.Name = documentName;
        families.push_back(std::move(info));
    }
    return families;
}

std::vector<std::string> InstalledFontFiles() {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_OUTLINE, FcTrue);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* set = FcFontList(FontConfig(), pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);
    // A collection file is listed once for each of its faces; the set merges these and sorts the
    // names.
    std::set<std::string> files;
    for (int i = 0; set && i < set->nfont; ++i) {
        FcChar8* file = nullptr;
        if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) == FcResultMatch)
            files.insert(reinterpret_cast<const char*>(file));
    }
    if (set) FcFontSetDestroy(set);
    return {files.begin(), files.end()};
}

bool AddFontResource(const std::string& fileName) {
    if (!FcConfigAppFontAddFile(FontConfig(), reinterpret_cast<const FcChar8*>(fileName.c_str())))
        return false;
    g_privateFiles.push_back(fileName);
    FontSetChanged();
    return true;
}

bool RemoveFontResource(const std::string& fileName) {
    auto it = std::find(g_privateFiles.begin(), g_privateFiles.end(), fileName);
    if (it == g_privateFiles.end()) return false;
    // Erased before the rebuild, so the loop below does not add it back.
    g_privateFiles.erase(it);
    // fontconfig drops application fonts only all at once; the others are added back.
    FcConfigAppFontClear(FontConfig());
    for (const auto& file : g_privateFiles)
        FcConfigAppFontAddFile(FontConfig(), reinterpret_cast<const FcChar8*>(file.c_str()));
    // Faces already opened from the file stay in the AcquireFace cache, so pointers to them remain
    // valid.
    FontSetChanged();
    return true;
}

} // namespace vel::gdi
