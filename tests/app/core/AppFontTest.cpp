#include "app/core/AppFont.h"

#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Brimora;
namespace fs = std::filesystem;

namespace {

// Starts of the app's font on a data directory and a shipped-assets directory of their
// own; the faces are the system copies, as for a build without its font copies.
class AppFontTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(assets / "fonts");
        if (Engine::Font::DefaultFaceFiles(assets.string()).empty())
            GTEST_SKIP() << "needs the default faces (scripts/install-deps.sh)";
    }
    void TearDown() override { fs::remove_all(root); }

    AppFont Start() { return AppFont::Load(assets.string(), data.string()); }
    std::string Cached() const { return AppFont::CachedAtlasFile(data.string()); }
    static size_t AsciiSet() { return 0x7F - 0x20 + 1; } // printable ASCII and U+FFFD

    fs::path root = fs::temp_directory_path() / ("app-font-" + std::to_string(::getpid()));
    fs::path assets = root / "assets", data = root / "data";
};

} // namespace

TEST_F(AppFontTest, AStartTakesTheGlyphsEarlierRunsDrew) {
    {
        AppFont first = Start();
        ASSERT_TRUE(first.Font());
        EXPECT_EQ(first.Source(), AppFont::Atlas::Rasterised);
        EXPECT_EQ(first.Font()->GlyphCount(), AsciiSet()) << "without any atlas printable ASCII is rasterised";
        first.Font()->GetGlyph(U'Ж');
        first.Keep();
    }
    ASSERT_TRUE(fs::exists(Cached()));
    {
        AppFont second = Start();
        EXPECT_EQ(second.Source(), AppFont::Atlas::Cached);
        EXPECT_EQ(second.Font()->GlyphCount(), AsciiSet() + 1) << "the glyph the first run drew came back";
        fs::remove(Cached());
        second.Keep();
        EXPECT_FALSE(fs::exists(Cached())) << "a run that drew nothing new writes nothing";
    }
    AppFont noData = AppFont::Load(assets.string(), "");
    noData.Font()->GetGlyph(U'Ж');
    noData.Keep();
    EXPECT_FALSE(fs::exists(Cached()));
}

TEST_F(AppFontTest, TheShippedAtlasServesTheFirstStartAndADamagedCacheReadsAsMissing) {
    ASSERT_TRUE(AppFont::Bake(assets.string()));
    {
        AppFont first = Start();
        EXPECT_EQ(first.Source(), AppFont::Atlas::Shipped);
        // The same atlas as a start without the shipped one once it has drawn the boot
        // screen's title: later glyphs land alike.
        AppFont unbaked = AppFont::Load(assets.string() + "/none", "");
        EXPECT_EQ(unbaked.Source(), AppFont::Atlas::Rasterised);
        const size_t boldTitle = 6; // "Brimora", one "r"
        EXPECT_EQ(first.Font()->GlyphCount(), AsciiSet() + boldTitle);
        Engine::TextSettings title;
        title.style = Engine::FontStyle::Bold;
        unbaked.Font()->Layout(ProductName, title);
        for (AppFont* font : {&first, &unbaked})
            font->Font()->GetGlyph(U'Ж', Engine::FontStyle::Bold);
        ASSERT_EQ(first.Font()->AtlasPageCount(), unbaked.Font()->AtlasPageCount());
        const auto a = first.Font()->AtlasPage(0)->RawData(), b = unbaked.Font()->AtlasPage(0)->RawData();
        EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin(), b.end()));
    }

    // Damaged, then too large to be an atlas: both read as no cache, the shipped one is
    // used, and the run's end writes a good cache in its place.
    for (int variant = 0; variant < 2; ++variant) {
        SCOPED_TRACE(variant);
        fs::create_directories(fs::path(Cached()).parent_path());
        if (variant == 0)
            std::ofstream(Cached(), std::ios::binary) << "not an atlas, just some bytes";
        else
            fs::resize_file(Cached(), 64u << 20);
        Engine::LogCapture log;
        AppFont font = Start();
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning,
                                 variant == 0 ? "[Font] stored atlas not used: damaged" : "[AppFont] " + Cached() + " is too large"));
        EXPECT_EQ(font.Source(), AppFont::Atlas::Shipped);
        font.Keep();
        EXPECT_LT(fs::file_size(Cached()), 8u << 20);
        log.Clear();
        EXPECT_EQ(Start().Source(), AppFont::Atlas::Cached);
        EXPECT_FALSE(log.Contains(Engine::LogLevel::Warning, "")) << "the rewritten cache is taken";
    }
}
