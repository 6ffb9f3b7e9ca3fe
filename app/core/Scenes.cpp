/*
 * Holds the process's single launch request, created on first use.
 */
#include "app/core/Scenes.h"

namespace Brimora {

LaunchRequest& Launch() {
    static LaunchRequest request;
    return request;
}

} // namespace Brimora
