#pragma once

namespace Brimora::Module {

// The library panel a user is on; stored values, so the numbers matter.
enum class AlbumType { Home = 0, Gallery = 1, Daily = 2, Works = 3 };

// The tabs of the works panel.
enum class WorksType { InProgress = 0, Finished = 1, Favorite = 2 };

// Which notice the level dialog shows for a picture.
enum class NotifyType { Progress = 1, Finish = 2 };

} // namespace Brimora::Module
