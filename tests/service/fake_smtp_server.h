#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace glimmerfen::testing {

// Just enough of an SMTP server on 127.0.0.1 to receive what libcurl sends, one session at a
// time. With `refuse_recipients` every RCPT is answered 550.
class fake_smtp_server {
  public:
    explicit fake_smtp_server(bool refuse_recipients = false);
    ~fake_smtp_server();
    fake_smtp_server(const fake_smtp_server&) = delete;
    fake_smtp_server& operator=(const fake_smtp_server&) = delete;

    int port() const { return port_; }
    std::vector<std::string> commands() const;
    std::vector<std::string> messages() const;

  private:
    void serve();
    void session(int client);

    bool refuse_recipients_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> commands_;
    std::vector<std::string> messages_;
    std::thread thread_;
};

}  // namespace glimmerfen::testing
