#pragma once

#include "tools/studio/Raster.h"

#include <cstdint>
#include <vector>

namespace Brimora::Studio {

// Near black, or a dark colour of little chroma: what a drawing's outlines are drawn in.
bool IsInkColour(Rgb c);
Raster<uint8_t> DarkPixels(const Raster<Rgb>& image); // 1 where IsInkColour

// For each width, the parts of a mask that lie in no disc of that many pixels inside it: a
// drawing's strokes (outlines, antennae, whiskers, strings), without the dark areas they
// may also bound.
std::vector<Raster<uint8_t>> ThinParts(const Raster<uint8_t>& mask, const std::vector<double>& widths);

// Pixels whose grey level lies more than `step` below the mean of the square `reach` pixels
// around them, in pieces no wider or taller than maxSide: the small dark marks of a drawing
// in colour (eyes, a mouth, a crease) that are not black.
Raster<uint8_t> DarkerThanAround(const Raster<Rgb>& image, int reach, int step, int maxSide);

// A drawing with almost no colour: white paper and dark lines (a colouring-book page).
bool IsLineDrawing(const Raster<Rgb>& image);

// The paper: pixels that are transparent (alpha below half; `alpha` may be empty) or, when
// `whiteIsPaper`, near white, reached from the image border through such pixels and never
// through ink.
Raster<uint8_t> FindPaper(const Raster<Rgb>& image, const Raster<uint8_t>& alpha, const Raster<uint8_t>& ink, bool whiteIsPaper);

// Every pixel of the mask takes the label of the nearest pixel outside it, breadth first,
// so that what lay under a stroke is shared out between the areas on either side.
void FillUnder(Raster<uint8_t>& labels, const Raster<uint8_t>& mask);

// Linear-light luminance, 0..1.
double Luminance(Rgb c);

} // namespace Brimora::Studio
