// The record reader on plain and enciphered text: whatever it reads, it writes back to a text
// it reads the same way, and enciphering any text deciphers to it.

#include "FuzzSupport.h"

#include "app/core/DefineUtility.h"
#include "app/data/CatalogueRecords.h"
#include "app/data/IOUtility.h"
#include "app/data/StatArchive.h"
#include "app/picture/DrawProgress.h"

#include <cstdint>
#include <string_view>

using namespace Brimora;

namespace {

template <class T>
void RoundTrip(std::string_view text) {
    auto record = Utility::Deserialize<T>(text);
    if (!record)
        return;
    auto written = Utility::Serialize(*record);
    if (!written)
        return; // a string that is not UTF-8 cannot be written; the save path reports it
    auto again = Utility::Deserialize<T>(*written);
    Fuzz::Check(again.has_value(), "a written record reads back");
    Fuzz::Check(Utility::Serialize(*again) == written, "a record reads back as it was written");
}

void AllRecords(std::string_view text) {
    RoundTrip<Module::StatArchive>(text);
    RoundTrip<Engine::OrderedMap<std::string, int>>(text);
    RoundTrip<Engine::OrderedMap<std::string, Engine::DateTime>>(text);
    RoundTrip<std::vector<std::string>>(text);
    RoundTrip<GamePlay::DrawProgress>(text);
    RoundTrip<Module::GameConfig>(text);
    RoundTrip<Module::CategoryConfig>(text);
    RoundTrip<Module::LevelConfig>(text);
    RoundTrip<Module::DailyConfig>(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string& key = Utility::DefineUtility::RecordKey();
    AllRecords(text);
    try {
        AllRecords(Utility::IOUtility::DESDecryp(text, key));
    } catch (const Utility::CipherError&) {
    }
    const std::string sealed = Utility::IOUtility::DESEncryp(text, key);
    Fuzz::Check(Utility::IOUtility::DESDecryp(sealed, key) == text, "enciphered text deciphers to itself");
    return 0;
}
