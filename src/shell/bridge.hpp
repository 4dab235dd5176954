#pragma once
// The page's way to the bound operations and the program's way to send it
// events. Calls run on worker threads; answers and events reach the page on
// the UI thread, and only while the view still shows the app's own page.

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include <webkit2/webkit2.h>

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

    // Waits until no call is running, at most `limit`; false when some still run.
    bool waitIdle(std::chrono::milliseconds limit);

private:
    explicit Bridge(const Bindings& bindings) : bindings_(bindings) {}
    static gboolean onMessage(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                              gpointer self);
    void handle(JSCValue* message, WebKitScriptMessageReply* reply);
    void startCall(std::string name, std::string argsJson, WebKitScriptMessageReply* reply, JSCContext* context);
    bool showsAppPage() const;

    const Bindings& bindings_;
    WebKitWebView* view_ = nullptr;  // UI thread only
    std::mutex mutex_;
    std::condition_variable idle_;
    int running_ = 0;
};

}  // namespace velmora::shell
