#include "shell/bridge.hpp"

#include <string_view>

#include <nlohmann/json.hpp>

#include "app/bindings.hpp"
#include "core/log.hpp"
#include "page/embedded_files.hpp"
#include "platform/glib_owner.hpp"
#include "shell/app_scheme.hpp"
#include "shell/main_thread.hpp"

namespace velmora::shell {
namespace {

constexpr const char* kHandlerName = "velmora";

using nlohmann::json;

}  // namespace
}  // namespace velmora::shell

namespace velmora {
std::span<const EmbeddedFile> bridgeFiles();  // generated from bridge.js
}

namespace velmora::shell {
namespace {

std::string bridgeScript(const Bindings& bindings) {
    auto* file = findEmbedded(bridgeFiles(), "/bridge.js");
    std::string script(file ? file->data : std::string_view{});
    constexpr std::string_view placeholder = "__VELMORA_OPERATIONS__";
    auto at = script.find(placeholder);
    if (at != std::string::npos) script.replace(at, placeholder.size(), json(bindings.names()).dump());
    return script;
}

// The outcome of a call, handed from its worker to the UI thread.
struct Answer {
    bool ok = false;
    std::string text;  // the answer's JSON, or the error message
};

}  // namespace

std::shared_ptr<Bridge> Bridge::create(const Bindings& bindings) {
    return std::shared_ptr<Bridge>(new Bridge(bindings));
}

void Bridge::install(WebKitUserContentManager* manager) {
    webkit_user_content_manager_register_script_message_handler_with_reply(manager, kHandlerName, nullptr);
    // The signal holds a reference on the bridge for as long as the manager lives.
    g_signal_connect_data(manager, "script-message-with-reply-received::velmora", G_CALLBACK(onMessage),
                          new std::shared_ptr<Bridge>(shared_from_this()),
                          [](gpointer data, GClosure*) { delete static_cast<std::shared_ptr<Bridge>*>(data); },
                          GConnectFlags{});
    std::string script = bridgeScript(bindings_);
    std::string origin = std::string(kAppOrigin) + "/*";
    const char* allow[] = {origin.c_str(), nullptr};
    WebKitUserScript* user = webkit_user_script_new(script.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(manager, user);
    webkit_user_script_unref(user);
}

void Bridge::attach(WebKitWebView* view) { view_ = view; }

bool Bridge::showsAppPage() const {
    if (!view_) return false;
    const char* uri = webkit_web_view_get_uri(view_);
    return uri && isAppURI(uri);
}

gboolean Bridge::onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                           gpointer self) {
    (*static_cast<std::shared_ptr<Bridge>*>(self))->handle(message, reply);
    return TRUE;
}

void Bridge::handle(JSCValue* message, WebKitScriptMessageReply* reply) {
    // Frames of other origins cannot load (navigation stays on the app's page),
    // and nothing reaches an operation unless the view shows that page.
    if (!showsAppPage()) {
        webkit_script_message_reply_return_error_message(reply, "only the app's own page may call the program");
        return;
    }
    json call;
    if (jsc_value_is_string(message)) {
        platform::GCharPtr text(jsc_value_to_string(message));
        call = json::parse(text.get(), nullptr, false);
    }
    if (!call.is_object() || !call.contains("name") || !call["name"].is_string()) {
        webkit_script_message_reply_return_error_message(reply, "malformed call");
        return;
    }
    json args = call.contains("args") ? call["args"] : json::array();
    startCall(call["name"].get<std::string>(), args.dump(), reply, jsc_value_get_context(message));
}

void Bridge::startCall(std::string name, std::string argsJson, WebKitScriptMessageReply* reply,
                       JSCContext* context) {
    webkit_script_message_reply_ref(reply);
    auto jsContext = platform::GObjectPtr<JSCContext>::share(context);
    auto self = shared_from_this();
    auto deliver = [self, reply, jsContext](Answer answer) {
        // Runs on the UI thread; the page may have gone in the meantime.
        if (self->view_) {
            if (answer.ok) {
                auto value = platform::GObjectPtr<JSCValue>::adopt(
                    jsc_value_new_string(jsContext.get(), answer.text.c_str()));
                webkit_script_message_reply_return_value(reply, value.get());
            } else {
                webkit_script_message_reply_return_error_message(reply, answer.text.c_str());
            }
        }
        webkit_script_message_reply_unref(reply);
    };
    // The job holds the bridge only through `deliver`, which it hands to the
    // UI thread: the pool's own threads never drop the last reference.
    auto job = [this, name, argsJson = std::move(argsJson), deliver]() mutable {
        auto result = bindings_.callJson(name, argsJson);
        Answer answer{result.has_value(), result ? std::move(*result) : result.error().message()};
        // Moved, so that the JS context is only ever released on the UI thread.
        postToMain([deliver = std::move(deliver), answer = std::move(answer)]() mutable {
            deliver(std::move(answer));
        });
    };
    if (!calls_.submit(std::move(job))) {
        log::info("Warning: cannot take the call {}: the window is closing", name);
        deliver(Answer{false, "the program is too busy to take this call"});
    }
}

void Bridge::emit(const std::string& name, const std::string& argsJson) {
    auto args = json::parse(argsJson, nullptr, false);
    if (args.is_discarded()) {
        log::info("Warning: event {} dropped: its payload is not JSON", name);
        return;
    }
    if (!args.is_array()) args = json::array({std::move(args)});
    // Both parts are re-encoded JSON, so no payload text can become script.
    std::string script = "window.velmora && window.velmora.__dispatch(" + json(name).dump() + ", " +
                         args.dump(-1, ' ', true, json::error_handler_t::replace) + ");";
    runOnMain([self = shared_from_this(), script = std::move(script)] {
        if (!self->showsAppPage()) return;
        webkit_web_view_evaluate_javascript(self->view_, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr,
                                            nullptr);
    });
}

void Bridge::finishCalls() { calls_.finish(); }

}  // namespace velmora::shell
