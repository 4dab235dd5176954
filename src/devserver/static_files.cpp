/*
 * Looks a request path up among the embedded page files and describes the match by MIME type and
 * content; without a match `file` stays as it was.
 */
#include "devserver/static_files.hpp"

#include "page/embedded_files.hpp"

namespace velmora::devserver {

bool findStaticFile(std::string_view path, StaticFile& file) {
    const EmbeddedFile* found = findPageFile(path);
    if (!found) return false;
    file = {mimeTypeFor(found->path), found->data};
    return true;
}

}  // namespace velmora::devserver
