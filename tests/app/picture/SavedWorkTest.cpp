/*
 * Checks SavedPercent, which sets the finished zones in a progress file against the zone count of
 * the picture's package. Progress writes such a file through DrawProgress and returns its path,
 * and Package puts the picture where the app looks for downloaded or shipped ones. The fixture's
 * picture has to keep its 12 zones, since the expected percentages are worked out from that.
 */
#include "support/AppFixture.h"
#include "support/PictureFixture.h"

#include "app/core/GameMgr.h"
#include "app/data/IOUtility.h"
#include "app/picture/DrawProgress.h"
#include "app/picture/SavedWork.h"
#include "tools/studio/Package.h"

#include <filesystem>

namespace fs = std::filesystem;
using namespace Brimora;
using namespace Brimora::GamePlay;
using Brimora::Module::GameMgr;
using Brimora::Utility::IOUtility;

namespace {

class SavedWorkTest : public TestSupport::AppFixture {
protected:
    void Package(const std::string& dir, const std::string& id) {
        fs::create_directories(dir);
        ASSERT_TRUE(Studio::WritePackage(dir, id, TestSupport::EncodeFiles(picture), Settings("")));
    }
    std::string Progress(const std::string& id, int zones) {
        DrawProgress prog;
        // Uids run from 1, so asking for 12 finishes the whole picture.
        for (int uid = 1; uid <= zones; ++uid)
            prog.AddFinish(uid);
        prog.Save(id);
        return GameMgr::Instance()->GameSaveDir() + DrawProgress::FileName(id);
    }

    TestSupport::GeneratedPicture picture = TestSupport::ZoneMapBuilder(24, 18).Voronoi(4, 3, 7).Outline().Build(3);
};

} // namespace

TEST_F(SavedWorkTest, PercentCountsTheFilledZonesAgainstThePackageOnTheDevice) {
    ASSERT_EQ(picture.mark.ZoneCount(), 12);
    Package(GameMgr::Instance()->ZipCacheDir(), "cached");
    Package(AssetsDir() + "/Level", "shipped");
    struct Case {
        const char* id;
        int zones;
        std::optional<int> percent;
    } cases[] = {
        {"cached", 1, 8},   {"cached", 11, 91}, {"cached", 12, 100}, {"shipped", 6, 50},
        {"shipped", 12, 100}, {"elsewhere", 11, 0}, {"elsewhere", 0, std::nullopt},
    };
    // Percentages are cut, not rounded: 11 of 12 is 91.67 and gives 91. Without a package,
    // finished zones give 0, and a file with none finished gives no value.
    for (const Case& c : cases)
        EXPECT_EQ(SavedPercent(c.id, Progress(c.id, c.zones)), c.percent) << c.id << " " << c.zones;
    EXPECT_FALSE(fs::exists(GameMgr::Instance()->CacheDir() + "zones")) << "nothing unpacked is left behind";
    EXPECT_TRUE(fs::exists(GameMgr::Instance()->ZipCacheDir() + "cached.pdf"));
}

TEST_F(SavedWorkTest, AMissingOrDamagedProgressFileGivesNothingAndStaysAsItIs) {
    const std::string path = GameMgr::Instance()->GameSaveDir() + DrawProgress::FileName("p");
    EXPECT_EQ(SavedPercent("p", path), std::nullopt);
    Write(path, "damaged");
    EXPECT_EQ(SavedPercent("p", path), std::nullopt);
    EXPECT_EQ(IOUtility::LoadString(path), "damaged");
}
