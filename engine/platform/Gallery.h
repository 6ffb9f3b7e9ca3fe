#pragma once

#include <string>
#include <vector>

namespace Engine {

enum class GalleryPermission { NotDetermined, Granted, Denied };

// The device's photo gallery: the app saves finished pictures into an album of its own.
class Gallery {
public:
    virtual ~Gallery() = default;
    // The write permission as last known; asking does not prompt.
    virtual GalleryPermission PermissionState() = 0;
    // Shows the system prompt where there is one. The answer arrives later, through
    // PermissionState; the prompt sends the app to the background and back.
    virtual void RequestPermission() = 0;
    // Copies the image file at imagePath into the album under fileName. False on any failure.
    virtual bool SaveImage(const std::string& imagePath, const std::string& album, const std::string& fileName) = 0;
    // Where the album's images are, as the player would look for them.
    virtual std::string Where(const std::string& album) const { return album; }
};

// The desktop has no permission prompt: images go into <pictures folder>/<album>/<fileName>.
// album and fileName must be single plain path components; an existing file is never
// replaced, the copy is named "name (2).jpg", "name (3).jpg" and so on instead.
class DesktopGallery final : public Gallery {
public:
    GalleryPermission PermissionState() override { return GalleryPermission::Granted; }
    void RequestPermission() override {}
    bool SaveImage(const std::string& imagePath, const std::string& album, const std::string& fileName) override;
    std::string Where(const std::string& album) const override;

    // $XDG_PICTURES_DIR, else XDG_PICTURES_DIR of the user-dirs.dirs file in the config home,
    // else $HOME/Pictures. Only absolute paths count; empty when there is no home either.
    static std::string PicturesDir();
};

struct GallerySave {
    std::string imagePath;
    std::string album;
    std::string fileName;
};

class FakeGallery final : public Gallery {
public:
    GalleryPermission state = GalleryPermission::NotDetermined;
    // What the player answers the prompt with.
    GalleryPermission stateAfterRequest = GalleryPermission::Granted;
    int permissionRequests = 0;
    // SaveImage answers false while set.
    bool failSaves = false;
    // Every SaveImage call, failed ones included.
    std::vector<GallerySave> saves;

    GalleryPermission PermissionState() override { return state; }
    void RequestPermission() override {
        ++permissionRequests;
        state = stateAfterRequest;
    }
    bool SaveImage(const std::string& imagePath, const std::string& album, const std::string& fileName) override {
        saves.push_back({imagePath, album, fileName});
        return !failSaves;
    }
};

} // namespace Engine
