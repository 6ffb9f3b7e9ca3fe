#pragma once

#include "app/picture/DrawMarkData.h"
#include "tools/studio/ZoneMap.h"

#include <optional>
#include <vector>

namespace Brimora::Studio {

// A zone is paintable when, at the app's closest zoom on a phone, it offers a touch target
// of at least TouchTargetMm: a circle of that size fits inside it. On the phone the app is
// laid out for (1920 pixels high at 420 dpi) the closest view shows 2 × 60 picture pixels
// from top to bottom, so the figure in picture pixels is the same for every picture size.
inline constexpr double TouchTargetMm = 7;
inline constexpr double PhoneDpi = 420;
double MinTouchPixels(); // ≈ 7.2 picture pixels

// The box a zone's number takes in picture pixels (the app scales its label template with
// the zone's diameter), centred on the label point.
struct LabelBox {
    double width = 0, height = 0;
};
LabelBox LabelBoxOf(int diameter, int number);

// Where a zone breaks the rule: its touch target is too small, or its number does not fit
// inside it (crossing a line or another zone). Zones are checked against the zone map as it
// is, whatever diameters the mark data claims.
struct PaintabilityIssue {
    enum class Kind { SmallTarget, LabelOutside };
    Kind kind;
    int uid = 0;
    int x = 0, y = 0;        // the label point, or the zone's widest point
    double targetPixels = 0; // the widest circle that fits in the zone
};
std::vector<PaintabilityIssue> CheckPaintability(const ZoneRaster& zones, const GamePlay::DrawMarkData& mark);

} // namespace Brimora::Studio
