/*
 * Exercises ObjectMgr in two roles: Init fills the texture dictionary from an archive, and Show
 * and Create build registered windows from templates in an archive. Both tests write
 * pure.assetbundle first and then use the manager. For windows, the component type is declared,
 * the window is registered under its template's name, and only then is it shown under a layer
 * node.
 */
#include "support/AppFixture.h"

#include "app/ui/ObjectMgr.h"
#include "engine/core/ComponentTypes.h"
#include "engine/core/Log.h"
#include "engine/gfx/ImageCodec.h"

using namespace Brimora;
using namespace Brimora::Module;

namespace {

// A side x side PNG of one colour, which names it.
std::string Png(int side, uint8_t shade) {
    std::vector<uint8_t> rgba(size_t(side) * size_t(side) * 4, 255);
    // Steps from pixel to pixel and sets only the first channel, red, leaving the others at 255.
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
    // Width and shade both follow from the index, so a texture stored under another's name shows
    // up. The widths are all different: 4 for 0, 41 for 1, and 26 for 6, where 222 wraps at 200.
    // The shade reaches 230 at most and fits a byte.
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
    // The damaged image and the JSON entry add nothing to the 24, and the damaged one does not
    // stop the others from loading.
    EXPECT_EQ(ObjectMgr::Instance()->textureDict.size(), 24u);
    EXPECT_EQ(ObjectMgr::Instance()->GetTexture("broken"), nullptr);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "[ObjectMgr] cannot load texture broken.png"));
}

namespace {

// A panel the factory can show by name, and a dialog whose data has an argument.
struct ProbePanel : Engine::Component {
    // Counters and not flags, so the test can tell that one showing calls SetData and Show exactly
    // once each.
    int setData = 0;
    int shown = 0;
    void SetData() { ++setData; }
    void Show() { ++shown; }
};
struct ProbeDialog : Engine::Component {
    std::string text;
    void SetData(const std::string& t) { text = t; }
    void Show() {}
};

} // namespace

TEST_F(ObjectMgrTest, RegisteredWindowsAreMadeFreshPlacedByTheirKindAndRefusedWhenAnythingIsMissing) {
    auto& types = Engine::ComponentTypes::Instance();
    types.Declare<ProbePanel>("ProbePanel");
    types.Declare<ProbeDialog>("ProbeDialog");
    ObjectMgr::RegisterWindow<ProbePanel>("ProbePanelT", Placement::Bottom);
    ObjectMgr::RegisterWindow<ProbeDialog>("ProbeDialogT");
    ObjectMgr::RegisterWindow<ProbePanel>("ProbeBareT");
    // As a local object's destructor, the clean-up also runs when a failed ASSERT leaves the test
    // early.
    struct Forget { // the registry outlives the test
        ~Forget() {
            for (const char* name : {"ProbePanelT", "ProbeDialogT", "ProbeBareT"})
                ObjectMgr::UnregisterWindow(name);
        }
    } forget;
    // The first two templates carry the component their window is registered with. ProbeBareT has
    // none, which the last refusal below needs.
    WriteArchive("pure.assetbundle", {{"ProbePanelT", R"({"name":"P","components":[{"type":"ProbePanel"}]})"},
                                      {"ProbeDialogT", R"({"name":"D","components":[{"type":"ProbeDialog"}]})"},
                                      {"ProbeBareT", R"({"name":"B"})"}});
    ObjectMgr& ui = *ObjectMgr::Instance();
    Engine::Node* layer = ActiveScene().Root().CreateChild("Layer");
    layer->CreateChild("Existing");

    Engine::Node* panel = ui.Show("ProbePanelT", layer);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(layer->Children().front().get(), panel) << "a panel goes beneath what the layer holds";
    EXPECT_EQ(panel->GetComponent<ProbePanel>()->setData, 1);
    EXPECT_EQ(panel->GetComponent<ProbePanel>()->shown, 1);
    EXPECT_NE(ui.Show("ProbePanelT", layer), panel) << "every showing is a fresh instance";

    ProbeDialog* dialog = ui.Create<ProbeDialog>("ProbeDialogT", layer);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(layer->Children().back().get(), &dialog->GetNode()) << "a dialog goes on top";

    struct Refusal {
        std::function<bool()> call;
        const char* logged;
    };
    // Four different failures: a name never registered, a dialog shown without the data it takes,
    // a type other than the registered one, and a template lacking its component.
    const Refusal refusals[] = {
        {[&] { return ui.Show("Nowhere", layer) != nullptr; }, "no window \"Nowhere\" is registered"},
        {[&] { return ui.Show("ProbeDialogT", layer) != nullptr; }, "window \"ProbeDialogT\" takes data"},
        {[&] { return ui.Create<ProbePanel>("ProbeDialogT", layer) != nullptr; }, "not the type asked for"},
        {[&] { return ui.Show("ProbeBareT", layer) != nullptr; }, "template \"ProbeBareT\" has no"},
    };
    // Counted before the refusals and compared only after a frame has run, so the check is that
    // nothing stays in the layer for good, not that nothing ever entered it.
    const size_t children = layer->Children().size();
    for (const Refusal& r : refusals) {
        Engine::LogCapture log;
        EXPECT_FALSE(r.call()) << r.logged;
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, r.logged)) << r.logged;
    }
    Frames(1);
    EXPECT_EQ(layer->Children().size(), children) << "a refused instance goes again";
}
