// The deployment settings reader and the UI template reader on any text: each either reads it
// or returns its error; a template that reads is also instanced (no textures, no fonts).

#include "FuzzSupport.h"

#include "app/core/DefineUtility.h"
#include "engine/assets/SettingsFile.h"
#include "engine/assets/Template.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (auto file = Engine::SettingsFile::Parse(text, "settings.json")) {
        (void)file->Get("PDFUrl");
        (void)file->GetNumber("RequestTimeoutSeconds", 15);
    }
    if (auto settings = Brimora::Utility::DefineUtility::ParseSettings(text, "settings.json"))
        Fuzz::Check(settings->RequestTimeoutSeconds > 0 && settings->RequestTimeoutSeconds <= 3600, "timeout in range");
    if (auto t = Engine::Template::Parse(text, "Fuzzed")) {
        Engine::TemplateContext ctx;
        ctx.templateNamed = [&](const std::string& name) { return name == "Fuzzed" ? &*t : nullptr; };
        Fuzz::Check(t->Instantiate(ctx) != nullptr, "an instance");
    }
    return 0;
}
