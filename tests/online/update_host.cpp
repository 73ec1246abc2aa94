/*
 * Answers HTTP GET requests on a thread of its own from a map of prepared files, and logs the path
 * of each one. The port is bound before the thread starts and the constructor returns once the
 * server runs, so url() works at once. One mutex guards the map and the log, which tests and
 * handlers share.
 */
#include "update_host.h"

namespace glimmerfen::test {

UpdateHost::UpdateHost() {
    server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        answer(request, response);
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

UpdateHost::~UpdateHost() {
    // Set before stop(), since a handler may be sleeping in one of the loops of answer(), which
    // watch this flag; join() would have to wait for it.
    stopping_ = true;
    server_.stop();
    thread_.join();
}

void UpdateHost::serve(const std::string& path, File file) {
    std::lock_guard lock(mutex_);
    files_[path] = std::move(file);
}

std::vector<std::string> UpdateHost::requested() const {
    std::lock_guard lock(mutex_);
    return requested_;
}

void UpdateHost::answer(const httplib::Request& request, httplib::Response& response) {
    // Copied out under the lock, so that the delay is slept without holding the mutex and serve()
    // is not blocked.
    File file;
    {
        std::lock_guard lock(mutex_);
        requested_.push_back(request.path);
        auto found = files_.find(request.path);
        if (found == files_.end()) {
            response.status = 404;
            response.set_content("<html><body>Not Found</body></html>", "text/html");
            return;
        }
        file = found->second;
    }
    for (auto waited = std::chrono::milliseconds(0); waited < file.delay && !stopping_;
         waited += std::chrono::milliseconds(50)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    response.status = file.status;
    if (!file.stall_after_half) {
        response.set_content(file.body, "application/octet-stream");
        return;
    }
    const size_t half = file.body.size() / 2;
    // Announces the whole size but sends only the first half: of 5 bytes, 2 go out, then the
    // provider waits and returns false, which breaks off the response.
    response.set_content_provider(
        file.body.size(), "application/octet-stream",
        [this, body = file.body, half](size_t offset, size_t, httplib::DataSink& sink) {
            if (offset < half) {
                sink.write(body.data() + offset, half - offset);
                return true;
            }
            while (!stopping_ && sink.is_writable()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            return false;
        });
}

}  // namespace glimmerfen::test
