/*
 * Runs one HTTP exchange on a libcurl easy handle and returns a Response or an Error, and
 * percent-encodes text for URLs. perform builds the header list, lets configure set the options,
 * then blocks while curl calls onHeader, onBody and, for a cancellable request, onTransferInfo.
 * These callbacks share one Transfer, which collects the response and records why a callback
 * stopped the exchange, since curl's own code does not tell. Request, header list and Transfer are
 * handed to curl by pointer and must outlive the transfer.
 */
#include "net/http_client.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <mutex>

#include <curl/curl.h>

#include "core/text.hpp"

namespace velmora::net {
namespace {

// curl_global_init is not thread-safe in every build of curl, so threads arriving together wait
// here until the single initialisation is done.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;

struct SlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;

// State shared with curl's callbacks for one transfer.
struct Transfer {
    const Request* request = nullptr;
    CURL* curl = nullptr;
    bool responseSeen = false;
    Response response;
    int64_t received = 0;
    bool tooLarge = false;
    bool aborted = false;
};

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const size_t length = size * count;
    std::string_view line(data, length);
    // A new status line starts a new response (after a redirect or 100-continue).
    if (line.starts_with("HTTP/")) {
        transfer->response.headers.clear();
        // Without this reset, a redirect's own length would be reported for a final response that
        // announces none.
        transfer->response.contentLength = -1;
        return length;
    }
    const auto colon = line.find(':');
    // The blank line that ends the headers has no colon. Returning less than the full length would
    // make curl fail the transfer.
    if (colon == std::string_view::npos) return length;
    Header header{std::string(text::trim(line.substr(0, colon))), std::string(text::trim(line.substr(colon + 1)))};
    if (text::equalsIgnoringCase(header.name, "Content-Length")) {
        int64_t value = -1;
        const auto& v = header.value;
        auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), value);
        // The whole value must be a number: "512" is taken, while "512, 512", a negative or an
        // overflowing value is not.
        if (ec == std::errc() && end == v.data() + v.size() && value >= 0) transfer->response.contentLength = value;
    }
    transfer->response.headers.push_back(std::move(header));
    return length;
}

// Hands the final response's status to onResponse, once.
bool announceResponse(Transfer& transfer) {
    if (transfer.responseSeen || !transfer.request->onResponse) return true;
    // Set before the call, so that later chunks and the closing call in perform do not announce
    // again.
    transfer.responseSeen = true;
    curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &transfer.response.status);
    return transfer.request->onResponse(transfer.response.status, transfer.response.contentLength);
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    const Request& request = *transfer->request;
    const size_t length = size * count;
    if (!announceResponse(*transfer)) {
        transfer->aborted = true;
        return 0;
    }
    transfer->received += static_cast<int64_t>(length);
    // Checked before the chunk is kept or handed on. With a limit of 100 and 90 bytes received, a
    // chunk of 10 passes and one of 11 fails.
    if (static_cast<uint64_t>(transfer->received) > request.maxResponseBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    if (request.onData) {
        if (!request.onData(std::string_view(data, length))) {
            transfer->aborted = true;
            return 0;
        }
    } else {
        transfer->response.body.append(data, length);
    }
    if (request.onProgress && !request.onProgress(transfer->received, transfer->response.contentLength)) {
        transfer->aborted = true;
        return 0;
    }
    return length;
}

// curl calls this also while no data flows, so a stop request need not wait for onBody. A non-zero
// return ends the transfer.
int onTransferInfo(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    if (!transfer->request->cancel.stop_requested()) return 0;
    transfer->aborted = true;
    return 1;
}

// curl takes a timeout of 0 as no limit, so anything below 1 ms is raised to 1. The file size
// option lets curl refuse a body by its announced length; onBody catches those that announce none.
Status configure(CURL* curl, const Request& request, Transfer& transfer, curl_slist* headers) {
    CURLcode code = CURLE_OK;
    // After the first failure the remaining options are skipped and that error is returned.
    // curl_easy_setopt is variadic, so each number must already have the type its option expects.
    auto set = [&](CURLoption option, auto value) {
        if (code == CURLE_OK) code = curl_easy_setopt(curl, option, value);
    };
    set(CURLOPT_URL, request.url.c_str());
    set(CURLOPT_NOSIGNAL, 1L);
    set(CURLOPT_PROTOCOLS_STR, "http,https");
    set(CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    set(CURLOPT_TIMEOUT_MS, static_cast<long>(std::max<int64_t>(1, request.timeout.count())));
    set(CURLOPT_HEADERFUNCTION, &onHeader);
    set(CURLOPT_HEADERDATA, static_cast<void*>(&transfer));
    set(CURLOPT_WRITEFUNCTION, &onBody);
    set(CURLOPT_WRITEDATA, static_cast<void*>(&transfer));
    set(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.maxResponseBytes));
    if (request.cancel.stop_possible()) {
        set(CURLOPT_XFERINFOFUNCTION, &onTransferInfo);
        set(CURLOPT_XFERINFODATA, static_cast<void*>(&transfer));
        set(CURLOPT_NOPROGRESS, 0L);
    }
    if (request.followRedirects) {
        set(CURLOPT_FOLLOWLOCATION, 1L);
        set(CURLOPT_MAXREDIRS, 5L);
    }
    if (headers) set(CURLOPT_HTTPHEADER, headers);

    if (request.method == "GET") {
        set(CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
        set(CURLOPT_NOBODY, 1L);
    } else {
        // A POST is set up even with an empty body, so that curl sends a length of 0 instead of
        // asking its read callback for data. curl does not copy POSTFIELDS, so request.body must
        // stay unchanged until the transfer ends.
        if (request.method == "POST" || !request.body.empty()) {
            set(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
            set(CURLOPT_POSTFIELDS, request.body.c_str());
        }
        // Replaces only the method word: a PUT with a body is still sent like a POST, a DELETE
        // without one like a GET.
        if (request.method != "POST") set(CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (code != CURLE_OK) return fail(curl_easy_strerror(code));
    return {};
}

constexpr bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~';
}

// Works byte by byte: "a b/é" in UTF-8 with spaceAsPlus gives "a+b%2F%C3%A9". Text that is already
// encoded is encoded again, "%20" becoming "%2520", unless alsoKept holds '%'.
std::string encode(std::string_view value, std::string_view alsoKept, bool spaceAsPlus) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(value.size());
    for (char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (isUnreserved(c) || alsoKept.find(ch) != std::string_view::npos) {
            out.push_back(ch);
        } else if (c == ' ' && spaceAsPlus) {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

}  // namespace

std::string Response::header(std::string_view name) const {
    for (const auto& h : headers) {
        if (text::equalsIgnoringCase(h.name, name)) return h.value;
    }
    return {};
}

Result<Response> perform(const Request& request) {
    initCurlOnce();
    EasyHandle curl(curl_easy_init());
    if (!curl) return fail(curl_easy_strerror(CURLE_FAILED_INIT));

    Slist headers;
    for (const auto& h : request.headers) {
        // "Name;" is curl's way to send a header with an empty value.
        const std::string line = h.value.empty() ? h.name + ";" : h.name + ": " + h.value;
        curl_slist* next = curl_slist_append(headers.get(), line.c_str());
        if (!next) return fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        // Appending to an existing list returns the same head, and resetting to that pointer would
        // free the list still in use.
        if (!headers) headers.reset(next);
    }
    // Large bodies are sent at once; curl would otherwise wait for "100 Continue".
    if (!request.body.empty()) {
        curl_slist* next = curl_slist_append(headers.get(), "Expect:");
        if (!next) return fail(curl_easy_strerror(CURLE_OUT_OF_MEMORY));
        if (!headers) headers.reset(next);
    }

    Transfer transfer;
    transfer.request = &request;
    transfer.curl = curl.get();
    if (auto configured = configure(curl.get(), request, transfer, headers.get()); !configured) {
        return fail(configured.error());
    }

    const CURLcode code = curl_easy_perform(curl.get());
    if (transfer.tooLarge) return fail(curl_easy_strerror(CURLE_FILESIZE_EXCEEDED));
    if (transfer.aborted) return fail(curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK));
    if (code != CURLE_OK) return fail(curl_easy_strerror(code));
    // A response without a body still announces itself.
    if (!announceResponse(transfer)) return fail(curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK));

    // Needed when there is no onResponse, as announceResponse then returns without reading the
    // status.
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &transfer.response.status);
    return std::move(transfer.response);
}

std::string percentEncode(std::string_view value, std::string_view alsoKept) { return encode(value, alsoKept, false); }

std::string escapePathSegment(std::string_view value) { return encode(value, {}, false); }

std::string escapeQueryValue(std::string_view value) { return encode(value, {}, true); }

}  // namespace velmora::net
