// The colour patterns: distinct for every pair of palette colours, and on the board in step
// with the session's fills, take-backs and selection, as the CPU renderer draws them.

#include "support/AppFixture.h"
#include "support/PictureFixture.h"

#include "app/colouring/ColouringScene.h"
#include "app/colouring/DrawCtrl.h"
#include "app/colouring/PatternOverlay.h"
#include "app/core/GameMgr.h"
#include "engine/gfx/Renderer.h"
#include "tools/studio/Package.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <filesystem>

using namespace Brimora;
using namespace Brimora::GamePlay;
using Module::GameMgr;

namespace {

// A pattern as the screen shows it: which pixels of a tile its ink covers, fine period 12 px.
constexpr int Tile = 48;
using Mask = std::array<uint64_t, Tile * Tile / 64>;

// Samples the pattern at pixel centres, hence the half, in units of the fine period, so 12 pixels
// make 1. dx and dy move the sampling window by whole pixels, as if the zone began elsewhere on
// the pattern. Coverage above half counts as ink, which turns soft edges into a plain yes or no.
Mask Rasterise(PatternStyle style, int dx, int dy) {
    constexpr float PeriodPixels = 12;
    Mask m{};
    for (int y = 0; y < Tile; ++y)
        for (int x = 0; x < Tile; ++x) {
            const Engine::Vec2 p{(float(x + dx) + 0.5f) / PeriodPixels, (float(y + dy) + 0.5f) / PeriodPixels};
            if (PatternCoverage(style, p, 1 / PeriodPixels) > 0.5f) {
                // Row by row, 64 pixels to a word: x 20, y 1 gives 68, which is bit 4 of word 1.
                const int i = y * Tile + x;
                m[size_t(i / 64)] |= uint64_t{1} << (i % 64);
            }
        }
    return m;
}

// XOR leaves a bit where just one mask has ink, so against an empty mask the count is the ink
// itself.
int Differing(const Mask& a, const Mask& b) {
    int n = 0;
    for (size_t i = 0; i < a.size(); ++i)
        n += std::popcount(a[i] ^ b[i]);
    return n;
}

TEST(PatternStyleTest, EveryPairOfPaletteColoursDiffersByItsPatternWhereverThePatternsLieAgainstEachOther) {
    static_assert(DistinctPatternCount >= 40, "pictures have up to 40 colours");
    // Zones start anywhere against the pattern: each one slid by up to a coarse period.
    constexpr int Step = 2, Reach = 24;
    // 12 by 12 offsets give 144 masks per pattern, drawn once up front because the pair loop reads
    // them again for each earlier pattern.
    std::vector<std::vector<Mask>> slid(DistinctPatternCount);
    for (int i = 0; i < DistinctPatternCount; ++i)
        for (int dy = 0; dy < Reach; dy += Step)
            for (int dx = 0; dx < Reach; dx += Step)
                slid[size_t(i)].push_back(Rasterise(PatternFor(i), dx, dy));
    for (int a = 0; a < DistinctPatternCount; ++a) {
        // The mask at offset 0, 0. Only the other pattern of a pair is slid, since what counts is
        // how the two lie relative to each other.
        const Mask& still = slid[size_t(a)].front();
        const int ink = Differing(still, Mask{});
        // A tile has 2304 pixels, so ink must cover more than 192 and fewer than 1536 of them.
        EXPECT_GT(ink, Tile * Tile / 12) << a << " shows enough ink to be seen";
        EXPECT_LT(ink, Tile * Tile * 2 / 3) << a << " leaves its colour to be seen";
        for (int b = a + 1; b < DistinctPatternCount; ++b) {
            EXPECT_FALSE(PatternFor(a) == PatternFor(b)) << a << " " << b;
            int closest = Tile * Tile;
            for (const Mask& other : slid[size_t(b)])
                closest = std::min(closest, Differing(still, other));
            // The least favourable offset decides: even there at least 230 of the 2304 pixels must
            // differ.
            EXPECT_GE(closest, Tile * Tile / 10) << "colours " << a << " and " << b;
        }
    }
    EXPECT_TRUE(PatternFor(DistinctPatternCount) == PatternFor(0)) << "later colours repeat from the first";
}

constexpr const char* Id = "pic";

class PatternOverlayTest : public TestSupport::AppFixture {
public:
    // cpu is a member, so it already exists here and can be given the pattern shader before Ink
    // draws with it. curLevel is the id under which Open writes the package.
    PatternOverlayTest() {
        LoadPlayer();
        GameMgr::Instance()->curLevel = Id;
        GameMgr::Instance()->fillAnim = false;
        RegisterPatternShader(cpu);
    }
    // GameMgr is reached through a shared instance, so a pattern mode left on could carry over
    // into the test that expects to open with patterns off.
    ~PatternOverlayTest() override {
        if (GameMgr* game = GameMgr::Instance())
            game->patternMode = false;
    }

    // Zones 1..3 in a row of 4x4 squares with one-pixel outlines: palettes 1, 2, 2.
    void Open() {
        TestSupport::ZoneMapBuilder b(16, 6);
        // The ends are exclusive: the squares cover x 1 to 4, 6 to 9 and 11 to 14, which leaves
        // columns 0, 5, 10 and 15 as outline.
        for (int i = 0; i < 3; ++i)
            b.Rect(1 + 5 * i, 1, 5 + 5 * i, 5, i + 1);
        TestSupport::GeneratedPicture pic = b.Build();
        TestSupport::AssignPalettes(pic, {{1, 1}, {2, 2}, {3, 2}});
        std::filesystem::create_directories(GameMgr::Instance()->ZipCacheDir());
        ASSERT_TRUE(Studio::WritePackage(GameMgr::Instance()->ZipCacheDir(), Id, TestSupport::EncodeFiles(pic), Settings("")));
        Start();
    }
    // Separate from Open so that a test can build the board again from the package and progress
    // already on disk. ctrl and overlay are replaced by those of the new board.
    void Start() {
        ctrl = BuildPictureBoard(ActiveScene());
        overlay = ctrl->GetNode().GetComponent<PatternOverlay>();
        ASSERT_TRUE(overlay);
        ASSERT_TRUE(RunUntil([&] { return ctrl->isInited; }));
        Frames(2);
    }

    bool Fill(int uid) {
        auto [x, y] = ctrl->drawMarkData.GetZonePoint(uid, ctrl->texHeight);
        return ctrl->DrawColor(x, y, {});
    }

    // How far each zone's middle moves from the clear colour, worst pixel, with the overlay
    // drawn eight times over its picture (a period of the pattern then spans a zone).
    std::array<int, 3> Ink() {
        // Needs a built overlay, as the texture is dereferenced. The 16 by 6 picture becomes a 128
        // by 48 frame.
        const Engine::Texture& index = *overlay->IndexTexture();
        constexpr float Zoom = 8;
        Engine::DrawList list;
        const float w = float(index.Width()) * Zoom, h = float(index.Height()) * Zoom;
        const Engine::Vec2 corners[4] = {{0, 0}, {0, h}, {w, h}, {w, 0}}, uvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
        list.AddQuad(corners, uvs, {255, 255, 255, 255}, &index, overlay->OverlayMaterial());
        // On magenta both dark and light ink show: black lowers red and blue, white raises green.
        cpu.BeginFrame(int(w), int(h), {1, 0, 1, 1});
        cpu.Draw(list);
        cpu.EndFrame();
        const Engine::Renderer::Frame f = cpu.LastFrame();
        std::array<int, 3> worst{};
        // Outlines are left out: at zoom 8 the first zone spans x 8 to 39 and the second 48 to 79.
        for (int zone = 0; zone < 3; ++zone)
            for (int y = int(1 * Zoom); y < int(5 * Zoom); ++y)
                for (int x = int((1 + 5 * zone) * Zoom); x < int((5 + 5 * zone) * Zoom); ++x) {
                    const uint8_t* p = &f.rgba[(size_t(y) * size_t(f.width) + size_t(x)) * 4];
                    // The channel that moved farthest counts: a pixel of 127, 0, 127 gives 128.
                    worst[size_t(zone)] = std::max({worst[size_t(zone)], 255 - p[0], int(p[1]), 255 - p[2]});
                }
        return worst;
    }

    Engine::NullRenderer cpu;
    Engine::Ref<DrawCtrl> ctrl;
    Engine::Ref<PatternOverlay> overlay;
};

TEST_F(PatternOverlayTest, TheBoardPatternFollowsFillsTakeBacksAndTheSelectedColour) {
    GameMgr::Instance()->patternMode = true;
    Open();
    ASSERT_TRUE(overlay->Built());
    ASSERT_EQ(ctrl->curPalettes[size_t(ctrl->curPaletteIdx)], 1);
    // The steps below change this same texture, so one reference serves them all. After the scene
    // is loaded again the new overlay has to be asked.
    const Engine::Texture& index = *overlay->IndexTexture();
    // Palette 1 is the first of the mark data, so slot 1; the outline between zones has none.
    EXPECT_EQ(index.GetPixel32(3, 3).a, 1);
    EXPECT_EQ(index.GetPixel32(8, 3).a, 2);
    EXPECT_EQ(index.GetPixel32(5, 3).a, 0);

    struct Step {
        const char* what;
        std::function<void()> act;
        std::array<const char*, 3> looks; // "bold", "faint" or "none", zone by zone
    };
    // Values between the ranges, such as 10 or 130, give a question mark, which matches no
    // expected look, so a doubtful strength fails.
    const auto look = [](int ink) { return ink >= 150 ? "bold" : ink >= 30 && ink <= 120 ? "faint" : ink <= 3 ? "none" : "?"; };
    // The order matters: the take-back needs the fill before it, and the redo needs the take-back.
    // Zone 3 shares palette 2 but is never filled, which shows that a fill changes one zone and
    // not the whole colour.
    const Step steps[] = {
        {"opened with colour 1 selected", [] {}, {"bold", "none", "none"}},
        {"colour 2 selected", [&] { Module::EventMgr::Instance()->PostMessage(Module::Msg::PaletteSelect, nullptr, Module::OneEventArgs(2)); },
         {"none", "bold", "bold"}},
        {"zone 2 filled", [&] { ASSERT_TRUE(Fill(2)); }, {"none", "faint", "bold"}},
        {"the fill taken back", [&] { ASSERT_TRUE(ctrl->Undo()); }, {"none", "bold", "bold"}},
        {"filled again", [&] { ASSERT_TRUE(ctrl->Redo()); }, {"none", "faint", "bold"}},
    };
    for (const Step& s : steps) {
        s.act();
        Frames(2);
        const auto ink = Ink();
        for (int zone = 0; zone < 3; ++zone)
            EXPECT_STREQ(look(ink[size_t(zone)]), s.looks[size_t(zone)]) << s.what << ", zone " << zone + 1 << ": " << ink[size_t(zone)];
    }
    // The flag is added to the slot number, which stays readable beneath it.
    EXPECT_EQ(index.GetPixel32(8, 3).a, 2 | FilledBit);

    // Opened again: the saved fill is there from the start.
    ASSERT_TRUE(ctrl->SaveDrawProgress());
    // Saving comes first because Start builds a new board, which can know the fill only from what
    // was stored.
    runtime->LoadScene(0);
    Frames(1);
    Start();
    ASSERT_TRUE(overlay->Built());
    EXPECT_EQ(overlay->IndexTexture()->GetPixel32(8, 3).a, 2 | FilledBit);
    // Zone 3 has the same palette but was not filled, so its slot carries no flag.
    EXPECT_EQ(overlay->IndexTexture()->GetPixel32(13, 3).a, 2);
    const auto ink = Ink();
    EXPECT_STREQ(look(ink[1]), "faint") << ink[1];
}

TEST_F(PatternOverlayTest, OffItDrawsNothingAndTheBoardKeepsNoPatternTexture) {
    // With pattern mode off the overlay component still exists, as Start asserts, but it has no
    // texture and its image node is inactive.
    Open();
    EXPECT_FALSE(overlay->IndexTexture());
    EXPECT_FALSE(overlay->image->GetNode().ActiveSelf());
    GameMgr::Instance()->patternMode = true; // switched on: shown from the next frame
    Frames(2);
    EXPECT_TRUE(overlay->image->GetNode().ActiveSelf());
    ASSERT_TRUE(overlay->Built());
}

} // namespace
