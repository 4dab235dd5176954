#include "platform/errno_error.hpp"

#include <string>

namespace velmora::platform {

Error errnoError(std::string_view context, int error) {
    // The category's text is strerror's, without its shared buffer.
    return errnoError(context, std::error_code(error, std::generic_category()));
}

Error errnoError(std::string_view context, const std::error_code& error) {
    return Error::wrap(context, Error(error.message()));
}

Error errnoError(std::string_view action, const std::filesystem::path& path, int error) {
    return errnoError(std::string(action) + " " + path.string(), error);
}

Error errnoError(std::string_view action, const std::filesystem::path& path, const std::error_code& error) {
    return errnoError(std::string(action) + " " + path.string(), error);
}

}  // namespace velmora::platform
