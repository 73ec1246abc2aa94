/*
 * Looks through a folder of .eml files for the six-digit code in the newest mail to a given
 * address. Files are listed newest first, read one at a time, split into headers and body, and
 * matched by their To: header; the first match settles the answer. The header and body pieces are
 * views into the file's text, so that text must outlive them. Files that cannot be read or are too
 * large are passed over.
 */
#include "online/outbox_reader.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <vector>

namespace glimmerfen {

namespace {

// A verification mail is well under a kilobyte; anything far larger is not one of ours.
constexpr std::uintmax_t MAX_MAIL_BYTES = 64 * 1024;
constexpr std::size_t CODE_LENGTH = 6;

std::string_view trimmed(std::string_view text) {
    auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return {};
    }
    auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool same_without_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // tolower is undefined for negative values other than EOF, which a plain char above
               // 0x7F may be, hence the casts.
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Mail names start with their UTC time, so the newest sorts last; names starting with a dot are
// mails still being written.
std::vector<std::filesystem::path> mails_newest_first(const std::filesystem::path& outbox) {
    std::vector<std::filesystem::path> mails;
    std::error_code error;
    std::filesystem::directory_iterator entries(outbox, error);
    // An outbox that does not exist or cannot be opened counts as empty.
    if (error) {
        return mails;
    }
    for (const auto& entry : entries) {
        auto name = entry.path().filename().string();
        if (entry.path().extension() == ".eml" && name.front() != '.' &&
            entry.is_regular_file(error)) {
            mails.push_back(entry.path());
        }
    }
    std::sort(mails.begin(), mails.end(), [](const auto& a, const auto& b) {
        return a.filename().string() > b.filename().string();
    });
    return mails;
}

std::optional<std::string> read_small_file(const std::filesystem::path& path) {
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    // The size is checked before anything is read, so a huge file never reaches memory; one of
    // exactly 65,536 bytes still passes.
    if (error || size > MAX_MAIL_BYTES) {
        return std::nullopt;
    }
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return std::nullopt;
    }
    return std::string(std::istreambuf_iterator<char>(file), {});
}

struct Mail {
    std::string_view headers;
    std::string_view body;
};

Mail split_mail(std::string_view text) {
    for (std::string_view blank : {"\r\n\r\n", "\n\n"}) {
        if (auto at = text.find(blank); at != std::string_view::npos) {
            // Half of the separator, one line ending, stays with the last header and the body
            // starts after the other half: "Subject: x\r\n\r\nHi" gives "Subject: x\r\n" and "Hi".
            return {text.substr(0, at + blank.size() / 2), text.substr(at + blank.size())};
        }
    }
    // Without a blank line everything counts as headers, so the mail can match an address but
    // yields no code.
    return {text, {}};
}

// The address of the To: header, without a display name or angle brackets.
std::optional<std::string_view> addressee(std::string_view headers) {
    std::size_t start = 0;
    while (start < headers.size()) {
        auto end = headers.find('\n', start);
        // When the last line has no line ending, npos is passed on as the length and substr takes
        // all that is left.
        auto line = headers.substr(start, end == std::string_view::npos ? end : end - start);
        start = end == std::string_view::npos ? headers.size() : end + 1;
        auto colon = line.find(':');
        if (colon == std::string_view::npos || !same_without_case(line.substr(0, colon), "To")) {
            continue;
        }
        auto value = trimmed(line.substr(colon + 1));
        auto open = value.find('<');
        auto close = value.rfind('>');
        // "Ada <ada>" has its brackets at 4 and 8, so three characters from 5 on remain. A value
        // without a proper pair of brackets is used whole.
        if (open != std::string_view::npos && close != std::string_view::npos && open < close) {
            value = trimmed(value.substr(open + 1, close - open - 1));
        }
        return value;
    }
    return std::nullopt;
}

// The first run of exactly six digits; longer numbers are not codes.
std::optional<std::string> six_digit_code(std::string_view body) {
    std::size_t i = 0;
    while (i < body.size()) {
        if (!is_digit(body[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < body.size() && is_digit(body[end])) {
            ++end;
        }
        if (end - i == CODE_LENGTH) {
            return std::string(body.substr(i, CODE_LENGTH));
        }
        // Skips the whole run, so "12345678" is not tried again from its third digit and mistaken
        // for the code 345678.
        i = end;
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> find_mailed_code(const std::filesystem::path& outbox,
                                            std::string_view email) {
    auto wanted = trimmed(email);
    // A blank address would otherwise equal an empty To: header and pick up a code meant for
    // nobody in particular.
    if (wanted.empty()) {
        return std::nullopt;
    }
    for (const auto& path : mails_newest_first(outbox)) {
        auto text = read_small_file(path);
        if (!text) {
            continue;
        }
        Mail mail = split_mail(*text);
        auto to = addressee(mail.headers);
        // The newest mail to the address decides even when it holds no code: the result is then
        // nothing, and older mails are not searched.
        if (to && same_without_case(*to, wanted)) {
            // An older code to the same address has been replaced by this mail's.
            return six_digit_code(mail.body);
        }
    }
    return std::nullopt;
}

}  // namespace glimmerfen
