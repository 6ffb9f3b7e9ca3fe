#pragma once

#include "support/RuntimeFixture.h"
#include "support/TestSettings.h"

#include "app/boot/AppComponents.h"
#include "app/core/DefineUtility.h"
#include "app/core/EventMgr.h"
#include "app/core/GameMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/picture/LevelPackage.h"
#include "engine/assets/Zip.h"
#include "engine/platform/AtomicFile.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace TestSupport {

// A runtime with the app's platform services faked: a fresh data directory and assets
// directory per test, test deployment settings, a fake device and in-memory preferences.
class AppFixture : public RuntimeFixture {
protected:
    AppFixture() {
        root = std::filesystem::temp_directory_path() /
               ("brimora-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(DataDir());
        std::filesystem::create_directories(AssetsDir());
        Engine::Platform::SetPaths({DataDir(), AssetsDir()});
        auto fake = std::make_unique<Engine::FakeDeviceInfo>();
        device = fake.get();
        Engine::Platform::SetDevice(std::move(fake));
        auto store = std::make_unique<Engine::MemoryPreferenceStore>();
        prefs = store.get();
        Engine::Platform::SetPrefs(std::move(store));
        setenv("SDL_AUDIODRIVER", "dummy", 0); // sounds play into nothing, whatever the machine has
        // Nothing a test does may reach the user's pictures folder, share sheet or reminders.
        Engine::Platform::SetGallery(std::make_unique<Engine::FakeGallery>());
        Engine::Platform::SetShare(std::make_unique<Engine::FakeShareSheet>());
        Engine::Platform::SetNotifications(std::make_unique<Engine::FakeLocalNotifications>());
        Brimora::Utility::DefineUtility::SetSettings(Settings("file://" + (root / "server").string()));
        Brimora::Module::EventMgr::Instance()->Init();
        Brimora::RegisterComponents();
    }
    void TearDown() override {
        RuntimeFixture::TearDown();
        std::filesystem::remove_all(root);
    }

    static Brimora::Utility::DeploymentSettings Settings(const std::string& server) { return TestSettings(server); }

    // The player archive of this test's data directory, loaded.
    static Brimora::Module::PlayerMgr& LoadPlayer() {
        Brimora::Module::PlayerMgr& p = *Brimora::Module::PlayerMgr::Instance();
        p.archiveDir = Brimora::Module::GameMgr::Instance()->GameProgressDir();
        p.packageColour = Brimora::GamePlay::PackageColour; // as the boot scene sets it
        p.LoadAllArchive();
        return p;
    }

    std::string DataDir() const { return (root / "data").string(); }
    std::string AssetsDir() const { return (root / "assets").string(); }
    std::string ServerDir() const { return (root / "server").string(); }

    static void Write(const std::string& path, const std::string& text) { ASSERT_TRUE(Engine::WriteFileAtomic(path, text)); }

    // An asset archive in the assets directory from name -> text.
    void WriteArchive(const std::string& name, const std::vector<Engine::Zip::Entry>& entries) {
        ASSERT_TRUE(Engine::Zip::Write(AssetsDir() + "/" + name, entries));
    }

    // Runs frames until the condition holds; real I/O (files, loopback servers) may need
    // wall time, so this also gives up after a wall-clock limit.
    bool RunUntil(const std::function<bool()>& condition, double wallSeconds = 10) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(wallSeconds);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            Frames(1);
        }
        return true;
    }

    std::filesystem::path root;
    Engine::FakeDeviceInfo* device = nullptr;
    Engine::MemoryPreferenceStore* prefs = nullptr;
};

} // namespace TestSupport
