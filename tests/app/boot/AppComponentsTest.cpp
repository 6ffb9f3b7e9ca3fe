/*
 * Checks the widgets that templates name by type, both as registered types and as bound parts of a
 * tree. Most tests turn JSON into a node tree through the fixture's template context, then clone
 * it, pool it in a scroller or attach it to the active scene and run frames. The last two tests
 * copy shipped archives into the fixture's asset folder first and go through ObjectMgr instead.
 * Bindings are compared by pointer, because a copy has nodes of the same names as its template.
 */
#include "support/AppFixture.h"
#include "support/TreeShape.h"

#include "app/boot/AppComponents.h"
#include "app/boot/AppHost.h"
#include "app/core/LocaleMgr.h"
#include "app/ui/ObjectMgr.h"
#include "app/ui/MessageDialogs.h"
#include "app/widgets/AnimatedWidgets.h"
#include "app/widgets/LinkHelper.h"
#include "app/widgets/MultiSelector.h"
#include "app/widgets/TriggerWidgets.h"
#include "engine/assets/AssetArchive.h"
#include "engine/assets/Template.h"
#include "engine/core/ComponentTypes.h"
#include "engine/gfx/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RecycledScroller.h"

#include <filesystem>
#include <initializer_list>
#include <typeinfo>

using namespace Brimora;

namespace {

// A list cell carrying the widgets a library cell is made of.
const char* CellJson = R"({"name": "Cell", "active": false, "rect": {"size": [300, 100]},
  "components": [{"type": "Image"}, {"type": "TriggerCtrl", "onObj": "On", "offObj": "Off", "isTrigger": true},
                 {"type": "MultiSelector", "childs": ["A", "B"], "curIndex": 1}],
  "children": [
    {"name": "On"}, {"name": "Off"},
    {"name": "Gif", "components": [{"type": "Image"}, {"type": "GifCtrl", "FPS": 12, "Loop": true, "SpriteFrames": ["f0", "f1"]}]},
    {"name": "Label", "components": [{"type": "Text", "text": "<link=\"https://example.org\">terms</link>"}, {"type": "LinkHelper"},
                                     {"type": "TextPunchCtrl", "descText": "", "targetScale": 0.5}]},
    {"name": "A", "components": [{"type": "MultiSelectorCell", "checkMark": "Check", "index": 0}], "children": [{"name": "Check"}]},
    {"name": "B", "components": [{"type": "MultiSelectorCell", "checkMark": "Check", "index": 1}], "children": [{"name": "Check"}]}
  ]})";

// Adds nothing to the base; it gives the scroller a concrete view type that can be declared, added
// to a template root and cloned with it.
struct Cell final : Engine::RecycledCellView {};

// Four rows of 100 units make 400, the height the test gives its list. It is a component of the
// list node, so the tree owns it while the scroller uses it as its data source.
class Rows final : public Engine::Component, public Engine::IRecycledScrollerDataSource {
public:
    // Must be set before ReloadData, since GetCellView dereferences it without a check. It points
    // into a tree that the test itself holds outside the scene.
    Engine::Ref<Cell> cellTemplate;
    int GetNumberOfCells(Engine::RecycledScroller&) override { return 4; }
    float GetCellSize(Engine::RecycledScroller&, int) override { return 100; }
    // The row index is ignored, so all rows come from the one template.
    Engine::RecycledCellView* GetCellView(Engine::RecycledScroller& s, int) override { return s.GetCellView(*cellTemplate); }
};

class AppComponentsTest : public TestSupport::AppFixture {
protected:
    // The fixture is built anew for each test, so Declare runs repeatedly with the same type and
    // name.
    AppComponentsTest() {
        Engine::ComponentTypes::Instance().Declare<Cell>("AppComponentsTestCell");
        frame = Engine::Texture::Create(1, 1);
        // Any texture name yields the same 1x1 texture, so frames such as f0 and f1 resolve
        // without asset files.
        ctx.texture = [this](const std::string&) { return frame; };
    }
    // Returns null after recording a parse failure, leaving the test to stop on its own assertion.
    // EXPECT is used because a fatal ASSERT can't stand in a function that returns a value.
    std::unique_ptr<Engine::Node> Instance(const char* json) {
        auto t = Engine::Template::Parse(json, "T");
        EXPECT_TRUE(t) << t.ErrorMessage();
        return t ? t->Instantiate(ctx) : nullptr;
    }
    std::shared_ptr<Engine::Texture> frame;
    Engine::TemplateContext ctx;
};

} // namespace

TEST_F(AppComponentsTest, EveryTypeATemplateCanNameCanBeCopied) {
    // No properties and no texture or template lookups: each type has to be creatable from its
    // defaults alone.
    const Engine::TemplateContext none;
    const nlohmann::json empty = nlohmann::json::object();
    const auto names = Engine::ComponentTypes::Instance().Names();
    // The loop below only sees names that are registered, so a type that was never declared would
    // go unnoticed without this list.
    for (const char* expected : {"GifCtrl", "TriggerCtrl", "MultiSelector", "LinkHelper", "UIConfirmDialogCtrl", "UIWarningDialogCtrl",
                                 "UIPopBannerCtrl", "PaletteCellView", "DrawEffect", "Locale", "ScrollRectNested", "Image"})
        EXPECT_NE(std::find(names.begin(), names.end(), expected), names.end()) << expected << " is not declared";
    for (const std::string& name : names) {
        auto node = Engine::Node::Create("N");
        node->ReplaceTransform<Engine::RectTransform>();
        auto component = Engine::ComponentTypes::Instance().Create(name, Engine::TemplateProps(empty, none));
        ASSERT_NE(component, nullptr) << name;
        const Engine::Component& original = *node->AddComponent(std::move(component));
        auto copy = node->Clone();
        ASSERT_NE(copy, nullptr) << name;
        // Exactly one component: the clone neither dropped it nor added a second.
        ASSERT_EQ(copy->Components().size(), 1u) << name;
        const Engine::Component& copied = *copy->Components()[0];
        // typeid on a reference gives the dynamic type, so a copy made as a base class fails here.
        EXPECT_EQ(typeid(copied), typeid(original)) << name;
    }
}

TEST_F(AppComponentsTest, PooledCellsKeepEveryWidgetOfTheirTemplateBoundToTheirOwnTree) {
    Engine::Node* canvas = ActiveScene().CreateNode("Canvas");
    canvas->ReplaceTransform<Engine::RectTransform>();
    canvas->AddComponent<Engine::Canvas>();
    // Stays outside the scene in this local pointer, and so remains available for comparison until
    // the test ends.
    auto cellTree = Instance(CellJson);
    ASSERT_NE(cellTree, nullptr);
    auto* cellTemplate = cellTree->AddComponent<Cell>();
    const Engine::Node& templateNode = *cellTree;
    auto list = Instance(R"({"name": "List", "rect": {"size": [300, 400]},
        "components": [{"type": "ScrollRect", "horizontal": false}, {"type": "RecycledScroller"}]})");
    // The canvas takes ownership here; the returned pointer is used from now on, as list has been
    // moved from.
    Engine::Node* listNode = canvas->AddChild(std::move(list));
    auto* rows = listNode->AddComponent<Rows>();
    rows->cellTemplate = cellTemplate;
    auto* scroller = listNode->GetComponent<Engine::RecycledScroller>();
    scroller->SetDataSource(rows);
    scroller->ReloadData();
    Frames(1);

    // Without a first cell the index range could be empty, and the loop would pass having checked
    // nothing.
    ASSERT_NE(scroller->GetCellViewAtDataIndex(0), nullptr);
    // EndDataIndex is itself a shown row, hence the inclusive bound.
    for (int i = scroller->StartDataIndex(); i <= scroller->EndDataIndex(); ++i) {
        Engine::Node& cell = scroller->GetCellViewAtDataIndex(i)->GetNode();
        // Fatal, because the lines below dereference what Find and GetComponent return without
        // checking.
        ASSERT_TRUE(TestSupport::SameShape(templateNode, cell)) << "cell " << i;
        auto* trigger = cell.GetComponent<UI::TriggerCtrl>();
        EXPECT_EQ(trigger->onObj.Get(), cell.Find("On")) << "bound in the cell, not in the template";
        // The template sets isTrigger to true, which shows onObj and hides offObj.
        EXPECT_TRUE(cell.Find("On")->ActiveSelf());
        EXPECT_FALSE(cell.Find("Off")->ActiveSelf());
        auto* gif = cell.Find("Gif")->GetComponent<UI::GifCtrl>();
        EXPECT_FLOAT_EQ(gif->FPS, 12);
        EXPECT_TRUE(gif->Loop);
        EXPECT_EQ(gif->FrameCount(), 2);
        auto* selector = cell.GetComponent<UI::MultiSelector>();
        ASSERT_EQ(selector->childs.size(), 2u);
        // The template lists A then B, so index 1 must be the selector cell on this cell's own B.
        EXPECT_EQ(selector->childs[1].Get(), cell.Find("B")->GetComponent<UI::MultiSelectorCell>());
        EXPECT_EQ(selector->curIndex, 1);
        auto* link = cell.Find("Label")->GetComponent<UI::LinkHelper>();
        // The label's text holds one link tag, whose quoted value becomes the link's id.
        ASSERT_EQ(link->Links().size(), 1u);
        EXPECT_EQ(link->Links()[0].id, "https://example.org");
        EXPECT_FLOAT_EQ(cell.Find("Label")->GetComponent<UI::TextPunchCtrl>()->targetScale, 0.5f);
    }
}

TEST_F(AppComponentsTest, ACopiedDialogKeepsItsAnimationAndContainer) {
    auto dialog = Instance(R"({"name": "Dialog", "components": [{"type": "UIConfirmDialogCtrl", "popupType": 2, "interval": 0.4,
        "container": "Card"}], "children": [{"name": "Card"}]})");
    ASSERT_NE(dialog, nullptr);
    auto copy = dialog->Clone();
    ASSERT_NE(copy, nullptr);
    auto* window = copy->GetComponent<UI::UIConfirmDialogCtrl>();
    ASSERT_NE(window, nullptr);
    // The template gives popupType as the number 2, which reads as Left and must survive the clone
    // along with the interval and path.
    EXPECT_EQ(window->popupType, UI::UIWindow::PopupType::Left);
    EXPECT_FLOAT_EQ(window->interval, 0.4f);
    EXPECT_EQ(window->containerPath, "Card");
}

TEST_F(AppComponentsTest, WidgetsBoundByPathReadEmptyOnceTheirWidgetIsGone) {
    auto tree = Instance(R"({"name": "Root", "components": [
        {"type": "TextPunchCtrl", "descText": "Label"}, {"type": "TextTrigger", "text": "Label"},
        {"type": "ImageTextTrigger", "selectImage": "Sel", "text": "Label"}, {"type": "ImageRotateCtrl", "loadingImage": "Sel"},
        {"type": "UITextFitter", "text": "Label"}],
      "children": [{"name": "Label", "components": [{"type": "Text", "text": "hi"}, {"type": "LinkHelper"}, {"type": "Locale", "key": "OK"}]},
                   {"name": "Sel", "components": [{"type": "Image"}, {"type": "GifCtrl", "SpriteFrames": ["f0"]}]}]})");
    ASSERT_NE(tree, nullptr);
    // Attached to the active scene so that Frames runs these widgets.
    Engine::Node* root = ActiveScene().Root().AddChild(std::move(tree));
    Frames(1);
    auto* punch = root->GetComponent<UI::TextPunchCtrl>();
    auto* textTrigger = root->GetComponent<UI::TextTrigger>();
    auto* imageTextTrigger = root->GetComponent<UI::ImageTextTrigger>();
    auto* rotate = root->GetComponent<UI::ImageRotateCtrl>();
    auto* fitter = root->GetComponent<UI::UITextFitter>();
    // All five widgets must start out bound; otherwise the empty checks after the destruction
    // would prove nothing.
    ASSERT_TRUE(punch->descText && textTrigger->text && imageTextTrigger->selectImage && rotate->loadingImage && fitter->text);

    // Label serves four of the widgets and Sel two; ImageTextTrigger uses both, so it loses both
    // its bindings.
    Engine::Object::Destroy(root->Find("Label"));
    Engine::Object::Destroy(root->Find("Sel"));
    Frames(2); // they run a frame without their widgets
    EXPECT_FALSE(punch->descText);
    EXPECT_FALSE(textTrigger->text);
    EXPECT_FALSE(imageTextTrigger->selectImage);
    EXPECT_FALSE(imageTextTrigger->text);
    EXPECT_FALSE(rotate->loadingImage);
    EXPECT_FALSE(fitter->text);
    // No expectation follows: the calls only have to return normally with their widgets gone.
    textTrigger->On();
    imageTextTrigger->Off();
}

TEST_F(AppComponentsTest, TheShippedConfirmAndWarningDialogsShareOneCard) {
    // The archives go in before Init. copy_file throws if the target already exists, so this
    // relies on the fixture's folder not holding them yet.
    std::filesystem::copy_file(FindAssetsDir("") + "/pure.assetbundle", AssetsDir() + "/pure.assetbundle");
    std::filesystem::copy_file(FindAssetsDir("") + "/roke.assetbundle", AssetsDir() + "/roke.assetbundle");
    Module::LocaleMgr::Instance()->Init();
    Module::ObjectMgr::Instance()->Init();
    Engine::Node* layer = ActiveScene().CreateNode("Layer");
    layer->ReplaceTransform<Engine::RectTransform>();
    layer->AddComponent<Engine::Canvas>();
    // Starts after both Init calls, so the check below concerns what showing the dialogs logs.
    Engine::LogCapture log;
    auto* confirm = Module::ObjectMgr::Instance()->ShowConfirmDialog(layer, "DELETE", "DELETE_WARNING", [] {});
    auto* warning = Module::ObjectMgr::Instance()->ShowWarningDialog(layer, "offline", false);
    ASSERT_NE(confirm, nullptr);
    ASSERT_NE(warning, nullptr);
    EXPECT_FALSE(log.Contains(Engine::LogLevel::Error, "")) << "every widget is bound";
    // The element type is spelled out so that both pointers are taken as the base UIWindow.
    for (UI::UIWindow* w : std::initializer_list<UI::UIWindow*>{confirm, warning}) {
        Engine::Node& n = w->GetNode();
        EXPECT_NE(n.GetComponent<Engine::Image>(), nullptr) << n.Name() << ": the card's backdrop";
        // Panel is looked up through Container, so this also ensures that the container compared
        // below exists.
        ASSERT_NE(n.Find("Container/Panel"), nullptr) << n.Name();
        EXPECT_NE(n.Find("Container/Shadow"), nullptr) << n.Name();
        EXPECT_EQ(w->container.Get(), n.Find("Container"));
    }
    EXPECT_NE(confirm->titleText, nullptr);
    EXPECT_NE(warning->okBtn, nullptr);
    EXPECT_NE(Engine::RectTransform::Of(*confirm->container)->sizeDelta, Engine::RectTransform::Of(*warning->container)->sizeDelta)
        << "each dialog sizes the card for itself";
}

// A key no field reads is a typo whose default shows instead; the shipped templates have
// none, and every window registered for the factory ships its template.
TEST_F(AppComponentsTest, TheShippedTemplatesAreReadWholeAndHoldEveryRegisteredWindow) {
    std::filesystem::copy_file(FindAssetsDir("") + "/pure.assetbundle", AssetsDir() + "/pure.assetbundle");
    Module::ObjectMgr& ui = *Module::ObjectMgr::Instance();
    ui.Init();
    // Opened separately just to list the entries; the objects themselves are created through
    // ObjectMgr.
    auto archive = Engine::AssetArchive::Open(AssetsDir() + "/pure.assetbundle");
    ASSERT_TRUE(archive);
    int templates = 0;
    for (const std::string& entry : (*archive)->EntryNames()) {
        if (!entry.ends_with(".json"))
            continue;
        ++templates;
        // A new capture for each entry keeps one template's messages from being counted against
        // the next.
        Engine::LogCapture log;
        // Drops the five characters of ".json", so an entry "Card.json" is created as "Card".
        EXPECT_NE(ui.CreateObject(entry.substr(0, entry.size() - 5)), nullptr) << entry;
        for (const auto& line : log.Lines())
            EXPECT_EQ(line.text.find("no field of"), std::string::npos) << line.text;
    }
    // A floor against an archive that lists few or no templates, where the loop would pass almost
    // unexercised: 20 fails, 21 passes.
    EXPECT_GT(templates, 20);
    // The opposite direction: the loop above starts from templates, this one from registered
    // names, and so finds a window that has no template.
    for (const std::string& name : Module::ObjectMgr::WindowNames())
        EXPECT_NE(ui.FindTemplate(name), nullptr) << name;
}
