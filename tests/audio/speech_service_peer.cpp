/*
 * Runs a Node server as a child process for the life of one object and talks to it over HTTP. The
 * constructor spawns the server, then polls for the file that tells its port. url() and the
 * control calls build on that port, so error() has to be looked at first. The destructor ends the
 * process and then deletes the temporary folder.
 */
#include "speech_service_peer.h"

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>
#include <vector>

#include "rules_fixture.h"

namespace glimmerfen::test {

namespace {

std::filesystem::path node_fixture_folder() {
    return std::filesystem::path(GLIMMERFEN_TEST_FIXTURES) / "node";
}

// libcurl takes any return other than the byte count it offered as a failed write and aborts the
// transfer.
size_t append_body(char* data, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(data, size * count);
    return size * count;
}

std::string http(const std::string& method, const std::string& url, const std::string& body) {
    CURL* curl = curl_easy_init();
    std::string answer;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST") {
        // libcurl keeps only the pointer to these bytes, so body has to outlive curl_easy_perform;
        // as the caller's string it does.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    // Only a failed transfer throws; an HTTP error status still returns its body.
    if (result != CURLE_OK) {
        throw std::runtime_error(method + " " + url + ": " + curl_easy_strerror(result));
    }
    return answer;
}

pid_t spawn(const std::vector<std::string>& arguments, int stdin_fd) {
    pid_t pid = fork();
    if (pid == 0) {
        dup2(stdin_fd, STDIN_FILENO);
        std::vector<char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent.
        _exit(127);
    }
    return pid;
}

}  // namespace

SpeechServicePeer::SpeechServicePeer() {
    if (!std::filesystem::is_directory(node_fixture_folder() / "node_modules")) {
        error_ = "run `npm ci` in tests/fixtures/node first (the test command does)";
        return;
    }
    auto pattern = (std::filesystem::temp_directory_path() / "speech-peer-XXXXXX").string();
    // mkdtemp overwrites the six X's in place, so pattern holds the real name afterwards.
    if (!mkdtemp(pattern.data())) {
        error_ = "no temporary folder";
        return;
    }
    folder_ = pattern;
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        error_ = "no pipe";
        return;
    }
    const auto port_file = folder_ / "port";
    pid_ =
        spawn({"node", (node_fixture_folder() / "speech_service.js").string(), "--port-file",
               port_file.string(), "--audio", (node_fixture_folder() / "speech_reply.mp3").string(),
               "--access-key", kAccessKey, "--secret", kSecret, "--region", kRegion},
              pipe_ends[0]);
    close(pipe_ends[0]);
    stdin_pipe_ = pipe_ends[1];  // closing it tells the server to end

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto text = read_file(port_file); !text.empty()) {
            port_ = std::stoi(text);
            return;
        }
        int status = 0;
        // WNOHANG makes this a check, not a wait. Once the child is reaped, pid_ goes back to -1
        // so that the destructor cannot signal a process that has since taken the number.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "the speech service stand-in exited at start";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    error_ = "the speech service stand-in did not start listening";
}

SpeechServicePeer::~SpeechServicePeer() {
    if (stdin_pipe_ >= 0) {
        close(stdin_pipe_);
    }
    if (pid_ > 0) {
        // Waiting after the signal reaps the child, so it is no longer using the folder when that
        // is removed below.
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::string SpeechServicePeer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

nlohmann::json SpeechServicePeer::requests() const {
    return nlohmann::json::parse(http("GET", url() + "/__requests", ""));
}

void SpeechServicePeer::reset() const {
    http("POST", url() + "/__reset", "");
}

void SpeechServicePeer::set_mode(const nlohmann::json& mode) const {
    http("POST", url() + "/__mode", mode.dump());
}

}  // namespace glimmerfen::test
