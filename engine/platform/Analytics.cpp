/*
 * Fulfils the analytics interface through the log alone; initialisation finishes within the call,
 * so a non-empty callback runs before Initialize returns.
 */
#include "engine/platform/Analytics.h"

#include "engine/core/Log.h"

namespace Engine {

void DesktopAnalytics::Initialize(std::function<void()> onInitialized) {
    initialized = true;
    Log::Info("Analytics", "initialised (desktop: events are logged only)");
    if (onInitialized)
        onInitialized();
}

void DesktopAnalytics::ReportAppActivation() { Log::Info("Analytics", "app activation"); }

} // namespace Engine
