/*
 * Runs a private speech-dispatcher process and lets a test see what its output module was given.
 * The constructor writes a configuration into a new folder, starts the service on a socket there
 * and returns once a connection succeeds. From then on the module's shell command and this class
 * talk through files in that folder: started.txt gets a line when a sentence begins, the existence
 * of gate lets it finish, and heard.txt gets its voice, rate, volume and text. A watchdog thread
 * opens the gate if the test has not ended in time. The destructor joins that thread before it
 * stops the service and removes the folder.
 */
#include "speech_dispatcher_peer.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace glimmerfen::test {

namespace {

using namespace std::chrono_literals;

constexpr auto kStartLimit = 15s;
constexpr auto kWatchdogLimit = 20s;
// Counted from the start of each wait, whereas the watchdog counts from construction. A wait begun
// later than that therefore outlasts the watchdog.
constexpr auto kHearingLimit = 20s;
constexpr auto kPollStep = 20ms;

std::filesystem::path make_private_folder() {
    // Short, since a unix socket's path is limited to about a hundred bytes.
    std::string pattern = "/tmp/glimmerfen-speechd-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs the string's own buffer,
    // and pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data())) {
        throw std::runtime_error(std::string("no folder for speech-dispatcher: ") +
                                 std::strerror(errno));
    }
    return pattern;
}

void write_text(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    if (!out) {
        throw std::runtime_error("could not write " + path.string());
    }
}

// A file that does not exist yet reads as empty text, so the counts below are 0 until the module
// has written something.
std::string read_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool connects(const std::filesystem::path& socket_path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure is zeroed and the last byte is never written, so the path stays terminated; a
    // longer one would be cut.
    std::strncpy(address.sun_path, socket_path.c_str(), sizeof address.sun_path - 1);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return ok;
}

// "male1 50 100 The text" -> its four parts.
HeardSentence parse_heard(const std::string& line) {
    std::istringstream in(line);
    HeardSentence heard;
    in >> heard.voice >> heard.rate >> heard.volume;
    // Drops the single space after the volume, so that getline takes the rest of the line as the
    // text, inner spaces included.
    in.ignore(1);
    std::getline(in, heard.text);
    return heard;
}

}  // namespace

SpeechDispatcherPeer::SpeechDispatcherPeer() : folder_(make_private_folder()) {
    // A constructor that throws gets no destructor call, so the process and the folder have to be
    // cleaned up here. The thread is started after this block, so a failure leaves none to join.
    try {
        write_configuration();
        start_service();
        wait_until_answering();
    } catch (...) {
        kill_service();
        std::filesystem::remove_all(folder_);
        throw;
    }
    watchdog_ = std::thread([this] {
        const auto deadline = std::chrono::steady_clock::now() + kWatchdogLimit;
        // Looking at stopping_ every 20 ms lets the destructor's join return quickly instead of
        // after the full limit.
        while (!stopping_ && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(kPollStep);
        }
        if (!stopping_) {
            // Set before the gate opens, so a test that sees a sentence released by the watchdog
            // also sees the flag.
            watchdog_opened_ = true;
            open_gate();
        }
    });
}

SpeechDispatcherPeer::~SpeechDispatcherPeer() {
    // Must come before the join, which would otherwise last until the watchdog's limit. The join
    // in turn comes before the folder goes, since the thread may still write the gate file.
    stopping_ = true;
    watchdog_.join();
    open_gate();  // lets a module command still waiting end
    kill_service();
    std::error_code ignored;
    // The form with an error code, as an exception must not leave a destructor.
    std::filesystem::remove_all(folder_, ignored);
}

void SpeechDispatcherPeer::write_configuration() const {
    const auto config = folder_ / "config";
    std::filesystem::create_directories(config / "modules");
    std::filesystem::create_directories(folder_ / "log");
    write_text(
        config / "speechd.conf",
        "LogLevel 3\n"
        "LogDir \"" +
            (folder_ / "log").string() +
            "\"\n"
            // The module speaks into a file, but speech-dispatcher insists on a sound device.
            "AudioOutputMethod \"alsa\"\n"
            "AudioALSADevice \"null\"\n"
            "DefaultLanguage \"en\"\n"
            "AddModule \"recorder\" \"sd_generic\" \"recorder.conf\"\n"
            "DefaultModule recorder\n");
    // The command notes that it started, waits for the gate (or for the folder to vanish), then
    // writes one line.
    const std::string gate = (folder_ / "gate").string();
    const std::string started = (folder_ / "started.txt").string();
    const std::string heard = (folder_ / "heard.txt").string();
    // The multipliers count in hundredths, so 100 with an addition of 0 passes a rate of -50 on as
    // -50, and the forced integers suit the int fields that parse_heard() fills. Each voice type
    // is mapped to its own name, so heard.txt shows the type that was asked for.
    write_text(config / "modules" / "recorder.conf",
               "GenericExecuteSynth \"echo >> " + started + "; while [ ! -e " + gate +
                   " ] && [ -d " + folder_.string() +
                   " ]; do sleep 0.02; done; "
                   "echo \\'$VOICE\\' \\'$RATE\\' \\'$VOLUME\\' \\'$DATA\\' >> " +
                   heard +
                   "\"\n"
                   "GenericRateAdd 0\nGenericRateMultiply 100\nGenericRateForceInteger 1\n"
                   "GenericVolumeAdd 0\nGenericVolumeMultiply 100\nGenericVolumeForceInteger 1\n"
                   "AddVoice \"en\" \"male1\" \"male1\"\n"
                   "AddVoice \"en\" \"male2\" \"male2\"\n"
                   "AddVoice \"en\" \"male3\" \"male3\"\n"
                   "AddVoice \"en\" \"female1\" \"female1\"\n"
                   "AddVoice \"en\" \"female2\" \"female2\"\n"
                   "AddVoice \"en\" \"female3\" \"female3\"\n"
                   "DefaultVoice \"male1\"\n"
                   "GenericLanguage \"en\" \"en\" \"utf-8\"\n");
}

void SpeechDispatcherPeer::start_service() {
    const std::string config = (folder_ / "config").string();
    const std::string socket_path = socket().string();
    const std::string pid_file = (folder_ / "speechd.pid").string();
    const std::string log_dir = (folder_ / "log").string();
    // Run as a single process, the service does not detach, so pid_ is the process to wait for and
    // to end. A timeout of 0 keeps it running with no client connected, as after the probe in
    // connects().
    std::vector<std::string> arguments = {"speech-dispatcher",
                                          "--run-single",
                                          "--timeout",
                                          "0",
                                          "--config-dir",
                                          config,
                                          "--communication-method",
                                          "unix_socket",
                                          "--socket-path",
                                          socket_path,
                                          "--pid-file",
                                          pid_file,
                                          "--log-dir",
                                          log_dir};
    // Its own home and runtime folder, so nothing of the user's own speech settings is read.
    std::vector<std::string> environment = {"HOME=" + folder_.string(),
                                            "XDG_RUNTIME_DIR=" + folder_.string(),
                                            "XDG_CONFIG_HOME=" + (folder_ / "home").string()};
    // The three names set above are left out so that each appears once, and SPEECHD_ variables so
    // that none steers this service. Everything else, PATH included, is passed on.
    for (char** entry = environ; *entry; ++entry) {
        std::string_view variable(*entry);
        if (!variable.starts_with("HOME=") && !variable.starts_with("XDG_RUNTIME_DIR=") &&
            !variable.starts_with("XDG_CONFIG_HOME=") && !variable.starts_with("SPEECHD_")) {
            environment.emplace_back(variable);
        }
    }
    // These arrays point into the strings above, so both string vectors must stay unchanged until
    // the spawn. Each array ends with a null pointer, as posix_spawnp expects.
    std::vector<char*> argv;
    for (auto& argument : arguments) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& variable : environment) {
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string output = (folder_ / "output.txt").string();
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The order counts: standard error copies standard output, which by then already leads to the
    // file.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    int error =
        posix_spawnp(&pid_, "speech-dispatcher", &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns its error instead of setting errno. The pid is not meaningful then, so
    // it is reset before kill_service() runs in the constructor's cleanup.
    if (error != 0) {
        pid_ = -1;
        throw std::runtime_error(std::string("speech-dispatcher could not be started: ") +
                                 std::strerror(error) + " (tools/install_deps.sh installs it)");
    }
}

void SpeechDispatcherPeer::wait_until_answering() {
    const auto deadline = std::chrono::steady_clock::now() + kStartLimit;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        // This call also reaps an ended child. Its number may then be given to another process, so
        // pid_ is cleared and never signalled.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("speech-dispatcher ended at start:\n" + service_output());
        }
        if (connects(socket())) {
            return;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    // The output goes into the message now, because the constructor deletes the folder before the
    // exception reaches the test.
    throw std::runtime_error("speech-dispatcher did not answer:\n" + service_output());
}

std::string SpeechDispatcherPeer::service_output() const {
    std::string text = read_text(folder_ / "output.txt");
    std::error_code ignored;
    // With the error code a missing log folder simply adds nothing, so the report itself does not
    // fail.
    for (const auto& entry : std::filesystem::directory_iterator(folder_ / "log", ignored)) {
        text += "\n--- " + entry.path().filename().string() + "\n" + read_text(entry.path());
    }
    return text;
}

void SpeechDispatcherPeer::open_gate() const {
    // Creating the file is enough, since the module only tests that it exists. The gate does not
    // close again: later sentences pass at once, and a second call changes nothing.
    std::ofstream(folder_ / "gate").flush();
}

std::vector<HeardSentence> SpeechDispatcherPeer::heard() const {
    std::vector<HeardSentence> sentences;
    std::istringstream lines(read_text(folder_ / "heard.txt"));
    for (std::string line; std::getline(lines, line);) {
        sentences.push_back(parse_heard(line));
    }
    return sentences;
}

bool SpeechDispatcherPeer::wait_until_started(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + kHearingLimit;
    // Reads the file afresh at every call and counts its lines, one for each command begun. The
    // count inside hides the parameter, which is what the loop below compares with.
    auto started = [this] {
        std::istringstream lines(read_text(folder_ / "started.txt"));
        std::size_t count = 0;
        for (std::string line; std::getline(lines, line);) {
            ++count;
        }
        return count;
    };
    while (started() < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    return true;
}

std::vector<HeardSentence> SpeechDispatcherPeer::wait_for(std::size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + kHearingLimit;
    auto sentences = heard();
    // Reaching the limit is no error here: the result may be shorter than count, or longer if more
    // was spoken, so callers check its size.
    while (sentences.size() < count && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kPollStep);
        sentences = heard();
    }
    return sentences;
}

void SpeechDispatcherPeer::kill_service() {
    // Makes a second call harmless, as when a test ends the service and the destructor follows. It
    // also keeps kill() from 0 and -1, which address whole groups of processes.
    if (pid_ <= 0) {
        return;
    }
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // 0 means still running. Both the pid of a reaped child and -1 for an error end the loop.
    while (waitpid(pid_, nullptr, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid_, SIGKILL);
            // Waits without a limit, since SIGKILL cannot be ignored, and reaps the child so that
            // no zombie is left.
            waitpid(pid_, nullptr, 0);
            break;
        }
        std::this_thread::sleep_for(kPollStep);
    }
    pid_ = -1;
}

}  // namespace glimmerfen::test
