/*
 * Feeds find_mailed_code small folders of mails and checks which verification code it picks, or
 * that it picks none. Most of the work is in one table: each row lists the files of a folder and
 * the expected result, and the loop writes that folder and compares. The rows pin down the rules:
 * the newest mail to the address decides, age is read from the file name, and files of other kinds
 * are ignored. The second test covers paths and mails that cannot be used.
 */
#include "online/outbox_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "rules_fixture.h"

namespace glimmerfen {
namespace {

using namespace std::string_literals;

// A mail as the game's own service writes it: headers, a blank line, the body, CRLF line ends.
std::string mail(const std::string& to_header, const std::string& body) {
    std::string text = "From: Glimmerfen <glimmerfen@localhost>\n" + to_header +
                       "\n"
                       "Subject: Your Glimmerfen verification code\n"
                       "Date: Tue, 15 Dec 2026 06:52:32 +0000\n"
                       "Message-ID: <0123456789abcdef@localhost>\n"
                       "\n" +
                       body;
    // The body goes through the same conversion as the headers, so callers write plain "\n"; a
    // body that already had "\r\n" would end up with "\r\r\n".
    std::string crlf;
    for (char c : text) {
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return crlf;
}

std::string code_mail(const std::string& to, const std::string& code) {
    return mail("To: <" + to + ">", "Welcome to Glimmerfen!\n\nYour verification code is: " + code +
                                        "\n\nThe code expires in 15 minutes.\n");
}

using Files = std::vector<std::pair<std::string, std::string>>;

// An empty expected means that no code may be found; what is printed when a row fails.
struct Case {
    const char* what;
    Files files;
    std::optional<std::string> expected;
};

class OutboxReaderTest : public test::RulesTest {};

TEST_F(OutboxReaderTest, FindsTheCodeOfTheNewestMailToTheAddress) {
    const std::string ann = "ann@example.com";
    // Where the second file by name is listed first, the order of writing cannot decide the
    // result. The "s" suffix on the broken mail keeps its leading zero byte; as a plain literal it
    // would end there and the file would be empty.
    const Case cases[] = {
        {"the one mail to the address",
         {{"20261215T065232Z-000001.eml", code_mail(ann, "123456")}},
         "123456"},
        {"the address in another case",
         {{"20261215T065232Z-000001.eml", code_mail("Ann@Example.COM", "123456")}},
         "123456"},
        {"a display name and a lower-case header",
         {{"20261215T065232Z-000001.eml",
           mail("to: Ann <ann@example.com>", "Your verification code is: 012345\n")}},
         "012345"},
        {"only a mail to another address",
         {{"20261215T065232Z-000001.eml", code_mail("bob@example.com", "123456")}},
         std::nullopt},
        {"an address that merely ends like it",
         {{"20261215T065232Z-000001.eml", code_mail("jo.ann@example.com", "123456")}},
         std::nullopt},
        {"the newer of two, by time",
         {{"20261215T065232Z-000001.eml", code_mail(ann, "111111")},
          {"20261215T070000Z-000001.eml", code_mail(ann, "222222")}},
         "222222"},
        {"the newer of two in one second, by number",
         {{"20261215T065232Z-000002.eml", code_mail(ann, "222222")},
          {"20261215T065232Z-000001.eml", code_mail(ann, "111111")}},
         "222222"},
        {"past a newer mail to someone else",
         {{"20261215T065232Z-000001.eml", code_mail(ann, "111111")},
          {"20261215T065232Z-000002.eml", code_mail("bob@example.com", "999999")}},
         "111111"},
        {"the newest mail to the address has no code",
         {{"20261215T065232Z-000001.eml", code_mail(ann, "111111")},
          {"20261215T065232Z-000002.eml", mail("To: <ann@example.com>", "Hello again.\n")}},
         std::nullopt},
        {"a number of seven digits is no code",
         {{"20261215T065232Z-000001.eml", mail("To: <ann@example.com>", "Ticket 1234567\n")}},
         std::nullopt},
        {"foreign files are passed over",
         {{"20261215T065232Z-000001.eml", code_mail(ann, "111111")},
          {"zz-notes.txt", code_mail(ann, "999999")},
          {".writing.tmp", code_mail(ann, "999999")},
          {"zz-broken.eml", "\x00\x01\xff no headers 999999"s}},
         "111111"},
        {"a mail of headers alone, a number in its subject",
         {{"20261215T065232Z-000001.eml", "To: <ann@example.com>\r\nSubject: 999999\r\n"}},
         std::nullopt},
    };
    for (const auto& each : cases) {
        // The distance from the start of the array is the row's index, giving folders "0", "1" and
        // so on, so no row sees another's files. This needs each to be a reference, not a copy.
        auto outbox = work_dir() / "outbox" / std::to_string(&each - cases);
        std::filesystem::create_directories(outbox);
        for (const auto& [name, content] : each.files) {
            test::write_file(outbox / name, content);
        }
        EXPECT_EQ(find_mailed_code(outbox, ann), each.expected) << each.what;
    }
}

TEST_F(OutboxReaderTest, AMissingOrUnreadableOutboxHoldsNoCode) {
    EXPECT_EQ(find_mailed_code(work_dir() / "no-such-folder", "ann@example.com"), std::nullopt);
    // The path exists but is a file, and its content is a good mail, so reading it directly would
    // wrongly yield 123456.
    auto not_a_folder = work_dir() / "outbox";
    test::write_file(not_a_folder, code_mail("ann@example.com", "123456"));
    EXPECT_EQ(find_mailed_code(not_a_folder, "ann@example.com"), std::nullopt);
    auto big = work_dir() / "big";
    std::filesystem::create_directories(big);
    // The padding alone is 1,048,576 bytes. The code stands near the start, so a reader that
    // merely cut the mail short would still find it.
    test::write_file(big / "20261215T065232Z-000001.eml",
                     code_mail("ann@example.com", "123456") + std::string(1 << 20, 'x'));
    EXPECT_EQ(find_mailed_code(big, "ann@example.com"), std::nullopt) << "too large for a mail";
}

}  // namespace
}  // namespace glimmerfen
