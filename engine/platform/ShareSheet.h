#pragma once

#include <string>
#include <vector>

namespace Engine {

// The system's share sheet: the player picks where an image goes (messenger, mail, ...).
class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    // True when the sheet was shown; what the player then did is not known.
    virtual bool ShareImage(const std::string& imagePath, const std::string& subject, const std::string& text) = 0;
};

// The desktop has no share sheet: the image opens in its default application, through
// Platform::Urls() (an exec of the desktop's opener, never a shell). Subject and text are
// dropped.
class DesktopShareSheet final : public ShareSheet {
public:
    bool ShareImage(const std::string& imagePath, const std::string& subject, const std::string& text) override;
};

// "file://" followed by the absolute, normalised form of path, every byte other than
// letters, digits, "-._~" and "/" percent-encoded.
std::string FileUrlFromPath(const std::string& path);

struct ShareRequest {
    std::string imagePath;
    std::string subject;
    std::string text;
};

class FakeShareSheet final : public ShareSheet {
public:
    bool result = true;
    std::vector<ShareRequest> shared;

    bool ShareImage(const std::string& imagePath, const std::string& subject, const std::string& text) override {
        shared.push_back({imagePath, subject, text});
        return result;
    }
};

} // namespace Engine
