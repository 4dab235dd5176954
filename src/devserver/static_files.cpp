#include "devserver/static_files.hpp"

#include "shell/embedded_files.hpp"

namespace velmora::devserver {

bool findStaticFile(std::string_view path, StaticFile& file) {
    const EmbeddedFile* found = findEmbedded(pageFiles(), path);
    if (!found) found = findEmbedded(iconFiles(), path);
    auto slash = path.rfind('/');
    if (!found && path.find('.', slash == std::string_view::npos ? 0 : slash) == std::string_view::npos) {
        found = findEmbedded(pageFiles(), "/index.html");
    }
    if (!found) return false;
    file = {mimeTypeFor(found->path), found->data};
    return true;
}

}  // namespace velmora::devserver
