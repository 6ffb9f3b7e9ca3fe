#pragma once

// What the harnesses share: a check that aborts (so libFuzzer keeps the input) and a scratch
// folder per process. FuzzSupport.cpp loads the build's deployment settings before the first
// input.

#include "engine/gfx/Font.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace Fuzz {

inline void Check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "broken: %s\n", what);
        std::abort();
    }
}

inline const std::filesystem::path& Scratch() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("brimora-fuzz-" + std::to_string(::getpid()));
        std::filesystem::remove_all(d);
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

// Small pages and glyphs keep a restored atlas cheap; its seeds are made with the same.
inline Engine::FontOptions AtlasFontOptions() { return {16, 4, 64, 256, false}; }

} // namespace Fuzz
