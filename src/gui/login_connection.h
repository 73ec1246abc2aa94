#pragma once

#include <wx/dialog.h>
#include <wx/weakref.h>

#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include "online/outbox_reader.h"

namespace glimmerfen {

class CognitoAuth;
class ServiceStartup;

// How long a submit waits for a service still starting before the player hears "Connecting…".
inline constexpr std::chrono::milliseconds CONNECTING_NOTICE_DELAY{500};
inline constexpr const char* CONNECTING_TEXT = "Connecting…";

// The countdown of a wait to its "Connecting…": a one-shot timer in the game; tests end it by hand.
class NoticeCountdown {
  public:
    virtual ~NoticeCountdown() = default;
    // Calls `due` once the delay has passed, unless stopped first.
    virtual void start(std::function<void()> due) = 0;
    virtual void stop() = 0;
};

std::unique_ptr<NoticeCountdown> make_timer_countdown(
    std::chrono::milliseconds delay = CONNECTING_NOTICE_DELAY);

// The login windows' way to the game service, which may still be starting while they show. What
// needs the service goes through `when_ready`: at once when the service answers, else once it
// does, while the window stays up and the toolkit keeps running (a screen reader still reads it).
// A start that fails runs nothing that waited and closes the login windows; the start's owner
// reports why.
class LoginConnection {
  public:
    // A service that answers already.
    explicit LoginConnection(CognitoAuth& auth, LocalOutbox local_outbox = std::nullopt);
    // The run's services, still starting; the login is the installed one.
    LoginConnection(ServiceStartup& startup, std::unique_ptr<NoticeCountdown> countdown);
    ~LoginConnection();
    LoginConnection(const LoginConnection&) = delete;
    LoginConnection& operator=(const LoginConnection&) = delete;

    // Before the service answers this serves to read the remembered session, nothing more.
    CognitoAuth& auth();
    // Where the game's own service leaves its mails, once it answers.
    LocalOutbox local_outbox() const;
    bool failed() const;

    // Runs `action` once the service answers, unless `waiter` is gone by then. While an action
    // waits, another is let go: it was the same key pressed again, or a second way out of the
    // same window.
    void when_ready(wxWindow* waiter, std::function<void()> action);
    bool waiting() const { return static_cast<bool>(pending_); }

    // A login window, from its opening to its end: the one on top is closed if the start fails.
    void attach(wxDialog* window);

  private:
    void on_settled();
    void close_top_window();

    CognitoAuth* auth_ = nullptr;  // null: the installed login
    LocalOutbox local_outbox_;
    ServiceStartup* startup_ = nullptr;
    std::unique_ptr<NoticeCountdown> countdown_;
    wxWeakRef<wxWindow> waiter_;
    std::function<void()> pending_;
    std::vector<wxWeakRef<wxDialog>> windows_;
    // Lets a settle that comes after this connection went pass it by.
    std::shared_ptr<LoginConnection*> self_;
};

}  // namespace glimmerfen
