// velmoran: the word processor. Until the main window exists the program reports its
// version and what it can already do.

#include <cstdio>
#include <cstring>

namespace {
const char* const kVersion = "0.1.0";

void PrintAbout() {
    std::printf("Velmoran Word Processor %s\n", kVersion);
    std::printf("The editor window is not built yet. Built so far, as libraries:\n"
                "  - the text model: paragraphs, control records, formats, selections\n"
                "  - text services: command line, languages, code pages, numbers, dates\n"
                "  - settings in an INI file or a registry file, folders, portable mode\n"
                "  - XML, ZIP, the document cipher and data-plugin files\n"
                "  - drawing and fonts with Windows-compatible metrics\n"
                "  - the document object: stories, sections, fields, lists, styles\n"
                "  - pictures: PNG, TIFF, JPEG, GIF, PCX, Targa, Photo CD, metafiles\n");
}
} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", kVersion);
            return 0;
        }
    }
    PrintAbout();
    return 0;
}
