/*
 * Checks that Platform hands out desktop services by default, accepts replacements, and returns to
 * the defaults on Reset. The services are shared by the process, so the test resets at both ends.
 */
#include "engine/platform/Platform.h"

#include <gtest/gtest.h>

using namespace Engine;

TEST(PlatformTest, GalleryShareAndNotificationsDefaultToTheDesktopOnesUntilReplaced) {
    Platform::Reset();
    // A pointer dynamic_cast gives null for another type, so non-null proves the concrete class.
    EXPECT_NE(dynamic_cast<DesktopGallery*>(&Platform::GetGallery()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopShareSheet*>(&Platform::Share()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopLocalNotifications*>(&Platform::Notifications()), nullptr);
    // Equal addresses show that repeated calls return one object.
    EXPECT_EQ(&Platform::GetGallery(), &Platform::GetGallery());

    Platform::SetGallery(std::make_unique<FakeGallery>());
    Platform::SetShare(std::make_unique<FakeShareSheet>());
    Platform::SetNotifications(std::make_unique<FakeLocalNotifications>());
    EXPECT_NE(dynamic_cast<FakeGallery*>(&Platform::GetGallery()), nullptr);
    EXPECT_NE(dynamic_cast<FakeShareSheet*>(&Platform::Share()), nullptr);
    EXPECT_NE(dynamic_cast<FakeLocalNotifications*>(&Platform::Notifications()), nullptr);

    Platform::Reset();
    EXPECT_NE(dynamic_cast<DesktopGallery*>(&Platform::GetGallery()), nullptr);
    EXPECT_NE(dynamic_cast<DesktopLocalNotifications*>(&Platform::Notifications()), nullptr);
}
