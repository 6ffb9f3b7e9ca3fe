// Never linked: the link check's own test counts this object as part of the app's ui layer,
// where the call below into the library layer is exactly what the check must report.

namespace Brimora::Album {
void RegisterLibraryComponents();
}

void PlantedUpwardCall() { Brimora::Album::RegisterLibraryComponents(); }
