#include "support/AppFixture.h"

#include "app/ui/ObjectMgr.h"
#include "engine/core/Log.h"
#include "engine/gfx/ImageCodec.h"

using namespace Brimora;
using namespace Brimora::Module;

namespace {

// A side x side PNG of one colour, which names it.
std::string Png(int side, uint8_t shade) {
    std::vector<uint8_t> rgba(size_t(side) * size_t(side) * 4, 255);
    for (size_t i = 0; i < rgba.size(); i += 4)
        rgba[i] = shade;
    return Engine::EncodePng(rgba.data(), side, side, Engine::PixelLayout::RGBA, Engine::RowOrder::TopDown);
}

using ObjectMgrTest = TestSupport::AppFixture;

} // namespace

// The archive's images are decoded several at a time: each must still land under its own
// name, whatever order the decodes finish in.
TEST_F(ObjectMgrTest, InitLoadsEveryImageOfTheArchiveUnderItsName) {
    std::vector<Engine::Zip::Entry> entries;
    for (int i = 0; i < 24; ++i)
        entries.push_back({"img/t" + std::to_string(i) + ".png", Png(4 + (i * 37) % 200, uint8_t(i * 10))});
    entries.push_back({"broken.png", "\x89PNG not really"});
    entries.push_back({"Dialog.json", R"({"name":"D"})"});
    WriteArchive("pure.assetbundle", entries);
    Engine::LogCapture log;
    ObjectMgr::Instance()->Init();

    for (int i = 0; i < 24; ++i) {
        SCOPED_TRACE(i);
        auto texture = ObjectMgr::Instance()->GetTexture("t" + std::to_string(i));
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->Width(), 4 + (i * 37) % 200);
        EXPECT_EQ(texture->name, "t" + std::to_string(i));
        EXPECT_EQ(texture->GetPixel32(1, 1).r, uint8_t(i * 10));
    }
    EXPECT_EQ(ObjectMgr::Instance()->textureDict.size(), 24u);
    EXPECT_EQ(ObjectMgr::Instance()->GetTexture("broken"), nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[ObjectMgr] cannot load texture broken.png"));
}
