/*
 * Runs a small SMTP conversation on a background thread and records what the client sent. The
 * constructor is listening before the thread starts, so port() is usable as soon as the object
 * exists. serve() accepts a client and hands it to session(), which appends to two vectors under a
 * mutex, while the test thread takes copies through commands() and messages(). The destructor
 * raises a flag and joins the thread before it closes the listening socket.
 */
#include "fake_smtp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace glimmerfen::testing {

namespace {

// TCP may split or join lines, so bytes left over from one recv are kept for the next call. One
// reader must serve a whole session.
class line_reader {
  public:
    explicit line_reader(int fd) : fd_(fd) {}

    // One line without its CRLF; false when the peer closed.
    bool read_line(std::string& line) {
        for (;;) {
            // The buffer is searched before receiving: if "a\r\nb\r\n" arrives together, the
            // second call returns "b" without blocking in recv.
            auto end = buffer_.find("\r\n");
            if (end != std::string::npos) {
                line = buffer_.substr(0, end);
                buffer_.erase(0, end + 2);
                return true;
            }
            char chunk[4096];
            auto got = ::recv(fd_, chunk, sizeof chunk, 0);
            // Zero means the peer closed and a negative value an error; both end the session, and
            // a partial line is dropped.
            if (got <= 0) {
                return false;
            }
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
    }

  private:
    int fd_;
    std::string buffer_;
};

// MSG_NOSIGNAL keeps a client that has already hung up from killing the test process with SIGPIPE.
void say(int fd, const std::string& line) {
    std::string text = line + "\r\n";
    ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
}

}  // namespace

fake_smtp_server::fake_smtp_server(bool refuse_recipients) : refuse_recipients_(refuse_recipients) {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    // The port stays zero, so the kernel picks a free one; getsockname then reads it back for
    // port().
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("the fake SMTP server cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

fake_smtp_server::~fake_smtp_server() {
    // An idle serve() notices this within its 50 ms poll; a session in progress has to end first.
    stopping_ = true;
    thread_.join();
    ::close(listener_);
}

std::vector<std::string> fake_smtp_server::commands() const {
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<std::string> fake_smtp_server::messages() const {
    std::lock_guard lock(mutex_);
    return messages_;
}

void fake_smtp_server::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        if (::poll(&waiting, 1, 50) <= 0) {
            continue;
        }
        int client = ::accept(listener_, nullptr, nullptr);
        if (client >= 0) {
            session(client);
            ::close(client);
        }
    }
}

void fake_smtp_server::session(int client) {
    line_reader reader(client);
    say(client, "220 fake.test ESMTP");
    std::string line;
    while (reader.read_line(line)) {
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(line);
        }
        if (line.rfind("EHLO", 0) == 0 || line.rfind("HELO", 0) == 0) {
            say(client, "250 fake.test");
        } else if (line.rfind("RCPT", 0) == 0 && refuse_recipients_) {
            say(client, "550 no such mailbox");
        } else if (line == "DATA") {
            say(client, "354 go ahead");
            std::string message;
            // A lone dot ends the message. Its lines are read here and so do not appear in
            // commands_.
            while (reader.read_line(line) && line != ".") {
                message += line + "\r\n";
            }
            // The message is stored before the reply goes out, so a client that has seen "250
            // queued" can count on messages() holding it.
            std::lock_guard lock(mutex_);
            messages_.push_back(message);
            say(client, "250 queued");
        } else if (line == "QUIT") {
            say(client, "221 bye");
            return;
        } else {
            say(client, "250 ok");
        }
    }
}

}  // namespace glimmerfen::testing
