/*
 * Delivers mail by leaving each message as a file in a folder. A send renders the message, writes
 * it to a temporary file, links that file under a stamped and numbered name, then removes the
 * temporary one. The mutex covers all of the file work, because every send of a mailer uses the
 * same temporary name and the same counter.
 */
#include "mail/outbox_mailer.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "platform/file_privacy.h"

namespace glimmerfen::service {

namespace {

std::string utc_stamp(std::time_t now) {
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::array<char, 20> text{};
    std::strftime(text.data(), text.size(), "%Y%m%dT%H%M%SZ", &utc);
    return text.data();
}

// write() may take only part of the text, so the loop goes on from what was accepted; a call
// interrupted by a signal is simply repeated.
void write_all(int fd, const std::string& text, const std::string& path) {
    std::size_t done = 0;
    while (done < text.size()) {
        auto written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw mail_error("cannot write " + path + ": " + std::strerror(errno));
        }
        done += static_cast<std::size_t>(written);
    }
}

// Mails hold verification codes: readable by the service's user only.
void write_private_file(const std::string& path, const std::string& text) {
    // O_TRUNC empties a temporary file left by a run that was cut short.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | NOT_INHERITED, 0600);
    if (fd < 0) {
        throw mail_error("cannot create " + path + ": " + std::strerror(errno));
    }
    try {
        write_all(fd, text, path);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // Some file systems report a failed write only at close, so an error here also fails the mail.
    if (::close(fd) != 0) {
        throw mail_error("cannot write " + path + ": " + std::strerror(errno));
    }
}

}  // namespace

outbox_mailer::outbox_mailer(std::string dir) : dir_(std::move(dir)) {}

// Call with the mutex held, since it advances the counter. Numbers are padded to six digits, so
// the first is 000001.
std::string outbox_mailer::next_path(std::time_t now) {
    std::array<char, 16> number{};
    std::snprintf(number.data(), number.size(), "%06llu",
                  static_cast<unsigned long long>(++sequence_));
    return dir_ + "/" + utc_stamp(now) + "-" + number.data() + ".eml";
}

void outbox_mailer::send(const mail_message& mail) {
    auto now = std::time(nullptr);
    auto text = render_mail(mail, now);
    std::lock_guard lock(mutex_);
    // The whole file appears at once under its final name, and an older mail is never
    // overwritten, even one left by an earlier run that used the same second and number.
    std::string temporary = dir_ + "/.writing.tmp";
    write_private_file(temporary, text);
    std::string path;
    for (;;) {
        path = next_path(now);
        std::error_code error;
        // Creating a link fails when the name is taken, where a rename would replace the older
        // file. Both names are in one folder, as a hard link cannot cross file systems.
        std::filesystem::create_hard_link(temporary, path, error);
        if (!error) {
            break;
        }
        // A taken name leads to another round with the next number; any other error would not go
        // away by counting on, so it ends the send.
        if (error != std::errc::file_exists) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            throw mail_error("cannot write " + path + ": " + error.message());
        }
    }
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    std::cout << "Mail to " << mail.to << " written to " << path << std::endl;
}

}  // namespace glimmerfen::service
