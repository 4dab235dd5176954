#include "app/address_overrides.hpp"

#include "platform/environment.hpp"

namespace velmora {

std::string ragServiceURLOverride() { return platform::environmentValue("RAG_SERVICE_URL"); }

std::string apiURLOverride() { return platform::environmentValue("API_URL"); }

}  // namespace velmora
