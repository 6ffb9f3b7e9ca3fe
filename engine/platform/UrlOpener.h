#pragma once

#include <string>
#include <vector>

namespace Engine {

// The system's handler for a URL: the browser for web pages, the mail client for "mailto:",
// the store for its own scheme.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // True when the system took the URL; whether anything showed it is not known.
    virtual bool Open(const std::string& url) = 0;
};

// SDL_OpenURL, which also serves Android (an ACTION_VIEW intent).
class DesktopUrlOpener final : public UrlOpener {
public:
    bool Open(const std::string& url) override;
};

// Records every URL it is asked to open; answers `result`.
class FakeUrlOpener final : public UrlOpener {
public:
    bool result = true;
    std::vector<std::string> opened;

    bool Open(const std::string& url) override {
        opened.push_back(url);
        return result;
    }
};

} // namespace Engine
