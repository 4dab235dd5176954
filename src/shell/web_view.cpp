/*
 * Builds the WebKit view that shows the app's page and keeps it there. createWebView sets up
 * storage, the app scheme and the bridge first, then makes the view, connects two signal handlers
 * and starts loading the start page. From then on decidePolicy rules on each navigation or new
 * window WebKit asks about, and onWebProcessGone loads the start page again when the web process
 * ends by itself. The handlers share no state: both are connected with null user data.
 */
#include "shell/web_view.hpp"

#include <string>

#include "core/log.hpp"
#include "platform/browser.hpp"
#include "platform/glib_owner.hpp"
#include "shell/app_scheme.hpp"
#include "shell/bridge.hpp"

namespace velmora::shell {
namespace {

// The two about: addresses carry no outside content of their own, and frames with no source or
// with inline markup load under them.
bool allowedInFrame(std::string_view uri) {
    return isAppURI(uri) || uri == "about:blank" || uri == "about:srcdoc";
}

void openOutside(const char* uri) {
    if (auto opened = platform::openInBrowser(uri); !opened)
        log::info("Warning: {}", opened.error().message());
}

gboolean decidePolicy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
    // FALSE leaves a response to WebKit's default handling. The two remaining types, navigation
    // and new window, both carry a navigation decision, so the cast below holds.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    // The null check must come first, because a string_view cannot be made from a null pointer. A
    // new window never passes here, even for an app address.
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && uri && allowedInFrame(uri)) {
        webkit_policy_decision_use(decision);
        return TRUE;
    }
    // Anything else would leave the page: a link the user followed (or a new
    // window) goes to the browser, the rest is dropped.
    bool byUser = webkit_navigation_action_is_user_gesture(action) ||
                  webkit_navigation_action_get_navigation_type(action) == WEBKIT_NAVIGATION_TYPE_LINK_CLICKED;
    // An app address gets this far only by asking for a new window; it is dropped, since the
    // browser does not know the app's scheme.
    if (uri && byUser && !isAppURI(uri)) openOutside(uri);
    webkit_policy_decision_ignore(decision);
    return TRUE;
}

void onWebProcessGone(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) {
    // An end the program asked for itself is not a failure, so the page is not brought back.
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;
    log::info("Warning: the page's web process ended ({}); reloading the page", static_cast<int>(reason));
    webkit_web_view_load_uri(view, kStartURL);
}

}  // namespace

WebKitWebView* createWebView(Bridge& bridge, const std::filesystem::path& dataFolder) {
    std::string data = (dataFolder / "data").string();
    std::string cache = (dataFolder / "cache").string();
    auto manager = platform::GObjectPtr<WebKitWebsiteDataManager>::adopt(webkit_website_data_manager_new(
        "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
    auto context = platform::GObjectPtr<WebKitWebContext>::adopt(
        webkit_web_context_new_with_website_data_manager(manager.get()));
    // The scheme has to be known to the context before the view loads the start page through it.
    registerAppScheme(context.get());

    auto content = platform::GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());
    bridge.install(content.get());

    // The view takes its own references to the context and the content manager, so the local
    // owners can let go on return.
    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context.get(),
                                              "user-content-manager", content.get(), nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(view);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);

    // The window's colour shows until the page paints.
    GdkRGBA background{27 / 255.0, 38 / 255.0, 54 / 255.0, 1.0};
    webkit_web_view_set_background_color(view, &background);

    g_signal_connect(view, "decide-policy", G_CALLBACK(decidePolicy), nullptr);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(onWebProcessGone), nullptr);
    bridge.attach(view);
    // Loading comes last, so that the first navigation already meets the handlers and the bridge.
    webkit_web_view_load_uri(view, kStartURL);
    return view;
}

}  // namespace velmora::shell
