/*
 * Runs the desktop app from start to exit. RunApp finds the assets and the data directory, locks
 * the latter, installs the platform services, and then either writes a time-lapse or sets up
 * drawing, registers components and scenes, and runs frames. The order matters: services are
 * installed before the runtime exists, and the renderer before the shaders are registered on it.
 * What the command line asks of the scenes travels through the shared Launch() record. An unusable
 * data directory does not stop the app, while unreadable settings or a directory already in use
 * do.
 */
#include "app/boot/AppHost.h"

#include "app/boot/AppComponents.h"
#include "app/core/AppFont.h"
#include "app/boot/SceneBuilders.h"
#include "app/colouring/ColouringShaders.h"
#include "app/colouring/PatternOverlay.h"
#include "app/core/DefineUtility.h"
#include "app/core/Scenes.h"
#include "app/images/Timelapse.h"
#include "app/import/UIImportDialogCtrl.h"
#include "engine/assets/FileRequest.h"
#include "engine/audio/Audio.h"
#include "engine/core/Log.h"
#include "engine/core/Runtime.h"
#include "engine/gfx/GlRenderer.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/net/HttpClient.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/DirectoryLock.h"
#include "engine/platform/FrameLoop.h"
#include "engine/platform/Platform.h"
#include "engine/platform/QuitSignals.h"
#include "engine/platform/SdlWindow.h"
#include "engine/platform/UrlOpener.h"
#include "engine/platform/Vibrator.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiRenderSystem.h"

#include <SDL.h>
#include <cmath>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace Brimora {

namespace fs = std::filesystem;
using Utility::DefineUtility;

namespace {

constexpr const char* AppVersion = "1.0.0";

// Only logs and leaves the text for the library to show: the path on the first line, the cause in
// brackets on the second. The caller has to switch to settings in memory itself.
void ReportUnusableDataDir(const std::string& dir, const std::string& cause) {
    Engine::Log::Error("AppHost", "cannot use the data directory " + dir + ": " + cause + "; nothing will be saved in this run");
    Launch().dataDirProblem = dir + "\n(" + cause + ")";
}

// Prepares the data directory; false when it cannot be used (the app then keeps its
// settings in memory for this run, and the library says why).
bool PrepareDataDir(const std::string& dir) {
    std::error_code ec;
    std::string cause;
    // The tests run in order and the first that fails gives the cause. A plain file in the way is
    // looked for first, so that it gets a clearer message than the one create_directories would
    // give. The write test comes last because create_directories also succeeds on a folder that
    // already exists and is read-only.
    if (fs::exists(dir, ec) && !fs::is_directory(dir, ec))
        cause = "it is a file, not a folder";
    else if (fs::create_directories(dir, ec); ec)
        cause = ec.message();
    else if (::access(dir.c_str(), W_OK) != 0)
        cause = "the folder is read-only";
    if (cause.empty())
        return true;
    ReportUnusableDataDir(dir, cause);
    return false;
}

// The aspect is the simulated device's, whatever size the window gets. Without a size from the
// command line the height is 820, or 85% of the desktop's if that is less. On a desktop 768 high
// that is 768 * 85 / 100 = 652, and the phone's 1080x1920 then gives a width of 652 * 1080 / 1920
// = 366, rounded down.
Engine::WindowConfig WindowFor(const Engine::ScreenMetrics& screen, const CommandLineOptions& options) {
    Engine::WindowConfig config{ProductName, options.windowWidth, options.windowHeight, true};
    config.aspect = float(screen.width) / float(std::max(1, screen.height));
    if (config.width <= 0 || config.height <= 0) {
        config.height = 820;
        SDL_DisplayMode mode;
        // If the desktop's size cannot be read, the height stays at 820.
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.h > 0)
            config.height = std::min(config.height, mode.h * 85 / 100);
        config.width = config.height * screen.width / std::max(1, screen.height);
    }
    return config;
}

bool WriteScreenshot(const std::string& path) {
    auto frame = Engine::Renderer::Current().LastFrame();
    // A width of 0 means that nothing was drawn, for which there is no picture to encode. The
    // caller turns false into exit status 1.
    if (frame.width == 0) {
        Engine::Log::Error("AppHost", "no frame was drawn; no screenshot");
        return false;
    }
    std::string png = Engine::EncodePng(frame.rgba.data(), frame.width, frame.height, Engine::PixelLayout::RGBA,
                                        Engine::RowOrder::TopDown);
    if (!Engine::WriteFileAtomic(path, png))
        return false;
    Engine::Log::Info("AppHost", "screenshot written to " + path);
    return true;
}

// A finished picture's time-lapse, from the command line: no window, no scene.
int WriteTimelapse(const std::string& level, const std::string& file) {
    // Each step can come back empty: the inputs, the encoded video, or the write to disk. Any of
    // these gives exit status 1, and success is logged only once the file is written.
    auto inputs = Utility::Timelapse::OfFinishedPicture(level);
    if (!inputs)
        return 1;
    auto video = Utility::Timelapse::Encode(std::move(*inputs), {});
    if (!video || !Engine::WriteFileAtomic(file, *video))
        return 1;
    Engine::Log::Info("AppHost", "time-lapse of " + level + " written to " + file);
    return 0;
}

} // namespace

std::string DefaultDataDir() {
    // A relative XDG_DATA_HOME is ignored, as it would make the data directory depend on where the
    // app was started. With no usable HOME either, the data goes into a folder under the working
    // directory.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
        return std::string(xdg) + "/brimora";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/brimora";
    return "./brimora-data";
}

std::string FindAssetsDir(const std::string& executablePath) {
    std::error_code ec;
    fs::path exe = fs::weakly_canonical(executablePath, ec);
    if (ec)
        exe = fs::path(executablePath);
    // Where /proc is available its link wins over the path passed in, which may be a bare command
    // name found through PATH and so say nothing about the folder. The path passed in is the
    // fallback.
    if (fs::path self = fs::read_symlink("/proc/self/exe", ec); !ec)
        exe = self;
    // A candidate counts only if the settings file is in it, so an unrelated folder called assets
    // is passed over. The build tree's place is tried before the installed one. An empty result
    // makes RunApp stop with an error.
    for (const fs::path& candidate : {exe.parent_path() / "assets", exe.parent_path() / ".." / "share" / "brimora" / "assets"})
        if (fs::exists(candidate / DefineUtility::SettingsFileName, ec))
            return fs::weakly_canonical(candidate, ec).string();
    return {};
}

// The values are width, height and dots per inch. Phone and Desktop have the same pixels and
// differ only in density: the diagonal of about 2203 pixels is 5.2 inches at 420 but about 23
// inches at 96.
Engine::ScreenMetrics ScreenFor(DeviceProfile device) {
    switch (device) {
    case DeviceProfile::Phone: return {1080, 1920, 420};  // a 5.2-inch phone
    case DeviceProfile::Tablet: return {1536, 2048, 264}; // a 9.7-inch tablet
    case DeviceProfile::Desktop: return {1080, 1920, 96}; // a monitor: counts as a tablet
    }
    return {};
}

int RunApp(const CommandLineOptions& options, const std::string& executablePath) {
    Engine::Log::SetLevel(options.logLevel);
    Engine::CatchQuitSignals();
#if defined(__GLIBC__)
    // Picture buffers are 16 MB each. glibc raises its mmap threshold past the size of a
    // freed block, so after the first picture closes later ones came from the heap and kept
    // their pages: 80 MB stayed resident after a session instead of 30.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif

    // A directory given on the command line is not searched for or tested here. If it holds no
    // usable settings, LoadSettings below is what stops the start.
    std::string assetsDir = options.assetsDir.empty() ? FindAssetsDir(executablePath) : options.assetsDir;
    if (assetsDir.empty()) {
        Engine::Log::Error("AppHost", "cannot find the shipped assets beside the executable; pass --assets-dir");
        return 1;
    }
    auto settings = DefineUtility::LoadSettings(assetsDir);
    if (!settings) {
        Engine::Log::Error("AppHost", settings.ErrorMessage());
        return 1;
    }
    DefineUtility::SetSettings(*settings);

    std::string dataDir = options.dataDir.empty() ? DefaultDataDir() : options.dataDir;
    bool dataDirUsable = PrepareDataDir(dataDir);
    // Two apps on one data directory would each save over the other's progress.
    std::optional<Engine::DirectoryLock> dataDirLock;
    if (dataDirUsable) {
        auto attempt = Engine::DirectoryLock::Acquire(dataDir);
        // The two ways to fail are treated differently. A directory in use by another run ends
        // this one, since its owner is saving there. A lock that cannot be made for another reason
        // only turns saving off, just as an unusable directory does.
        if (attempt.inUse) {
            const std::string message = "Brimora is already running on " + dataDir + ". Close it first, or start with another --data-dir.";
            Engine::Log::Error("AppHost", message);
            // SDL allows a simple message box before SDL_Init, which this function calls much
            // later.
            if (!options.headless)
                SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, ProductName, message.c_str(), nullptr);
            return 1;
        }
        if (!attempt.lock) {
            ReportUnusableDataDir(dataDir, attempt.error);
            dataDirUsable = false;
        }
        // Moved into the variable outside this block so that the lock is held until RunApp
        // returns, after the runtime has shut down. Left in the attempt, it would be released at
        // the closing brace.
        dataDirLock = std::move(attempt.lock);
    }

    Engine::ScreenMetrics screen = ScreenFor(options.device);
    // The data path is set even when the directory is unusable. What changes in that case is the
    // preference store, which is kept in memory, and the font loader, which gets an empty path.
    Engine::Platform::SetPaths({dataDir, assetsDir});
    std::vector<std::string> servers{settings->PDFUrl, settings->CfgUrl};
    servers.insert(servers.end(), settings->PDFFallbackUrls.begin(), settings->PDFFallbackUrls.end());
    servers.insert(servers.end(), settings->CfgFallbackUrls.begin(), settings->CfgFallbackUrls.end());
    Engine::Platform::SetDevice(std::make_unique<Engine::DesktopDeviceInfo>(Engine::DesktopDeviceConfig{
        screen, options.offline, std::move(servers), AppVersion, ProductName, settings->PackageId}));
    if (dataDirUsable)
        Engine::Platform::SetPrefs(std::make_unique<Engine::FilePreferenceStore>(dataDir + "/preferences.json"));
    else
        Engine::Platform::SetPrefs(std::make_unique<Engine::MemoryPreferenceStore>());
    Engine::Platform::SetAnalytics(std::make_unique<Engine::DesktopAnalytics>());
    Engine::Platform::SetVibrator(Engine::CreateDeviceVibrator());
    Engine::Platform::SetUrls(std::make_unique<Engine::DesktopUrlOpener>());

    // Both clocks are declared outside the runtime's block, so they are destroyed after the
    // runtime that was built on one of them. The manual clock exists only in a headless run.
    Engine::SystemClock systemClock;
    std::unique_ptr<Engine::ManualClock> manualClock;
    Engine::Clock* clock = &systemClock;
    if (options.headless) {
        auto local = systemClock.LocalNow();
        // The offset from UTC in whole minutes. Local and UTC time are read one after the other,
        // so two hours ahead may come out as 7199.999 seconds. Rounding gives 120, where cutting
        // off would give 119.
        int offsetMinutes = static_cast<int>(std::lround(local.SecondsSince(systemClock.UtcNow()) / 60.0));
        manualClock = std::make_unique<Engine::ManualClock>(local, offsetMinutes);
        clock = manualClock.get();
    }

    int status = 0;
    {
        // The block ends the runtime's life before SDL_Quit below. The runtime owns the window,
        // and an SDL window has to be destroyed while SDL is still running.
        Engine::Runtime runtime(*clock);
        // Leaves before SDL is started, so there is nothing of SDL to close on this path. The
        // services installed above are already in place for the work.
        if (!options.timelapse.empty()) {
            status = WriteTimelapse(options.level, options.timelapse);
            runtime.Shutdown();
            return status;
        }
        if (!options.headless) {
            if (SDL_Init(SDL_INIT_VIDEO) != 0) {
                Engine::Log::Error("AppHost", std::string("cannot start the video system: ") + SDL_GetError());
                return 1;
            }
            auto window = Engine::SdlWindow::Create(WindowFor(screen, options));
            if (!window) {
                Engine::Log::Error("AppHost", window.ErrorMessage());
                // From here on SDL has been started, so a failure has to end it again. The failure
                // just above comes before that point.
                SDL_Quit();
                return 1;
            }
            // The window now belongs to the runtime, and the local variable has been moved from.
            // The drop handler and the drawing surface therefore go through the returned
            // reference.
            Engine::SdlWindow& added = runtime.AddSystem(std::move(window.Value()));
            added.onDropFile = [](const std::string& file) { UI::StartImport(file); };
            if (auto gl = Engine::GlRenderer::Create(added.Surface()))
                Engine::Renderer::Install(std::move(gl.Value()));
            else
                Engine::Log::Error("AppHost", "cannot draw with OpenGL: " + gl.ErrorMessage());
        }
        // These calls act on the current renderer, so they must follow the Install above.
        // Registered earlier, the shaders would sit on the renderer that Install replaces. The
        // warm-up comes after both registrations.
        GamePlay::RegisterColouringShaders(Engine::Renderer::Current()); // the GL one, or headless the CPU one
        GamePlay::RegisterPatternShader(Engine::Renderer::Current());
        GamePlay::WarmUpColouringShaders(Engine::Renderer::Current());
        Engine::HttpClient& http = Engine::HttpClient::Instance();
        http.SetTimeoutSeconds(settings->RequestTimeoutSeconds);
        // Each server's own address and its fallbacks become one list with the primary first: a
        // primary P with fallbacks F1 and F2 gives P, F1, F2. The two servers are added
        // separately, so one never stands in for the other.
        for (auto [primary, fallbacks] : {std::pair{&settings->PDFUrl, &settings->PDFFallbackUrls},
                                          std::pair{&settings->CfgUrl, &settings->CfgFallbackUrls}}) {
            std::vector<std::string> bases{*primary};
            bases.insert(bases.end(), fallbacks->begin(), fallbacks->end());
            http.AddMirrors(std::move(bases));
        }
        if (options.headless) {
            // With no window to take a size from, the screen is set straight from the device
            // profile.
            Engine::Screen::Set(screen.width, screen.height, screen.dpi);
            Engine::FileRequest::SetWaitOnPoll(true);
            // The last argument, 0, keeps a driver already chosen in the environment.
            setenv("SDL_AUDIODRIVER", "dummy", 0); // a headless run has no one to listen
        }
        Engine::EventSystem::Instance();
        Engine::UiRenderSystem::Instance();
        AppFont font = AppFont::Load(assetsDir, dataDirUsable ? dataDir : std::string());
        if (font.Font())
            Engine::Text::SetDefaultFont(font.Font());
        // Components and scenes have to be registered before a scene is asked for, because scene
        // templates look up their component types by name.
        RegisterComponents();
        RegisterScenes(runtime);
        // Filled field by field, not replaced as a whole: dataDirProblem may already hold the
        // message from the directory checks above, and a fresh record would lose it.
        LaunchRequest& launch = Launch();
        launch.level = options.level;
        launch.autopaint = options.autopaint;
        launch.undoEvery = options.undoEvery;
        launch.zoomAt = options.zoomAt;
        launch.panel = options.panel;
        launch.category = options.category;
        launch.importFile = options.importFile;
        runtime.LoadScene(options.uiGallery ? SceneIndex::UiGallery : SceneIndex::Boot);
        // The boot scene is loaded at the end of the first frame.
        Engine::FrameStats stats;
        // A frame count of 0 runs until the app quits. The clock pointer is null in a windowed
        // run, and in a headless one it is the same clock the runtime reads. The 60 matches the
        // 1/60 s per frame promised in the usage text.
        int frames = Engine::RunFrameLoop(runtime, {options.frames, manualClock.get(), 60, options.frameStats ? &stats : nullptr});
        for (const std::string& line : stats.Report())
            Engine::Log::Info("FrameStats", line);
        if (options.frameStats) {
            const auto& ui = Engine::UiRenderSystem::Instance();
            // Skipped frames are subtracted to get those drawn: 600 frames with 450 skipped are
            // logged as 150 of 600.
            Engine::Log::Info("FrameStats", "drawn " + std::to_string(ui.FrameCount() - ui.SkippedCount()) + " of " +
                                                std::to_string(ui.FrameCount()) + " frames, " + std::to_string(ui.PartCount()) +
                                                " of them in part; the others equalled the last");
        }
        Engine::Log::Info("AppHost", "stopped after " + std::to_string(frames) + " frames");
        // Done before the runtime shuts down. A failed screenshot changes the exit status but does
        // not cut the shutdown short.
        if (!options.screenshot.empty() && !WriteScreenshot(options.screenshot))
            status = 1;
        font.Keep();
        runtime.Shutdown();
    }
    // Closed after the runtime is gone and before SDL_Quit.
    Engine::AudioDevice::Instance().Close();
    if (!options.headless)
        SDL_Quit();
    return status;
}

} // namespace Brimora
