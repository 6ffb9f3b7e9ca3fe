#pragma once

#include "engine/core/Math.h"
#include "engine/core/Result.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Brimora::Utility {

// Deployment data: where the servers are and the secrets of the content. Read from
// "settings.json" in the shipped assets, never compiled in, never logged.
struct DeploymentSettings {
    std::string PDFUrl;       // level-package server, ends with "/"
    std::string CfgUrl;       // configuration server, no trailing "/"
    std::string PrivacyUrl;
    std::string TermUrl;
    std::string CreditsUrl;   // optional: the pictures' credits page
    std::string InnerPw;      // 20 letters and digits
    std::string OutterPw;     // 16 letters and digits
    std::string RecordKey;
    std::string FeedbackMail;
    std::string PackageId;
    double RequestTimeoutSeconds = 15; // optional; a server request that takes longer fails
    // Optional: further bases serving what PDFUrl and CfgUrl serve (a CDN's origin, a second
    // host), each under the same rule, asked when the one before finds no server.
    std::vector<std::string> PDFFallbackUrls;
    std::vector<std::string> CfgFallbackUrls;
};

class DefineUtility {
public:
    // Camera view sizes.
    static constexpr float CameraDisFar = 1700;
    static constexpr float CameraDisNear = 200;
    static constexpr float CameraDis1 = 1600;
    static constexpr float CameraDis2 = 1200;
    static constexpr float CameraDis3 = 800;

    static constexpr int PngBig = 400;
    static constexpr float Level2CellHeight = 480;
    static constexpr float Level3CellHeight = 320;
    static constexpr float DailyDateHeight = 500;
    static constexpr float TextCellHeight = 100;
    static constexpr int Level2CellNumber = 2;
    static constexpr int Level3CellNumber = 3;
    static constexpr float PaletteCellWidth = 120;
    static constexpr Engine::Vec2 StandardResolution{1080, 1920};
    static constexpr float SaveInterval = 60;
    static constexpr float RestartInterval = 14400;
    static constexpr float LoadingCellHeight = 500;
    static constexpr float HomeTopHeight = 400;
    static constexpr float HomePromHeight = 450;
    static constexpr float HomeTextHeight = 100;
    static constexpr float OtherCellHeight = 350;
    static constexpr float ScrollTopTime = 5;
    // A cache folder over either of its limits is emptied at boot. A package is under 1 MB
    // and a server thumbnail some tens of kilobytes: the byte limits hold the file counts of
    // those with room, and keep a cache of outsized files from filling the device.
    static constexpr int PdfCacheLimit = 200;
    static constexpr int ThumbCacheLimit = 500;
    static constexpr uint64_t PdfCacheByteLimit = uint64_t{256} << 20;
    static constexpr uint64_t ThumbCacheByteLimit = uint64_t{64} << 20;

    // Byte limits of what arrives from outside, each far above what the build's content
    // holds (a 2048-pixel package is under 1 MB, a catalogue file a few kilobytes) and small
    // enough that passing one never costs more than a few hundred megabytes. A response or
    // file over its limit is a failed request; a package over its unpacked total is not
    // unpacked.
    static constexpr size_t DataFileByteLimit = size_t{4} << 20;          // a catalogue data file as sent
    static constexpr size_t DataFileInflatedLimit = size_t{16} << 20;     // the same once inflated
    static constexpr size_t CheckFileByteLimit = size_t{64} << 10;        // a ".ck" check file
    static constexpr size_t ThumbnailByteLimit = size_t{2} << 20;         // a server thumbnail
    static constexpr size_t PackageByteLimit = size_t{64} << 20;          // an outer package
    static constexpr uint64_t PackageUnpackedLimit = uint64_t{64} << 20;  // what one package's entries declare
    static constexpr size_t FallbackUrlLimit = 8;                         // further bases per server

    // Preference keys.
    static constexpr const char* VibrateSettingKey = "vibrate";
    static constexpr const char* SoundSettingKey = "sound";
    static constexpr const char* ThemeSettingKey = "highlight";
    static constexpr const char* FillAnimationSettingKey = "fill";
    // 1 while palette colours show their patterns (for players who tell colours apart poorly).
    static constexpr const char* PatternModeSettingKey = "pattern";
    static constexpr const char* RateCountKey = "rate";
    static constexpr const char* LatestRateKey = "lastrate";
    static constexpr const char* FirstEnterLevelKey = "firstenterlevel";
    // 0 once the player has gone through or skipped the first picture's coach marks.
    static constexpr const char* CoachMarksKey = "coachmarks";

    // Asset names.
    static constexpr const char* LatestLevelKey = "latest";
    static constexpr const char* DailyLevelKey = "daily";
    static constexpr const char* ConfigBundle = "/kon.assetbundle";
    static constexpr const char* LangBundle = "/roke.assetbundle";
    static constexpr const char* PrefabBundle = "/pure.assetbundle";
    static constexpr const char* GameAsset = "ga";
    static constexpr const char* CategoryAsset = "ka";
    static constexpr const char* DailyAsset = "da";
    static constexpr const char* PromoteAsset = "pa";
    static constexpr const char* TopbarAsset = "ta";

    static constexpr const char* SettingsFileName = "settings.json";

    // Deployment settings in use (empty until loaded or set).
    static const std::string& PDFUrl() { return Settings().PDFUrl; }
    static const std::string& CfgUrl() { return Settings().CfgUrl; }
    static const std::string& PrivacyUrl() { return Settings().PrivacyUrl; }
    static const std::string& TermUrl() { return Settings().TermUrl; }
    static const std::string& CreditsUrl() { return Settings().CreditsUrl; }
    static const std::string& InnerPw() { return Settings().InnerPw; }
    static const std::string& OutterPw() { return Settings().OutterPw; }
    static const std::string& RecordKey() { return Settings().RecordKey; }

    static const DeploymentSettings& Settings();
    static void SetSettings(DeploymentSettings settings);
    // Reads and checks "<assetsDir>/settings.json"; errors name the file and the key.
    static Engine::Result<DeploymentSettings> LoadSettings(const std::string& assetsDir);
    static Engine::Result<DeploymentSettings> ParseSettings(const std::string& text, const std::string& fileName);
};

} // namespace Brimora::Utility
