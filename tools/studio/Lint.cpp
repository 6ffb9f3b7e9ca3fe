/*
 * Turns an opened picture package into a list of violations. LintFiles decodes the three images,
 * derives zone ids and facts from the zone map, then compares those facts with the mark data's
 * zones and palettes. A shared Linter gathers the findings, and a part that cannot be read is
 * reported and skipped while the rest is still checked. Paintability and palette warnings come
 * last, and only when that list is still empty, because they rely on what the earlier checks
 * establish.
 */
#include "tools/studio/Lint.h"

#include "app/picture/DrawMarkData.h"
#include "engine/gfx/ImageCodec.h"
#include "tools/studio/Oklab.h"
#include "tools/studio/Paintability.h"
#include "tools/studio/Raster.h"
#include "tools/studio/ZoneMap.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <utility>

namespace Brimora::Studio {

namespace {

// Reads an unsigned number stored most significant byte first: the bytes 01 40 give 320. The
// caller must have checked that all the bytes lie inside b, and more than four would overflow the
// result.
uint32_t BigEndian(std::string_view b, size_t at, int bytes) {
    uint32_t v = 0;
    // Each char goes through uint8_t because a plain char may be signed, and a byte of 0x80 or
    // more would then fill the upper bits with ones.
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | uint8_t(b[at + size_t(i)]);
    return v;
}

// Width and height from the header alone, so an oversized image is reported by its size
// instead of being decoded.
std::optional<std::pair<long, long>> HeaderSize(std::string_view b) {
    switch (Engine::SniffImageFormat(b)) {
    case Engine::ImageFormat::Png:
        // A PNG opens with an 8-byte signature and a 4-byte chunk length, so the first chunk's
        // type stands at 12, its width at 16 and its height at 20. All of that needs 24 bytes.
        if (b.size() >= 24 && b.substr(12, 4) == "IHDR")
            return std::pair<long, long>{BigEndian(b, 16, 4), BigEndian(b, 20, 4)};
        return std::nullopt;
    case Engine::ImageFormat::Jpeg:
        // Starts behind the two-byte start-of-image marker and walks from segment to segment. The
        // bound keeps the furthest read, the second width byte at at + 8, inside the data.
        for (size_t at = 2; at + 9 < b.size();) {
            if (uint8_t(b[at]) != 0xFF)
                return std::nullopt;
            const uint8_t marker = uint8_t(b[at + 1]);
            // A marker may be preceded by any number of 0xFF fill bytes, so step one byte and look
            // again.
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            // Start-of-frame markers, except DHT, JPG and DAC which share the range.
            if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
                return std::pair<long, long>{BigEndian(b, at + 7, 2), BigEndian(b, at + 5, 2)};
            // A segment's length counts its own two bytes but not the two of the marker: a length
            // of 16 moves on by 18.
            at += 2 + BigEndian(b, at + 2, 2);
        }
        return std::nullopt;
    case Engine::ImageFormat::Unknown: return std::nullopt;
    }
    return std::nullopt;
}

// Collects violations over one run. Zones must come before Mark when there is a zone map, since
// Mark reads the id raster and the facts that Zones produces.
class Linter {
public:
    // In the order found. LintFiles also reads it as the verdict so far: empty means that no rule
    // has been broken yet.
    std::vector<Violation> found;

    void Add(std::string rule, std::string message) {
        found.push_back({std::move(rule), std::nullopt, std::nullopt, std::move(message)});
    }
    void Add(std::string rule, int zone, std::string message) {
        found.push_back({std::move(rule), zone, std::nullopt, std::move(message)});
    }
    void Add(std::string rule, int zone, int x, int y, std::string message) {
        found.push_back({std::move(rule), zone, Violation::Pixel{x, y}, std::move(message)});
    }

    // The image, top row first, or none (with a violation) when it cannot be used.
    std::optional<Raster<Rgb>> Image(const std::optional<std::string>& bytes, const std::string& what) {
        if (!bytes) {
            Add("missing-file", "the package has no " + what);
            return std::nullopt;
        }
        // A header that yields no size passes this test and is left to the decoder, whose failure
        // is then reported as bad-image.
        if (auto size = HeaderSize(*bytes); size && (size->first > Engine::MaxImageSide || size->second > Engine::MaxImageSide)) {
            Add("too-large", "the " + what + " is " + std::to_string(size->first) + " x " + std::to_string(size->second) +
                                 " pixels; the app opens at most " + std::to_string(Engine::MaxImageSide) + " a side");
            return std::nullopt;
        }
        auto decoded = Engine::DecodeImage(*bytes);
        if (!decoded) {
            Add("bad-image", "the " + what + " does not decode: " + decoded.ErrorMessage());
            return std::nullopt;
        }
        const int w = decoded->width, h = decoded->height;
        Raster<Rgb> image(w, h);
        for (int y = 0; y < h; ++y) {
            // The decoded rows run bottom to top, while a Raster here has its first row at the
            // top: with h = 3, y = 0 reads stored row 2. Each pixel is four bytes with alpha
            // first, which is why the colour is taken from offsets 1 to 3.
            const uint8_t* row = decoded->argb.data() + size_t(h - 1 - y) * size_t(w) * 4;
            for (int x = 0; x < w; ++x)
                image.At(x, y) = {row[4 * x + 1], row[4 * x + 2], row[4 * x + 3]};
        }
        return image;
    }

    // What one pass over the zone map learns of a zone. secondX and secondY hold the first pixel
    // of its second region and stay -1 while only one has been found.
    struct ZoneFacts {
        Rgb colour;
        int x = 0, y = 0; // first pixel in reading order
        int area = 0;
        int parts = 0;
        int secondX = -1, secondY = -1;
        bool mixed = false;
    };

    // Fills ids with the zone id of every pixel and returns the facts by id. The first pass takes
    // colour, first pixel and area; the second counts connected regions, which needs the finished
    // id raster.
    std::map<int, ZoneFacts> Zones(const Raster<Rgb>& map, ZoneRaster& ids) {
        ids = ZoneRaster(map.width, map.height);
        std::map<int, ZoneFacts> zones;
        for (int y = 0; y < map.height; ++y)
            for (int x = 0; x < map.width; ++x) {
                const Rgb c = map.At(x, y);
                const int id = ZoneIdOf(c);
                ids.At(x, y) = uint16_t(id);
                // Id 0 means no zone: such pixels stay 0 in ids and get no entry in the facts.
                if (id == 0)
                    continue;
                auto [it, added] = zones.try_emplace(id);
                ZoneFacts& z = it->second;
                if (added) {
                    z.colour = c;
                    z.x = x;
                    z.y = y;
                } else if (!(c == z.colour) && !z.mixed) {
                    // Different colours can carry the same id, so the id alone does not show this.
                    // The flag limits the report to the first deviating pixel instead of one for
                    // each.
                    z.mixed = true;
                    Add("zone-colour", id, x, y,
                        "the zone has pixels of more than one colour; the app's fill stops at the first pixel whose colour "
                        "differs from where it started");
                }
                ++z.area;
            }
        // Parts: 4-connected runs of one id.
        Raster<uint8_t> seen(map.width, map.height);
        // An explicit stack rather than recursion, as a region can hold as many pixels as the
        // image and would exhaust the call stack. It is empty again after each region, so one
        // vector serves them all.
        std::vector<std::pair<int, int>> stack;
        for (int y = 0; y < map.height; ++y)
            for (int x = 0; x < map.width; ++x) {
                const int id = ids.At(x, y);
                if (id == 0 || seen.At(x, y))
                    continue;
                ZoneFacts& z = zones[id];
                // An unseen pixel with an id starts a new region. Only the second start is
                // remembered, to give the message a pixel that is cut off from the first.
                if (++z.parts == 2) {
                    z.secondX = x;
                    z.secondY = y;
                }
                seen.At(x, y) = 1;
                stack.push_back({x, y});
                while (!stack.empty()) {
                    auto [px, py] = stack.back();
                    stack.pop_back();
                    const int nx[4] = {px - 1, px + 1, px, px};
                    const int ny[4] = {py, py, py - 1, py + 1};
                    // Only the four edge neighbours count, so areas touching at a corner are
                    // separate regions. Pixels are marked as seen when pushed, not when popped, so
                    // none enters the stack twice.
                    for (int k = 0; k < 4; ++k)
                        if (ids.Contains(nx[k], ny[k]) && !seen.At(nx[k], ny[k]) && ids.At(nx[k], ny[k]) == id) {
                            seen.At(nx[k], ny[k]) = 1;
                            stack.push_back({nx[k], ny[k]});
                        }
                }
            }
        for (const auto& [id, z] : zones) {
            if (z.parts > 1)
                Add("split-zone", id, z.secondX, z.secondY,
                    "the zone is " + std::to_string(z.parts) + " separate regions (this pixel is not connected to (" +
                        std::to_string(z.x) + ", " + std::to_string(z.y) + ")); a fill never reaches all of them");
            if (z.area < 2)
                Add("tiny-zone", id, z.x, z.y, "the zone has a single pixel, which the app's fill can never colour");
        }
        return zones;
    }

    // Checks mark data on its own and, when there is a zone map, against it. ids and zones must be
    // both given or both null, because zones is used after testing ids alone.
    void Mark(const GamePlay::DrawMarkData& mark, const ZoneRaster* ids, const std::map<int, ZoneFacts>* zones) {
        std::map<int, int> zoneCount;
        for (const auto& z : mark.zones) {
            // Comparing with exactly 2 reports a shared uid once, even when three or more zones
            // have it.
            if (++zoneCount[z.uid] == 2)
                Add("duplicate-uid", z.uid, z.centerX, z.centerY, "two zone objects share this uid");
            if (z.uid <= 0 || z.uid > MaxZoneId)
                Add("bad-uid", z.uid, z.centerX, z.centerY,
                    "a zone uid must be 1 to " + std::to_string(MaxZoneId) + ", the ids a zone map can carry");
        }
        // Points into mark.sketches, which must stay unchanged meanwhile. When two palettes share
        // an id the first is kept, but the zone lists of both are still counted below.
        std::map<int, const GamePlay::PaletteMarkData*> palettes;
        std::map<int, std::vector<int>> listedIn; // uid -> palette ids listing it
        for (const auto& p : mark.sketches) {
            if (!palettes.emplace(p.id, &p).second)
                Add("duplicate-palette", "two palettes share the id " + std::to_string(p.id));
            for (int c : {p.r, p.g, p.b})
                if (c < 0 || c > 255) {
                    Add("palette-colour", "palette " + std::to_string(p.id) + " has a colour value outside 0..255");
                    // One report for a palette is enough, however many of its three values are out
                    // of range.
                    break;
                }
            for (int uid : p.zones) {
                listedIn[uid].push_back(p.id);
                if (!zoneCount.contains(uid))
                    Add("palette-zone", uid,
                        "palette " + std::to_string(p.id) +
                            " lists a zone that has no zone object, so the colour can never be "
                            "completed");
            }
        }
        for (const auto& z : mark.zones) {
            // Indexing creates an empty list for a uid that no palette names, so a forgotten zone
            // shows up below as listed in 0 palettes. A uid repeated inside one palette counts
            // twice.
            const auto& lists = listedIn[z.uid];
            if (!palettes.contains(z.sketchId))
                Add("no-palette", z.uid, z.centerX, z.centerY, "sketchId " + std::to_string(z.sketchId) + " names no palette");
            if (lists.size() != 1)
                Add("palette-listing", z.uid, z.centerX, z.centerY,
                    "the zone is listed in " + std::to_string(lists.size()) + " palettes; it must be in exactly one");
            else if (lists.front() != z.sketchId)
                Add("palette-listing", z.uid, z.centerX, z.centerY,
                    "the zone is listed in palette " + std::to_string(lists.front()) + " but its sketchId is " +
                        std::to_string(z.sketchId));
            // The palette checks above need only the mark data; those below need pixels.
            if (!ids)
                continue;
            // The order matters: At may only be asked for a point inside the image, and a zone
            // without pixels is reported as empty rather than as having a misplaced centre.
            if (!ids->Contains(z.centerX, z.centerY)) {
                Add("centre-outside", z.uid, z.centerX, z.centerY,
                    "the label centre lies outside the " + std::to_string(ids->width) + " x " + std::to_string(ids->height) +
                        " image");
            } else if (!zones->contains(z.uid)) {
                Add("empty-zone", z.uid, z.centerX, z.centerY,
                    "the zone map has no pixel of this zone, so it can never be filled");
            } else if (ids->At(z.centerX, z.centerY) != z.uid) {
                Add("centre-off-zone", z.uid, z.centerX, z.centerY,
                    "the label centre is on zone " + std::to_string(ids->At(z.centerX, z.centerY)) +
                        ", not on the zone itself; fills started by the app seed there");
            }
        }
        // The opposite direction: zones that are painted in the map but have no object in the mark
        // data.
        if (zones)
            for (const auto& [id, facts] : *zones)
                if (!zoneCount.contains(id))
                    Add("unknown-zone", id, facts.x, facts.y,
                        "the zone map has this zone but the mark data has no zone object for it");
    }
};

// Narrows each value to a byte, so it needs colours already checked to lie in 0..255; 256 would
// turn into 0.
Lab LabOf(const GamePlay::PaletteMarkData& p) { return FromRgb({uint8_t(p.r), uint8_t(p.g), uint8_t(p.b)}); }

// Colours a player cannot tell apart on the palette bar, and white paper offered as a zone:
// the package works, but plays badly.
std::vector<Violation> PaletteWarnings(const ZoneRaster& ids, const GamePlay::DrawMarkData& mark,
                                       const std::map<int, Linter::ZoneFacts>& zones) {
    std::vector<Violation> found;
    for (size_t i = 0; i < mark.sketches.size(); ++i)
        for (size_t j = i + 1; j < mark.sketches.size(); ++j) {
            const auto &a = mark.sketches[i], &b = mark.sketches[j];
            const double d = Distance(LabOf(a), LabOf(b)) * 100;
            // The OKLab distance is multiplied by 100 to match the threshold: 0.04 becomes 4 and
            // warns, 0.05 becomes 5 and does not. A palette without zones is left out, as there is
            // nothing to colour with it.
            if (d >= NearTwinDeltaE || a.zones.empty() || b.zones.empty())
                continue;
            char text[160];
            std::snprintf(text, sizeof text, "palette colours %d and %d are %.1f apart (OKLab x 100, under %g); a player can hardly tell them apart",
                          a.id, b.id, d, NearTwinDeltaE);
            found.push_back({"near-twin-colours", std::nullopt, std::nullopt, text, true});
        }
    // Zones that reach the image edge, or come within a few pixels of it.
    constexpr int Edge = 8;
    // Zone ids with a pixel in the outer band of 8: in an image 100 wide, columns 0 to 7 and 92 to
    // 99, and likewise for rows.
    std::map<int, int> atEdge;
    for (int y = 0; y < ids.height; ++y)
        for (int x = 0; x < ids.width; ++x)
            if (x < Edge || y < Edge || x >= ids.width - Edge || y >= ids.height - Edge)
                if (const int id = ids.At(x, y))
                    ++atEdge[id];
    std::map<int, const GamePlay::PaletteMarkData*> paletteOf;
    for (const auto& p : mark.sketches)
        for (int uid : p.zones)
            paletteOf[uid] = &p;
    for (const auto& [id, count] : atEdge) {
        const auto zone = zones.find(id);
        const auto palette = paletteOf.find(id);
        if (zone == zones.end() || palette == paletteOf.end())
            continue;
        const Lab c = LabOf(*palette->second);
        // White means very light and almost without chroma. Zones under 2 % of the picture are let
        // through: in a 1000 x 1000 image, those below 20000 pixels.
        if (c.l < 0.96 || std::hypot(c.a, c.b) > 0.02 || double(zone->second.area) < 0.02 * double(ids.Count()))
            continue;
        found.push_back({"white-background", id, Violation::Pixel{zone->second.x, zone->second.y},
                         "a white zone covering " + std::to_string(zone->second.area * 100 / int(ids.Count())) +
                             " % of the picture reaches its edge: the paper is offered for colouring, white on white",
                         true});
    }
    return found;
}

} // namespace

// Leaves out the parts a violation lacks. With all of them it reads "warning: small-target: zone
// 12 at (40, 7): ...", with none "missing-file: ...".
std::string Describe(const Violation& v) {
    std::string where;
    if (v.zone)
        where = "zone " + std::to_string(*v.zone);
    if (v.at)
        where += (where.empty() ? "at (" : " at (") + std::to_string(v.at->x) + ", " + std::to_string(v.at->y) + ")";
    return (v.warning ? "warning: " : "") + v.rule + ": " + (where.empty() ? "" : where + ": ") + v.message;
}

std::vector<Violation> LintFiles(const OpenedPackage& files, PaintabilityCheck paintability) {
    Linter lint;
    // A package that did not open gives this one violation; going on would add a missing-file for
    // every file that was never reached.
    if (!files.error.empty()) {
        lint.Add("package", files.error);
        return lint.found;
    }
    auto zoneMap = lint.Image(files.zoneMap, "zone map");
    auto lineArt = lint.Image(files.lineArt, "line art");
    auto colour = lint.Image(files.colour, "colour picture");
    if (zoneMap) {
        // The zone map is the reference for size, as ids and label centres refer to its pixels. An
        // image that could not be used has already been reported and is passed over here.
        for (const auto& [image, what] : {std::pair{&lineArt, "line art"}, std::pair{&colour, "colour picture"}})
            if (*image && ((*image)->width != zoneMap->width || (*image)->height != zoneMap->height))
                lint.Add("image-size", std::string("the ") + what + " is " + std::to_string((*image)->width) + " x " +
                                           std::to_string((*image)->height) + " but the zone map is " +
                                           std::to_string(zoneMap->width) + " x " + std::to_string(zoneMap->height));
    }
    std::optional<GamePlay::DrawMarkData> mark;
    // Missing or unreadable mark data leaves mark empty, which switches off every check that needs
    // it.
    if (!files.mark)
        lint.Add("missing-file", "the package has no mark data");
    // Read without the app's bounds, so that a centre or count the app refuses is reported
    // by the rule it breaks rather than as an unreadable file.
    else if (!(mark = Utility::Deserialize<GamePlay::DrawMarkData>(*files.mark)))
        lint.Add("bad-mark", "the mark data is not a JSON object of zones and sketches with integer values");

    ZoneRaster ids;
    std::map<int, Linter::ZoneFacts> zones;
    if (zoneMap)
        zones = lint.Zones(*zoneMap, ids);
    if (mark)
        lint.Mark(*mark, zoneMap ? &ids : nullptr, zoneMap ? &zones : nullptr);
    // Measured only on a zone map and mark data that agree; otherwise the errors say more.
    if (paintability == PaintabilityCheck::Warn && zoneMap && mark && lint.found.empty()) {
        char need[64];
        std::snprintf(need, sizeof need, "%.1f (%g mm at %g dpi)", MinTouchPixels(), TouchTargetMm, PhoneDpi);
        for (const PaintabilityIssue& issue : CheckPaintability(ids, *mark)) {
            Violation v;
            v.zone = issue.uid;
            v.at = Violation::Pixel{issue.x, issue.y};
            v.warning = true;
            if (issue.kind == PaintabilityIssue::Kind::SmallTarget) {
                v.rule = "small-target";
                v.message = "the widest circle inside the zone is " + std::to_string(int(issue.targetPixels)) +
                            " pixels; at the closest zoom a phone needs " + need;
            } else {
                v.rule = "label-outside";
                v.message = "the zone's number, sized by its diameter, does not fit inside the zone around its label point";
            }
            lint.found.push_back(std::move(v));
        }
        for (Violation& v : PaletteWarnings(ids, *mark, zones))
            lint.found.push_back(std::move(v));
    }
    return lint.found;
}

std::vector<Violation> LintPackage(const std::string& path, const Utility::DeploymentSettings& settings,
                                   PaintabilityCheck paintability) {
    return LintFiles(OpenPackage(path, settings), paintability);
}

} // namespace Brimora::Studio
