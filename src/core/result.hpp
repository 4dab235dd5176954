#pragma once
// One result type for the whole back end: a value or an Error whose message is
// exactly the text the user interface shows.

#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace velmora {

class Error {
public:
    Error() = default;
    explicit Error(std::string message) : message_(std::move(message)) {}

    // "context: cause", keeping the cause for callers that inspect it.
    static Error wrap(std::string_view context, Error cause) {
        Error e{std::string(context) + ": " + cause.message_};
        e.cause_ = std::make_shared<const Error>(std::move(cause));
        return e;
    }

    const std::string& message() const { return message_; }
    // The wrapped cause, or nullptr when this error is not a wrapper.
    const Error* cause() const { return cause_.get(); }
    // The innermost cause (this error when nothing is wrapped).
    const Error& root() const { return cause_ ? cause_->root() : *this; }

private:
    std::string message_;
    std::shared_ptr<const Error> cause_;
};

template <typename T>
using Result = std::expected<T, Error>;

// Result<void> without value: the common "error or nothing" answer.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected<Error>(Error(std::move(message)));
}
inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }
inline std::unexpected<Error> failWrapped(std::string_view context, Error cause) {
    return std::unexpected<Error>(Error::wrap(context, std::move(cause)));
}

}  // namespace velmora
