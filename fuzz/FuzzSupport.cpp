#include "FuzzSupport.h"

#include "app/core/DefineUtility.h"
#include "engine/core/Log.h"

// The passwords and record key the build's content was made with. Logs stay quiet: a refusal
// is an expected outcome here, not news.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Engine::Log::SetLevel(Engine::LogLevel::None);
    if (auto settings = Brimora::Utility::DefineUtility::LoadSettings(BRIMORA_FUZZ_ASSETS_DIR))
        Brimora::Utility::DefineUtility::SetSettings(*settings);
    return 0;
}
