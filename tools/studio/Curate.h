#pragma once

#include "engine/core/Result.h"
#include "tools/studio/CatalogueCategories.h"
#include "tools/studio/Convert.h"
#include "tools/studio/Manifest.h"
#include "tools/studio/Raster.h"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Brimora::Studio {

// A drawing of the catalogue converted the one way the catalogue converts: no palette size
// or detail asked for, the seed from the picture's id. Safe to call from several threads.
Engine::Result<Conversion> ConvertDrawing(std::string_view bytes, int size, std::string_view id);

// Keeps OpenCV to the calling thread, for work that runs a picture per core. OpenCV's thread
// count is global and changing it while other threads run its code crashes, so it is set
// once a process, and this is called before the workers start, never from them.
void OneThreadPerPicture();

// A perceptual hash of line art: the ink's bounding box fitted into a HashSide² grid, one
// bit per cell, set where the cell is darker than the grid's mean. Drawings that differ only
// in size or placement hash alike.
inline constexpr int HashSide = 16;
struct LineArtHash {
    std::array<uint64_t, HashSide * HashSide / 64> bits{};
};
LineArtHash HashLineArt(const Raster<uint8_t>& lineArt);
int HashDistance(const LineArtHash& a, const LineArtHash& b);
// Two pictures of one category are never this close (bits of HashSide² that differ).
inline constexpr int NearDuplicateDistance = 40;

// What makes a drawing worth colouring.
struct CurationRules {
    int minZones = 40;
    int maxZones = 1500;
    int minColours = 6;
    int maxColours = 40;
    double minInkKept = 0.5; // share of the drawing's own dark lines left in the line art
};
struct DrawingMeasure {
    int zones = 0;
    int colours = 0;
    double inkKept = 1;
};
// Why a drawing breaks the rules, or nothing.
std::optional<std::string> RuleBreak(const DrawingMeasure& measure, const CurationRules& rules = {});

// Lettering (text elements) has no place in a colouring page.
bool SvgHasText(std::string_view svg);
// Words of a file name or title that mark logos, signs, lettering and diagrams.
bool NameLooksLikeText(std::string_view path);

// Lettering drawn as paths, which no text element gives away: a row of at least five small
// separate dark shapes of about one height, close together on one line, whose widths vary as
// letters' and a barcode's bars do (a row of like windows or posts does not count).
bool LooksLettered(const Raster<Rgb>& input);

// Drawings left out by hand, each with its reason: one "path<TAB>reason" a line, "#" starts a
// comment line. Paths are checked as the manifest's are; an error names the line.
inline constexpr size_t MaxExclusionBytes = 1u << 20;
Engine::Result<std::map<std::string, std::string>> ParseExclusions(std::string_view text);

// The share of the drawing's ink (dark pixels of its lines; the inside of wider dark areas
// does not count) that is dark in the line art, within a pixel; 1 for next to no ink.
double InkKept(const Raster<Rgb>& input, const Raster<uint8_t>& lineArt);

// The author and title a drawing's metadata gives (the creator's and the work's dc:title).
struct DrawingCredits {
    std::string author;
    std::string title;
};
DrawingCredits ReadCredits(std::string_view svg);

// One drawing that passed the rules.
struct Candidate {
    std::string path;
    const CatalogueCategory* category = nullptr;
    std::string sha256;
    DrawingCredits credits;
    DrawingMeasure measure;
    LineArtHash hash;
};
// Indices of the candidates kept, in their order: each is kept unless it is within
// `distance` of one kept before it in the same category.
std::vector<size_t> KeepDistinct(const std::vector<Candidate>& candidates, int distance = NearDuplicateDistance);

struct CurateRequest {
    std::string sourceDir;
    int size = 2048;       // the conversion the rules are measured on: the catalogue's own size
    int perCategory = 36;  // at most; ids take two digits
    int minPerCategory = 24; // fewer, and the drawings go to the category's parent (or out)
    int jobs = 0;          // 0: one per hardware thread
    std::string reportPath; // when set: one line per drawing looked at, with why it was left out
    CurationRules rules;
    std::map<std::string, std::string> excluded; // path: why
    int duplicateDistance = NearDuplicateDistance;
};
// Proposes the manifest: every drawing of the categories' folders converted and measured,
// those excluded by hand, that break a rule or copy another (or repeat the bytes of one
// taken into another category) left out, and per category up to perCategory of
// the rest in a stable shuffled order, the one with the fewest zones first. A category with
// fewer than minPerCategory distinct drawings hands them to its parent.
Engine::Result<std::vector<ManifestEntry>> Curate(const CurateRequest& request);

// A small manifest for trying a build: `count` drawings that convert at `size`, the
// categories taking turns, chosen in a stable shuffled order without the rules' measures.
Engine::Result<std::vector<ManifestEntry>> SampleManifest(const std::string& sourceDir, int count, int size = 256);

} // namespace Brimora::Studio
