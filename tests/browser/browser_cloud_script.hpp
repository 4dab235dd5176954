#pragma once
// The cloud service's replies that the browser and window tests need: health,
// device sign-in, the knowledge service, crowd prices, uploads, Warcraft Logs
// and the chat, whose answer is `answer`.

#include <string>

#include "cloud/fake_cloud.hpp"

namespace velmora::testing {

inline constexpr const char* kBrowserCloudAnswer =
    "Farm Motes of Fire in Shadowmoon Valley and sell them on the weekend.";

// The one character Warcraft Logs knows: region US, realm Dreamscythe.
inline constexpr const char* kBrowserWclCharacter = "Velmoratest";

void scriptBrowserCloud(FakeCloud& cloud, const std::string& answer = kBrowserCloudAnswer);

}  // namespace velmora::testing
