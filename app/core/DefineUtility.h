#pragma once

#include "engine/core/Math.h"
#include "engine/core/Result.h"

#include <string>

namespace Brimora::Utility {

// Deployment data: where the servers are and the secrets of the content. Read from
// "settings.json" in the shipped assets, never compiled in, never logged.
struct DeploymentSettings {
    std::string PDFUrl;       // level-package server, ends with "/"
    std::string CfgUrl;       // configuration server, no trailing "/"
    std::string PrivacyUrl;
    std::string TermUrl;
    std::string InnerPw;      // 20 letters and digits
    std::string OutterPw;     // 16 letters and digits
    std::string RecordKey;
    std::string FeedbackMail;
    std::string PackageId;
    double RequestTimeoutSeconds = 15; // optional; a server request that takes longer fails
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
    static constexpr int PdfCacheLimit = 200;
    static constexpr int ThumbCacheLimit = 500;

    // Preference keys.
    static constexpr const char* VibrateSettingKey = "vibrate";
    static constexpr const char* SoundSettingKey = "sound";
    static constexpr const char* ThemeSettingKey = "highlight";
    static constexpr const char* FillAnimationSettingKey = "fill";
    static constexpr const char* RateCountKey = "rate";
    static constexpr const char* LatestRateKey = "lastrate";
    static constexpr const char* FirstEnterLevelKey = "firstenterlevel";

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
