/*
 * Holds back one action that needs the service until the startup settles. Without a startup, or
 * once it is ready, when_ready runs the action at once. Otherwise it stores the action, shows the
 * busy cursor and starts the countdown to the spoken notice. on_settled ends that wait, then
 * either runs the action or, after a failed start, closes the topmost attached window.
 */
#include "gui/login_connection.h"

#include <wx/timer.h>
#include <wx/utils.h>

#include "online/cognito_auth.h"
#include "online/online_services.h"
#include "online/service_startup.h"
#include "rules/seams/speech.h"

namespace glimmerfen {

namespace {

class TimerCountdown : public NoticeCountdown {
  public:
    explicit TimerCountdown(std::chrono::milliseconds delay) : delay_(delay) {
        timer_.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            if (due_) {
                // Moved out and cleared before the call, so `due` may start or stop this countdown
                // without destroying the function that is running.
                auto due = std::move(due_);
                due_ = nullptr;
                due();
            }
        });
    }
    void start(std::function<void()> due) override {
        due_ = std::move(due);
        timer_.StartOnce(static_cast<int>(delay_.count()));
    }
    void stop() override {
        timer_.Stop();
        due_ = nullptr;
    }

  private:
    std::chrono::milliseconds delay_;
    wxTimer timer_;
    std::function<void()> due_;
};

}  // namespace

std::unique_ptr<NoticeCountdown> make_timer_countdown(std::chrono::milliseconds delay) {
    return std::make_unique<TimerCountdown>(delay);
}

LoginConnection::LoginConnection(CognitoAuth& auth, LocalOutbox local_outbox)
    : auth_(&auth), local_outbox_(std::move(local_outbox)) {}

LoginConnection::LoginConnection(ServiceStartup& startup,
                                 std::unique_ptr<NoticeCountdown> countdown)
    : startup_(&startup),
      countdown_(std::move(countdown)),
      self_(std::make_shared<LoginConnection*>(this)) {
    // The callback gets a weak pointer: a shared one would keep the cell alive and lead to a
    // connection already destroyed.
    startup.when_settled([self = std::weak_ptr<LoginConnection*>(self_)] {
        if (auto connection = self.lock()) {
            (*connection)->on_settled();
        }
    });
}

LoginConnection::~LoginConnection() {
    if (countdown_) {
        countdown_->stop();
    }
    // A pending action means a busy cursor was begun and not yet ended; the two calls have to
    // balance.
    if (pending_) {
        wxEndBusyCursor();
    }
}

CognitoAuth& LoginConnection::auth() {
    return auth_ ? *auth_ : online_services().auth;
}

LocalOutbox LoginConnection::local_outbox() const {
    if (!startup_) {
        return local_outbox_;
    }
    const EmbeddedService* embedded = startup_->embedded();
    return embedded ? embedded->outbox_dir() : std::nullopt;
}

bool LoginConnection::failed() const {
    return startup_ && startup_->state() == ServiceStartup::State::failed;
}

void LoginConnection::when_ready(wxWindow* waiter, std::function<void()> action) {
    if (!startup_ || startup_->state() == ServiceStartup::State::ready) {
        action();
        return;
    }
    if (pending_ || failed()) {
        return;
    }
    waiter_ = waiter;
    pending_ = std::move(action);
    wxBeginBusyCursor();
    countdown_->start([this] {
        if (pending_) {
            speak_as_character(CONNECTING_TEXT, "narrator");
        }
    });
}

void LoginConnection::attach(wxDialog* window) {
    windows_.emplace_back(window);
}

void LoginConnection::on_settled() {
    countdown_->stop();
    // Emptied before the action runs, so waiting() is false by then and the action may itself call
    // when_ready.
    auto action = std::move(pending_);
    pending_ = nullptr;
    if (action) {
        wxEndBusyCursor();
    }
    if (failed()) {
        // The weak reference turns null when the waiting window is destroyed; its action, which
        // may point into that window, is then dropped.
        close_top_window();
    } else if (action && waiter_) {
        action();
    }
}

// Every way on from a login window waits for the service, so while it starts only the first
// login window is open; should another be, ending the top one is all that is safe from here.
void LoginConnection::close_top_window() {
    // Runs from the newest window to the oldest and skips references to destroyed ones: with a
    // login window and a registration already gone, the login window is closed.
    for (auto each = windows_.rbegin(); each != windows_.rend(); ++each) {
        if (wxDialog* window = *each) {
            if (window->IsModal()) {
                window->EndModal(wxID_CANCEL);
            } else {
                // EndModal is valid only in a modal loop, so a window shown otherwise gets its
                // code by hand.
                window->SetReturnCode(wxID_CANCEL);
                window->Hide();
            }
            return;
        }
    }
}

}  // namespace glimmerfen
