/*
 * Hands the arguments to RunStudio and returns its result as exit status.
 */
#include "tools/studio/Cli.h"

#include <string>
#include <vector>

int main(int argc, char** argv) {
    return Brimora::Studio::RunStudio(std::vector<std::string>(argv + 1, argv + argc), argc > 0 ? argv[0] : "brimora-studio");
}
