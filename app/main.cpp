// velmoran: the word processor. Until the main window exists the program reports its
// version and what it can already do.

#include <cstdio>
#include <cstring>

namespace {
const char* const kVersion = "0.1.0";

void PrintAbout() {
    std::printf("Velmoran Word Processor %s\n", kVersion);
    std::printf("The window is not built yet. Built so far:\n"
                "  - the in-memory text model: memory blocks, paragraph run buffers with\n"
                "    control records, character and paragraph formats, positions, ranges\n"
                "    and multi-range selections\n");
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
