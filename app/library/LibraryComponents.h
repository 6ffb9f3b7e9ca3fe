#pragma once

namespace Brimora::Album {

// Registers the library's panels, lists and cells with the template registry.
void RegisterLibraryComponents();

} // namespace Brimora::Album
