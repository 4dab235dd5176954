#pragma once
// The developer mode of the process: start-up without window or tray, serving
// until SIGINT or SIGTERM, then the ordinary shutdown.

#include <string>
#include <string_view>

#include "core/result.hpp"

namespace velmora {
class App;
}

namespace velmora::devserver {

// The service address in developer mode: RAG_SERVICE_URL when set, otherwise
// a knowledge service on this machine.
std::string devModeRagURL();
// Whether RAG_SERVICE_URL named the address (the stored sign-in is used only then).
bool devModeAddressGiven();

// Blocks until SIGINT or SIGTERM; fails when the address is refused or cannot
// be bound.
Status runDevServer(App& app, std::string_view address);

}  // namespace velmora::devserver
