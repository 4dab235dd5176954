#pragma once
// A stand-in for the vendor's cloud service: a real HTTP server on a loopback
// port that answers scripted replies per method and path and records every
// request it gets.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace velmora::testing {

struct FakeReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    // Wait this long before answering (cut short by FakeCloud::release()).
    std::chrono::milliseconds delay{0};
    // Never answer until release() (or the server stops).
    bool hang = false;
};

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query exactly as sent
    std::string path;    // the target without its query, still encoded
    std::string query;   // the raw query without '?'
    std::map<std::string, std::string> headers;  // names lower-cased
    std::string body;

    std::string header(const std::string& lowerName) const {
        auto it = headers.find(lowerName);
        return it == headers.end() ? std::string() : it->second;
    }
};

class FakeCloud {
public:
    FakeCloud();
    ~FakeCloud();
    FakeCloud(const FakeCloud&) = delete;
    FakeCloud& operator=(const FakeCloud&) = delete;

    // "http://127.0.0.1:<port>", no trailing slash.
    std::string url() const;
    int port() const { return port_; }

    // Replies to `method` `path` (encoded, without query): queued replies are
    // used one per request, the last one repeating. Unscripted paths get 404.
    void on(const std::string& method, const std::string& path, FakeReply reply);
    void onSequence(const std::string& method, const std::string& path, std::vector<FakeReply> replies);

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requestsTo(const std::string& path) const;
    // Waits until at least `count` requests have arrived; false on time-out.
    bool waitForRequests(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    void clearRequests();

    // Lets every delayed or hanging reply go now.
    void release();

private:
    struct Server;
    FakeReply replyFor(const std::string& method, const std::string& path);

    std::unique_ptr<Server> server_;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::map<std::pair<std::string, std::string>, std::deque<FakeReply>> script_;
    std::vector<RecordedRequest> requests_;
    bool released_ = false;
};

}  // namespace velmora::testing
