#include "backup/zstd_codec.hpp"

#include <fmt/format.h>
#include <zstd.h>

#include <memory>

namespace velmora::backup {
namespace {

struct DStreamFree {
    void operator()(ZSTD_DStream* stream) const { ZSTD_freeDStream(stream); }
};
using DStream = std::unique_ptr<ZSTD_DStream, DStreamFree>;

std::string zstdText(size_t code) {
    return ZSTD_getErrorName(code);
}

}  // namespace

Result<std::string> compress(std::string_view bytes, int level) {
    std::string frame(ZSTD_compressBound(bytes.size()), '\0');
    const size_t size = ZSTD_compress(frame.data(), frame.size(), bytes.data(), bytes.size(), level);
    if (ZSTD_isError(size)) return fail(fmt::format("compression failed: {}", zstdText(size)));
    frame.resize(size);
    return frame;
}

Result<std::string> decompress(std::string_view frame, int64_t limit) {
    const auto declared = ZSTD_getFrameContentSize(frame.data(), frame.size());
    if (declared == ZSTD_CONTENTSIZE_ERROR) return fail("not a zstd compressed file");
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN && declared > static_cast<unsigned long long>(limit)) {
        return fail(
            fmt::format("the copy would decompress to {} bytes, more than the limit of {}", declared, limit));
    }
    DStream stream(ZSTD_createDStream());
    if (!stream) return fail("decompression failed: out of memory");
    ZSTD_initDStream(stream.get());

    // Grows with the output, so a frame without a declared size is bounded too.
    std::string out;
    if (declared != ZSTD_CONTENTSIZE_UNKNOWN) out.reserve(static_cast<size_t>(declared));
    const size_t chunk = ZSTD_DStreamOutSize();
    ZSTD_inBuffer in{frame.data(), frame.size(), 0};
    size_t pending = 1;
    while (in.pos < in.size || pending != 0) {
        const size_t before = out.size();
        if (static_cast<int64_t>(before) > limit) {
            return fail(fmt::format("the copy decompresses to more than the limit of {} bytes", limit));
        }
        out.resize(before + chunk);
        ZSTD_outBuffer target{out.data() + before, chunk, 0};
        pending = ZSTD_decompressStream(stream.get(), &target, &in);
        if (ZSTD_isError(pending)) return fail(fmt::format("the copy is damaged: {}", zstdText(pending)));
        out.resize(before + target.pos);
        if (pending != 0 && in.pos == in.size && target.pos == 0)
            return fail("the copy is damaged: it ends early");
        if (pending == 0 && in.pos < in.size) return fail("the copy is damaged: data follows its end");
    }
    if (static_cast<int64_t>(out.size()) > limit) {
        return fail(fmt::format("the copy decompresses to more than the limit of {} bytes", limit));
    }
    return out;
}

}  // namespace velmora::backup
