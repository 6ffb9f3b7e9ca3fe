// Inflating a ~2 MB JSON-like catalogue, beside a memory copy of the same output size: the
// ratio says how far decompression is from the cost of merely producing the bytes.

#include "engine/net/Gzip.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

using namespace Engine;

namespace {

std::string CatalogueText(size_t bytes) {
    std::string out = "[";
    for (size_t i = 0; out.size() < bytes; ++i)
        out += R"({"id":)" + std::to_string(i) + R"(,"name":"picture_)" + std::to_string(i * 7919 % 100003) +
               R"(","category":)" + std::to_string(i % 23) + R"(,"colours":)" + std::to_string(20 + i % 61) +
               R"(,"tags":["animals","mandala"],"new":)" + (i % 5 ? "false" : "true") + "},";
    out.back() = ']';
    return out;
}

const std::string& Text() {
    static const std::string text = CatalogueText(2 << 20);
    return text;
}

void BM_GzipDecompress(benchmark::State& state) {
    const std::string packed = Gzip::Compress(Text());
    for (auto _ : state) {
        auto out = Gzip::Decompress(packed);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(Text().size()));
    state.counters["ratio"] = double(Text().size()) / double(packed.size());
}
BENCHMARK(BM_GzipDecompress)->Unit(benchmark::kMicrosecond);

// Baseline: a fresh output buffer filled by memcpy, as Decompress must allocate and fill one.
void BM_GzipBaselineMemcpy(benchmark::State& state) {
    const std::string& text = Text();
    for (auto _ : state) {
        std::string out(text.size(), '\0');
        std::memcpy(out.data(), text.data(), text.size());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_GzipBaselineMemcpy)->Unit(benchmark::kMicrosecond);

} // namespace
