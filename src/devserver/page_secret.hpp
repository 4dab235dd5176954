#pragma once
// The per-run key the page proves it was opened by this program with. Any
// program of any user on this computer can reach a loopback port; only the
// page that was handed the key may call the operations.

#include <string>
#include <string_view>

namespace velmora::devserver {

// The request header the page sends the key in.
inline constexpr std::string_view kPageSecretHeader = "X-Velmora-Secret";
// The address fragment the key reaches the page in ("#velmora-secret=<key>").
inline constexpr std::string_view kPageSecretFragment = "velmora-secret";

class PageSecret {
public:
    // 256 random bits from the system's generator, as 64 hexadecimal digits.
    static PageSecret generate();

    const std::string& text() const { return text_; }
    // True only for the whole key; the comparison takes the same time
    // wherever a guess first differs.
    bool accepts(std::string_view given) const;

private:
    explicit PageSecret(std::string text) : text_(std::move(text)) {}
    std::string text_;
};

// The page's address with the key in its fragment, which browsers never send
// to the server.
std::string pageAddressWithSecret(std::string_view origin, const PageSecret& secret);

}  // namespace velmora::devserver
