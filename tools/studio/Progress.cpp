/*
 * Redraws a text bar in place on stderr, counting and drawing each step under one lock so that
 * concurrent callers neither lose a count nor mix their output.
 */
#include "tools/studio/Progress.h"

#include <cstdio>
#include <unistd.h>

namespace Brimora::Studio {

Progress::Progress(std::string text, int count) : label(std::move(text)), total(count), visible(isatty(fileno(stderr)) != 0) {
    if (visible)
        Draw();
}

Progress::~Progress() {
    if (visible)
        std::fputc('\n', stderr);
}

void Progress::Step() {
    std::lock_guard lock(mutex);
    ++done;
    if (visible)
        Draw();
}

void Progress::Draw() {
    constexpr int Width = 30;
    // Rounds down: 3 of 12 fills 7 of the 30 cells. A total of 0 shows a full bar.
    const int filled = total > 0 ? done * Width / total : Width;
    std::string bar(size_t(filled), '#');
    bar.resize(Width, '.');
    std::fprintf(stderr, "\r%s [%s] %d/%d", label.c_str(), bar.c_str(), done, total);
    std::fflush(stderr);
}

} // namespace Brimora::Studio
