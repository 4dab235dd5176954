#include "shell/app_scheme.hpp"

#include <string>

#include <libsoup/soup.h>

#include "page/embedded_files.hpp"
#include "platform/glib_owner.hpp"

namespace velmora::shell {
namespace {

void serve(WebKitURISchemeRequest* request, gpointer) {
    std::string_view uri = webkit_uri_scheme_request_get_uri(request);
    const EmbeddedFile* file = nullptr;
    if (isAppURI(uri)) {
        platform::GCharPtr path(g_uri_unescape_string(webkit_uri_scheme_request_get_path(request), nullptr));
        if (path) file = findPageFile(path.get());
    }
    if (!file) {
        platform::GErrorPtr error(g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found: %s", uri.data()));
        webkit_uri_scheme_request_finish_error(request, error.get());
        return;
    }
    auto stream = platform::GObjectPtr<GInputStream>::adopt(
        g_memory_input_stream_new_from_data(file->data.data(), static_cast<gssize>(file->data.size()), nullptr));
    auto response = platform::GObjectPtr<WebKitURISchemeResponse>::adopt(
        webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(file->data.size())));
    std::string type(mimeTypeFor(file->path));
    webkit_uri_scheme_response_set_content_type(response.get(), type.c_str());
    // The page's fetch() sees only these headers, not the content type above.
    SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
    soup_message_headers_replace(headers, "Content-Type", type.c_str());
    soup_message_headers_replace(headers, "Content-Security-Policy", std::string(kPageContentSecurityPolicy).c_str());
    webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes ownership
    webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

bool isAppURI(std::string_view uri) {
    return uri.size() > kAppOrigin.size() && uri.starts_with(kAppOrigin) && uri[kAppOrigin.size()] == '/';
}

void registerAppScheme(WebKitWebContext* context) {
    std::string scheme(kAppScheme);
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve, nullptr, nullptr);
    // The page's module scripts and its fetch() of data files are CORS
    // requests; WebKit makes them only to a secure, CORS-enabled scheme.
    auto* security = webkit_web_context_get_security_manager(context);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace velmora::shell
