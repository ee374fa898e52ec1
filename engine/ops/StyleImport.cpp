#include "engine/ops/StyleImport.h"

#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/ops/UndoSteps.h"

#include <algorithm>
#include <map>

namespace vel {

TStyleImportSource::TStyleImportSource() = default;
TStyleImportSource::TStyleImportSource(TStyleImportSource&&) noexcept = default;
TStyleImportSource& TStyleImportSource::operator=(TStyleImportSource&&) noexcept = default;
TStyleImportSource::~TStyleImportSource() = default;

namespace {

// A copy of a list of another document, owned by `doc`: its picture bullets are cloned into
// it and no level stays linked to a style of the other document.
std::unique_ptr<TAutoList> CopyListInto(const TAutoList& source, TDoc& doc) {
    auto copy = std::make_unique<TAutoList>(&doc);
    copy->Assign(source);
    for (TListLevel& level : copy->Levels) {
        if (level.PictureBullet) level.PictureBullet = doc.CloneObject(*level.PictureBullet);
        level.LinkedStyle = nullptr;
    }
    return copy;
}

void AddTagOnce(std::vector<int32_t>& list, int32_t value) {
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

} // namespace

bool ImportStylesIntoRequest(TDoc& doc, TFormatStyleListInfo& request, int32_t& current,
                             const TStyleImportChooser& choose) {
    if (!request.NewStyles || !choose) return false;
    TStyleList& sheet = *request.NewStyles;
    TImportStylesInfo info;
    info.ReplaceMode = 1;
    TStyleImportSource source;
    if (!choose(sheet, info, source) || !info.Source) return false;
    if (!sheet.ImportStyles(info, true)) return false;

    for (int32_t i : info.Added)
        if (TStyle* style = sheet.Get(i)) style->Tag = -1;
    for (int32_t i : info.Replaced)
        if (const TStyle* style = sheet.Get(i); style && style->Tag != -1)
            AddTagOnce(request.ChangedStyles, style->Tag);
    sheet.StorePositions();
    if (!info.Added.empty())
        current = info.Added.front();
    else if (!info.Replaced.empty())
        current = info.Replaced.front();

    // Lists of the source become the document's, one copy per source list.
    std::map<const TAutoList*, TAutoList*> copies;
    for (int32_t i = 0; i < sheet.Count(); ++i) {
        TStyle* style = sheet.Get(i);
        if (!style->HasList()) continue;
        const THandleLookup<TAutoList> found =
            TAutoList::ResolveFor(static_cast<THandle>(style->ParFormat[paList]), &doc);
        if (found.Own()) continue;
        if (!found.Object) {
            // A handle that names no list at all: the style comes without one.
            style->ParFormat[paList] = 0;
            continue;
        }
        TAutoList*& copy = copies[found.Object];
        if (!copy) copy = doc.AddList(CopyListInto(*found.Object, doc));
        style->ParFormat[paList] = static_cast<int32_t>(copy->Handle());
    }
    return true;
}

} // namespace vel
