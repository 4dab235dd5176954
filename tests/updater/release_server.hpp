/*
 * Serves a manifest, an executable and its signature over HTTP from a background thread, with
 * failures and slow transfers on demand. The constructor registers the handlers, binds a free port
 * and returns once the server is running, so url() is valid from then on. The handlers read the
 * public fields at request time, so a test sets them before sending a request. With stallPayload
 * set, a download hangs after its first byte until release() is called.
 */
#pragma once
// The vendor's release files served on loopback for the updater tests.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include <httplib.h>

namespace velmora::testing {

// The vendor's web site on loopback: manifest, executable and signature, each
// configurable per test.
class ReleaseServer {
public:
    std::string manifest;
    int manifestStatus = 200;
    std::string payload;
    std::string signature;
    int payloadStatus = 200;
    int signatureStatus = 200;
    bool chunked = false;           // no Content-Length
    size_t piece = 100'000;         // bytes per write
    bool stallPayload = false;      // hold the body until released

    ReleaseServer() {
        server_.Get("/updates/manifest.json", [this](const httplib::Request&, httplib::Response& res) {
            res.status = manifestStatus;
            res.set_content(manifest, "application/json");
        });
        server_.Get("/dl/velmora.minisig", [this](const httplib::Request&, httplib::Response& res) {
            res.status = signatureStatus;
            res.set_content(signatureStatus == 200 ? signature : "not found", "text/plain");
        });
        server_.Get("/dl/velmora", [this](const httplib::Request&, httplib::Response& res) {
            ++downloads;
            res.status = payloadStatus;
            if (payloadStatus != 200) {
                res.set_content("<html>not found</html>", "text/html");
                return;
            }
            // Sends one piece from `offset`, and the library calls again for the rest: 250,000
            // bytes go out as 100,000, 100,000 and 50,000. A stalled transfer first sends one
            // byte, so the client has a started body, and continues from offset 1 after the
            // release.
            auto provide = [this](size_t offset, httplib::DataSink& sink) {
                if (offset == 0 && stallPayload) {
                    sink.write(payload.data(), 1);
                    offset = 1;
                    waitForRelease();
                }
                size_t n = std::min(piece, payload.size() - offset);
                sink.write(payload.data() + offset, n);
                return true;
            };
            // Without a length the library cannot tell where the body ends, so this provider must
            // call done() itself; the other branch ends at the announced size.
            if (chunked) {
                res.set_chunked_content_provider("application/octet-stream", [this, provide](size_t offset, httplib::DataSink& sink) {
                    if (offset >= payload.size()) {
                        sink.done();
                        return true;
                    }
                    return provide(offset, sink);
                });
            } else {
                res.set_content_provider(payload.size(), "application/octet-stream",
                                         [provide](size_t offset, size_t, httplib::DataSink& sink) {
                                             return provide(offset, sink);
                                         });
            }
        });
        // Binding before the thread starts makes the port known to url() without any handover
        // between threads.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() that comes before the loop runs would be lost.
        while (port_ > 0 && !server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~ReleaseServer() {
        // Must come before stop() and join(), or a stalled handler would hold up the shutdown
        // until its wait runs out.
        release();
        server_.stop();
        thread_.join();
    }

    std::string url(std::string_view path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
    }

    void release() {
        std::lock_guard lock(mutex_);
        // Stays set, so later stalled downloads pass straight through.
        released_ = true;
        changed_.notify_all();
    }
    void waitForRelease() {
        std::unique_lock lock(mutex_);
        // The predicate covers a release that came before the wait, and the 60 s limit keeps a
        // forgotten release from hanging the run.
        changed_.wait_for(lock, std::chrono::seconds(60), [this] { return released_; });
    }

    // Counts requests for the executable, including those answered with an error status. It is
    // atomic because handlers run on server threads.
    std::atomic<int> downloads{0};

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
};

}  // namespace velmora::testing
