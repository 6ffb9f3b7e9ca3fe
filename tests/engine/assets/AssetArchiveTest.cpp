/*
 * Checks how an asset archive turns names into entries of a zip file. The fixture writes one small
 * zip into a temporary folder, and the tests open it through the result type that carries either
 * the archive or an error message. Text lookups fall back through two suffixes, while byte reads
 * want the full name.
 */
#include "engine/assets/AssetArchive.h"

#include "engine/assets/Zip.h"
#include "engine/platform/AtomicFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Engine;

namespace {

// The length is given because the data holds zero bytes: built from the bare literal, the string
// would end after 8 bytes instead of 16.
const std::string Binary("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

class AssetArchiveTest : public ::testing::Test {
protected:
    // The process id keeps parallel runs apart, and the folder is cleared first in case an earlier
    // process with the same id left files there.
    AssetArchiveTest() : dir(fs::temp_directory_path() / ("asset-archive-" + std::to_string(::getpid()))) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "ui.zip").string();
        // One name exists in all three forms, one in two and one in a single form, so every step
        // of the fallback decides a case.
        const std::vector<Zip::Entry> entries = {
            {"both", "bare both"},       {"both.json", "json both"}, {"both.txt", "txt both"},
            {"ga.json", "{\"ga\":1}"},   {"ga.txt", "txt ga"},       {"note.txt", "a note"},
            {"texts/", ""},              {"texts/en.json", "{}"},    {"icon.png", Binary},
        };
        EXPECT_TRUE(Zip::Write(path, entries));
    }
    ~AssetArchiveTest() override { fs::remove_all(dir); }

    fs::path dir;
    std::string path;
};

} // namespace

TEST_F(AssetArchiveTest, TextsAreFoundBareThenAsJsonThenAsTxt) {
    auto archive = AssetArchive::Open(path);
    ASSERT_TRUE(archive) << archive.ErrorMessage();
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"both", "bare both"},
        {"ga", "{\"ga\":1}"},
        {"note", "a note"},
        {"texts/en", "{}"},
        {"ga.txt", "txt ga"},
        {"icon", std::nullopt}, // only the two text suffixes are tried
        {"missing", std::nullopt},
        {"texts", std::nullopt}, // a directory is not a text
    };
    for (const auto& [name, text] : cases)
        EXPECT_EQ((*archive)->ReadText(name), text) << name;
}

TEST_F(AssetArchiveTest, OtherAssetsAreReadByTheirFullName) {
    auto archive = AssetArchive::Open(path);
    ASSERT_TRUE(archive);
    EXPECT_EQ((*archive)->ReadBytes("icon.png"), Binary);
    EXPECT_EQ((*archive)->ReadBytes("ga"), std::nullopt);
    EXPECT_TRUE((*archive)->Contains("texts/en.json"));
    EXPECT_FALSE((*archive)->Contains("texts/en"));
    // Names come in the order they were written, with the directory entry among them.
    EXPECT_EQ((*archive)->EntryNames(),
              (std::vector<std::string>{"both", "both.json", "both.txt", "ga.json", "ga.txt", "note.txt", "texts/",
                                        "texts/en.json", "icon.png"}));
    EXPECT_EQ((*archive)->Path(), path);
}

TEST_F(AssetArchiveTest, OneArchiveServesSeveralThreads) {
    auto archive = AssetArchive::Open(path);
    ASSERT_TRUE(archive);
    const AssetArchive& shared = **archive;
    // Each thread counts in its own element and the vector is not resized, so the counters need no
    // lock; they are read after the joins.
    std::vector<int> wrong(4, 0);
    std::vector<std::thread> threads;
    for (size_t t = 0; t < wrong.size(); ++t)
        threads.emplace_back([&shared, &wrong, t] {
            for (int i = 0; i < 300; ++i)
                if (shared.ReadText(i % 2 ? "ga" : "note") != (i % 2 ? "{\"ga\":1}" : "a note") ||
                    shared.ReadBytes("icon.png") != Binary)
                    ++wrong[t];
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

TEST_F(AssetArchiveTest, OpeningWhatIsNotAnArchiveNamesThePath) {
    std::string text = (dir / "text.zip").string();
    ASSERT_TRUE(WriteFileAtomic(text, "no archive here"));
    for (const std::string& bad : {text, (dir / "missing.zip").string(), dir.string()}) {
        auto archive = AssetArchive::Open(bad);
        ASSERT_FALSE(archive) << bad;
        // A search limited to position 0 can match at the start alone, so 0 means the message
        // begins with the path.
        EXPECT_EQ(archive.ErrorMessage().rfind(bad + ": ", 0), 0u) << archive.ErrorMessage();
    }
}
