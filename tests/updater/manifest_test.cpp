/*
 * Pins down the JSON the updater reads and writes. Parsing is lenient about absent, null and
 * unknown keys but strict about wrong types, and each rejection has its exact message. The
 * encoding tests fix the key names that receivers of the update records see.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "updater/manifest.hpp"

namespace velmora::updater {
namespace {

TEST(Manifest, ReadsKnownKeysAndIgnoresOthers) {
    auto manifest = parseManifest(R"({
        "version": "v1.2.0", "releaseNotes": "Faster", "publishedAt": "2025-01-02T03:04:05Z",
        "assets": {"linux-amd64": "https://x/velmora", "windows-amd64": "https://x/velmora.exe"},
        "extra": [1, 2, 3]
    })");
    ASSERT_TRUE(manifest) << manifest.error().message();
    EXPECT_EQ(manifest->version, "v1.2.0");
    EXPECT_EQ(manifest->releaseNotes, "Faster");
    EXPECT_EQ(manifest->publishedAt, "2025-01-02T03:04:05Z");
    EXPECT_EQ(manifest->assets.at("linux-amd64"), "https://x/velmora");
    EXPECT_EQ(manifest->assets.size(), 2u);
}

TEST(Manifest, MissingKeysReadAsEmpty) {
    // An explicit null counts as a missing key, for a string as well as for the asset table.
    for (const char* text : {"{}", R"({"version": null, "assets": null})"}) {
        auto manifest = parseManifest(text);
        ASSERT_TRUE(manifest) << text;
        EXPECT_EQ(manifest->version, "");
        EXPECT_TRUE(manifest->assets.empty());
    }
}

// Contrast with null above: a present value of the wrong type is an error and is not read as
// empty. The asset message also names the offending key.
TEST(Manifest, RejectsWhatIsNotAManifest) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"", "invalid JSON"},
        {"{\"version\": ", "invalid JSON"},
        {"[1]", "manifest is not a JSON object"},
        {R"({"version": 2})", "\"version\" is not a string"},
        {R"({"assets": []})", "\"assets\" is not an object"},
        {R"({"assets": {"linux-amd64": 5}})", "asset \"linux-amd64\" is not a string"},
    };
    for (const auto& c : cases) {
        auto manifest = parseManifest(c.text);
        ASSERT_FALSE(manifest) << c.text;
        EXPECT_EQ(manifest.error().message(), c.message);
    }
}

TEST(Manifest, RecordsEncodeWithTheirJsonKeys) {
    UpdateInfo info{true, "1.1.5", "1.1.6", "notes", "https://x/y", "today"};
    // Parsing both sides makes the comparison independent of key order and spacing.
    EXPECT_EQ(nlohmann::json::parse(toJson(info)),
              nlohmann::json::parse(R"({"available": true, "currentVersion": "1.1.5", "latestVersion": "1.1.6",
                  "releaseNotes": "notes", "downloadURL": "https://x/y", "publishedAt": "today"})"));

    // An empty error text leaves the "error" key out altogether, while the record below, with
    // "HTTP 404", carries it. The percentage is a floating-point value, yet compares equal to the
    // integer 44 because JSON numbers are compared by value.
    EXPECT_EQ(nlohmann::json::parse(toJson(UpdateProgress{"downloading", 44, "Downloading... 44%", ""})),
              nlohmann::json::parse(R"({"stage": "downloading", "percent": 44, "message": "Downloading... 44%"})"));
    EXPECT_EQ(nlohmann::json::parse(toJson(UpdateProgress{"error", 0, "Download failed with status 404", "HTTP 404"})),
              nlohmann::json::parse(R"({"stage": "error", "percent": 0, "message": "Download failed with status 404",
                  "error": "HTTP 404"})"));
}

}  // namespace
}  // namespace velmora::updater
