/*
 * Adds a catalogue category whose pictures come from built-in SVG drawings sent through the image
 * converter. AddConvertedEntries puts the drawings into the entry list, and AddConvertedCategory
 * must be given that list afterwards to record the category and its levels. CataloguePicture then
 * makes the picture for any entry: one that carries SVG text is decoded and converted, the others
 * go to the picture generator. In both cases the random seed comes from the entry's id.
 */
#include "tools/studio/ConvertedCategory.h"

#include "tools/studio/Convert.h"
#include "tools/studio/Random.h"
#include "tools/studio/SourceImage.h"

#include <opencv2/core/utility.hpp>

#include <cstdio>

namespace Brimora::Studio {

namespace {

// Opening tag shared by all the drawings, which therefore use coordinates from 0 to 512 and leave
// out their own svg element; the closing tag is added when an entry is built.
constexpr const char* Head = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"512\" height=\"512\" viewBox=\"0 0 512 512\">";

// A drawing's position decides its id, and the id decides its seed, so a new one belongs at the
// end: inserting it earlier would renumber those after it. The raw strings need the svg delimiter
// because the text contains a bracket followed by a quote, as in rotate(45 256 256)", which would
// end a plain raw string.
const char* const Drawings[] = {
    // A house on a hill under the sun.
    R"svg(<rect width="512" height="512" fill="#bfe3f5"/><rect y="380" width="512" height="132" fill="#7cc36b"/>
<circle cx="420" cy="90" r="50" fill="#ffd24a"/><rect x="130" y="230" width="250" height="170" fill="#e86f51" stroke="#222" stroke-width="6"/>
<polygon points="110,240 255,120 400,240" fill="#8c4a2f" stroke="#222" stroke-width="6"/>
<rect x="230" y="300" width="55" height="100" fill="#6b3b23" stroke="#222" stroke-width="5"/>
<rect x="155" y="260" width="50" height="45" fill="#fff6d5" stroke="#222" stroke-width="5"/>
<rect x="310" y="260" width="50" height="45" fill="#fff6d5" stroke="#222" stroke-width="5"/>)svg",
    // A fish among bubbles.
    R"svg(<rect width="512" height="512" fill="#1f6fa8"/><ellipse cx="240" cy="256" rx="160" ry="95" fill="#f59a23" stroke="#111" stroke-width="6"/>
<polygon points="390,256 490,170 490,340" fill="#f5c623" stroke="#111" stroke-width="6"/>
<circle cx="150" cy="230" r="22" fill="#fff" stroke="#111" stroke-width="5"/><circle cx="145" cy="230" r="9" fill="#111"/>
<path d="M230 170 Q260 256 230 342" fill="none" stroke="#111" stroke-width="6"/><circle cx="80" cy="120" r="14" fill="#a8dcf0"/>
<circle cx="110" cy="70" r="9" fill="#a8dcf0"/><circle cx="420" cy="430" r="40" fill="#2d9c5a"/>)svg",
    // A robot.
    R"svg(<rect width="512" height="512" fill="#e8e4f2"/><rect x="156" y="90" width="200" height="160" rx="24" fill="#9aa7b8" stroke="#202a36" stroke-width="8"/>
<circle cx="210" cy="160" r="26" fill="#4ad0e0" stroke="#202a36" stroke-width="6"/><circle cx="302" cy="160" r="26" fill="#4ad0e0" stroke="#202a36" stroke-width="6"/>
<rect x="206" y="205" width="100" height="22" fill="#e85d5d" stroke="#202a36" stroke-width="5"/>
<rect x="136" y="260" width="240" height="190" rx="20" fill="#6d7f96" stroke="#202a36" stroke-width="8"/>
<rect x="196" y="300" width="120" height="70" fill="#f3d36b" stroke="#202a36" stroke-width="6"/>
<line x1="256" y1="90" x2="256" y2="40" stroke="#202a36" stroke-width="8"/><circle cx="256" cy="36" r="14" fill="#e85d5d" stroke="#202a36" stroke-width="5"/>)svg",
    // A flower of eight petals.
    R"svg(<rect width="512" height="512" fill="#fdf3e1"/><rect x="246" y="320" width="20" height="192" fill="#3d9142"/>
<g stroke="#333" stroke-width="5"><ellipse cx="256" cy="150" rx="45" ry="95" fill="#e94f64"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#f27b9b" transform="rotate(45 256 256)"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#e94f64" transform="rotate(90 256 256)"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#f27b9b" transform="rotate(135 256 256)"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#e94f64" transform="rotate(180 256 256)"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#f27b9b" transform="rotate(225 256 256)"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#e94f64" transform="rotate(270 256 256)"/>
<ellipse cx="256" cy="150" rx="45" ry="95" fill="#f27b9b" transform="rotate(315 256 256)"/>
<circle cx="256" cy="256" r="60" fill="#f6c445"/></g>)svg",
    // A sunset over hills, in gradients.
    R"svg(<defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="#2b1a5a"/><stop offset="0.6" stop-color="#f0785a"/>
<stop offset="1" stop-color="#ffd18a"/></linearGradient><radialGradient id="sun"><stop offset="0" stop-color="#fff3b0"/><stop offset="1" stop-color="#ffb347"/></radialGradient></defs>
<rect width="512" height="512" fill="url(#s)"/><circle cx="256" cy="330" r="90" fill="url(#sun)"/>
<path d="M0 400 Q128 340 256 400 T512 390 V512 H0Z" fill="#3a2a4a"/><path d="M0 450 Q150 410 300 455 T512 440 V512 H0Z" fill="#1d1430"/>)svg",
    // A ringed planet among stars, in gradients.
    R"svg(<defs><radialGradient id="p" cx="0.35" cy="0.35" r="0.7"><stop offset="0" stop-color="#9fe0ff"/><stop offset="1" stop-color="#164a8a"/></radialGradient>
<linearGradient id="r" x1="0" x2="1"><stop offset="0" stop-color="#f2c27a"/><stop offset="1" stop-color="#b5673a"/></linearGradient></defs>
<rect width="512" height="512" fill="#0c0f24"/><circle cx="256" cy="256" r="150" fill="url(#p)"/>
<ellipse cx="256" cy="256" rx="230" ry="50" fill="none" stroke="url(#r)" stroke-width="26" transform="rotate(-18 256 256)"/>
<circle cx="80" cy="90" r="5" fill="#fff"/><circle cx="430" cy="70" r="7" fill="#fff"/><circle cx="420" cy="440" r="6" fill="#fff"/>)svg",
};

} // namespace

// Builds one entry per drawing in a separate list and inserts them as a block, which keeps their
// order; inserting them one by one at the front would reverse it.
void AddConvertedEntries(std::vector<CatalogueEntry>& entries) {
    // First in the list, so the pool starts on them: each takes longer than a drawn picture.
    std::vector<CatalogueEntry> converted;
    int index = 0;
    for (const char* drawing : Drawings) {
        char id[16];
        // The index is raised before use, so the ids run from ca01 to ca06. The two-digit padding
        // keeps them in order when sorted as text.
        std::snprintf(id, sizeof id, "ca%02d", ++index);
        // The index has already been raised here, so the flag is true for the first drawing alone.
        // Head, body and closing tag together make a complete SVG document.
        converted.push_back({id, ConvertedCategoryId, Style::StainedGlass, 0, 4, index == 1, std::string(Head) + drawing + "</svg>"});
    }
    entries.insert(entries.begin(), converted.begin(), converted.end());
}

// Levels are picked by category and keep the order of `entries`. records.levelLists must already
// hold its "latest" list, since the new one is inserted before the last element and an empty list
// has no such position.
void AddConvertedCategory(CatalogueRecords& records, const std::vector<CatalogueEntry>& entries) {
    records.categories.data.push_back({ConvertedCategoryId});
    Module::LevelConfig list{ConvertedCategoryId, {}};
    for (const auto& e : entries)
        if (e.category == ConvertedCategoryId)
            list.data.push_back({e.id, 0, e.releaseDay});
    // Before "latest", which stays last.
    records.levelLists.insert(records.levelLists.end() - 1, std::move(list));
}

// The same entry and size give the same picture, as nothing else feeds the seed. The OpenCV thread
// setting on the conversion path is not restored on return, so it also affects later OpenCV work
// in the process.
Engine::Result<Picture> CataloguePicture(const CatalogueEntry& entry, int size) {
    if (entry.svg.empty())
        return GeneratePicture({entry.style, size, Random::SeedOf(entry.id), 0});
    // The catalogue already makes a picture per core; OpenCV's own threads would only crowd them.
    cv::setNumThreads(1);
    // The drawing is decoded for the wanted size, and ConvertImage still brings the long side to
    // exactly that size if the result differs.
    auto source = DecodeSource(entry.svg, size);
    if (!source)
        return Engine::Error{source.ErrorMessage()};
    // Palette size and detail keep their defaults, so the number of colours is chosen from the
    // drawing and the detail is medium.
    ConvertRequest request;
    request.size = size;
    request.seed = Random::SeedOf(entry.id);
    auto converted = ConvertImage(*source, request);
    if (!converted)
        return Engine::Error{converted.ErrorMessage()};
    // Only the picture is wanted; the input, flat image and stats are discarded. The explicit move
    // is needed because a member of a local object is not moved automatically, and the rasters
    // would be copied.
    return std::move(converted->picture);
}

} // namespace Brimora::Studio
