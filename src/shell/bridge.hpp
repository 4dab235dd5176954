#pragma once
// The page's way to the bound operations and the program's way to send it
// events. Calls run on the bridge's bounded pool of worker threads; answers
// and events reach the page on the UI thread, and only while the view still
// shows the app's own page.

#include <cstddef>
#include <memory>
#include <string>

#include <webkit2/webkit2.h>

#include "core/worker_pool.hpp"

namespace velmora {
class Bindings;
}

namespace velmora::shell {

class Bridge : public std::enable_shared_from_this<Bridge> {
public:
    static std::shared_ptr<Bridge> create(const Bindings& bindings);

    // UI thread: adds window.velmora to the app's page and listens for calls.
    void install(WebKitUserContentManager* manager);
    // UI thread: the view answers and events go to; nullptr once it is gone.
    void attach(WebKitWebView* view);

    // Any thread: sends event `name` with payload values `argsJson` (a JSON array).
    void emit(const std::string& name, const std::string& argsJson);

    // Takes no more calls and waits for those taken to end (cancel their
    // requests first). Before the bridge goes away.
    void finishCalls();

private:
    explicit Bridge(const Bindings& bindings) : bindings_(bindings) {}
    static gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                              gpointer self);
    void handle(JSCValue* message, WebKitScriptMessageReply* reply);
    void startCall(std::string name, std::string argsJson, WebKitScriptMessageReply* reply, JSCContext* context);
    bool showsAppPage() const;

    const Bindings& bindings_;
    WebKitWebView* view_ = nullptr;  // UI thread only
    // Calls at once; more wait their turn (a call may wait on a dialog or a
    // model for a long time, so there is room for several).
    static constexpr size_t kMaxCalls = 16;
    WorkerPool calls_{kMaxCalls};
};

}  // namespace velmora::shell
