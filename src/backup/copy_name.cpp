#include "backup/copy_name.hpp"

#include <fmt/format.h>

#include <charconv>
#include <regex>

#include "core/calendar.hpp"

namespace velmora::backup {
namespace {

int64_t number(const std::csub_match& match) {
    int64_t value = 0;
    std::from_chars(match.first, match.second, value);
    return value;
}

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

std::string compactUtcTime(int64_t unixSeconds) {
    const auto utc = calendar::utcDateTime(unixSeconds);
    return fmt::format("{:04}{:02}{:02}T{:02}{:02}{:02}Z", utc.year, utc.month, utc.day, utc.hour, utc.minute,
                       utc.second);
}

std::optional<int64_t> parseCompactUtcTime(std::string_view text) {
    if (text.size() != 16 || text[8] != 'T' || text[15] != 'Z') return std::nullopt;
    if (!allDigits(text.substr(0, 8)) || !allDigits(text.substr(9, 6))) return std::nullopt;
    auto field = [&](size_t at, size_t length) {
        int value = 0;
        std::from_chars(text.data() + at, text.data() + at + length, value);
        return value;
    };
    calendar::DateTime utc;
    utc.year = field(0, 4);
    utc.month = field(4, 2);
    utc.day = field(6, 2);
    utc.hour = field(9, 2);
    utc.minute = field(11, 2);
    utc.second = field(13, 2);
    if (utc.month > 12 || utc.day < 1 || utc.day > 31 || utc.hour > 23 || utc.minute > 59 || utc.second > 60) {
        return std::nullopt;
    }
    // Names have always been read leniently: month 00 is the December before,
    // and a day past the month's end carries into the next month.
    if (utc.month == 0) {
        utc.month = 12;
        --utc.year;
    }
    return calendar::unixSecondsOf(utc);
}

std::string formatCopyName(const CopyName& name) {
    std::string time = compactUtcTime(name.time);
    if (name.sequence > 0) time += fmt::format("-{}", name.sequence);
    return fmt::format("{}.c{}.i{}.d{}.s{}.{}{}.lua.zst", time, name.summary.characters,
                       name.summary.scanItems, name.summary.scanDays, name.originalSize, name.hash,
                       name.wiped ? ".wiped" : "");
}

std::optional<CopyName> parseCopyName(std::string_view fileName) {
    static const std::regex pattern(
        R"(^(\d{8}T\d{6}Z)(?:-(\d{1,6}))?\.c(\d{1,9})\.i(\d{1,12})\.d(\d{1,9})\.s(\d{1,12})\.([0-9a-f]{16})(\.wiped)?\.lua\.zst$)");
    if (fileName.size() > 160) return std::nullopt;
    std::cmatch match;
    if (!std::regex_match(fileName.begin(), fileName.end(), match, pattern)) return std::nullopt;
    auto time = parseCompactUtcTime(std::string_view(match[1].first, match[1].second));
    if (!time) return std::nullopt;
    CopyName name;
    name.time = *time;
    name.sequence = match[2].matched ? number(match[2]) : 0;
    name.summary = {number(match[3]), number(match[4]), number(match[5])};
    name.originalSize = number(match[6]);
    name.hash = match[7].str();
    name.wiped = match[8].matched;
    return name;
}

bool isSafeAccountName(std::string_view account) {
    if (account.empty() || account.size() > 64 || account.front() == '.') return false;
    for (unsigned char c : account) {
        const bool letterOrDigit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && c != '_' && c != '-' && c != '#' && c != '.' && c != '@') return false;
    }
    return true;
}

}  // namespace velmora::backup
