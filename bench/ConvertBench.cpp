// Converting a picture as a user of "brimora-studio convert" waits for it: decode, scale,
// palette, regions, merging, outlines and labels, then the package and thumbnail written.
// Inputs: a 1045 x 1045 photo-like JPEG at its own size and a clip-art SVG at 2048 x 2048.
// Baseline in the same run: OpenCV's k-means over every pixel of the photo (16 colours,
// k-means++ seeding, one attempt), the plain library way to make a palette, on its own.
// The distance transforms behind lines and region shapes, on a 2048 x 2048 mask of lines
// (a grid and a diagonal, one pixel wide): the exact one, the one bounded to the few pixels
// a line's soft edge reads, and as baseline OpenCV's exact transform of the same mask.

#include "app/core/DefineUtility.h"
#include "engine/core/Log.h"
#include "support/ConvertInputs.h"
#include "tools/studio/Convert.h"
#include "tools/studio/DistanceTransform.h"
#include "tools/studio/Package.h"
#include "tools/studio/SourceImage.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Brimora;

namespace {

struct Inputs {
    std::string photo = TestSupport::JpegOf(TestSupport::PhotoLike(1045, 21), 92);
    std::string svg = TestSupport::ClipArtSvg();
    fs::path dir = fs::temp_directory_path() / ("brimora-convertbench-" + std::to_string(::getpid()));
    Utility::DeploymentSettings settings;
    Inputs() {
        Engine::Log::SetLevel(Engine::LogLevel::Error);
        settings.InnerPw = "abcdefghij0123456789";
        settings.OutterPw = "ABCDEFGH12345678";
    }
    ~Inputs() { fs::remove_all(dir); }
};

Inputs& Shared() {
    static Inputs inputs;
    return inputs;
}

void Convert(benchmark::State& state, const std::string& bytes, int size) {
    Inputs& in = Shared();
    Studio::ConvertStats stats;
    for (auto _ : state) {
        auto source = Studio::DecodeSource(bytes, size);
        Studio::ConvertRequest request;
        request.size = size;
        auto conversion = Studio::ConvertImage(*source, request);
        auto written = Studio::WritePackageAndThumbnail(in.dir.string(), "bench", conversion->picture, in.settings);
        benchmark::DoNotOptimize(written);
        stats = conversion->stats;
        state.counters["zones"] = double(conversion->picture.mark.zones.size());
        state.counters["colours"] = double(conversion->picture.mark.sketches.size());
    }
    for (const auto& [step, ms] : stats.stepMs)
        state.counters[step + "_ms"] = ms;
    state.counters["threads"] = stats.threads;
}

void BM_ConvertPhoto1045(benchmark::State& state) { Convert(state, Shared().photo, 1045); }
void BM_ConvertClipArtSvg2048(benchmark::State& state) { Convert(state, Shared().svg, 2048); }

void BM_BaselineOpenCvKMeansPhoto1045(benchmark::State& state) {
    auto source = Studio::DecodeSource(Shared().photo, 1045);
    cv::Mat samples(int(source->pixels.Count()), 3, CV_32F);
    for (size_t i = 0; i < source->pixels.Count(); ++i) {
        const Studio::Rgb c = source->pixels.pixels[i];
        samples.at<float>(int(i), 0) = c.r, samples.at<float>(int(i), 1) = c.g, samples.at<float>(int(i), 2) = c.b;
    }
    for (auto _ : state) {
        cv::Mat labels, centres;
        cv::theRNG().state = 1;
        cv::kmeans(samples, 16, labels, cv::TermCriteria(cv::TermCriteria::EPS | cv::TermCriteria::COUNT, 20, 0.5), 1,
                   cv::KMEANS_PP_CENTERS, centres);
        benchmark::DoNotOptimize(centres.data);
    }
}

const Studio::Raster<uint8_t>& Lines() {
    static const Studio::Raster<uint8_t> lines = [] {
        Studio::Raster<uint8_t> r(2048, 2048);
        for (int y = 0; y < 2048; ++y)
            for (int x = 0; x < 2048; ++x)
                r.At(x, y) = x % 37 == 0 || y % 53 == 0 || x == y;
        return r;
    }();
    return lines;
}

void BM_DistanceExact2048(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Studio::SquaredDistanceToFeatures(Lines(), Studio::ImageEdge::Open).pixels.data());
}

void BM_DistanceWithin4_2048(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Studio::SquaredDistanceWithin(Lines(), Studio::ImageEdge::Open, 4).pixels.data());
}

void BM_BaselineOpenCvDistance2048(benchmark::State& state) {
    cv::Mat notLines(2048, 2048, CV_8U);
    for (int y = 0; y < 2048; ++y)
        for (int x = 0; x < 2048; ++x)
            notLines.at<uint8_t>(y, x) = Lines().At(x, y) ? 0 : 255;
    for (auto _ : state) {
        cv::Mat distance;
        cv::distanceTransform(notLines, distance, cv::DIST_L2, cv::DIST_MASK_PRECISE, CV_32F);
        benchmark::DoNotOptimize(distance.data);
    }
}

} // namespace

BENCHMARK(BM_DistanceExact2048)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_DistanceWithin4_2048)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BaselineOpenCvDistance2048)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ConvertPhoto1045)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ConvertClipArtSvg2048)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BaselineOpenCvKMeansPhoto1045)->Unit(benchmark::kMillisecond)->Iterations(3);
