#pragma once

#include <mutex>
#include <string>

namespace Brimora::Studio {

// A one-line progress bar on stderr for long work, drawn only when stderr is a terminal
// (build logs and pipes stay clean). Steps may come from any thread.
class Progress {
public:
    Progress(std::string label, int total);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void Step();

private:
    void Draw();

    std::mutex mutex;
    std::string label;
    int total;
    int done = 0;
    bool visible;
};

} // namespace Brimora::Studio
