/*
 * Prepares the app's managers, player data and screen for library tests, on top of the per-test
 * directories AppFixture makes. The constructor leaves the managers initialised and the player
 * loaded; a test then calls Catalogue to fill the player's lists and BuildLayers to put the canvas
 * and its layers into the active scene. ServeThumbnail writes pictures below the directory that
 * the deployment settings name as the server. Screen size and the GameMgr fields are global, so
 * they are set again for each test.
 */
#pragma once

#include "support/AppFixture.h"
#include "support/PointerDriver.h"

#include "app/boot/AppHost.h"
#include "app/core/GameMgr.h"
#include "app/core/LocaleMgr.h"
#include "app/data/PlayerMgr.h"
#include "app/images/ImageMgr.h"
#include "app/ui/ObjectMgr.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

// The library's layers on a phone screen (or a tablet's), the shipped UI and locale
// archives, and a catalogue made here: `categories` categories of `perCategory` pictures
// named "<category><n>", every tenth one released recently, and a latest list.
class LibraryFixture : public AppFixture {
protected:
    // The pointer driver advances the runtime through this callback, so its gestures run on the
    // fixture's own frames.
    LibraryFixture() : pointer([this](int n) { Frames(n); }) {
        namespace fs = std::filesystem;
        // copy_file throws if the source is missing or the target exists; the target directory is
        // new because AppFixture has just emptied this test's root.
        for (const char* archive : {"/pure.assetbundle", "/roke.assetbundle"})
            fs::copy_file(Brimora::FindAssetsDir("") + archive, AssetsDir() + archive);
        UsePhone();
        // Tabs are measured by their texts; one font for the whole test run.
        static const auto font = Engine::Font::Load(Engine::Font::DefaultFaceFiles(Brimora::FindAssetsDir("")),
                                                    Engine::Font::DefaultFaceFiles(Brimora::FindAssetsDir(""), Engine::FontStyle::Bold));
        if (font)
            Engine::Text::SetDefaultFont(*font);
        Engine::EventSystem::Instance();
        Brimora::Module::ObjectMgr::Instance()->Init();
        Brimora::Module::LocaleMgr::Instance()->Init();
        Brimora::Module::ImageMgr::Instance()->Init();
        player = &LoadPlayer();
    }
    void TearDown() override {
        AppFixture::TearDown();
        // The screen is process-wide, so a test that called UseTablet would otherwise leave its
        // size to later tests. The isPad flag is put back by UsePhone in the next constructor.
        Engine::Screen::Set(1080, 1920, 420);
    }

    static void UsePhone() {
        Engine::Screen::Set(1080, 1920, 420);
        Brimora::Module::GameMgr::Instance()->isPad = false;
    }
    static void UseTablet() {
        Engine::Screen::Set(1536, 2048, 264);
        Brimora::Module::GameMgr::Instance()->isPad = true;
    }

    // The album layer under a width-matched canvas, the level layer and the pop-up layer
    // above it, published in GameMgr as the library scene does.
    void BuildLayers() {
        auto canvasNode = Engine::Node::Create("Canvas");
        canvasNode->ReplaceTransform<Engine::RectTransform>();
        canvasNode->AddComponent<Engine::Canvas>();
        // The scene takes ownership of the node; canvas and the layer pointers only borrow. It
        // must be set before the Layer calls below, which create their nodes as its children.
        canvas = ActiveScene().Root().AddChild(std::move(canvasNode));
        albumLayer = Layer("AlbumLayer");
        levelLayer = Layer("LevelLayer");
        popLayer = Layer("PopLayer");
        // Despite the field's name, it is the level layer that goes into galleryTrans; the album
        // layer is not published.
        Brimora::Module::GameMgr::Instance()->galleryTrans = levelLayer;
        Brimora::Module::GameMgr::Instance()->uiTrans = popLayer;
    }

    void Catalogue(int categories, int perCategory, int latest = 7) {
        using namespace Brimora::Module;
        CategoryConfig cc;
        LevelConfig latestList{"latest", {}};
        player->statArchive->flt = clock.LocalNow().AddDays(-20);
        for (int c = 0; c < categories; ++c) {
            const std::string cate = CategoryId(c);
            cc.data.push_back({cate});
            LevelConfig lc{cate, {}};
            // With 25 pictures, indexes 9 and 19 get 18; a category of fewer than ten gets none.
            for (int i = 0; i < perCategory; ++i)
                lc.data.push_back({PictureId(c, i), 0, i % 10 == 9 ? 18 : 0});
            player->GenerateAvailableLevels(lc);
            // Refreshed today already: no list is fetched again behind the test's back.
            player->dateArchive.Set(cate, clock.LocalNow());
        }
        // Deals pictures out across the categories in turn: with 3 categories and latest = 7 the
        // ids are p0x0, p1x0, p2x0, p0x1, p1x1, p2x1, p0x2. Beyond categories * perCategory the
        // ids name pictures that are in no category list.
        for (int i = 0; i < latest; ++i)
            latestList.data.push_back({PictureId(i % std::max(1, categories), i / std::max(1, categories)), 0, 0});
        player->GenerateAvailableLevels(latestList);
        player->dateArchive.Set(latestList.cid, clock.LocalNow());
        player->categoryConfig = cc;
        TopConfig top;
        // The remainder keeps the targets within the catalogue: with a single category, top_a and
        // top_b both point to cat0.
        top.data = {{"top_a", 2, CategoryId(0)}, {"top_b", 2, CategoryId(1 % categories)}, {"top_c", 3, "https://example.org/"}};
        player->topConfig = top;
        PromoteConfig prom;
        prom.data = {{CategoryId(0), 1}, {CategoryId(1 % categories), 1}, {CategoryId(2 % categories), 0}};
        player->promoteConfig = prom;
        // Comes after categoryConfig is assigned, so the count is asked of a player that already
        // has the new categories.
        GameMgr::Instance()->InitOffsetData(player->CategoryCount());
    }
    static std::string CategoryId(int c) { return "cat" + std::to_string(c); }
    static std::string PictureId(int c, int i) { return "p" + std::to_string(c) + "x" + std::to_string(i); }

    // A thumbnail the server answers for the picture: a flat square of one colour.
    void ServeThumbnail(const std::string& id, uint32_t argb = 0xFF88CCAA, int size = 8) {
        std::vector<uint8_t> rgba(size_t(size) * size_t(size) * 4);
        for (size_t p = 0; p < rgba.size(); p += 4) {
            // Reorders ARGB into RGBA bytes: the default 0xFF88CCAA becomes 88 CC AA FF.
            rgba[p] = uint8_t(argb >> 16);
            rgba[p + 1] = uint8_t(argb >> 8);
            rgba[p + 2] = uint8_t(argb);
            rgba[p + 3] = uint8_t(argb >> 24);
        }
        std::filesystem::create_directories(ServerDir() + "/levels/" + id);
        // The content is PNG although the name ends in .jpg, so the flat colour is stored without
        // loss and a reader has to go by the bytes, not the extension.
        Write(ServerDir() + "/levels/" + id + "/" + id + ".jpg",
              Engine::EncodePng(rgba.data(), size, size, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown));
    }

    Engine::Node* Layer(const char* name) {
        Engine::Node* n = canvas->CreateChild(name);
        auto& r = n->ReplaceTransform<Engine::RectTransform>();
        // Anchors on opposite corners with no extra size make the layer fill the canvas whatever
        // the screen's size.
        r.anchorMin = {0, 0};
        r.anchorMax = {1, 1};
        r.sizeDelta = {0, 0};
        return n;
    }

    Brimora::Module::PlayerMgr* player = nullptr;
    PointerDriver pointer;
    Engine::Node* canvas = nullptr;
    Engine::Node* albumLayer = nullptr;
    Engine::Node* levelLayer = nullptr;
    Engine::Node* popLayer = nullptr;
};

} // namespace TestSupport
