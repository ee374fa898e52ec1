// velmoran: the word processor.

#include "shell/gui/ProgramMain.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    // Answered before the window system is touched, so that it works without a display.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", "0.1.0");
            return 0;
        }
    return vel::ProgramMain(argc, argv);
}
