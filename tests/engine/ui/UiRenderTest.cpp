/*
 * Draws small UI scenes and checks either the pixels or the way frames reach the renderer. The
 * fixture sets the screen to 108 by 192, a tenth of the 1080 by 1920 reference layout, so a
 * reference coordinate divided by ten is a pixel. Pixel tests read through At, which runs a frame
 * and looks into the last image of the NullRenderer. The tests of skipped and partial frames
 * install a RecordingRenderer instead, which draws nothing and notes how each frame was begun. A
 * change to the scene shows only once Frames has run.
 */
#include "support/RuntimeFixture.h"

#include "engine/assets/Template.h"
#include "engine/core/Node.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/Screen.h"
#include "engine/gfx/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectMask2D.h"
#include "engine/ui/UiRenderSystem.h"

using namespace Engine;

namespace {

constexpr Color Red{1, 0, 0, 1}, Blue{0, 0, 1, 1}, Green{0, 1, 0, 1};

class UiRenderTest : public TestSupport::RuntimeFixture {
protected:
    UiRenderTest() {
        Screen::Set(108, 192);
        Renderer::Install(std::make_unique<NullRenderer>());
        UiRenderSystem::Instance();
    }
    // The screen size is shared by the whole process, so it is put back for the tests that follow,
    // whatever size a test here has set.
    void TearDown() override {
        RuntimeFixture::TearDown();
        Screen::Set(1080, 1920);
    }
    Canvas& MakeCanvas(int order = 0) {
        auto* canvas = ActiveScene().CreateNode("canvas")->AddComponent<Canvas>();
        canvas->sortingOrder = order;
        return *canvas;
    }
    // A rectangle in reference units (1080 x 1920 design space) from its bottom-left corner.
    Image& Box(Node& parent, float x, float y, float w, float h, Color c) {
        Node* n = parent.CreateChild("box");
        auto& r = n->ReplaceTransform<RectTransform>();
        // With both anchors and the pivot at the bottom-left corner, the position is the offset of
        // the box's own corner from that of its parent, and sizeDelta is its full size instead of
        // an addition to a stretched one.
        r.anchorMin = r.anchorMax = {0, 0};
        r.pivot = {0, 0};
        r.anchoredPosition = {x, y};
        r.sizeDelta = {w, h};
        auto* image = n->AddComponent<Image>();
        image->color = c;
        return *image;
    }
    // The drawn colour at a screen pixel, rows counted from the top as in a screenshot.
    Color32 PixelFromTop(int x, int y) {
        // Each probe runs a frame first, so it sees the changes made since the last one.
        Frames(1);
        auto frame = Renderer::Current().LastFrame();
        // Four bytes per pixel, row after row. Pixel (5, 186) in a frame 108 wide starts at byte
        // (186 * 108 + 5) * 4 = 80372. The coordinates are not checked and must lie within the
        // frame.
        const uint8_t* p = &frame.rgba[(size_t(y) * size_t(frame.width) + size_t(x)) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    Color32 At(float referenceX, float referenceY) { // reference units from the bottom-left
        // Reference rows count upwards and image rows downwards, so the row is taken from 191, the
        // last of 192: At(50, 50) reads pixel (5, 186). This holds only while the screen is 192
        // high.
        return PixelFromTop(int(referenceX / 10), 191 - int(referenceY / 10));
    }
};

const Color32 R32{255, 0, 0, 255}, B32{0, 0, 255, 255}, G32{0, 255, 0, 255};

} // namespace

TEST_F(UiRenderTest, ACanvasScalesTheReferenceLayoutToTheScreenAndLaterSiblingsDrawOnTop) {
    Canvas& canvas = MakeCanvas();
    Box(canvas.GetNode(), 0, 0, 1080, 1920, Red);
    Box(canvas.GetNode(), 500, 900, 200, 200, Blue);
    // The blue box covers 500 to 700 across and 900 to 1100 up, so the first probe lies clear of
    // it and the second at its centre.
    EXPECT_EQ(At(50, 50), R32);
    EXPECT_EQ(At(600, 1000), B32);
    // 108 pixels for 1080 reference units give a factor of 0.1.
    EXPECT_FLOAT_EQ(canvas.ScaleFactor(), 0.1f);
    auto frame = Renderer::Current().LastFrame();
    EXPECT_EQ(frame.width, 108);
    EXPECT_EQ(frame.height, 192);
}

TEST_F(UiRenderTest, HigherSortingOrdersDrawOverLowerOnes) {
    // The canvas meant to be on top is created first, so the order of creation alone does not
    // explain the result; the sorting order has to.
    Canvas& top = MakeCanvas(5);
    Canvas& bottom = MakeCanvas(1);
    Box(top.GetNode(), 0, 0, 540, 1920, Green);
    Box(bottom.GetNode(), 0, 0, 1080, 1920, Red);
    EXPECT_EQ(At(100, 100), G32);
    EXPECT_EQ(At(900, 100), R32);
}

TEST_F(UiRenderTest, FillsDrawOnlyTheirShare) {
    struct Case {
        Image::FillMethod method;
        // The meaning depends on the method. In these cases a horizontal fill starts at the left
        // with 0 and at the right with 1, a vertical one at the bottom with 0, and a radial one at
        // the bottom with 0 and at the top with 2.
        int origin;
        bool clockwise;
        float amount;
        std::vector<std::pair<Vec2, bool>> probes; // reference point inside the 1000x1000 box, drawn?
    } cases[] = {
        {Image::FillMethod::Horizontal, 0, true, 0.5f, {{{100, 500}, true}, {{900, 500}, false}}},
        {Image::FillMethod::Horizontal, 1, true, 0.25f, {{{100, 500}, false}, {{900, 500}, true}}},
        {Image::FillMethod::Vertical, 0, true, 0.5f, {{{500, 100}, true}, {{500, 900}, false}}},
        // a quarter clockwise from the top: the top-right quadrant
        {Image::FillMethod::Radial360, 2, true, 0.25f, {{{800, 800}, true}, {{200, 800}, false}, {{800, 200}, false}}},
        // three quarters anticlockwise from the bottom: all but the bottom-left quadrant
        {Image::FillMethod::Radial360, 0, false, 0.75f, {{{800, 200}, true}, {{800, 800}, true}, {{200, 800}, true}, {{200, 200}, false}}},
    };
    for (const auto& c : cases) {
        Canvas& canvas = MakeCanvas();
        Image& img = Box(canvas.GetNode(), 40, 460, 1000, 1000, Blue);
        img.type = Image::Type::Filled;
        img.fillMethod = c.method;
        img.fillOrigin = c.origin;
        img.fillClockwise = c.clockwise;
        img.fillAmount = c.amount;
        // Probes are relative to the box, whose corner is at (40, 460), so the point (800, 800) is
        // read at (840, 1260).
        for (auto [p, drawn] : c.probes)
            EXPECT_EQ(At(40 + p.x, 460 + p.y) == B32, drawn) << int(c.method) << " " << c.amount << " at " << p.x << "," << p.y;
        // The canvas has to go before the next case, as its box covers the same area and could
        // colour the parts that the next fill leaves out.
        Object::Destroy(&canvas.GetNode());
        Frames(1);
    }
}

TEST_F(UiRenderTest, AMaskClipsItsChildrenAndTexturesAreSampled) {
    Canvas& canvas = MakeCanvas();
    // Alpha 0 keeps the viewport itself out of sight; the mask clips by its rectangle of 500 by
    // 500, so the green child shows at (250, 250) but not at (800, 800).
    Image& viewport = Box(canvas.GetNode(), 0, 0, 500, 500, Color{1, 1, 1, 0});
    viewport.GetNode().AddComponent<RectMask2D>();
    Box(viewport.GetNode(), 0, 0, 1080, 1920, Green);
    EXPECT_EQ(At(250, 250), G32);
    EXPECT_NE(At(800, 800), G32);

    // Two texels over a box 1000 wide: the left half shows red and the right half blue, and the
    // probes at 100 and 900 fall well inside each.
    auto tex = Texture::Create(2, 1);
    tex->SetPixel32(0, 0, {255, 0, 0, 255});
    tex->SetPixel32(1, 0, {0, 0, 255, 255});
    tex->filter = FilterMode::Point;
    Image& textured = Box(canvas.GetNode(), 0, 1000, 1000, 500, Color{1, 1, 1, 1});
    textured.sprite = tex;
    EXPECT_EQ(At(100, 1200), R32);
    EXPECT_EQ(At(900, 1200), B32);
}

TEST_F(UiRenderTest, WorldCanvasesDrawThroughTheirCameraBeneathOverlays) {
    Node* camNode = ActiveScene().CreateNode("camera");
    auto* cam = camNode->AddComponent<Camera>();
    // This is half the height of the view, so 960 shows 1920 units from bottom to top.
    cam->orthographicSize = 960; // one world unit per reference unit
    auto boardNode = Node::Create("board"); // laid out before it wakes, as a template would be
    boardNode->ReplaceTransform<RectTransform>().fixedSize = Vec2{200, 200};
    auto* world = boardNode->AddComponent<Canvas>();
    world->renderMode = Canvas::RenderMode::World;
    world->worldCamera = cam;
    boardNode->AddComponent<Image>()->color = Red;
    ActiveScene().Root().AddChild(std::move(boardNode));
    // The board is 200 wide and centred at 540, so it covers 440 to 640, and the next probe at 690
    // misses it.
    EXPECT_EQ(At(540, 960), R32) << "centred under the camera";
    EXPECT_NE(At(540 + 150, 960), R32);

    camNode->GetTransform().SetLocalPosition({100, 0, 0});
    // With the camera 100 to the right the board covers 340 to 540 on screen. The probe at 390
    // lies inside now and would have missed it before.
    EXPECT_EQ(At(540 - 150, 960), R32) << "the camera moved right, the board moves left";

    Canvas& overlay = MakeCanvas();
    Box(overlay.GetNode(), 0, 0, 1080, 1920, Blue);
    // The point 440 still lies on the moved board, so blue here means that the overlay is drawn
    // above it and not merely beside it.
    EXPECT_EQ(At(540 - 100, 960), B32);
}

TEST_F(UiRenderTest, AnImagesFilterSamplesItsOwnDrawAndLeavesTheSharedTextureAlone) {
    // Black then white, stretched over a box: between the texel centres bilinear blends them.
    auto shared = Texture::Create(2, 1);
    shared->SetPixel32(0, 0, {0, 0, 0, 255});
    shared->SetPixel32(1, 0, {255, 255, 255, 255});
    shared->Apply();
    TemplateContext ctx;
    // The callback gives the same texture for any name, so both boxes sample one object and only
    // the image's own filter can set them apart.
    ctx.texture = [&](const std::string&) { return shared; };
    Canvas& canvas = MakeCanvas();
    // The template sets the filter on its image and fills the left half of the screen; the plain
    // box fills the right half and uses the texture's own filter.
    auto point = Template::Parse(R"({"name": "Point", "rect": {"anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0],
        "size": [540, 1920]}, "components": [{"type": "Image", "sprite": "s", "filter": "point"}]})",
                                 "Point");
    ASSERT_TRUE(point);
    canvas.GetNode().AddChild(point->Instantiate(ctx));
    Box(canvas.GetNode(), 540, 0, 540, 1920, {1, 1, 1, 1}).sprite = shared;

    EXPECT_EQ(shared->filter, FilterMode::Bilinear) << "other images of the texture keep its sampling";
    // 45 % across each box: texel 0 by point sampling, a blend of both by bilinear.
    const Color32 pointed = At(0.45f * 540, 900), blended = At(540 + 0.45f * 540, 900);
    EXPECT_EQ(pointed.r, 0);
    // The texel centres lie at 25 % and 75 % of the box, so 45 % is 0.4 of the way from black to
    // white, about 102 of 255. The wide bounds leave room for the probe being rounded to a pixel.
    EXPECT_GT(blended.r, 60);
    EXPECT_LT(blended.r, 160);
}

namespace {

// Records how each frame reaches the renderer: whole (none), or within a box.
class RecordingRenderer final : public Renderer {
public:
    void Blit(const Texture&, Texture&) override {}
    void BeginFrame(int, int, Color) override { frames.push_back(std::nullopt); }
    // Returning true accepts the partial frame, so it is recorded once, with its box, and not
    // again as a whole frame.
    bool BeginFrameWithin(int, int, Color, ScissorRect changed) override {
        frames.push_back(changed);
        return true;
    }
    // Counts the frames that were begun; a frame that is skipped leaves no entry.
    int Drawn() const { return int(frames.size()); }
    std::vector<std::optional<ScissorRect>> frames;
};

} // namespace

TEST_F(UiRenderTest, AFrameEqualToTheLastIsNotDrawnAndEveryVisibleChangeIsDrawn) {
    auto recording = std::make_unique<RecordingRenderer>();
    // The reference is taken before the ownership moves to the renderer slot and is good only
    // while this renderer stays installed.
    RecordingRenderer& renderer = *recording;
    Renderer::Install(std::move(recording));
    Canvas& canvas = MakeCanvas();
    Image& box = Box(canvas.GetNode(), 0, 0, 500, 500, Red);
    auto texture = Texture::Create(4, 4);
    box.sprite = texture;
    // The box gets a texture and a material of its own so that the cases below can change each of
    // them in place, without touching the box itself.
    box.material = std::make_shared<Material>();
    Frames(3);
    EXPECT_EQ(renderer.Drawn(), 1) << "the first frame is drawn, the equal ones after it are not";

    struct Case {
        const char* change;
        std::function<void()> apply;
    };
    // Each case builds on the state left by those before it, so the order matters: the box is
    // hidden last, because a change to a hidden box would not be seen. Copying the material
    // changes no property, so that case shows that a different material object is enough for a
    // redraw.
    const Case cases[] = {
        {"a colour", [&] { box.color = Blue; }},
        {"a position", [&] { box.Rect()->anchoredPosition.x += 1; }},
        {"texture pixels applied", [&] { texture->Apply(); }},
        {"a texture's filter", [&] { texture->filter = FilterMode::Point; }},
        {"a material property", [&] { box.material->SetFloat("_FillRate", 0.5f); }},
        {"another material of equal properties", [&] { box.material = std::make_shared<Material>(*box.material); }},
        {"a texture in a material", [&] { box.material->SetTexture("_Mask", Texture::Create(2, 2)); }},
        {"the screen size", [&] { Screen::Set(108, 190); }},
        {"a redraw request (window uncovered)", [] { Renderer::RequestRedraw(); }},
        {"another graphic", [&] { Box(canvas.GetNode(), 0, 0, 10, 10, Green); }},
        {"a graphic hidden", [&] { box.GetNode().SetActive(false); }},
    };
    for (const Case& c : cases) {
        const int before = renderer.Drawn();
        c.apply();
        // Three frames per change: exactly one may be drawn, so both a missed change and one that
        // keeps causing redraws fail the check.
        Frames(3);
        EXPECT_EQ(renderer.Drawn(), before + 1) << c.change;
    }
    // Ties the system's own counters to what the renderer saw. It holds only if no drawn frames
    // have been counted before this renderer was installed.
    EXPECT_EQ(UiRenderSystem::Instance().FrameCount() - UiRenderSystem::Instance().SkippedCount(),
              uint64_t(renderer.Drawn()));
}

namespace {

// Edges may coincide, so a box lies inside itself. The far edges are compared as position plus
// size.
bool Inside(const ScissorRect& inner, const ScissorRect& outer) {
    return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.width <= outer.x + outer.width &&
           inner.y + inner.height <= outer.y + outer.height;
}

} // namespace

TEST_F(UiRenderTest, AChangeToPartOfTheScreenIsDrawnWithinTheBoxOfWhatChanged) {
    auto recording = std::make_unique<RecordingRenderer>();
    RecordingRenderer& renderer = *recording;
    Renderer::Install(std::move(recording));
    Canvas& canvas = MakeCanvas();
    Image& background = Box(canvas.GetNode(), 0, 0, 1080, 1920, {0.9f, 0.9f, 0.9f, 1});
    Image& moving = Box(canvas.GetNode(), 100, 100, 200, 100, Red); // pixels 10-30 x 10-20
    Image& dot = Box(canvas.GetNode(), 800, 1500, 50, 50, Blue);    // pixels 80-85 x 150-155
    Image& viewport = Box(canvas.GetNode(), 0, 1000, 300, 300, Color{1, 1, 1, 0});
    viewport.GetNode().AddComponent<RectMask2D>();
    // It starts at 400 in a viewport 300 wide, so no part of it shows, and it moves only up and
    // down later.
    Image& clipped = Box(viewport.GetNode(), 400, 0, 100, 100, Green); // right of the mask: out of sight
    // The first frame draws the whole scene; later changes are measured against what it left.
    Frames(2);

    struct Case {
        const char* change;
        std::function<void()> apply;
        // An empty value stands for two things, told apart by drawn: with 1 a whole frame is
        // expected, with 0 no frame at all.
        std::optional<ScissorRect> changed; // pixels that must be drawn again; none: a whole frame
        int drawn;
    };
    // The box of a move covers the old place and the new one. The red box goes from pixels 10-30
    // to 20-40, so 10-40 must be drawn again, a width of 30; without the old part a trail would
    // stay behind.
    const Case cases[] = {
        {"a move", [&] { moving.Rect()->anchoredPosition.x += 100; }, ScissorRect{10, 10, 30, 10}, 1},
        {"a colour", [&] { dot.color = Green; }, ScissorRect{80, 150, 5, 5}, 1},
        {"a move behind a mask, out of sight", [&] { clipped.Rect()->anchoredPosition.y += 50; }, std::nullopt, 0},
        {"a change over most of the screen", [&] { background.color = Blue; }, std::nullopt, 1},
        {"another graphic", [&] { Box(canvas.GetNode(), 0, 0, 10, 10, Green); }, std::nullopt, 1},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so that the first entry is the frame caused by this change.
        renderer.frames.clear();
        c.apply();
        Frames(3);
        ASSERT_EQ(int(renderer.frames.size()), c.drawn) << c.change << ": the frames after it equal it";
        if (c.drawn == 0)
            continue;
        const std::optional<ScissorRect>& box = renderer.frames[0];
        ASSERT_EQ(box.has_value(), c.changed.has_value()) << c.change;
        if (!box)
            continue;
        EXPECT_TRUE(Inside(*c.changed, *box)) << c.change << ": " << box->x << "," << box->y << " " << box->width << "x" << box->height;
        // Allows two pixels more on each side: for the move {10, 10, 30, 10} becomes {8, 8, 34,
        // 14}. Together with the check before it, this holds the drawn box between the changed
        // pixels and that margin.
        const ScissorRect margin{c.changed->x - 2, c.changed->y - 2, c.changed->width + 4, c.changed->height + 4};
        EXPECT_TRUE(Inside(*box, margin)) << c.change << ": no more than what changed";
    }
}

// A renderer that keeps no frame of its own draws a partial change as a whole frame.
TEST_F(UiRenderTest, APartialChangeOnTheCpuRendererDrawsTheWholeFrame) {
    Canvas& canvas = MakeCanvas();
    Box(canvas.GetNode(), 0, 0, 1080, 1920, Green);
    Image& moving = Box(canvas.GetNode(), 100, 100, 200, 100, Red);
    EXPECT_EQ(At(150, 150), R32);
    // The red box goes from 100-300 to 500-700, so the first probe below finds the background
    // restored where it was and the second finds it in its new place.
    moving.Rect()->anchoredPosition.x += 400;
    EXPECT_EQ(At(150, 150), G32);
    EXPECT_EQ(At(550, 150), R32);
    // Far from both places: it is green only if the part of the screen that did not change is in
    // the frame as well.
    EXPECT_EQ(At(900, 1800), G32);
}
