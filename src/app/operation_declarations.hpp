#pragma once
// The page's TypeScript declarations of the bound operations, written from the
// binding table so that the page's typed bridge cannot drift from it.

#include <string>

namespace velmora {

class Bindings;

// The text of frontend/src/bridge/operations.generated.ts for `bindings`.
std::string operationDeclarations(const Bindings& bindings);

}  // namespace velmora
