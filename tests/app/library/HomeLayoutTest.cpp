// Home in the real library scene on a phone's and a tablet's screen: how much of the screen
// its first view gives to pictures.

#include "support/LibraryFixture.h"

#include "app/boot/SceneBuilders.h"
#include "app/core/Scenes.h"
#include "app/library/HomePanel.h"
#include "app/library/PictureCell.h"
#include "engine/gfx/Screen.h"
#include "engine/ui/RectTransform.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Brimora;
using namespace Brimora::Album;

namespace {

class HomeLayoutTest : public TestSupport::LibraryFixture {
protected:
    HomeLayoutTest() {
        player->triggerPause = true;
        Catalogue(4, 12, 24);
        RegisterScenes(*runtime);
    }

    // The share of the screen covered by picture thumbnails where the list shows them, with
    // Home at the top as a start leaves it.
    double PictureShare(bool tablet) {
        if (tablet) {
            UseTablet();
            device->screen = {1536, 2048, 264};
        }
        Module::GameMgr::Instance()->curScene = 0;
        runtime->LoadScene(SceneIndex::Library);
        Frames(10);
        auto lists = runtime->FindObjectsOfType<HomeListView>();
        if (lists.size() != 1)
            return -1;
        const auto view = Engine::RectTransform::Of(lists.front()->GetNode())->GetWorldCorners();
        const float top = view[1].y, bottom = view[0].y, left = view[0].x, right = view[2].x;
        double covered = 0;
        for (PictureCell* cell : runtime->FindObjectsOfType<PictureCell>()) {
            if (!cell->GetNode().ActiveInHierarchy() || cell->Id().empty() || !cell->thumbnail)
                continue;
            const auto c = Engine::RectTransform::Of(cell->thumbnail->GetNode())->GetWorldCorners();
            const double w = std::min(c[2].x, right) - std::max(c[0].x, left);
            const double h = std::min(c[1].y, top) - std::max(c[0].y, bottom);
            if (w > 0 && h > 0)
                covered += w * h;
        }
        return covered / (double(Engine::Screen::Width()) * Engine::Screen::Height());
    }
};

// The fixed rows are laid out by width: a tablet's wider screen gave them most of its height
// and left the pictures a strip.
TEST_F(HomeLayoutTest, ATabletGivesPicturesAtLeastThePhonesShareOfTheScreen) {
    const double phone = PictureShare(false);
    const double tablet = PictureShare(true);
    RecordProperty("phone_percent", int(phone * 100));
    RecordProperty("tablet_percent", int(tablet * 100));
    EXPECT_GT(phone, 0.15);
    EXPECT_GE(tablet, phone);
}

} // namespace
