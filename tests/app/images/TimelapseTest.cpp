/*
 * Encodes small generated pictures as videos, decodes them again and checks the order in which
 * zones take their colour, the length and the cases that give no video. Because frames are scaled
 * and lossy, zones are compared at points deep inside them and within a tolerance. The pictures
 * keep their bottom row first and the frames their top row first, so PixelOver turns the rows over
 * when it looks a point up.
 */
#include "app/images/Timelapse.h"

#include "support/WebPVideo.h"
#include "support/ZoneMapGenerator.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

using Brimora::Utility::Timelapse;
using Brimora::Utility::TimelapseInputs;
using Brimora::Utility::TimelapseSettings;
using TestSupport::GeneratedPicture;
using TestSupport::ZoneMapBuilder;

namespace {

using Video = TestSupport::WebPVideo;
using Frame = Video::Frame;
constexpr auto Decode = &Video::Decode;

// The colour picture of a generated one: each zone in a colour of its own, outlines black.
Engine::DecodedImage ColourOf(const GeneratedPicture& pic) {
    // The zone map is copied as a starting point for its size and alpha. The loop then replaces
    // the three colour bytes of every pixel.
    Engine::DecodedImage img{pic.width, pic.height, pic.zoneMap};
    for (size_t i = 0; i < img.argb.size(); i += 4) {
        // A zone's id is stored times 3000 across three bytes, lowest first. Zone 1 is 3000,
        // stored as 184, 11, 0, since 184 + 11 * 256 = 3000. Outlines give 0.
        const int uid = (pic.zoneMap[i + 1] + 256 * pic.zoneMap[i + 2] + 65536 * pic.zoneMap[i + 3]) / 3000;
        // Zone 1 becomes 77, 167, 121. The remainders keep red in 40 to 239, green in 41 to 220
        // and blue in 30 to 239, so a zone is never as dark as the outlines and no value overflows
        // its byte.
        img.argb[i + 1] = uint8_t(uid == 0 ? 0 : 40 + uid * 37 % 200);
        img.argb[i + 2] = uint8_t(uid == 0 ? 0 : 220 - uid * 53 % 180);
        img.argb[i + 3] = uint8_t(uid == 0 ? 0 : 30 + uid * 91 % 210);
    }
    return img;
}

TimelapseInputs InputsOf(const GeneratedPicture& pic, std::vector<int> order) {
    return {ColourOf(pic), {pic.width, pic.height, pic.lineArt}, {pic.width, pic.height, pic.zoneMap}, pic.mark, std::move(order)};
}

// The frame's pixel over raster point (x, y) (bottom row first) of a picture fitted in it.
std::array<int, 3> PixelOver(const Video& v, const Frame& f, const GeneratedPicture& pic, int x, int y) {
    // The smaller ratio makes the whole picture fit. For 300x200 in a 120 square it is 0.4, giving
    // 120x80 with left 0 and top 20.
    const double scale = std::min(double(v.width) / pic.width, double(v.height) / pic.height);
    const int left = (v.width - int(std::lround(pic.width * scale))) / 2;
    const int top = (v.height - int(std::lround(pic.height * scale))) / 2;
    // Adding 0.5 aims at the middle of the pixel. With the numbers above, y = 0 lands on row 20 +
    // int(199.5 * 0.4) = 99, the lowest row of the picture in the frame.
    const int c = left + int((x + 0.5) * scale), r = top + int((pic.height - 1 - y + 0.5) * scale);
    const uint8_t* p = &f.rgba[(size_t(r) * size_t(v.width) + size_t(c)) * 4];
    return {p[0], p[1], p[2]};
}

// Declared ahead because the overload below calls this one before its definition.
std::pair<int, int> InteriorPoint(const GeneratedPicture& pic, int uid, int margin);

// A raster point (bottom row first) of the zone with a margin of its own pixels all round,
// so a scaled, lossy frame shows the zone alone there: the widest margin up to 16.
std::pair<int, int> InteriorPoint(const GeneratedPicture& pic, int uid) {
    for (int margin = 16; margin >= 4; margin -= 4)
        if (auto p = InteriorPoint(pic, uid, margin); p.first >= 0)
            return p;
    // A negative x means that no point has even the smallest margin of 4, so callers must check it
    // before using the point.
    return {-1, -1};
}

std::pair<int, int> InteriorPoint(const GeneratedPicture& pic, int uid, int margin) {
    auto uidAt = [&](int x, int y) {
        const size_t i = (size_t(y) * size_t(pic.width) + size_t(x)) * 4;
        return (pic.zoneMap[i + 1] + 256 * pic.zoneMap[i + 2] + 65536 * pic.zoneMap[i + 3]) / 3000;
    };
    // Starting and ending a margin away from the edges keeps every neighbour that uidAt reads
    // inside the picture.
    for (int y = margin; y < pic.height - margin; ++y)
        for (int x = margin; x < pic.width - margin; ++x) {
            bool inside = true;
            for (int dy = -margin; dy <= margin && inside; ++dy)
                for (int dx = -margin; dx <= margin && inside; ++dx)
                    inside = uidAt(x + dx, y + dy) == uid;
            if (inside)
                return {x, y};
        }
    return {-1, -1};
}

// The tolerance allows for scaling and lossy compression. It applies to each channel by itself.
bool Near(std::array<int, 3> a, std::array<uint8_t, 3> b, int tolerance = 14) {
    for (int k = 0; k < 3; ++k)
        if (std::abs(a[size_t(k)] - int(b[size_t(k)])) > tolerance)
            return false;
    return true;
}

} // namespace

TEST(TimelapseTest, ZonesAppearInTheirFillingOrderAndTheVideoEndsOnTheFinishedPicture) {
    const GeneratedPicture pic = ZoneMapBuilder(300, 200).Voronoi(5, 4, 11).Outline().Build(4);
    std::vector<int> order;
    for (auto it = pic.mark.zones.rbegin(); it != pic.mark.zones.rend(); ++it)
        order.push_back(it->uid); // the reverse of the ids, so no other order passes by chance
    const TimelapseSettings settings{.side = 120, .framesPerSecond = 10};
    auto bytes = Timelapse::Encode(InputsOf(pic, order), settings);
    ASSERT_TRUE(bytes);
    const Video video = Decode(*bytes);
    ASSERT_EQ(video.width, 120);
    ASSERT_EQ(video.height, 120);
    ASSERT_GE(video.frames.size(), 3u);
    // Timestamps are in milliseconds, so the last frame must start between 6 and 10 seconds.
    EXPECT_GE(video.frames.back().timestamp, 6000);
    EXPECT_LE(video.frames.back().timestamp, 10000);

    const Engine::DecodedImage colour = ColourOf(pic);
    auto at = [&](const std::vector<uint8_t>& argb, std::pair<int, int> p) {
        const size_t i = (size_t(p.second) * size_t(pic.width) + size_t(p.first)) * 4;
        return std::array<uint8_t, 3>{argb[i + 1], argb[i + 2], argb[i + 3]};
    };
    // The frame in which each zone first shows its colour.
    std::map<int, size_t> colouredIn;
    for (const auto& z : pic.mark.zones) {
        const auto p = InteriorPoint(pic, z.uid);
        ASSERT_GE(p.first, 0) << "zone " << z.uid;
        const auto [x, y] = p;
        EXPECT_TRUE(Near(PixelOver(video, video.frames.front(), pic, x, y), at(pic.lineArt, p))) << "zone " << z.uid;
        EXPECT_TRUE(Near(PixelOver(video, video.frames.back(), pic, x, y), at(colour.argb, p))) << "zone " << z.uid;
        // The search stops at the first frame that matches, so the map holds when a zone appeared
        // and not how long it stayed.
        for (size_t f = 0; f < video.frames.size(); ++f)
            if (Near(PixelOver(video, video.frames[f], pic, x, y), at(colour.argb, p))) {
                colouredIn[z.uid] = f;
                break;
            }
    }
    // Neighbours in the order may share a frame, so equal numbers pass here. The strict comparison
    // of the first and last zone afterwards rules out a video that colours everything at once.
    for (size_t k = 1; k < order.size(); ++k)
        EXPECT_LE(colouredIn[order[k - 1]], colouredIn[order[k]]) << "zone " << order[k] << " came before " << order[k - 1];
    EXPECT_LT(colouredIn[order.front()], colouredIn[order.back()]);
}

TEST(TimelapseTest, LastsSixToTenSecondsWhateverTheZoneCount) {
    const TimelapseSettings s;
    for (size_t zones : {size_t(1), size_t(40), size_t(1500), size_t(3000), size_t(200000)}) {
        // The length is the colouring frames and one more at the frame rate, plus the hold at the
        // end. The 1e-9 below absorbs rounding when a length falls exactly on a limit.
        const double seconds = (Timelapse::ColouringFrames(zones, s) + 1) / double(s.framesPerSecond) + s.holdSeconds;
        EXPECT_GE(seconds, 6.0 - 1e-9) << zones;
        EXPECT_LE(seconds, 10.0 + 1e-9) << zones;
    }
    // Within those limits a picture with more zones still gets a longer video.
    EXPECT_LT(Timelapse::ColouringFrames(40, s), Timelapse::ColouringFrames(3000, s));
}

TEST(TimelapseTest, ACancelOrPicturesThatDoNotFitGiveNoVideo) {
    const GeneratedPicture pic = ZoneMapBuilder(60, 40).Voronoi(2, 2, 3).Outline().Build(2);
    std::vector<int> order;
    for (const auto& z : pic.mark.zones)
        order.push_back(z.uid);
    int calls = 0;
    // The callback returns true twice and false on its third call. Exactly 3 calls show that
    // encoding stops there and does not ask again.
    EXPECT_FALSE(Timelapse::Encode(InputsOf(pic, order), {.side = 32}, [&](float) { return ++calls < 3; }));
    EXPECT_EQ(calls, 3);

    TimelapseInputs smaller = InputsOf(pic, order);
    // Only the stated width changes, from 60 to 30, so the line art no longer agrees with the
    // other pictures.
    smaller.lineArt.width = 30;
    EXPECT_FALSE(Timelapse::Encode(std::move(smaller), {.side = 32}));
    // An empty filling order leaves nothing to show and gives no video either.
    EXPECT_FALSE(Timelapse::Encode(InputsOf(pic, {}), {.side = 32}));
}
