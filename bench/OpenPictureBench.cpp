// Opening a 2048x2048 picture from its cached package: both unzips, the package checks, the
// three decodes and the fill engine's rasters, beside each of those parts alone (their sum
// is the baseline); the package unpacked into memory as the session does, beside unpacking it
// into files; the outer package's entry deciphered by our reader beside libzip.

#include "app/core/DefineUtility.h"
#include "app/picture/DrawEngine.h"
#include "app/picture/DrawMarkData.h"
#include "app/picture/DrawProgress.h"
#include "app/picture/LevelPackage.h"
#include "engine/assets/Zip.h"
#include "engine/core/Log.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/platform/AtomicFile.h"
#include "tools/studio/Package.h"
#include "tools/studio/Picture.h"
#include "tools/studio/PictureFiles.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Brimora;

namespace {

struct Cached {
    fs::path dir = fs::temp_directory_path() / ("brimora-openbench-" + std::to_string(::getpid()));
    Utility::DeploymentSettings settings;
    std::string outer, inner, colour, zone, grey, mark;

    Cached() {
        Engine::Log::SetLevel(Engine::LogLevel::Error);
        settings.InnerPw = "abcdefghij0123456789";
        settings.OutterPw = "ABCDEFGH12345678";
        fs::create_directories(dir);
        auto picture = Studio::GeneratePicture({Studio::Style::StainedGlass, 2048, 3, 0});
        auto files = Studio::EncodePicture(*picture);
        colour = files.colour, zone = files.zoneMap, grey = files.lineArt, mark = files.mark;
        auto written = Studio::WritePackage(dir.string(), "pic", files, settings);
        outer = *written;
        Engine::Zip::ExtractAll(outer, (dir / "x").string(), settings.OutterPw);
        inner = (dir / "x/pic.dat").string();
    }
    ~Cached() { fs::remove_all(dir); }
};

Cached& Data() {
    static Cached cached;
    return cached;
}

void BM_OpenPicture(benchmark::State& state) {
    Cached& c = Data();
    const std::string out = (c.dir / "open").string();
    Engine::DecodedImage colour, zone, grey;
    for (auto _ : state) {
        Engine::Zip::ExtractAll(c.outer, out, c.settings.OutterPw);
        Engine::Zip::ExtractAll(out + "/pic.dat", out, c.settings.InnerPw);
        benchmark::DoNotOptimize(GamePlay::LevelPackage::Refusal(out + "/pic/", "pic"));
        auto colourBytes = Engine::ReadWholeFile(out + "/pic/pic_color.jpg");
        auto zoneBytes = Engine::ReadWholeFile(out + "/pic/pic_zone.jpg");
        auto greyBytes = Engine::ReadWholeFile(out + "/pic/pic_grey.jpg");
        auto markText = Engine::ReadWholeFile(out + "/pic/pic_mark.json");
        fs::remove_all(out); // the session removes the unpacked files once read
        (void)Engine::DecodeImageInto(*colourBytes, colour);
        (void)Engine::DecodeImageInto(*zoneBytes, zone);
        (void)Engine::DecodeImageInto(*greyBytes, grey);
        auto markData = GamePlay::DrawMarkData::Parse(*markText);
        GamePlay::DrawEngine engine;
        engine.Init(&*markData, "pic", zone.width, zone.height);
        engine.DecodeZoneMap(std::move(zone.argb));
        engine.DecodeDrawBuffer(GamePlay::DrawProgress{}, std::move(grey.argb));
        benchmark::DoNotOptimize(engine.PointToZoneId(1024, 1024));
    }
}
BENCHMARK(BM_OpenPicture)->Unit(benchmark::kMillisecond);

void BM_OpenPart_UnzipOuter(benchmark::State& state) {
    Cached& c = Data();
    const std::string out = (c.dir / "outer").string();
    for (auto _ : state) {
        Engine::Zip::ExtractAll(c.outer, out, c.settings.OutterPw);
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPart_UnzipOuter)->Unit(benchmark::kMillisecond);

void BM_OpenPart_UnzipInner(benchmark::State& state) {
    Cached& c = Data();
    const std::string out = (c.dir / "inner").string();
    for (auto _ : state) {
        Engine::Zip::ExtractAll(c.inner, out, c.settings.InnerPw);
        state.PauseTiming();
        fs::remove_all(out);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenPart_UnzipInner)->Unit(benchmark::kMillisecond);

void BM_OpenPart_Decode(benchmark::State& state) {
    Cached& c = Data();
    const std::string* bytes[] = {&c.colour, &c.zone, &c.grey};
    Engine::DecodedImage image;
    for (auto _ : state)
        (void)Engine::DecodeImageInto(*bytes[state.range(0)], image);
    state.SetLabel(state.range(0) == 0 ? "colour jpeg" : state.range(0) == 1 ? "zone map png" : "line art png");
}
BENCHMARK(BM_OpenPart_Decode)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_OpenPart_Rasters(benchmark::State& state) {
    Cached& c = Data();
    auto zone = Engine::DecodeImage(c.zone);
    auto grey = Engine::DecodeImage(c.grey);
    auto markData = GamePlay::DrawMarkData::Parse(c.mark);
    for (auto _ : state) {
        state.PauseTiming();
        auto z = zone->argb, g = grey->argb;
        state.ResumeTiming();
        GamePlay::DrawEngine engine;
        engine.Init(&*markData, "pic", zone->width, zone->height);
        engine.DecodeZoneMap(std::move(z));
        engine.DecodeDrawBuffer(GamePlay::DrawProgress{}, std::move(g));
        benchmark::DoNotOptimize(engine.PointToZoneId(5, 5));
    }
}
BENCHMARK(BM_OpenPart_Rasters)->Unit(benchmark::kMillisecond);

// The mark data read with its bounds (counted before anything is built) beside the plain
// record reader alone.
void BM_OpenPart_Mark(benchmark::State& state) {
    Cached& c = Data();
    for (auto _ : state) {
        if (state.range(0) == 0)
            benchmark::DoNotOptimize(Utility::Deserialize<GamePlay::DrawMarkData>(c.mark));
        else
            benchmark::DoNotOptimize(GamePlay::DrawMarkData::Parse(c.mark));
    }
    state.SetLabel(state.range(0) == 0 ? "plain reader (baseline)" : "bounded reader");
}
BENCHMARK(BM_OpenPart_Mark)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The header checks of the unpacked files, which run before any image is decoded.
void BM_OpenPart_PackageCheck(benchmark::State& state) {
    Cached& c = Data();
    const std::string out = (c.dir / "check").string();
    Engine::Zip::ExtractAll(c.outer, out, c.settings.OutterPw);
    Engine::Zip::ExtractAll(out + "/pic.dat", out, c.settings.InnerPw);
    for (auto _ : state)
        benchmark::DoNotOptimize(GamePlay::LevelPackage::Refusal(out + "/pic/", "pic"));
    fs::remove_all(out);
}
BENCHMARK(BM_OpenPart_PackageCheck)->Unit(benchmark::kMillisecond);

// Both packages unpacked into memory as the session does (the four picture files on their own
// threads, checked on their headers), beside UnzipOuter + UnzipInner above: the same unpacking
// into files.
void BM_OpenPart_UnpackToMemory(benchmark::State& state) {
    Cached& c = Data();
    size_t bytes = 0;
    for (auto _ : state) {
        auto files = GamePlay::LevelPackage::Unpack(c.outer, "pic", c.settings.OutterPw, c.settings.InnerPw,
                                                    Utility::DefineUtility::PackageUnpackedLimit);
        bytes = files ? files->colour.size() + files->zone.size() + files->grey.size() + files->mark.size() : 0;
    }
    if (bytes == 0)
        state.SkipWithError("the package did not unpack");
}
BENCHMARK(BM_OpenPart_UnpackToMemory)->UseRealTime()->Unit(benchmark::kMillisecond);

// The outer package's one entry (the inner package: stored, ZipCrypto, about a megabyte) read
// into memory by our table-driven reader, and by libzip (argument 1, the baseline), which
// steps the cipher's keys with a one-byte crc32 call per byte.
void BM_OpenPart_DecipherOuterEntry(benchmark::State& state) {
    Cached& c = Data();
    const bool libzip = state.range(0) != 0;
    size_t bytes = 0;
    std::string data;
    for (auto _ : state) {
        if (!libzip) {
            auto archive = Engine::Zip::Archive::Open(c.outer);
            bytes = archive ? archive->Read(0, c.settings.OutterPw).value_or("").size() : 0;
            continue;
        }
        int code = 0;
        zip_t* archive = zip_open(c.outer.c_str(), ZIP_RDONLY, &code);
        zip_file_t* file = archive ? zip_fopen_index_encrypted(archive, 0, 0, c.settings.OutterPw.c_str()) : nullptr;
        zip_stat_t stat;
        bytes = 0;
        if (file && zip_stat_index(archive, 0, 0, &stat) == 0) {
            data.resize(size_t(stat.size));
            const zip_int64_t n = zip_fread(file, data.data(), stat.size);
            bytes = n > 0 ? size_t(n) : 0;
        }
        if (file)
            zip_fclose(file);
        if (archive)
            zip_discard(archive);
    }
    if (bytes == 0)
        state.SkipWithError("the entry did not read");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetLabel(libzip ? "libzip (baseline)" : "table-driven reader");
}
BENCHMARK(BM_OpenPart_DecipherOuterEntry)->ArgName("libzip")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
