/*
 * Finds zones too small to tap or too narrow for their number. CheckPaintability takes each zone's
 * widest inscribed circle from the raster, compares it with MinTouchPixels, then tests the box
 * from LabelBoxOf pixel by pixel.
 */
#include "tools/studio/Paintability.h"

#include "app/core/DefineUtility.h"
#include "app/picture/PaintGeometry.h"
#include "tools/studio/DistanceTransform.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace Brimora::Studio {

namespace {

// DejaVu Sans, the app's face: a digit advances 0.636 em and stands 0.729 em tall.
constexpr double DigitAdvanceEm = 0.636;
constexpr double DigitHeightEm = 0.729;

} // namespace

// 7 mm at 420 dpi is about 115.7 screen pixels; with 1920 of them showing 120 picture pixels, 16
// to one, that makes about 7.2.
double MinTouchPixels() {
    const double screenPixels = TouchTargetMm / 25.4 * PhoneDpi;
    const double screenPerPicturePixel =
        double(Utility::DefineUtility::StandardResolution.y) / (2.0 * GamePlay::ClosestOrthographicSize);
    return screenPixels / screenPerPicturePixel;
}

LabelBox LabelBoxOf(int diameter, int number) {
    const double em = GamePlay::NumLabelFontSize * double(diameter) / GamePlay::NumLabelDiameter;
    const int digits = int(std::to_string(number).size());
    return {digits * DigitAdvanceEm * em, DigitHeightEm * em};
}

std::vector<PaintabilityIssue> CheckPaintability(const ZoneRaster& zones, const GamePlay::DrawMarkData& mark) {
    std::vector<PaintabilityIssue> issues;
    int maxUid = 0;
    for (const auto& z : mark.zones)
        if (z.uid > 0 && z.uid <= MaxZoneId)
            maxUid = std::max(maxUid, z.uid);
    const auto circles = InscribedCircles(zones, maxUid);
    const double need = MinTouchPixels();
    for (const auto& z : mark.zones) {
        if (z.uid <= 0 || z.uid > maxUid)
            continue;
        const InscribedCircle& c = circles[size_t(z.uid - 1)];
        if (c.x < 0)
            continue; // no pixels: the content rules report it
        if (c.diameter < need) {
            issues.push_back({PaintabilityIssue::Kind::SmallTarget, z.uid, c.x, c.y, double(c.diameter)});
            // One issue a zone: a target that is too small hides the label test.
            continue;
        }
        // The number drawn is the palette's id, not the uid, so it widens from id 10 on.
        const LabelBox box = LabelBoxOf(z.diameter, z.sketchId);
        // Pixels are centred on whole coordinates and reach half a pixel each way: centre 10 and
        // width 5 span 7.5 to 12.5, pixels 8 to 12.
        const int x0 = int(std::floor(z.centerX - box.width / 2 + 0.5)), x1 = int(std::ceil(z.centerX + box.width / 2 - 0.5));
        const int y0 = int(std::floor(z.centerY - box.height / 2 + 0.5)), y1 = int(std::ceil(z.centerY + box.height / 2 - 0.5));
        bool inside = true;
        for (int y = y0; y <= y1 && inside; ++y)
            for (int x = x0; x <= x1 && inside; ++x)
                inside = zones.Contains(x, y) && zones.At(x, y) == z.uid;
        if (!inside)
            issues.push_back({PaintabilityIssue::Kind::LabelOutside, z.uid, z.centerX, z.centerY, double(c.diameter)});
    }
    return issues;
}

} // namespace Brimora::Studio
