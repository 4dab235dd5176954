#pragma once
// Addresses of outside services that the environment may override, so a
// developer can point the program at other servers. Read here only.

#include <string>

namespace velmora {

// RAG_SERVICE_URL: the cloud and knowledge service. Empty when unset.
std::string ragServiceURLOverride();

// API_URL: the sign-in page. Empty when unset.
std::string apiURLOverride();

}  // namespace velmora
