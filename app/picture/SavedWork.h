#pragma once

#include <array>
#include <optional>
#include <string>

namespace Brimora::GamePlay {

// What a picture's progress file says when the works list is rebuilt without the progress
// archive: the percent of its zones filled, as the colouring screen counts it, against the
// zone count of the picture's package where one is on the device (cached or shipped); where
// none is, 0: not known (the picture's next opening tells). 100 once every zone is filled.
// None for a file that is missing, damaged or records no zone. Reads only: a damaged file is
// left for the picture's own opening to deal with.
std::optional<int> SavedPercent(const std::string& level, const std::string& file);

// The number of zones in the mark data of the picture's package on the device, or none.
std::optional<int> LocalZoneCount(const std::string& level);

// Where the picture's package may be on the device: the download cache, then the shipped one.
std::array<std::string, 2> LocalPackages(const std::string& level);

// True when the picture's package is on the device (downloaded before, or shipped), so it
// opens without the network.
bool PackageOnDevice(const std::string& level);

} // namespace Brimora::GamePlay
