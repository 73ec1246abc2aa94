/*
 * Tests the windows through which a player logs in, registers and verifies an address, from single
 * forms up to the start of the main window. Modal windows do not block: Drive works the real
 * dialog object from inside its ShowModal call, and ExpectBox checks and answers a message box.
 * The fixtures differ in what stands behind the dialogs: a scripted stub, a service start held
 * back until the test lets it go, or the real service. The session file carries a login from one
 * dialog or run to the next, so several tests write or remove it first.
 */
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <latch>
#include <mutex>

#include "frame_fixture.h"
#include "gui/glimmerfen_frame.h"
#include "gui/login_dialog.h"
#include "gui/register_dialog.h"
#include "gui/verification_dialog.h"
#include "held_start.h"
#include "online/online_services.h"
#include "online/service_startup.h"
#include "process_state.h"
#include "rules/state/game_state.h"
#include "rules/support/paths.h"
#include "service_fixture.h"
#include "stub_service.h"

namespace glimmerfen {
namespace {

// Lets a test work a dialog that the code under test shows modally; the dialog's own return
// code (set by the button the test pressed) becomes the outcome of ShowModal.
template <class T>
class Drive : public wxExpectModalBase<T, Drive<T>> {
  public:
    explicit Drive(std::function<void(T*)> act) : act_(std::move(act)) {}

  protected:
    int OnInvoked(T* dialog) const override {
        // The action runs to its end before ShowModal returns to the code under test. A further
        // modal window opened by that action meets the next expectation in the wxTEST_DIALOG list
        // while this one is still at work.
        act_(dialog);
        return dialog->GetReturnCode();
    }

  private:
    std::function<void(T*)> act_;
};

// A message box with exactly this text, title and icon, answered with OK.
class ExpectBox : public wxExpectModalBase<wxMessageDialog, ExpectBox> {
  public:
    ExpectBox(std::string message, std::string title, long icon)
        : message_(std::move(message)), title_(std::move(title)), icon_(icon) {
        // Replaces the general description by the box's own text, so a report of a box that did
        // not appear tells which of several was missing.
        m_description = "message box \"" + message_ + "\"";
    }

  protected:
    int OnInvoked(wxMessageDialog* box) const override {
        EXPECT_EQ(box->GetMessage().utf8_string(), message_);
        EXPECT_EQ(box->GetTitle().utf8_string(), title_);
        EXPECT_TRUE(box->GetMessageDialogStyle() & icon_) << message_;
        return wxID_OK;
    }

  private:
    std::string message_;
    std::string title_;
    long icon_;
};

// Sends the button's event straight to its handler, which has finished when this returns, so a
// test can check the outcome on the next line. The dialog need not be shown for that. A null
// button, as when the dialog is showing its other form, is recorded as a failure instead of being
// dereferenced.
void click(wxButton* button) {
    ASSERT_NE(button, nullptr);
    wxCommandEvent event(wxEVT_BUTTON, button->GetId());
    event.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(event);
}

// Stands for Enter typed in a field. As in click, the handler runs to its end before this returns,
// and the id and the event object are both set so that a handler can identify the field by either.
void press_enter(wxTextCtrl* field) {
    wxCommandEvent event(wxEVT_TEXT_ENTER, field->GetId());
    event.SetEventObject(field);
    field->GetEventHandler()->ProcessEvent(event);
}

// wxDialog looks for Escape in the char hook event, so that is the event sent. A fresh wxKeyEvent
// carries no key, which is why the code is filled in by hand.
void press_escape(wxDialog* dialog) {
    wxKeyEvent event(wxEVT_CHAR_HOOK);
    event.m_keyCode = WXK_ESCAPE;
    dialog->GetEventHandler()->ProcessEvent(event);
}

// The dialog's controls in the order a keyboard or screen reader meets them: texts as they
// read, "[field]", "[password]", "(button)", "---" for a line.
std::vector<std::string> reading_order(wxWindow* dialog) {
    std::vector<std::string> seen;
    // Children are listed in the order they were created, which is also the default tab order.
    // Nested children are not visited, and a control of another kind adds no entry, so the counts
    // that tests compare cover the four kinds below.
    for (wxWindow* child : dialog->GetChildren()) {
        if (auto* text = dynamic_cast<wxStaticText*>(child)) {
            seen.push_back(text->GetLabel().utf8_string());
        } else if (auto* field = dynamic_cast<wxTextCtrl*>(child)) {
            seen.push_back(field->HasFlag(wxTE_PASSWORD) ? "[password]" : "[field]");
        } else if (auto* button = dynamic_cast<wxButton*>(child)) {
            seen.push_back("(" + button->GetLabel().utf8_string() + ")");
        } else if (dynamic_cast<wxStaticLine*>(child)) {
            seen.push_back("---");
        }
    }
    return seen;
}

// Finds a label by its exact text among the direct children. A miss is recorded as a failure here
// and gives null, so a caller needs to do no more than skip its own checks.
wxStaticText* text_reading(wxWindow* dialog, const std::string& label) {
    for (wxWindow* child : dialog->GetChildren()) {
        auto* text = dynamic_cast<wxStaticText*>(child);
        if (text && text->GetLabel().utf8_string() == label) {
            return text;
        }
    }
    ADD_FAILURE() << "no text " << label;
    return nullptr;
}

// Checks the size and weight of a heading. When the label is missing, text_reading has already
// reported it and nothing more is checked.
void expect_bold(wxWindow* dialog, const std::string& label, int points) {
    if (auto* text = text_reading(dialog, label)) {
        EXPECT_EQ(text->GetFont().GetPointSize(), points) << label;
        EXPECT_EQ(text->GetFont().GetWeight(), wxFONTWEIGHT_BOLD) << label;
    }
}

void fill_login(LoginDialog* dialog, const test::Player& player) {
    // ASSERT leaves just this function, so after a failure here the caller still goes on to its
    // next step.
    ASSERT_NE(dialog->email_field, nullptr) << "the login form is shown";
    dialog->email_field->SetValue(player.email);
    dialog->password_field->SetValue(player.password);
}

// A text as written, before the dialog wrapped it to its width.
std::string unwrapped(std::string text) {
    // Each line break becomes one space, which restores the text as long as it was wrapped at
    // spaces. Without this a comparison would depend on fonts and on the length of the work
    // folder's path.
    std::replace(text.begin(), text.end(), '\n', ' ');
    return text;
}

// A verification mail as the game's own service leaves it in its outbox.
void leave_mail(const std::filesystem::path& outbox, const std::string& to,
                const std::string& code) {
    // Builds a small mail with CRLF line ends: headers with the receiver in angle brackets, an
    // empty line, then the sentence holding the code. Tests vary the receiver and the code to see
    // which mails the dialog accepts.
    std::filesystem::create_directories(outbox);
    test::write_file(outbox / "20261215T065232Z-000001.eml",
                     "From: Glimmerfen <glimmerfen@localhost>\r\nTo: <" + to +
                         ">\r\nSubject: Your Glimmerfen verification code\r\n\r\n"
                         "Your verification code is: " +
                         code + "\r\n");
}

using Lines = std::vector<std::string>;
constexpr long ERROR_ICON = wxICON_ERROR;
constexpr long INFO_ICON = wxICON_INFORMATION;

// Dialogs against a scripted service.
class LoginDialogTest : public test::GuiTest {
  protected:
    // The order of these three matters: auth needs the stub's address and connection is built on
    // auth. Members are initialized from top to bottom and destroyed in reverse, so nothing
    // outlives what it was built on.
    test::StubService stub;
    CognitoAuth auth{stub.url()};
    LoginConnection connection{auth};
};

TEST_F(LoginDialogTest, TheLoginFormReadsInOrder) {
    LoginDialog dialog(nullptr, connection);
    EXPECT_EQ(dialog.GetTitle(), "Glimmerfen - Login");
    EXPECT_EQ(dialog.GetSize(), wxSize(450, 400));
    EXPECT_EQ(reading_order(&dialog),
              (Lines{"Welcome to Glimmerfen!", "Login to Existing Account:", "Email:", "[field]",
                     "Password:", "[password]", "(Login)", "---",
                     "Create New Account:", "(Register New Account)"}));
    expect_bold(&dialog, "Welcome to Glimmerfen!", 16);
    expect_bold(&dialog, "Login to Existing Account:", 12);
    expect_bold(&dialog, "Create New Account:", 12);
}

TEST_F(LoginDialogTest, ARememberedLoginOffersContinueAndLogout) {
    // The session file decides which form the dialog shows, so it is written before the dialog is
    // built. The fixture's auth exists already at this point, so the session has to be read later
    // than its construction.
    test::write_file(session_file_path(), R"({"email": "ann@example.com", "access_token": "t"})");
    LoginDialog dialog(nullptr, connection);
    EXPECT_EQ(reading_order(&dialog),
              (Lines{"Welcome to Glimmerfen!", "Welcome back, ann@example.com!", "(Continue)",
                     "(Logout)"}));
}

TEST_F(LoginDialogTest, ContinuingARememberedLoginSpeaksNothing) {
    test::write_file(session_file_path(), R"({"email": "ann@example.com", "access_token": "t"})");
    bool in = false;
    wxTEST_DIALOG(in = run_login_dialog(nullptr, auth),
                  Drive<LoginDialog>([](LoginDialog* d) { click(d->continue_button); }));
    // Continuing trusts the stored session: the dialog succeeds although the stub has no reply
    // scripted, and the empty list of requests below shows that it was not even asked.
    EXPECT_TRUE(in);
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_FALSE(game_state.contains("username")) << "the cloud save brings the name";
    EXPECT_TRUE(stub.received().empty());
}

TEST_F(LoginDialogTest, BothFieldsAreNeeded) {
    struct Case {
        const char* email;
        const char* password;
    };
    // An address of spaces counts as missing because it is trimmed before the check. Each case
    // gets a new dialog, so the return code tested below cannot come from the case before.
    for (auto [email, password] :
         {Case{"", "secret"}, Case{"   ", "secret"}, Case{"ann@example.com", ""}}) {
        LoginDialog dialog(nullptr, connection);
        dialog.email_field->SetValue(email);
        dialog.password_field->SetValue(password);
        wxTEST_DIALOG(click(dialog.login_button),
                      ExpectBox("Please enter both email and password", "Error", ERROR_ICON));
        EXPECT_NE(dialog.GetReturnCode(), wxID_OK);
    }
    // The check happens before a request is made, so not one of the three cases reaches the
    // service.
    EXPECT_TRUE(stub.received().empty());
}

TEST_F(LoginDialogTest, EnterInThePasswordLogsInWithTheAddressTrimmedAndThePasswordAsTyped) {
    stub.reply("POST", "/auth/login", 200, R"({"success": true, "token": "t"})");
    LoginDialog dialog(nullptr, connection);
    // Both values have white space around them to show the difference: the address loses it, while
    // in the password it is part of what the player chose and must be sent unchanged.
    dialog.email_field->SetValue("  ann@example.com \t");
    dialog.password_field->SetValue(" secret ");
    press_enter(dialog.password_field);

    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(Json::parse(stub.received("POST", "/auth/login").at(0).body),
              Json::parse(R"({"email": "ann@example.com", "password": " secret "})"));
    EXPECT_EQ(game_state["username"], "ann");
    EXPECT_EQ(speech->lines, (std::vector<test::SpokenLine>{{"Welcome back, ann!", "narrator"}}));
}

TEST_F(LoginDialogTest, ARefusedLoginShowsWhyAndTheFormStays) {
    stub.reply("POST", "/auth/login", 401,
               R"({"success": false, "message": "Invalid email or password"})");
    LoginDialog dialog(nullptr, connection);
    dialog.email_field->SetValue("ann@example.com");
    dialog.password_field->SetValue("wrong");
    wxTEST_DIALOG(click(dialog.login_button),
                  ExpectBox("Login failed: Invalid email or password", "Login Failed", ERROR_ICON));
    // A return code other than wxID_OK means that the refusal did not end the dialog as a login;
    // username and speech must stay untouched too.
    EXPECT_NE(dialog.GetReturnCode(), wxID_OK);
    EXPECT_FALSE(game_state.contains("username"));
    EXPECT_TRUE(speech->lines.empty());
}

TEST_F(LoginDialogTest, EscapeClosesEachDialogAsCancel) {
    LoginDialog login(nullptr, connection);
    RegisterDialog registration(nullptr, connection);
    VerificationDialog verification(nullptr, connection, "ann@example.com");
    // The loop sends the key to dialogs that are not being shown modally. The call after it covers
    // the same key through ShowModal, where the cancel has to become a false result.
    for (wxDialog* dialog :
         std::initializer_list<wxDialog*>{&login, &registration, &verification}) {
        press_escape(dialog);
        EXPECT_EQ(dialog->GetReturnCode(), wxID_CANCEL) << dialog->GetTitle();
    }
    // Starts as true so that the false expected below can come from nothing but the call.
    bool in = true;
    wxTEST_DIALOG(in = run_login_dialog(nullptr, auth),
                  Drive<LoginDialog>([](LoginDialog* d) { press_escape(d); }));
    EXPECT_FALSE(in);
}

TEST_F(LoginDialogTest, TheRegisterFormReadsInOrder) {
    RegisterDialog dialog(nullptr, connection);
    EXPECT_EQ(dialog.GetTitle(), "Register New Account");
    EXPECT_EQ(dialog.GetSize(), wxSize(400, 350));
    EXPECT_EQ(reading_order(&dialog),
              (Lines{"Create New Account", "Email:", "[field]", "Username:", "[field]", "Password:",
                     "[password]", "Confirm Password:", "[password]", "(Register)", "(Cancel)"}));
    expect_bold(&dialog, "Create New Account", 14);
    click(dialog.cancel_button);
    EXPECT_EQ(dialog.GetReturnCode(), wxID_CANCEL);
}

TEST_F(LoginDialogTest, RegistrationChecksItsFieldsAndShowsRefusals) {
    // The status is 200 and the refusal stands in the body, so the form has to go by the success
    // value and not by the status alone.
    stub.reply("POST", "/auth/register", 200,
               R"({"success": false, "message": "Password must be at least 8 characters"})");
    struct Case {
        const char* email;
        const char* username;
        const char* password;
        const char* confirmation;
        const char* message;
        const char* title;
    };
    // The first four cases are stopped by the form itself: an empty address, a name of spaces, an
    // empty confirmation and two passwords that differ. The fifth passes these checks and is
    // refused by the service, whose message is shown after the words Registration failed.
    const Case cases[] = {
        {"", "ann", "pw", "pw", "Please fill in all fields", "Error"},
        {"ann@example.com", "  ", "pw", "pw", "Please fill in all fields", "Error"},
        {"ann@example.com", "ann", "pw", "", "Please fill in all fields", "Error"},
        {"ann@example.com", "ann", "pw1", "pw2", "Passwords do not match", "Error"},
        {"ann@example.com", "ann", "pw", "pw",
         "Registration failed: Password must be at least 8 characters", "Registration Failed"},
    };
    for (const auto& each : cases) {
        RegisterDialog dialog(nullptr, connection);
        dialog.email_field->SetValue(each.email);
        dialog.username_field->SetValue(each.username);
        dialog.password_field->SetValue(each.password);
        dialog.confirm_field->SetValue(each.confirmation);
        wxTEST_DIALOG(click(dialog.register_button),
                      ExpectBox(each.message, each.title, ERROR_ICON));
        EXPECT_NE(dialog.GetReturnCode(), wxID_OK) << each.message;
    }
    // One request for five cases: the fifth. The length of the password is left to the service,
    // since the two letters of pw were sent.
    EXPECT_EQ(stub.received("POST", "/auth/register").size(), 1u);
}

TEST_F(LoginDialogTest, TheVerificationFormReadsInOrder) {
    VerificationDialog dialog(nullptr, connection, "ann@example.com");
    EXPECT_EQ(dialog.GetTitle(), "Verify Email");
    EXPECT_EQ(dialog.GetSize(), wxSize(350, 200));
    EXPECT_EQ(reading_order(&dialog),
              (Lines{"Email Verification", "Enter the verification code sent to:\nann@example.com",
                     "Verification Code:", "[field]", "(Verify)"}));
    expect_bold(&dialog, "Email Verification", 14);
    EXPECT_TRUE(speech->lines.empty());
    // Spaces alone count as no code, so the box appears and no request is made.
    dialog.code_field->SetValue("   ");
    wxTEST_DIALOG(press_enter(dialog.code_field),
                  ExpectBox("Please enter the verification code", "Error", ERROR_ICON));
    EXPECT_TRUE(stub.received().empty());
}

TEST_F(LoginDialogTest, OnTheGamesOwnServiceTheVerifyDialogShowsSpeaksAndFillsTheMailedCode) {
    auto outbox = work_dir() / "service" / "outbox";
    // The mail is addressed in a different case from the address given to the dialog, so finding
    // the code shows that the two are compared without regard to case. The leading zero shows that
    // the code is handled as text, not as a number.
    leave_mail(outbox, "Ann@Example.com", "042917");
    stub.reply("POST", "/auth/confirm", 200, R"({"success": true})");
    VerificationDialog dialog(nullptr, connection, "ann@example.com", outbox);

    auto seen = reading_order(&dialog);
    // The form without an outbox has five entries; the note about the mail and the line with the
    // code make seven. This is an ASSERT because the index and the iterators below would run past
    // the end of a shorter list.
    ASSERT_EQ(seen.size(), 7u);
    EXPECT_EQ(
        Lines(seen.begin(), seen.begin() + 2),
        (Lines{"Email Verification", "Enter the verification code sent to:\nann@example.com"}));
    EXPECT_EQ(unwrapped(seen[2]),
              "No mail was sent: this game runs its own service, which keeps its mail in " +
                  outbox.string());
    EXPECT_EQ(Lines(seen.begin() + 3, seen.end()),
              (Lines{"Your code is 042917", "Verification Code:", "[field]", "(Verify)"}));
    // The digits are spoken one by one, with spaces between them, so that a voice does not read
    // 042917 as one large number.
    EXPECT_EQ(
        speech->lines,
        (std::vector<test::SpokenLine>{
            {"No mail was sent. Your code is 0 4 2 9 1 7. Press Enter to verify.", "narrator"}}));

    EXPECT_EQ(dialog.code_field->GetValue(), "042917") << "filled in, so Enter verifies";
    wxTEST_DIALOG(
        press_enter(dialog.code_field),
        ExpectBox("Email verified successfully! You can now login.", "Success", INFO_ICON));
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    // The request carries the address as the dialog was given it, not as the mail spelled it.
    EXPECT_EQ(Json::parse(stub.received("POST", "/auth/confirm").at(0).body),
              Json::parse(R"({"email": "ann@example.com", "code": "042917"})"));
}

TEST_F(LoginDialogTest, WithoutAMailedCodeTheVerifyDialogOnlySaysNoMailWasSent) {
    struct Case {
        const char* what;
        std::function<void(const std::filesystem::path&)> prepare;
    };
    // In each case an outbox is named but holds no code for this player: it does not exist, its
    // mail is for another address, or its file is not a mail. The digits in the last two show that
    // a number found in the folder is not enough.
    const Case cases[] = {
        {"no outbox yet", [](const std::filesystem::path&) {}},
        {"a mail to someone else",
         [](const std::filesystem::path& outbox) {
             leave_mail(outbox, "bob@example.com", "111111");
         }},
        {"a foreign file",
         [](const std::filesystem::path& outbox) {
             std::filesystem::create_directories(outbox);
             test::write_file(outbox / "20261215T065232Z-000001.eml", "not a mail 111111");
         }},
    };
    for (const auto& each : cases) {
        // The case's name is part of the path, so a mail left by one case cannot be found by the
        // next.
        auto outbox = work_dir() / each.what / "outbox";
        each.prepare(outbox);
        VerificationDialog dialog(nullptr, connection, "ann@example.com", outbox);
        // Must hold before the next line, which reads the label through this pointer.
        ASSERT_NE(dialog.no_mail_text, nullptr) << each.what;
        EXPECT_NE(unwrapped(dialog.no_mail_text->GetLabel().utf8_string()).find(outbox.string()),
                  std::string::npos)
            << each.what;
        EXPECT_EQ(dialog.found_code_text, nullptr) << each.what;
        EXPECT_EQ(dialog.code_field->GetValue(), "") << each.what;
        // Six entries: the five of the plain form and the note that no mail was sent. The line
        // with the code is absent.
        EXPECT_EQ(reading_order(&dialog).size(), 6u) << each.what;
    }
    EXPECT_TRUE(speech->lines.empty());
}

TEST_F(LoginDialogTest, EachLoginWindowOpensCentredOnTheScreenAndFitsIt) {
    // The path is shown inside the dialog, so a long folder name makes the text wrap to more lines
    // and puts the height of the window to the test.
    auto outbox =
        work_dir() / "a folder with a rather long name for the mails of the game" / "outbox";
    leave_mail(outbox, "ann@example.com", "123456");
    LoginDialog login(nullptr, connection);
    RegisterDialog registration(nullptr, connection);
    VerificationDialog verification(nullptr, connection, "ann@example.com");
    VerificationDialog local_verification(nullptr, connection, "ann@example.com", outbox);
    for (wxDialog* dialog : std::initializer_list<wxDialog*>{&login, &registration, &verification,
                                                             &local_verification}) {
        wxRect screen = wxDisplay(0u).GetClientArea();
        wxRect placed = dialog->GetRect();
        EXPECT_TRUE(screen.Contains(placed)) << dialog->GetTitle();
        // One pixel of slack, because positions are whole numbers. A window 401 wide on a screen
        // 1000 wide leaves 599, of which 299 go to the left, so its middle lies at 299 + 200.5 =
        // 499.5 instead of 500.
        EXPECT_NEAR(placed.GetLeft() + placed.GetWidth() / 2.0,
                    screen.GetLeft() + screen.GetWidth() / 2.0, 1.0)
            << dialog->GetTitle();
        EXPECT_NEAR(placed.GetTop() + placed.GetHeight() / 2.0,
                    screen.GetTop() + screen.GetHeight() / 2.0, 1.0)
            << dialog->GetTitle();
        EXPECT_LE(placed.GetHeight(), 768) << dialog->GetTitle() << " fits a 1366 x 768 screen";
        // The best size is what the contents ask for. A window smaller than that would cut off
        // some of its controls, so fitting the screen must not be bought by shrinking below it.
        wxSize needed = dialog->GetBestSize();
        EXPECT_GE(placed.GetWidth(), needed.GetWidth()) << dialog->GetTitle() << " shows it all";
        EXPECT_GE(placed.GetHeight(), needed.GetHeight()) << dialog->GetTitle() << " shows it all";
    }

    // A window manager places a new window while it still has a token size; once the window has
    // its real size it is centred again.
    login.Show();
    wxPoint centred = login.GetPosition();
    // Plays the part of the window manager: the window is moved to the corner and two size events
    // follow, first a token 4 x 26, then the real size.
    login.Move(0, 0);
    wxSizeEvent token(wxSize(4, 26)), settled(login.GetSize());
    // The window itself keeps its real size here and just the event carries the small one, so the
    // handler has to judge by the size in the event.
    login.GetEventHandler()->ProcessEvent(token);
    EXPECT_EQ(login.GetPosition(), wxPoint(0, 0)) << "not centred by its token size";
    login.GetEventHandler()->ProcessEvent(settled);
    EXPECT_EQ(login.GetPosition(), centred);
    login.Hide();
}

// The "Connecting…" countdown, run out by the test.
class ManualCountdown : public NoticeCountdown {
  public:
    void start(std::function<void()> due) override { due_ = std::move(due); }
    void stop() override { due_ = nullptr; }
    void run_out() {
        // The callback is taken out before it is called, so it runs once at most and may itself
        // start or stop the countdown. After stop, or on a second call, there is nothing left to
        // run.
        if (auto due = std::exchange(due_, nullptr)) {
            due();
        }
    }

  private:
    std::function<void()> due_;
};

// The login windows open while the game's service is still starting, held back by the test, in
// front of a scripted service.
class StartingServiceTest : public LoginDialogTest {
  protected:
    void TearDown() override {
        // Taken down in the reverse of the order in which start_held builds them: the connection
        // is built on startup, and startup runs work that comes from held. The installed services
        // go next, before the base fixture finishes.
        starting.reset();
        startup.reset();
        held.reset();
        install_online_services(nullptr);
        LoginDialogTest::TearDown();
    }

    // Starts the services, held back; once let go they answer at the stub, or fail with `failure`.
    void start_held(const std::string& failure = "") {
        // A test may call this several times, so the old connection and startup go first, while
        // the held start they were built on still exists.
        starting.reset();
        startup.reset();
        held = std::make_unique<Held>(StartedServices{{stub.url(), stub.url()}, nullptr, failure});
        startup = std::make_unique<ServiceStartup>(held->work(), held->post());
        startup->begin();
        auto manual = std::make_unique<ManualCountdown>();
        // The connection takes ownership of the countdown on the next line, so the plain pointer
        // is fetched first. It stays good until starting is reset or replaced.
        countdown = manual.get();
        starting = std::make_unique<LoginConnection>(*startup, std::move(manual));
    }
    // The service answers (or fails), as the main thread sees it.
    void answer() {
        // Two steps: release lets the held work return its result, and run_posted then runs on
        // this thread what the startup handed over for the main thread. Whatever the dialogs had
        // waiting happens inside this call, so tests that expect a box or a new window wrap
        // answer() itself.
        held->release();
        held->run_posted();
    }

    using Held = test::HeldStart<StartedServices>;
    std::unique_ptr<Held> held;
    std::unique_ptr<ServiceStartup> startup;
    ManualCountdown* countdown = nullptr;
    std::unique_ptr<LoginConnection> starting;
};

TEST_F(StartingServiceTest, TheLoginWindowOpensBeforeTheServiceAnswersAndALoginWaitsForIt) {
    stub.reply("POST", "/auth/login", 200, R"({"success": true, "token": "t"})");
    start_held();
    bool in = false;
    wxTEST_DIALOG(in = run_login_dialog(nullptr, *starting),
                  Drive<LoginDialog>([&](LoginDialog* d) {
                      EXPECT_EQ(startup->state(), ServiceStartup::State::starting)
                          << "the window is up before the service answers";
                      d->email_field->SetValue("ann@example.com");
                      d->password_field->SetValue("secret");
                      click(d->login_button);
                      EXPECT_TRUE(starting->waiting());
                      // The first press is still waiting. The second must not queue another login,
                      // which the count of one request after the dialog confirms.
                      press_enter(d->password_field);  // and again, impatient
                      EXPECT_TRUE(stub.received().empty());
                      EXPECT_NE(d->GetReturnCode(), wxID_OK);
                      answer();
                      EXPECT_FALSE(starting->waiting());
                  }));
    EXPECT_TRUE(in);
    EXPECT_EQ(stub.received("POST", "/auth/login").size(), 1u) << "once, though pressed twice";
    // Asked of the installed services and not of the fixture's own auth: the login ran on the
    // services that became available with the answer.
    EXPECT_EQ(online_services().auth.get_user_email(), "ann@example.com");
    EXPECT_EQ(speech->texts(), Lines{"Welcome back, ann!"}) << "a short wait says nothing";
}

TEST_F(StartingServiceTest, AWaitLongerThanTheCountdownSaysConnecting) {
    stub.reply("POST", "/auth/login", 200, R"({"success": true, "token": "t"})");
    struct Case {
        bool runs_out_first;
        Lines spoken;
    };
    for (const auto& each :
         {Case{true, {"Connecting…", "Welcome back, ann!"}}, Case{false, {"Welcome back, ann!"}}}) {
        start_held();
        // The fixture lives through both cases, so what the first one spoke is dropped before the
        // second is compared.
        speech->lines.clear();
        // Without this the second dialog would find the login stored by the first case and show
        // the Continue form, which has no address field to fill.
        std::filesystem::remove(session_file_path());  // the case before logged in
        LoginDialog dialog(nullptr, *starting);
        ASSERT_NE(dialog.email_field, nullptr);
        dialog.email_field->SetValue("ann@example.com");
        dialog.password_field->SetValue("secret");
        click(dialog.login_button);
        if (each.runs_out_first) {
            // Runs out while the login is still waiting, which is the one moment when Connecting…
            // may be spoken. The other case skips this step and so stands for a quick answer.
            countdown->run_out();
        }
        answer();
        // In the first case the countdown is already spent, in the second the answer came before
        // it ran out. Either way another call must add no line, or the player would hear
        // Connecting… after the welcome.
        countdown->run_out();  // too late to say anything
        EXPECT_EQ(speech->texts(), each.spoken) << each.runs_out_first;
        EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    }
    EXPECT_EQ(std::string(CONNECTING_TEXT), "Connecting…");
}

TEST_F(StartingServiceTest, ContinuingARememberedLoginWaitsAndKeepsTheSession) {
    test::write_file(session_file_path(), R"({"email": "ann@example.com", "access_token": "t"})");
    start_held();
    LoginDialog dialog(nullptr, *starting);
    click(dialog.continue_button);
    // Continue needs no login request, yet it still waits, so the dialog does not report success
    // before the service is there.
    EXPECT_NE(dialog.GetReturnCode(), wxID_OK) << "the cloud save comes next: it needs the service";
    answer();
    EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    EXPECT_EQ(online_services().auth.get_user_email(), "ann@example.com");
    // The token is the one from the session file, so the services installed by the answer took
    // over the stored login instead of starting without one.
    EXPECT_EQ(online_services().auth.bearer_token(), "t");
}

TEST_F(StartingServiceTest, RegistrationAndVerificationWaitForTheServiceToo) {
    stub.reply("POST", "/auth/register", 200, R"({"success": true})");
    stub.reply("POST", "/auth/confirm", 200, R"({"success": true})");
    {
        // The braces end the life of the dialog before the next start_held replaces the connection
        // it was built on.
        start_held();
        LoginDialog login(nullptr, *starting);
        click(login.register_button);
        EXPECT_TRUE(starting->waiting()) << "the form opens once the service answers";
        // The register form opens from inside answer(), so the expectation is wrapped around that
        // call and not around the click.
        wxTEST_DIALOG(answer(), Drive<RegisterDialog>([](RegisterDialog* d) { press_escape(d); }));
    }
    {
        start_held();
        RegisterDialog registration(nullptr, *starting);
        registration.email_field->SetValue("ann@example.com");
        registration.username_field->SetValue("ann");
        registration.password_field->SetValue("secret12");
        registration.confirm_field->SetValue("secret12");
        click(registration.register_button);
        // The form has been accepted and is waiting: nothing is sent until the service answers.
        EXPECT_TRUE(stub.received().empty());
        // One answer sets off the whole chain: the request goes out, its success is announced, and
        // the verification window opens, which Escape then closes.
        wxTEST_DIALOG(
            answer(),
            ExpectBox("Registration successful! Please check your email for verification code.",
                      "Success", INFO_ICON),
            Drive<VerificationDialog>([](VerificationDialog* d) { press_escape(d); }));
        EXPECT_EQ(stub.received("POST", "/auth/register").size(), 1u);
    }
    start_held();
    // This dialog needs no braces. No other start follows, and as a local it is destroyed before
    // TearDown resets the connection.
    VerificationDialog verification(nullptr, *starting, "ann@example.com");
    verification.code_field->SetValue("042917");
    press_enter(verification.code_field);
    EXPECT_TRUE(stub.received("POST", "/auth/confirm").empty());
    wxTEST_DIALOG(answer(), ExpectBox("Email verified successfully! You can now login.", "Success",
                                      INFO_ICON));
    EXPECT_EQ(verification.GetReturnCode(), wxID_OK);
}

TEST_F(StartingServiceTest, AStartThatFailsClosesTheLoginWindowAndRunsNothing) {
    const std::string why = "The game service stopped while starting (exit status 3).";
    start_held(why);
    bool in = true;
    wxTEST_DIALOG(in = run_login_dialog(nullptr, *starting),
                  Drive<LoginDialog>([&](LoginDialog* d) {
                      // The login is pressed while the start is pending, so the failure arrives
                      // with a step waiting. That step must be dropped: the checks below find no
                      // request and no speech.
                      fill_login(d, test::ANN);
                      click(d->login_button);
                      answer();
                      // The failure has already ended the wait, so a countdown that runs out now
                      // must not say Connecting… any more.
                      countdown->run_out();
                  }));
    EXPECT_FALSE(in);
    EXPECT_TRUE(starting->failed());
    // The login window shows no box for the failure; one would count as an unexpected dialog. The
    // reason stays readable in startup for the code that comes after.
    EXPECT_EQ(startup->failure(), why) << "for the game to report as it did before";
    EXPECT_TRUE(stub.received().empty());
    EXPECT_TRUE(speech->lines.empty());
}

// The player closes the login window while the game's own service is starting.
TEST_F(StartingServiceTest, ClosingTheLoginWhileTheServiceStartsStopsIt) {
    // Lets the test wait until the start has either a process or a failure. The startup thread
    // writes pid before it counts down and the test reads pid after waiting, so the two threads do
    // not touch it at the same time.
    std::latch up(1);
    pid_t pid = -1;
    // This local takes the place of the fixture's startup, since the test needs a real process and
    // a start that does not finish by itself.
    auto startup = std::make_unique<ServiceStartup>(
        [&](std::stop_token abandon) {
            StartedServices started;
            try {
                started.embedded = EmbeddedService::start(
                    {find_service_program(), work_dir() / "service", {"--password-cost", "min"}});
                pid = started.embedded->pid();
            } catch (const std::exception& failure) {
                started.failure = failure.what();
            }
            up.count_down();
            // It has not answered yet as far as the game knows, until the game gives up on it.
            std::mutex never;
            std::unique_lock lock(never);
            // The condition is constantly false, so the wait ends through the stop token alone,
            // when startup gives up on its work. The mutex is there just because the wait requires
            // a lock.
            std::condition_variable_any().wait(lock, abandon, [] { return false; });
            return started;
        },
        [](std::function<void()>) {});
    startup->begin();
    bool in = true;
    {
        // Has its own block because the connection is built on startup and must be gone before
        // startup is reset below.
        LoginConnection connection(*startup, std::make_unique<ManualCountdown>());
        wxTEST_DIALOG(in = run_login_dialog(nullptr, connection),
                      Drive<LoginDialog>([](LoginDialog* d) { press_escape(d); }));
    }
    EXPECT_FALSE(in);
    // The window can close before the process exists, so the test waits for the start to get that
    // far before it looks at pid.
    up.wait();
    ASSERT_GT(pid, 0);
    // Closing the window alone does not end the process. It must still be alive here, or the check
    // after the reset would prove nothing.
    ASSERT_FALSE(test::process_is_gone(pid));
    startup.reset();  // as the game ends
    EXPECT_TRUE(test::process_is_gone(pid)) << "the service stopped with the game";
}

// The whole way in, against the real service.
class LoginFlowTest : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        service = std::make_unique<test::RealService>(work_dir() / "service");
        start_a_new_run();
    }
    void TearDown() override {
        // The windows go first, while the online services still exist, then the services are
        // removed, and the process they talk to ends last.
        GuiTest::TearDown();
        install_online_services(nullptr);
        service.reset();
    }

    // Fresh online objects, as at the start of the program.
    void start_a_new_run() {
        // New objects remember nothing of the login before, so what a later run knows about the
        // player has to come from the session file on disk or from the service.
        install_online_services(
            std::make_unique<OnlineServices>(ServiceEndpoints{service->url(), service->url()}));
        install_saving(make_cloud_saving());
    }

    // Stores a save for a player and leaves the login of `remembered` in the session file.
    void prepare(const test::Player& player, const Json& record) {
        auto& auth = online_services().auth;
        ASSERT_TRUE(auth.login(player.email, player.password));
        // The record becomes the player's cloud save. Tests put a telling value in it, such as 22
        // diamonds, to recognize the save once the game has loaded it.
        online_services().cloud.make_request("/save", "POST",
                                             {{"userId", player.email}, {"gameState", record}});
        // Ends the login that was needed for storing, so a test that wants a remembered player
        // logs in again after this call.
        auth.logout();
    }

    static GlimmerfenFrame::LoginStep login_step() {
        // Looks up the services when the step runs, not when it is made, so it uses those
        // installed by the latest start_a_new_run.
        return [](wxWindow* parent) { return run_login_dialog(parent, online_services().auth); };
    }

    std::unique_ptr<test::RealService> service;
};

TEST_F(LoginFlowTest, ANewPlayerRegistersVerifiesAndLogsIn) {
    const auto& ann = test::ANN;
    auto fill_registration = [&](RegisterDialog* d) {
        d->email_field->SetValue(" " + ann.email + " ");
        d->username_field->SetValue(ann.username);
        d->password_field->SetValue(ann.password);
        d->confirm_field->SetValue(ann.password);
        click(d->register_button);
    };
    auto verify = [&](VerificationDialog* d) {
        EXPECT_EQ(d->no_mail_text, nullptr) << "a service elsewhere may well send mail";
        EXPECT_EQ(d->code_field->GetValue(), "");
        // A wrong code comes first. Its box is expected before the one for success, and the right
        // code then goes into the same dialog, which shows that a refusal leaves the window
        // usable.
        d->code_field->SetValue("000000");
        click(d->verify_button);
        d->code_field->SetValue(service->code_mailed_to(ann.email));
        press_enter(d->code_field);
    };
    bool in = false;
    // The expectations stand in the order in which the windows open. The boxes listed after the
    // verification dialog appear while its action is still running, one for each code that is
    // tried.
    wxTEST_DIALOG(
        in = run_login_dialog(nullptr, online_services().auth),
        Drive<LoginDialog>([](LoginDialog* d) { click(d->register_button); }),
        Drive<RegisterDialog>(fill_registration),
        ExpectBox("Registration successful! Please check your email for verification code.",
                  "Success", INFO_ICON),
        Drive<VerificationDialog>(verify),
        ExpectBox("Invalid verification code", "Verification Failed", ERROR_ICON),
        ExpectBox("Email verified successfully! You can now login.", "Success", INFO_ICON),
        Drive<LoginDialog>([&](LoginDialog* d) {
            EXPECT_EQ(d->email_field->GetValue(), ann.email) << "the new address, trimmed";
            fill_login(d, ann);
            click(d->login_button);
        }));
    EXPECT_TRUE(in);
    EXPECT_EQ(online_services().auth.get_user_email(), ann.email);
    EXPECT_EQ(Json::parse(test::read_file(session_file_path()))["email"], ann.email);
    EXPECT_EQ(speech->texts(), Lines{"Welcome back, ann!"});

    // Acts as the next start of the program: the objects are new, and Continue is offered because
    // of the session file checked above.
    start_a_new_run();
    wxTEST_DIALOG(in = run_login_dialog(nullptr, online_services().auth),
                  Drive<LoginDialog>([](LoginDialog* d) {
                      EXPECT_NE(d->continue_button, nullptr) << "the next start offers Continue";
                      click(d->continue_button);
                  }));
    EXPECT_TRUE(in);
}

TEST_F(LoginFlowTest, OnTheGamesOwnServiceANewPlayerVerifiesWithTheCodeOfferedAndLogsIn) {
    const auto& ann = test::ANN;
    bool in = false;
    // Same path as the test before, but with the service's outbox passed in. The mailed code is
    // then already in its field, and Enter is enough to verify.
    wxTEST_DIALOG(
        in = run_login_dialog(nullptr, online_services().auth, service->data_dir() / "outbox"),
        Drive<LoginDialog>([](LoginDialog* d) { click(d->register_button); }),
        Drive<RegisterDialog>([&](RegisterDialog* d) {
            d->email_field->SetValue(ann.email);
            d->username_field->SetValue(ann.username);
            d->password_field->SetValue(ann.password);
            d->confirm_field->SetValue(ann.password);
            click(d->register_button);
        }),
        ExpectBox("Registration successful! Please check your email for verification code.",
                  "Success", INFO_ICON),
        Drive<VerificationDialog>([&](VerificationDialog* d) {
            ASSERT_NE(d->found_code_text, nullptr);
            EXPECT_EQ(d->code_field->GetValue(), service->code_mailed_to(ann.email));
            press_enter(d->code_field);
        }),
        ExpectBox("Email verified successfully! You can now login.", "Success", INFO_ICON),
        Drive<LoginDialog>([&](LoginDialog* d) {
            EXPECT_EQ(d->email_field->GetValue(), ann.email);
            // The address is carried over from the registration, the password is not, so the
            // player types it once more.
            EXPECT_EQ(d->password_field->GetValue(), "");
            d->password_field->SetValue(ann.password);
            press_enter(d->password_field);
        }));
    EXPECT_TRUE(in);
    EXPECT_EQ(online_services().auth.get_user_email(), ann.email);
    EXPECT_EQ(speech->texts().back(), "Welcome back, ann!");
}

TEST_F(LoginFlowTest, AfterLogoutTheGameStartsWithTheOtherAccount) {
    test::create_verified_account(*service, test::ANN);
    test::create_verified_account(*service, test::BOB);
    // Bob's save is stored first because prepare ends logged out. Ann logs in after it, which
    // makes hers the login that the new run remembers.
    prepare(test::BOB, {{"diamonds", 22}, {"username", "bob"}});
    ASSERT_TRUE(online_services().auth.login(test::ANN.email, test::ANN.password));
    start_a_new_run();

    GlimmerfenFrame* frame = nullptr;
    // The first login window greets Ann and is left through Logout; the second must then offer the
    // empty form, which fill_login checks before it fills in Bob's data.
    wxTEST_DIALOG(frame = test::new_frame(login_step()),
                  Drive<LoginDialog>([](LoginDialog* d) { click(d->logout_button); }),
                  Drive<LoginDialog>([](LoginDialog* d) {
                      fill_login(d, test::BOB);
                      click(d->login_button);
                  }));
    ASSERT_TRUE(frame->logged_in);
    EXPECT_EQ(online_services().auth.get_user_email(), test::BOB.email);
    EXPECT_EQ(game_state["diamonds"], 22) << "Bob's save is loaded";
    ASSERT_FALSE(speech->lines.empty());
    EXPECT_EQ(speech->lines[0].text, "Welcome back, bob!");
}

TEST_F(LoginFlowTest, ContinuingLeavesTheNameToTheCloudSave) {
    test::create_verified_account(*service, test::ANN);
    // The name in the save differs from the ann that the address would give, so finding Annie
    // below shows that the cloud save supplied it.
    prepare(test::ANN, {{"diamonds", 5}, {"username", "Annie"}});
    ASSERT_TRUE(online_services().auth.login(test::ANN.email, test::ANN.password));
    start_a_new_run();

    GlimmerfenFrame* frame = nullptr;
    wxTEST_DIALOG(frame = test::new_frame(login_step()),
                  Drive<LoginDialog>([](LoginDialog* d) { click(d->continue_button); }));
    ASSERT_TRUE(frame->logged_in);
    EXPECT_EQ(game_state["username"], "Annie");
    // Looks through all the lines, since loading may speak others. Continuing must add no welcome
    // at whatever place.
    for (const auto& text : speech->texts()) {
        EXPECT_EQ(text.find("Welcome back"), std::string::npos) << text;
    }
}

TEST_F(LoginFlowTest, ClosingTheLoginEndsWithoutWindowWelcomeOrSave) {
    GlimmerfenFrame* frame = nullptr;
    wxTEST_DIALOG(frame = test::new_frame(login_step()),
                  Drive<LoginDialog>([](LoginDialog* d) { press_escape(d); }));
    // Read before the events are pumped: the frame is deleted in that pass, and the pointer must
    // not be used afterwards.
    EXPECT_FALSE(frame->logged_in);
    pump_events(0);
    // Checked before TearDown destroys what is left, so an empty list means that the frame went
    // away by itself.
    EXPECT_TRUE(wxTopLevelWindows.empty()) << "the window is gone";
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_FALSE(std::filesystem::exists(work_dir() / "cloud_save_debug.log")) << "no save";
}

}  // namespace
}  // namespace glimmerfen
