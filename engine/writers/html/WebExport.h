#pragma once
// What one web-page export gives the HTML writer: the page's folder, the picture folder
// and the file name of every picture, the page's title, author and keywords, and its
// background. The export names the pictures before the page is written; a picture the
// writer meets without a name is named then, with the same counter. A plain save as HTML
// (no export installed) uses an export made from the options for the document's file.
//
// Picture files are only ever created inside the page's picture folder (or beside the page),
// under names made from the counter, never from document content, and never over a file
// that exists.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace vel {

class TDoc;
class TDocObject;

// The value of the background colour that means none.
inline constexpr int32_t NO_WEB_COLOR = INT32_MIN;

struct THtmlExport {
    std::string PageFolder;    // the page's folder, with its trailing "/"
    std::string PictureFolder; // relative to PageFolder: "Name_files/" or empty
    // File names relative to PageFolder by picture number; entry 0 is the background.
    std::vector<std::string> PictureNames{std::string()};
    std::unordered_map<const TDocObject*, int32_t> PictureNumbers;
    int32_t Counter = 1;
    // The clipboard's copy: names carry the tick count, pictures are linked by file URL.
    bool Clipboard = false;
    // The page's folder holds the pictures of this page only: it is emptied before the first
    // picture is written (a copy without pictures leaves it alone).
    bool EmptyFolderFirst = false;
    std::u16string Title, Author, Keywords;
    int32_t BackgroundColor = NO_WEB_COLOR; // COLORREF
    std::string BackgroundPicture;          // a file of the user's; copied as entry 0
    bool SmartColors = false;               // automatic text adapts to the background colour
};

// An export for a page file, with the background, the picture-folder option and the
// author and keywords of the options.
THtmlExport MakeWebExport(const std::string& pageFile, bool clipboard);

// The export the HTML writer works with while one is installed; nullptr otherwise.
THtmlExport* InstalledWebExport();
class TInstallWebExport {
public:
    explicit TInstallWebExport(THtmlExport& page);
    ~TInstallWebExport();
    TInstallWebExport(const TInstallWebExport&) = delete;
    TInstallWebExport& operator=(const TInstallWebExport&) = delete;

private:
    THtmlExport* previous_;
};

// Makes the folder a picture file goes into (emptying the page's folder first when the
// export asks for it); false when there is no page folder to write into or the folder cannot
// be made (a file bears its name). The folders it made are added to `made`, outermost first.
bool PreparePictureFolder(THtmlExport& page, const std::string& file,
                          std::vector<std::string>* made = nullptr);

// The next free picture name: the picture folder, "Img", (in clipboard mode the tick count,)
// the counter in six digits and the extension (the source file's in lower case for the
// background, ".jpg" for a JPEG picture, else ".png"). Names of existing files are passed
// over. The name joins the list and the picture records its number.
std::string AssignWebPictureName(THtmlExport& page, const TDocObject* picture,
                                 const std::string& sourceFile = {});
// A symbol picture's name: "symbol", the counter, ".png", in the picture folder.
std::string AssignSymbolPictureName(THtmlExport& page);
// Names the background picture, then the pictures of paragraphs first..last in order: each
// paragraph's picture bullet (each bullet once), then its pictures and objects.
void NameWebPictures(TDoc& doc, THtmlExport& page, int32_t first, int32_t last);

} // namespace vel
