/*
 * Runs a Node script as a child process and talks to it over loopback HTTP. The constructor checks
 * that the script's packages are installed, makes a temporary folder, starts the script with keys,
 * region and tables as arguments, and polls for the file in which the script leaves its port. The
 * failures it checks for end up as text in error_, so a test has to look at error() before it uses
 * url() or sends a request. The destructor ends the child and removes the folder, as far as the
 * constructor got.
 */
#include "table_service_peer.h"

#include <curl/curl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "rules_fixture.h"

namespace glimmerfen::test {

namespace {

std::filesystem::path node_fixture_folder() {
    return std::filesystem::path(GLIMMERFEN_TEST_FIXTURES) / "node";
}

// curl may deliver one reply in several pieces, none of them zero-terminated, so the length comes
// from the arguments. Returning any other number than the bytes received would make curl abort the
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
        // curl keeps this pointer without copying the text, so body has to live until the transfer
        // is over.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, append_body);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 10L);
    // Keeps curl from using signals for its time-outs, which could disturb other threads of the
    // test program.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    CURLcode result = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    // A transport failure and a status other than 200 share one exception. For a refused request
    // the text reads "No error 400" followed by the reply, because the transfer itself worked.
    if (result != CURLE_OK || status != 200) {
        throw std::runtime_error(method + " " + url + ": " + curl_easy_strerror(result) + " " +
                                 std::to_string(status) + " " + answer);
    }
    return answer;
}

// Returns the child's process id, or -1 when fork failed. The program is looked up on the PATH.
pid_t spawn(const std::vector<std::string>& arguments, int stdin_fd) {
    pid_t pid = fork();
    if (pid == 0) {
        dup2(stdin_fd, STDIN_FILENO);
        // These pointers refer to the strings in arguments, which live on until execvp replaces
        // the process. The list has to end with a null pointer.
        std::vector<char*> argv;
        for (const auto& argument : arguments) {
            argv.push_back(const_cast<char*>(argument.c_str()));
        }
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when execvp failed. _exit skips the exit handlers and buffers copied from
        // the test program; 127 is the shell's status for a command not found.
        _exit(127);
    }
    return pid;
}

}  // namespace

TableServicePeer::TableServicePeer(const std::string& region,
                                   const std::vector<std::string>& tables) {
    if (!std::filesystem::is_directory(node_fixture_folder() / "node_modules" / "dynalite")) {
        error_ = "run `npm ci` in tests/fixtures/node first (the test command does)";
        return;
    }
    auto pattern = (std::filesystem::temp_directory_path() / "table-peer-XXXXXX").string();
    // mkdtemp writes the final name over the X characters, so it needs a string it may change.
    // folder_ is set only after success, and the destructor therefore deletes no folder that was
    // not made here.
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
    std::vector<std::string> arguments{
        "node",         (node_fixture_folder() / "table_service.js").string(),
        "--port-file",  port_file.string(),
        "--access-key", ACCESS_KEY,
        "--secret",     SECRET,
        "--region",     region};
    for (const auto& table : tables) {
        arguments.insert(arguments.end(), {"--table", table});
    }
    pid_ = spawn(arguments, pipe_ends[0]);
    close(pipe_ends[0]);
    stdin_pipe_ = pipe_ends[1];  // closing it tells the server to end

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto text = read_file(port_file); !text.empty()) {
            port_ = std::stoi(text);
            return;
        }
        int status = 0;
        // WNOHANG gives 0 while the child still runs. Once its id comes back it has been reaped,
        // and pid_ returns to -1 so that the destructor cannot signal a process that was given the
        // same number later.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            error_ = "the table service stand-in exited at start";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // pid_ stays set, so the destructor still ends a child that was too slow.
    error_ = "the table service stand-in did not start listening";
}

TableServicePeer::~TableServicePeer() {
    if (stdin_pipe_ >= 0) {
        close(stdin_pipe_);
    }
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Waits until the child is gone before its folder is removed, and leaves no zombie behind.
        waitpid(pid_, nullptr, 0);
    }
    if (!folder_.empty()) {
        // The overload with an error code does not throw for file errors, which a destructor must
        // not let out.
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
}

std::string TableServicePeer::url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

nlohmann::json TableServicePeer::requests() const {
    return nlohmann::json::parse(http("GET", url() + "/__requests", ""));
}

nlohmann::json TableServicePeer::items(const std::string& table) const {
    return nlohmann::json::parse(
        http("POST", url() + "/__scan", nlohmann::json{{"table", table}}.dump()));
}

void TableServicePeer::reset() const {
    http("POST", url() + "/__reset", "");
}

}  // namespace glimmerfen::test
