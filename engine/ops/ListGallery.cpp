// The List Gallery, read from the options' saved copy or the built-in "LSTGAL" resource (an
// RTF list table without body text). The built-in gallery gains a bulleted list for each
// picture of the clip library's picture-bullet folder ("Images/Bullets").

#include "engine/ops/ListGallery.h"

#include "core/Memory.h"
#include "core/Settings.h"
#include "engine/model/AutoList.h"
#include "engine/model/DocObject.h"
#include "engine/model/Document.h"
#include "engine/model/StyleSheet.h"
#include "engine/readers/rtf/RtfReader.h"
#include "engine/writers/SaveContext.h"
#include "ui/ColorReduction.h"
#include "ui/Png.h"
#include "ui/Resources.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>
#include <string_view>

namespace vel {

namespace {

struct TListGallery {
    std::unique_ptr<TDoc> Document;
    std::array<std::vector<const TAutoList*>, 3> Kinds;
};

std::unique_ptr<TListGallery>& Gallery() {
    static std::unique_ptr<TListGallery> gallery;
    return gallery;
}

int32_t& DefaultIndex(int32_t kind) {
    TInternalOptions& internal = Options().Internal;
    return kind == 0 ? internal.DefBulList : kind == 1 ? internal.DefNumList : internal.DefOutlList;
}

// The gallery document read from RTF; nullptr when the text is empty or does not load.
std::unique_ptr<TListGallery> ReadGallery(std::string_view rtf) {
    if (rtf.empty()) return nullptr;
    auto gallery = std::make_unique<TListGallery>();
    gallery->Document = std::make_unique<TDoc>(true);
    if (!LoadRtfFromMemory(*gallery->Document, rtf).Ok()) return nullptr;
    return gallery;
}

std::string_view BuiltInGallery() {
    const std::span<const uint8_t> data = GetResourceData("LSTGAL", "LSTGAL");
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

constexpr int32_t kListGalleryModified = 0x200; // "LstGal_Modified"
constexpr uint8_t kDetectPictureType = 10;

// The pictures of the clip library's picture-bullet folder, in name order.
std::vector<std::string> PictureBulletFiles() {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    const std::string& library = Options().ClipLib.ClipLibraryFolder;
    if (library.empty()) return files;
    std::error_code error;
    for (fs::directory_iterator it(fs::path(library) / "Images" / "Bullets", error), end;
         !error && it != end; it.increment(error))
        if (it->is_regular_file(error)) files.push_back(it->path().string());
    std::sort(files.begin(), files.end());
    return files;
}

// The picture file as a PNG picture of the gallery document (a palette image when it has at
// most 256 colours), sized by its pixels at 96 dpi; nullptr when it is no picture.
TDocObject* LoadBulletPicture(TDoc& doc, const std::string& file) {
    TDocPicture* loaded = doc.LoadPictureFile(file, kDetectPictureType, 1);
    if (!loaded) return nullptr;
    std::unique_ptr<TBitmap> bitmap;
    TDocObjectImage& image = loaded->Image;
    image.SetUnloaded(false);
    if (const TBitmap* picture = image.Picture()) {
        bitmap = std::make_unique<TBitmap>(*picture);
    } else if (const std::string& png = image.BuildPngCache(); !png.empty()) {
        auto decoded = std::make_unique<TPNGImage>();
        decoded->LoadFromStream(
            std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(png.data()), png.size()));
        bitmap = std::move(decoded);
    }
    doc.RemoveObject(loaded);
    if (!bitmap || bitmap->Width() <= 0 || bitmap->Height() <= 0) return nullptr;
    CompactBitmapToPalette(*bitmap);
    TPNGImage encoder;
    encoder.Assign(*bitmap);
    std::string png;
    encoder.SaveToStream(png);
    auto picture = std::make_unique<TDocPicture>(&doc);
    if (png.empty() || !picture->Image.StoreToTempFile(std::span<const uint8_t>(
                           reinterpret_cast<const uint8_t*>(png.data()), png.size())))
        return nullptr;
    picture->Image.Kind = ikPng;
    picture->Params.GoalWidth = bitmap->Width() * 15; // twips of a 96-dpi pixel
    picture->Params.GoalHeight = bitmap->Height() * 15;
    TDocObject* result = picture.get();
    doc.AddObject(std::move(picture));
    return result;
}

// Each picture of the picture-bullet folder becomes a simple bulleted list, a copy of the
// gallery's first list with the picture as its bullet, placed after the last simple
// bulleted list; the label's indent grows until it holds the picture.
void AddPictureBullets(TDoc& doc) {
    const std::vector<std::string> files = PictureBulletFiles();
    if (files.empty() || doc.Lists.empty()) return;
    size_t at = 0;
    for (size_t i = 0; i + 1 < doc.Lists.size(); ++i)
        if (doc.Lists[i]->IsSingleLevel() && doc.Lists[i]->GetKind() == 0) at = i + 1;
    for (const std::string& file : files) {
        TDocObject* picture = LoadBulletPicture(doc, file);
        if (!picture) continue; // not a picture: left out without a word
        auto list = std::make_unique<TAutoList>(&doc);
        list->Assign(*doc.Lists.front());
        TListLevel& level = list->Levels[0];
        level.PictureBullet = picture;
        int32_t& first = level.ParFormat[paFirstIndent];
        int32_t& left = level.ParFormat[paLeftIndent];
        const int64_t width = picture->Params.GoalWidth;
        if (first != UNDEFINED_VALUE && left != UNDEFINED_VALUE)
            while (-int64_t{first} * 100 < width * 105) {
                first -= 90;
                left += 90;
            }
        doc.AddList(std::move(list));
        std::rotate(doc.Lists.begin() + static_cast<std::ptrdiff_t>(at), doc.Lists.end() - 1,
                    doc.Lists.end());
        ++at;
    }
    Options().Internal.InternalFlags &= ~kListGalleryModified;
}

} // namespace

void LoadListGallery(bool useDefaults) {
    std::unique_ptr<TListGallery>& gallery = Gallery();
    if (gallery) return;
    for (;;) {
        // A saved gallery that is empty or damaged gives way to the built-in one.
        if (!useDefaults) gallery = ReadGallery(Options().ListGallery);
        if (!gallery) {
            gallery = ReadGallery(BuiltInGallery());
            if (!gallery) return;
            AddPictureBullets(*gallery->Document);
        }
        for (const auto& list : gallery->Document->Lists)
            gallery->Kinds[static_cast<size_t>(list->GetKind())].push_back(list.get());
        for (int32_t kind = 0; kind < 3; ++kind) {
            int32_t& index = DefaultIndex(kind);
            if (index < 0 ||
                index >= static_cast<int32_t>(gallery->Kinds[static_cast<size_t>(kind)].size()))
                index = 0;
        }
        const bool complete = std::none_of(gallery->Kinds.begin(), gallery->Kinds.end(),
                                           [](const auto& kind) { return kind.empty(); });
        if (complete) return;
        // A gallery that lacks a kind is dropped for the built-in one, with the first list of
        // each kind as its default.
        gallery.reset();
        for (int32_t kind = 0; kind < 3; ++kind)
            DefaultIndex(kind) = 0;
        if (useDefaults) return; // the built-in gallery itself lacks a kind: none is made
        useDefaults = true;
    }
}

const std::vector<const TAutoList*>& ListGalleryKind(int32_t kind) {
    static const std::vector<const TAutoList*> none;
    const std::unique_ptr<TListGallery>& gallery = Gallery();
    if (!gallery || kind < 0 || kind > 2) return none;
    return gallery->Kinds[static_cast<size_t>(kind)];
}

const TAutoList* ListGalleryDefault(int32_t kind) {
    const std::vector<const TAutoList*>& lists = ListGalleryKind(kind);
    if (lists.empty()) return nullptr;
    const int32_t index = DefaultIndex(kind);
    return lists[static_cast<size_t>(
        index >= 0 && index < static_cast<int32_t>(lists.size()) ? index : 0)];
}

void FreeListGallery() {
    Gallery().reset();
}

namespace {

// The gallery as the options keep it ("ListGallery", written by the options saver): RTF of
// a scratch copy whose styles name the lists in gallery order, so that the writer keeps each
// list, its place and its pictures. Empty when it cannot be written.
std::string GalleryText(const TDoc& gallery) {
    TDoc scratch(true);
    scratch.Styles = std::make_unique<TStyleList>(&scratch);
    auto normal = std::make_unique<TStyle>(scratch.Styles.get());
    normal->Name = normal->DisplayName = "Normal";
    normal->BuiltInId = 0;
    normal->ParFormat = DefaultParFormat;
    scratch.Styles->Add(std::move(normal));
    int32_t n = 0;
    for (const auto& list : gallery.Lists) {
        auto copy = std::make_unique<TAutoList>(&scratch);
        copy->AssignToDoc(*list, scratch);
        const TAutoList* own = scratch.AddList(std::move(copy));
        auto style = std::make_unique<TStyle>(scratch.Styles.get());
        style->Name = style->DisplayName = "List Gallery " + std::to_string(++n);
        style->BaseStyle = 0;
        style->ParFormat = UndefinedParFormat;
        style->ParFormat[paList] = static_cast<int32_t>(own->Handle());
        style->ParFormat[paListLevel] = 0;
        scratch.Styles->Add(std::move(style));
    }
    TMemory memory;
    TDocSavingOptions options;
    options.ToMemory = true;
    options.Memory = &memory;
    options.Range = scratch.GetMainTextRange();
    options.Format = 0;
    options.Flags = sfCopy;
    if (scratch.Save(options) != 0) return {};
    return std::string(memory.View());
}

void MarkGalleryModified() {
    Options().Internal.InternalFlags |= kListGalleryModified;
    if (const TDoc* doc = ListGalleryDocument())
        if (std::string text = GalleryText(*doc); !text.empty())
            Options().ListGallery = std::move(text);
}

// The entry's place among the lists of its kind; -1 when it is not in the gallery.
int32_t KindIndex(const TAutoList* entry) {
    if (!entry) return -1;
    const std::vector<const TAutoList*>& lists = ListGalleryKind(entry->GetKind());
    const auto found = std::find(lists.begin(), lists.end(), entry);
    return found == lists.end() ? -1 : static_cast<int32_t>(found - lists.begin());
}

std::vector<std::unique_ptr<TAutoList>>::iterator DocumentPlace(const TAutoList* entry) {
    auto& lists = Gallery()->Document->Lists;
    return std::find_if(lists.begin(), lists.end(),
                        [entry](const auto& list) { return list.get() == entry; });
}

} // namespace

bool GetBuiltInLevelDefaults(std::array<TListLevel, 9>& bulleted,
                             std::array<TListLevel, 9>& numbered) {
    const std::unique_ptr<TListGallery> scratch = ReadGallery(BuiltInGallery());
    if (!scratch) return false;
    bool found = false;
    for (const auto& list : scratch->Document->Lists) {
        if (list->ListId != 65552 && list->ListId != 65551) continue;
        std::array<TListLevel, 9>& target = list->ListId == 65552 ? bulleted : numbered;
        for (size_t i = 0; i < target.size(); ++i) {
            target[i] = list->Levels[i];
            target[i].PictureBullet = nullptr;
            target[i].LinkedStyle = nullptr;
        }
        found = true;
    }
    return found;
}

TDoc* ListGalleryDocument() {
    return Gallery() ? Gallery()->Document.get() : nullptr;
}

bool ListGalleryModified() {
    return (Options().Internal.InternalFlags & kListGalleryModified) != 0;
}

const TAutoList* FindInListGallery(const TAutoList& list) {
    for (const TAutoList* entry : ListGalleryKind(list.GetKind()))
        if (entry->SameAs(list, 0)) return entry;
    return nullptr;
}

const TAutoList* AddToListGallery(const TAutoList& list) {
    std::unique_ptr<TListGallery>& gallery = Gallery();
    if (!gallery) return nullptr;
    TDoc& doc = *gallery->Document;
    auto copy = std::make_unique<TAutoList>(&doc);
    copy->AssignToDoc(list, doc);
    const int32_t kind = copy->GetKind();
    TAutoList* added = doc.AddList(std::move(copy));
    // After the last list of the same or a smaller kind.
    auto& lists = doc.Lists;
    size_t at = 0;
    for (size_t i = 0; i + 1 < lists.size(); ++i)
        if (lists[i]->GetKind() <= kind) at = i + 1;
    std::rotate(lists.begin() + static_cast<std::ptrdiff_t>(at), lists.end() - 1, lists.end());
    gallery->Kinds[static_cast<size_t>(kind)].push_back(added);
    MarkGalleryModified();
    return added;
}

void ReplaceInListGallery(const TAutoList* entry, const TAutoList& list) {
    if (KindIndex(entry) < 0 || entry->GetKind() != list.GetKind()) return;
    TAutoList& own = **DocumentPlace(entry);
    own.AssignToDoc(list, *Gallery()->Document);
    MarkGalleryModified();
}

bool IsListGalleryDefault(const TAutoList* entry) {
    return entry && ListGalleryDefault(entry->GetKind()) == entry;
}

bool DeleteFromListGallery(const TAutoList* entry) {
    const int32_t index = KindIndex(entry);
    if (index < 0 || IsListGalleryDefault(entry)) return false;
    const int32_t kind = entry->GetKind();
    std::vector<const TAutoList*>& lists = Gallery()->Kinds[static_cast<size_t>(kind)];
    lists.erase(lists.begin() + index);
    if (int32_t& def = DefaultIndex(kind); def > index) --def;
    Gallery()->Document->Lists.erase(DocumentPlace(entry));
    MarkGalleryModified();
    return true;
}

bool MoveInListGallery(const TAutoList* entry, int32_t direction) {
    const int32_t index = KindIndex(entry);
    if (index < 0 || (direction != -1 && direction != 1)) return false;
    const int32_t kind = entry->GetKind();
    std::vector<const TAutoList*>& lists = Gallery()->Kinds[static_cast<size_t>(kind)];
    const int32_t other = index + direction;
    if (other < 0 || other >= static_cast<int32_t>(lists.size())) return false;
    const TAutoList* neighbour = lists[static_cast<size_t>(other)];
    std::swap(lists[static_cast<size_t>(index)], lists[static_cast<size_t>(other)]);
    std::iter_swap(DocumentPlace(entry), DocumentPlace(neighbour));
    int32_t& def = DefaultIndex(kind);
    if (def == index)
        def = other;
    else if (def == other)
        def = index;
    MarkGalleryModified();
    return true;
}

void SetListGalleryDefault(const TAutoList* entry) {
    const int32_t index = KindIndex(entry);
    if (index < 0) return;
    DefaultIndex(entry->GetKind()) = index;
    MarkGalleryModified();
}

void RestoreListGallery() {
    Gallery().reset();
    // The next start reads the built-in gallery too.
    Options().ListGallery.clear();
    for (int32_t kind = 0; kind < 3; ++kind)
        DefaultIndex(kind) = 0;
    LoadListGallery(true);
}

} // namespace vel
