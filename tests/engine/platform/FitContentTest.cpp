#include "engine/platform/SdlWindow.h"

#include <gtest/gtest.h>

using Engine::ContentBox;
using Engine::FitContent;

TEST(FitContentTest, KeepsTheDeviceShapeCentredWithBarsWhereTheWindowDiffers) {
    struct Case {
        int w, h;
        float aspect;
        ContentBox box;
    };
    constexpr float Phone = 1080.0f / 1920.0f;
    const Case cases[] = {
        {450, 800, Phone, {0, 0, 450, 800}},      // the window the app opens: no bars
        {1280, 720, Phone, {437, 0, 405, 720}},   // landscape: bars left and right
        {450, 1000, Phone, {0, 100, 450, 800}},   // taller than the device: bars above and below
        {1920, 1080, 1536.0f / 2048.0f, {555, 0, 810, 1080}}, // a tablet maximised
        {1280, 720, 0, {0, 0, 1280, 720}},        // no aspect: the content fills the window
        {0, 720, Phone, {0, 0, 0, 720}},          // a drawable not there yet
    };
    for (const Case& c : cases) {
        const ContentBox b = FitContent(c.w, c.h, c.aspect);
        EXPECT_EQ(b.x, c.box.x) << c.w << "x" << c.h;
        EXPECT_EQ(b.y, c.box.y) << c.w << "x" << c.h;
        EXPECT_EQ(b.width, c.box.width) << c.w << "x" << c.h;
        EXPECT_EQ(b.height, c.box.height) << c.w << "x" << c.h;
    }
}
