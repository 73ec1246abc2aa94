/*
 * Finds the service program, runs it as a child process on the loopback address and stops it
 * again. The child writes the port it got into a file in a temporary folder; the start polls that
 * file, then probes the address until a JSON object comes back, and only then is the URL set.
 * Failure, abandonment and normal shutdown of a running child all go through stop(), which ends
 * the process and removes the folder.
 */
#include "online/embedded_service.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "online/child_process.h"
#include "online/http_client.h"
#include "online/service_settings.h"
#include "rules/support/paths.h"
#include "rules/support/record_fields.h"

namespace glimmerfen {

namespace {

constexpr const char* PROGRAM_NAME = "glimmerfen-service";
// A player who submits the login early waits for the service; a short step keeps that wait close
// to the service's own start.
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(10);
constexpr auto STOP_GRACE = std::chrono::milliseconds(5'000);
// Bounds a single probe. The deadline and the abandon request are looked at only between probes,
// so a hanging one can delay either by about this long.
constexpr long PROBE_TIMEOUT_MS = 1'000;

using Clock = std::chrono::steady_clock;

// The port the service wrote, or 0 while the file is missing or not yet complete.
int read_port(const std::filesystem::path& port_file) {
    std::ifstream file(port_file);
    std::string text;
    if (!(file >> text)) {
        return 0;
    }
    int port = 0;
    // The whole word must be digits and a valid port: "8080" gives 8080, while "80a" and "70000"
    // give 0, which the caller treats as not ready yet.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), port);
    bool whole = error == std::errc() && end == text.data() + text.size();
    return whole && port > 0 && port < 65536 ? port : 0;
}

// Any JSON answer counts: the probe carries no token, so the service refuses it politely.
bool answers(const std::string& url) {
    try {
        HttpRequest probe{"GET", service_url(url, "/leaderboard?userId=probe"), std::nullopt, "",
                          PROBE_TIMEOUT_MS};
        // The status is not looked at, so a refusal with a JSON object counts as an answer. Plain
        // text, a JSON array or a failed connection does not.
        return Json::parse(send_http_request(probe).body).is_object();
    } catch (...) {
        return false;
    }
}

// The service writes mails to its outbox unless it is given a mail server.
bool sends_mail(const std::vector<std::string>& extra_arguments) {
    return std::any_of(extra_arguments.begin(), extra_arguments.end(), [](const std::string& each) {
        // Both spellings are covered, the value as a separate argument or after an equals sign.
        // Searching with rfind from position 0 matches only at the start of the argument.
        return each == "--smtp-url" || each.rfind("--smtp-url=", 0) == 0;
    });
}

}  // namespace

std::filesystem::path find_service_program() {
    const FilePlaces places = file_places();
    // The installation's own program wins. The build's path is tried only after it, and never for
    // a system package.
    if (!places.programs.empty()) {
        if (auto own = places.programs / program_file_name(PROGRAM_NAME); is_program(own)) {
            return own;
        }
    }
    // A packaged game that lost its service says so rather than start a build's left on the
    // machine.
    if (places.layout == InstallLayout::system_package) {
        throw std::runtime_error("The game service program glimmerfen-service was not found in " +
                                 places.programs.string() +
                                 ". Reinstall the game, or set GAME_SERVICE_URL to play on a "
                                 "running service.");
    }
#ifdef GLIMMERFEN_SERVICE_PROGRAM
    if (is_program(GLIMMERFEN_SERVICE_PROGRAM)) {
        return GLIMMERFEN_SERVICE_PROGRAM;
    }
#endif
    throw std::runtime_error(
        "The game service program glimmerfen-service was not found beside the game. Build it, "
        "or set GAME_SERVICE_URL to play on a running service.");
}

std::unique_ptr<EmbeddedService> EmbeddedService::start(const Options& options) {
    std::filesystem::create_directories(options.data_dir);
    auto scratch = make_private_temporary_folder("glimmerfen-service-");
    // Port 0 below leaves the choice of a free port to the system, so this file is how the game
    // learns which one it was.
    auto port_file = scratch / "port";
    std::vector<std::string> arguments = {options.program.string(),
                                          "--listen",
                                          "127.0.0.1",
                                          "--port",
                                          "0",
                                          "--port-file",
                                          port_file.string(),
                                          "--data-dir",
                                          options.data_dir.string(),
                                          "--parent-pid",
                                          std::to_string(own_process_id())};
    arguments.insert(arguments.end(), options.extra_arguments.begin(),
                     options.extra_arguments.end());
    std::unique_ptr<EmbeddedService> service;
    try {
        // Until the object exists, nothing else would remove the temporary folder, so the handler
        // below does it. From here on stop() takes care of it.
        service.reset(new EmbeddedService(ChildProcess::start(arguments), scratch, options.data_dir,
                                          sends_mail(options.extra_arguments)));
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch, ignored);
        throw;
    }
    // When this throws, the child has already been stopped and the folder removed; the caller gets
    // no object.
    service->wait_until_answering(options.start_timeout_seconds, options.abandon);
    return service;
}

EmbeddedService::EmbeddedService(std::unique_ptr<ChildProcess> process,
                                 std::filesystem::path scratch_dir, std::filesystem::path data_dir,
                                 bool sends_mail)
    : process_(std::move(process)),
      scratch_dir_(std::move(scratch_dir)),
      data_dir_(std::move(data_dir)) {
    if (!sends_mail) {
        // Built from the member, because the parameter has been moved from by now.
        outbox_dir_ = data_dir_ / "outbox";
    }
}

EmbeddedService::~EmbeddedService() {
    stop();
}

void EmbeddedService::wait_until_answering(double timeout_seconds, const std::stop_token& abandon) {
    // The steady clock keeps a change of the system time from stretching or cutting the wait. A
    // timeout of zero or less skips the loop and fails at once.
    auto deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                       std::chrono::duration<double>(timeout_seconds));
    while (Clock::now() < deadline) {
        if (abandon.stop_requested()) {
            stop();
            throw ServiceStartAbandoned();
        }
        // A child that has ended cannot answer any more, so its ending is reported now instead of
        // after the full timeout. stop() is still needed to remove the folder.
        if (auto ending = process_->ended()) {
            stop();
            throw std::runtime_error("The game service stopped while starting (" + *ending + ").");
        }
        if (int port = read_port(scratch_dir_ / "port"); port > 0) {
            std::string url = "http://127.0.0.1:" + std::to_string(port);
            // A port in the file is not enough, as the service may not be serving yet. If the
            // probe fails, the next pass reads the file and tries again.
            if (answers(url)) {
                url_ = url;
                return;
            }
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    stop();
    std::ostringstream message;
    message << "The game service did not answer within " << timeout_seconds << " seconds.";
    throw std::runtime_error(message.str());
}

void EmbeddedService::stop() {
    if (process_) {
        process_->stop(STOP_GRACE);
    }
    if (!scratch_dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(scratch_dir_, ignored);
        // An empty path marks the folder as removed. The destructor calls stop() again after an
        // explicit stop or a failed start, and then skips this part.
        scratch_dir_.clear();
    }
}

}  // namespace glimmerfen
