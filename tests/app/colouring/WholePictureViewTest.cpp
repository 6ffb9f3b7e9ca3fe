/*
 * Checks the camera that WholePictureView returns by projecting the picture's four corners back to
 * screen points with its own arithmetic. The box around those corners is then compared with the
 * band left between the top and bottom bars, for a table of picture and screen sizes.
 */
#include "app/colouring/ColouringScene.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Brimora::GamePlay;

// The farthest view holds every corner of the picture inside the band between the bars, and
// fills that band on its tighter side, for square and tall pictures on phone, tablet and a
// landscape screen.
TEST(WholePictureViewTest, EveryCornerSitsBetweenTheBarsAndTheBandIsFilled) {
    // The bars are heights in screen points, each measured from its own edge, and y grows upwards
    // from the bottom.
    struct Case {
        const char* name;
        Engine::Vec2 picture, screen;
        float top, bottom;
    };
    const Case cases[] = {
        {"2048 square on a phone", {2048, 2048}, {1080, 1920}, 178, 220},
        {"tall on a phone", {1024, 1448}, {1080, 1920}, 178, 220},
        {"2048 square on a tablet", {2048, 2048}, {1536, 2048}, 178, 220},
        {"tall on a tablet", {1024, 1448}, {1536, 2048}, 178, 220},
        {"2048 square on a landscape screen", {2048, 2048}, {1280, 720}, 120, 150},
        {"tall on a landscape screen", {1024, 1448}, {1280, 720}, 120, 150},
        {"above the open end sheet", {1024, 1448}, {1080, 1920}, 48, 860},
        {"no bars", {300, 200}, {1080, 1920}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CameraView view = WholePictureView(c.picture, c.screen, c.top, c.bottom);
        // orthographicSize is half the height of the view, so twice that spans the whole screen
        // height.
        const float unitsPerPoint = 2 * view.orthographicSize / c.screen.y;
        float xMin = c.screen.x, xMax = 0, yMin = c.screen.y, yMax = 0;
        for (float sx : {-0.5f, 0.5f})
            for (float sy : {-0.5f, 0.5f}) {
                const float x = c.screen.x / 2 + (sx * c.picture.x - view.position.x) / unitsPerPoint;
                const float y = c.screen.y / 2 + (sy * c.picture.y - view.position.y) / unitsPerPoint;
                xMin = std::min(xMin, x), xMax = std::max(xMax, x), yMin = std::min(yMin, y), yMax = std::max(yMax, y);
            }
        EXPECT_GE(xMin, 0);
        EXPECT_LE(xMax, c.screen.x);
        EXPECT_GE(yMin, c.bottom);
        EXPECT_LE(yMax, c.screen.y - c.top);
        const float band = c.screen.y - c.top - c.bottom;
        // One axis is enough, as the picture keeps its proportions. On the phone the band is 1920
        // - 178 - 220 = 1522 points high, and its middle lies at 220 + 761 = 981.
        EXPECT_GT(std::max((xMax - xMin) / c.screen.x, (yMax - yMin) / band), 0.9f) << "the picture fills its band";
        EXPECT_NEAR((yMin + yMax) / 2, c.bottom + band / 2, 1) << "centred in the band";
    }
}
