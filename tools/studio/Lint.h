#pragma once

#include "app/core/DefineUtility.h"
#include "tools/studio/Package.h"

#include <optional>
#include <string>
#include <vector>

namespace Brimora::Studio {

// One broken content rule, with a zone and a pixel that show it where there are any.
struct Violation {
    struct Pixel {
        int x = 0;
        int y = 0; // from the top
        bool operator==(const Pixel&) const = default;
    };
    std::string rule;        // short name, e.g. "split-zone"
    std::optional<int> zone; // uid, when the rule is about one zone
    std::optional<Pixel> at; // a pixel that shows it
    std::string message;
    bool warning = false; // the package works, but plays badly
};

std::string Describe(const Violation& v);

// Everything the app relies on when it opens and completes a picture: the package opens
// with the deployment passwords and holds the four files, the images decode to one size
// no larger than the app accepts, every zone is one 4-connected region of one colour with
// at least two pixels (a single pixel can never be filled), mark data and zone map agree,
// and every zone is in exactly one palette. An empty list means a sound package.
// With Paintability::Warn, a sound zone map also gets a warning for every zone that breaks
// the paintability rule (Paintability.h): too small to tap at the closest zoom on a phone,
// or a number that does not fit inside it.
// Warn also flags palette colours closer than NearTwinDeltaE (OKLab × 100) and a white zone
// that reaches the image edge (paper offered for colouring).
inline constexpr double NearTwinDeltaE = 5;
enum class PaintabilityCheck { Skip, Warn };
std::vector<Violation> LintPackage(const std::string& path, const Utility::DeploymentSettings& settings,
                                   PaintabilityCheck paintability = PaintabilityCheck::Skip);
std::vector<Violation> LintFiles(const OpenedPackage& files, PaintabilityCheck paintability = PaintabilityCheck::Skip);

} // namespace Brimora::Studio
