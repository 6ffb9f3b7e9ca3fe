/*
 * Turns the command line into an exit status: help goes to stdout and returns 0, a bad option goes
 * to stderr with the usage text and returns 2, and a run returns RunApp's status.
 */
#include "app/boot/AppHost.h"
#include "app/boot/CommandLine.h"

#include <cstdio>

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = Brimora::ParseCommandLine(args);
    switch (parsed.action) {
    case Brimora::CommandLineResult::Action::Help:
        std::fputs(Brimora::Usage().c_str(), stdout);
        return 0;
    case Brimora::CommandLineResult::Action::Error:
        std::fprintf(stderr, "brimora: %s\n%s", parsed.error.c_str(), Brimora::Usage().c_str());
        return 2;
    case Brimora::CommandLineResult::Action::Run: break;
    }
    return Brimora::RunApp(parsed.options, argc > 0 ? argv[0] : "brimora");
}
