/*
 * Runs a real HTTP server on its own thread and answers from a script that the test fills in. One
 * handler serves the six registered methods: it records the request, wakes waiting tests, picks
 * the reply, waits if the reply asks for it, and then answers. The script, the record and the
 * released flag are shared by the test thread and the server's threads under one mutex. One
 * condition variable signals both new requests and the release.
 */
#include "cloud/fake_cloud.hpp"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <thread>

#include <httplib.h>

namespace velmora::testing {

struct FakeCloud::Server {
    httplib::Server http;
    std::thread thread;
};

FakeCloud::FakeCloud() : server_(std::make_unique<Server>()) {
    auto handler = [this](const httplib::Request& req, httplib::Response& res) {
        RecordedRequest recorded;
        recorded.method = req.method;
        recorded.target = req.target;
        const auto question = req.target.find('?');
        // Without a '?' the position is npos, so substr takes the whole target. "/a?b=1" gives the
        // path "/a" and the query "b=1".
        recorded.path = req.target.substr(0, question);
        if (question != std::string::npos) recorded.query = req.target.substr(question + 1);
        for (const auto& [name, value] : req.headers) {
            std::string lower = name;
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            recorded.headers.emplace(lower, value);
        }
        recorded.body = req.body;
        // Copied first, because `recorded` is moved into the list before the reply is looked up.
        const std::string method = recorded.method;
        const std::string path = recorded.path;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(std::move(recorded));
        }
        changed_.notify_all();

        // Must stay outside the locked block above: replyFor takes the same non-recursive mutex.
        FakeReply reply = replyFor(method, path);
        if (reply.hang || reply.delay.count() > 0) {
            std::unique_lock lock(mutex_);
            auto limit = reply.hang ? std::chrono::milliseconds(std::chrono::hours(1)) : reply.delay;
            // The wait gives the mutex up, so other requests go on meanwhile. New requests wake it
            // too, hence the predicate.
            changed_.wait_for(lock, limit, [this] { return released_; });
        }
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType.c_str());
    };
    const char* any = ".*";
    server_->http.Get(any, handler);
    server_->http.Post(any, handler);
    server_->http.Put(any, handler);
    server_->http.Delete(any, handler);
    server_->http.Patch(any, handler);
    server_->http.Options(any, handler);
    // Large uploads (hundreds of items) in one request.
    server_->http.set_payload_max_length(64 * 1024 * 1024);

    port_ = server_->http.bind_to_any_port("127.0.0.1");
    if (port_ <= 0) throw std::runtime_error("fake cloud cannot bind");
    // The port is bound before the thread starts, so url() is valid as soon as the constructor
    // returns.
    server_->thread = std::thread([this] { server_->http.listen_after_bind(); });
    // stop() does nothing until the loop runs.
    for (int i = 0; i < 5000 && !server_->http.is_running(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

FakeCloud::~FakeCloud() {
    // Must come first: a hanging handler could otherwise keep the join waiting for up to an hour.
    release();
    server_->http.stop();
    if (server_->thread.joinable()) server_->thread.join();
}

std::string FakeCloud::url() const { return "http://127.0.0.1:" + std::to_string(port_); }

void FakeCloud::on(const std::string& method, const std::string& path, FakeReply reply) {
    onSequence(method, path, {std::move(reply)});
}

void FakeCloud::onSequence(const std::string& method, const std::string& path, std::vector<FakeReply> replies) {
    std::lock_guard lock(mutex_);
    // Replaces what was queued before for this method and path. An empty list leads to the 404
    // reply.
    script_[{method, path}] = std::deque<FakeReply>(replies.begin(), replies.end());
}

FakeReply FakeCloud::replyFor(const std::string& method, const std::string& path) {
    std::lock_guard lock(mutex_);
    auto it = script_.find({method, path});
    if (it == script_.end() || it->second.empty()) return FakeReply{.status = 404, .body = R"({"error":"not found"})"};
    FakeReply reply = it->second.front();
    // The last reply stays queued, so the script A, B answers three requests with A, B, B.
    if (it->second.size() > 1) it->second.pop_front();
    return reply;
}

std::vector<RecordedRequest> FakeCloud::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

std::vector<RecordedRequest> FakeCloud::requestsTo(const std::string& path) const {
    std::vector<RecordedRequest> out;
    // requests() returns a copy, so moving entries out leaves the record whole.
    for (auto& request : requests()) {
        if (request.path == path) out.push_back(std::move(request));
    }
    return out;
}

bool FakeCloud::waitForRequests(size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] { return requests_.size() >= count; });
}

void FakeCloud::clearRequests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
}

void FakeCloud::release() {
    {
        std::lock_guard lock(mutex_);
        // Set under the mutex so that a handler between its check and its sleep cannot miss the
        // wake-up. It is not reset, so later delays end at once.
        released_ = true;
    }
    changed_.notify_all();
}

}  // namespace velmora::testing
