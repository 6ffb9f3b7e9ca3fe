// What records and picture packages cost to open: the key derivation every record read
// and write pays, DES-CBC over a small and a large record beside a memory copy of the same
// size, and unpacking a ~2 MB package of four entries with and without ZipCrypto beside
// writing the same bytes as plain files (and as atomic, flushed files, which is how
// extraction writes them).

#include "engine/assets/Zip.h"
#include "engine/core/Crypto.h"
#include "engine/platform/AtomicFile.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <unistd.h>

using namespace Engine;
namespace fs = std::filesystem;

namespace {

const std::string RecordKey = "ABCDEFGH12345678";
const std::string Password = "bench-password";

std::string RandomBytes(size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string out(size, '\0');
    for (char& c : out)
        c = static_cast<char>(rng());
    return out;
}

// JSON-like text of the given size, as records are.
std::string RecordText(size_t size) {
    std::string text = "{\"pictures\":[";
    for (int i = 0; text.size() < size; ++i)
        text += "{\"id\":\"p-" + std::to_string(i) + "\",\"progress\":0." + std::to_string(i % 100) + "},";
    text.resize(size);
    return text;
}

void BM_Pbkdf2RecordKey(benchmark::State& state) {
    std::string salt = Crypto::Md5Hex(RecordKey);
    for (auto _ : state)
        benchmark::DoNotOptimize(Crypto::Pbkdf2HmacSha1(RecordKey, salt, 1000, 16));
}
BENCHMARK(BM_Pbkdf2RecordKey)->Unit(benchmark::kMicrosecond);

void BM_DesCbcEncrypt(benchmark::State& state) {
    std::string derived = Crypto::Pbkdf2HmacSha1(RecordKey, Crypto::Md5Hex(RecordKey), 1000, 16);
    std::string key = derived.substr(0, 8);
    std::string iv = derived.substr(8);
    std::string text = RecordText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Crypto::DesCbcEncrypt(key, iv, text));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_DesCbcEncrypt)->Arg(2 * 1024)->Arg(200 * 1024)->Unit(benchmark::kMicrosecond);

// Baseline: copying the text into a fresh string, the least any encryption must do.
void BM_BaselineCopyText(benchmark::State& state) {
    std::string text = RecordText(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        std::string copy(text.size(), '\0');
        std::memcpy(copy.data(), text.data(), text.size());
        benchmark::DoNotOptimize(copy);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BaselineCopyText)->Arg(2 * 1024)->Arg(200 * 1024)->Unit(benchmark::kMicrosecond);

// Four incompressible entries of 512 KB, like the images of a picture package.
struct Package {
    fs::path dir = fs::temp_directory_path() / ("brimora-zip-bench-" + std::to_string(::getpid()));
    std::vector<Zip::Entry> entries;
    std::string plain = (dir / "plain.zip").string();
    std::string zipCrypto = (dir / "zipcrypto.zip").string();
    std::string aes = (dir / "aes.zip").string();

    Package() {
        fs::create_directories(dir);
        for (unsigned i = 0; i < 4; ++i)
            entries.push_back({"images/" + std::to_string(i) + ".png", RandomBytes(512 * 1024, i)});
        Zip::Write(plain, entries);
        Zip::Write(zipCrypto, entries, Password, Zip::Encryption::ZipCrypto);
        Zip::Write(aes, entries, Password, Zip::Encryption::Aes256);
    }
    ~Package() { fs::remove_all(dir); }
    size_t Bytes() const { return entries.size() * entries[0].data.size(); }
};

Package& SharedPackage() {
    static Package package;
    return package;
}

// 0: unencrypted, 1: ZipCrypto, 2: AES-256 (for comparison; packages use ZipCrypto).
void BM_ExtractAll(benchmark::State& state) {
    Package& package = SharedPackage();
    const std::string* archives[] = {&package.plain, &package.zipCrypto, &package.aes};
    const char* labels[] = {"unencrypted", "ZipCrypto", "AES-256"};
    auto kind = static_cast<size_t>(state.range(0));
    std::string out = (package.dir / "out").string();
    for (auto _ : state) {
        auto result = Zip::ExtractAll(*archives[kind], out, kind == 0 ? "" : Password);
        if (result.extracted != 4)
            state.SkipWithError("extraction failed");
    }
    state.SetLabel(labels[kind]);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(package.Bytes()));
}
BENCHMARK(BM_ExtractAll)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// Baselines: the same four files written with a plain stream, and atomically (temporary
// file, fsync, rename) as extraction does.
void BM_BaselineWriteFiles(benchmark::State& state) {
    Package& package = SharedPackage();
    bool atomic = state.range(0) != 0;
    fs::path out = package.dir / "baseline";
    fs::create_directories(out / "images");
    for (auto _ : state)
        for (const auto& entry : package.entries) {
            std::string path = (out / entry.name).string();
            if (atomic) {
                WriteFileAtomic(path, entry.data);
            } else {
                std::ofstream file(path, std::ios::binary | std::ios::trunc);
                file.write(entry.data.data(), static_cast<std::streamsize>(entry.data.size()));
            }
        }
    state.SetLabel(atomic ? "atomic" : "plain");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(package.Bytes()));
}
BENCHMARK(BM_BaselineWriteFiles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
