#pragma once
// One result type for the whole back end: a value or an Error whose message is
// exactly the text the user interface shows.

#include <expected>
#include <memory>
#include <string>
#include <utility>

namespace velmora {

// What went wrong, for callers that answer differently by kind (a server's
// status code, say) instead of reading the message. Most errors are plain
// failures; a wrapper is of its cause's kind.
enum class ErrorKind {
    Failure,
    NotFound,         // the thing asked for does not exist
    InvalidArgument,  // the caller's input cannot be used as given
};

class Error {
public:
    Error() = default;
    explicit Error(std::string message, ErrorKind kind = ErrorKind::Failure)
        : message_(std::move(message)), kind_(kind) {}

    // "context: cause", keeping the cause for callers that inspect it.
    static Error wrap(std::string_view context, Error cause) {
        Error e{std::string(context) + ": " + cause.message_, cause.kind_};
        e.cause_ = std::make_shared<const Error>(std::move(cause));
        return e;
    }

    const std::string& message() const { return message_; }
    ErrorKind kind() const { return kind_; }
    // The wrapped cause, or nullptr when this error is not a wrapper.
    const Error* cause() const { return cause_.get(); }
    // The innermost cause (this error when nothing is wrapped).
    const Error& root() const { return cause_ ? cause_->root() : *this; }

private:
    std::string message_;
    ErrorKind kind_ = ErrorKind::Failure;
    std::shared_ptr<const Error> cause_;
};

template <typename T>
using Result = std::expected<T, Error>;

// Result<void> without value: the common "error or nothing" answer.
using Status = std::expected<void, Error>;

inline std::unexpected<Error> fail(std::string message, ErrorKind kind = ErrorKind::Failure) {
    return std::unexpected<Error>(Error(std::move(message), kind));
}
inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }
inline std::unexpected<Error> failWrapped(std::string_view context, Error cause) {
    return std::unexpected<Error>(Error::wrap(context, std::move(cause)));
}

}  // namespace velmora
