// Writes the harnesses' seed corpora from what the build produced: the shipped packages and
// asset archives, the images and mark data inside them, the thumbnails, the catalogue files
// (enciphered and plain), and progress records of the sample pictures.
//
// Usage: brimora-fuzz-seeds BUILD_DIR OUT_DIR

#include "app/core/DefineUtility.h"
#include "app/data/IOUtility.h"
#include "app/picture/DrawMarkData.h"
#include "app/picture/DrawProgress.h"
#include "FuzzSupport.h"
#include "engine/assets/Zip.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/net/Gzip.h"
#include "engine/platform/AtomicFile.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace Brimora;

namespace {

class Corpora {
public:
    explicit Corpora(fs::path out) : out(std::move(out)) {}
    void Add(const std::string& harness, const std::string& bytes) {
        const fs::path file = out / harness / (std::to_string(++count[harness]) + ".seed");
        Engine::WriteFileAtomic(file.string(), bytes);
    }
    // A zip of hundreds of kilobytes takes the zip harness over 100 ms an input under the
    // sanitizers, so a short run would hardly get past its seeds: such archives (the UI's)
    // are left out; the packages and the small archives below stay.
    void AddArchive(const std::string& bytes) {
        if (bytes.size() <= MaxArchiveSeed)
            Add("zip", bytes);
    }
    // An image goes to the corpus of its own decoder.
    void AddImage(const std::string& bytes) {
        switch (Engine::SniffImageFormat(bytes)) {
        case Engine::ImageFormat::Png: Add("png", bytes); break;
        case Engine::ImageFormat::Jpeg: Add("jpeg", bytes); break;
        case Engine::ImageFormat::Unknown: break;
        }
    }
    // The gzip and body harnesses read a limit (and a chunk size) from their first bytes.
    void AddBody(const std::string& bytes) {
        const std::string packed = Engine::Gzip::Compress(bytes);
        Add("gzip", std::string("\xFF\xFF", 2) + packed);
        Add("gzip", std::string("\x00\x01", 2) + packed);
        for (const std::string& body : {bytes, packed}) {
            Add("httpbody", std::string("\xFF\xFF\x3F", 3) + body);
            Add("httpbody", std::string("\x00\x10\x07", 3) + body);
        }
    }
    int Total() const {
        int n = 0;
        for (const auto& [harness, c] : count)
            n += c;
        return n;
    }

private:
    static constexpr size_t MaxArchiveSeed = 64 * 1024;
    fs::path out;
    std::map<std::string, int> count;
};

std::string Read(const fs::path& path) { return Engine::ReadWholeFile(path.string()).value_or(""); }

void AddRecords(Corpora& c, const std::string& plain) {
    c.Add("record", plain);
    c.Add("record", Utility::IOUtility::DESEncryp(plain, Utility::DefineUtility::RecordKey()));
}

void AddPackage(Corpora& c, const fs::path& outer) {
    using Utility::DefineUtility;
    const std::string id = outer.stem().string();
    c.AddArchive(Read(outer));
    auto inner = Engine::Zip::ReadEntry(outer.string(), id + ".dat", DefineUtility::OutterPw());
    if (!inner)
        return;
    c.AddArchive(*inner);
    const fs::path innerPath = fs::temp_directory_path() / ("brimora-seeds-" + id + ".dat");
    Engine::WriteFileAtomic(innerPath.string(), *inner);
    for (const std::string& name : Engine::Zip::EntryNames(innerPath.string())) {
        auto bytes = Engine::Zip::ReadEntry(innerPath.string(), name, DefineUtility::InnerPw());
        if (!bytes)
            continue;
        if (name.ends_with(".json")) {
            c.Add("mark", *bytes);
            if (auto mark = GamePlay::DrawMarkData::Parse(*bytes)) {
                GamePlay::DrawProgress progress;
                for (size_t i = 0; i < mark->zones.size(); i += 2)
                    progress.AddFinish(mark->zones[i].uid);
                AddRecords(c, Utility::Serialize(progress).value_or("{}"));
            }
        } else {
            c.AddImage(*bytes);
        }
    }
    fs::remove(innerPath);
}

// Archives of a few hundred bytes, plain and with each password: the same structures as the
// packages, mutated many times faster.
void AddSmallArchives(Corpora& c) {
    using Utility::DefineUtility;
    const std::vector<Engine::Zip::Entry> entries = {
        {"p1/", ""}, {"p1/p1_mark.json", R"({"zones":[],"sketches":[]})"}, {"p1/p1_color.jpg", std::string(300, 'x')}};
    const fs::path path = fs::temp_directory_path() / "brimora-seeds-small.zip";
    for (const std::string& password : {std::string(), DefineUtility::OutterPw(), DefineUtility::InnerPw()}) {
        if (Engine::Zip::Write(path.string(), entries, password))
            c.AddArchive(Read(path));
        if (Engine::Zip::Write(path.string(), {entries[1]}, password))
            c.AddArchive(Read(path));
    }
    fs::remove(path);
}

} // namespace

// Atlases of the build's faces without their checksum, which the harness appends: one page
// of ASCII, and several with bold, emboldened CJK and a code point no face has.
void AddAtlases(Corpora& c, const std::string& assets) {
    auto font = Engine::Font::Load(Engine::Font::DefaultFaceFiles(assets),
                                   Engine::Font::DefaultFaceFiles(assets, Engine::FontStyle::Bold), Fuzz::AtlasFontOptions());
    if (!font)
        return;
    auto add = [&] {
        if (const std::string bytes = (*font)->SaveAtlas(); bytes.size() > 4)
            c.Add("fontatlas", bytes.substr(0, bytes.size() - 4));
    };
    (*font)->PrewarmAscii();
    add();
    (*font)->PrewarmAscii(Engine::FontStyle::Bold);
    for (char32_t cp : {U'中', U'文', U'\U0010FFFD'})
        (*font)->GetGlyph(cp, Engine::FontStyle::Bold);
    add();
}

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: brimora-fuzz-seeds BUILD_DIR OUT_DIR\n");
        return 2;
    }
    const fs::path build = argv[1], out = argv[2];
    auto settings = Utility::DefineUtility::LoadSettings((build / "assets").string());
    if (!settings) {
        std::fprintf(stderr, "%s\n", settings.ErrorMessage().c_str());
        return 1;
    }
    Utility::DefineUtility::SetSettings(*settings);
    fs::remove_all(out);
    Corpora c(out);
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(build / "assets" / "Level", ec))
        if (entry.path().extension() == ".pdf")
            AddPackage(c, entry.path());
    for (const char* archive : {"pure.assetbundle", "kon.assetbundle", "roke.assetbundle"}) {
        const fs::path path = build / "assets" / archive;
        c.AddArchive(Read(path));
        for (const std::string& name : Engine::Zip::EntryNames(path.string()))
            if (auto bytes = Engine::Zip::ReadEntry(path.string(), name))
                c.AddImage(*bytes);
    }
    for (auto it = fs::recursive_directory_iterator(build / "content", ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        const fs::path& p = it->path();
        const std::string bytes = Read(p);
        if (p.extension() == ".jpg") {
            c.AddImage(bytes);
        } else if (p.extension() == ".dat" || p.extension() == ".ck") {
            c.Add("record", bytes);
            c.AddBody(bytes);
        }
    }
    // The settings harness starts from the shipped settings and the UI templates.
    c.Add("settings", Read(build / "assets" / Utility::DefineUtility::SettingsFileName));
    for (const auto& entry : fs::directory_iterator(BRIMORA_UI_TEMPLATES_DIR, ec))
        if (entry.path().extension() == ".json")
            c.Add("settings", Read(entry.path()));
    AddSmallArchives(c);
    AddAtlases(c, (build / "assets").string());
    std::printf("%d seeds in %s\n", c.Total(), out.c_str());
    return c.Total() > 0 ? 0 : 1;
}
