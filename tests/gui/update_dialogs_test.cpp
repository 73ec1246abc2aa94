/*
 * Runs the update check against a local host and answers its dialogs as a player would. SetUp lays
 * out a small install folder at version 1.0.0 and makes a new key pair, whose public half goes
 * into the setup while the secret half signs what the host serves. ExpectQuestion checks and
 * answers the opening question, and shown_progress_dialog finds the download window from outside.
 * The last test skips the host and calls the progress methods directly.
 */
#include <gtest/gtest.h>
#include <sodium.h>
#include <wx/progdlg.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "dialog_expectations.h"
#include "gui/update_dialogs.h"
#include "online/update_check.h"
#include "rules_fixture.h"
#include "update_host.h"

namespace glimmerfen::test {
namespace {

namespace fs = std::filesystem;

// Expects the update question with exactly this text and answers it.
class ExpectQuestion : public wxExpectModalBase<wxMessageDialog, ExpectQuestion> {
  public:
    ExpectQuestion(std::string message, int answer)
        : message_(std::move(message)), answer_(answer) {}

  protected:
    // The style is masked twice: once to compare the icon alone, and once to show that Yes and No
    // are both there and OK is not. The returned answer becomes the result of ShowModal.
    int OnInvoked(wxMessageDialog* box) const override {
        EXPECT_EQ(box->GetMessage().utf8_string(), message_);
        EXPECT_EQ(box->GetTitle().utf8_string(), "Update Available");
        EXPECT_EQ(box->GetMessageDialogStyle() & wxICON_MASK, wxICON_QUESTION);
        EXPECT_EQ(box->GetMessageDialogStyle() & (wxYES_NO | wxOK), wxYES_NO);
        return answer_;
    }

  private:
    std::string message_;
    int answer_;
};

// The dialog is private to UpdateDialogs, so it is looked up among the open top-level windows. A
// hidden one doesn't count, and null means that none is on screen.
wxProgressDialog* shown_progress_dialog() {
    for (wxWindow* window : wxTopLevelWindows) {
        if (auto* dialog = dynamic_cast<wxProgressDialog*>(window); dialog && dialog->IsShown()) {
            return dialog;
        }
    }
    return nullptr;
}

class UpdateDialogsTest : public RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        // sodium_init returns 0 the first time, 1 when the library is already set up and a
        // negative number on failure, so later tests in the same process pass too.
        ASSERT_GE(sodium_init(), 0);
        crypto_sign_keypair(setup.key.data(), secret_key);
        fs::create_directories(work_dir() / "install");
        write_file(work_dir() / "install" / "glimmerfen", "old build");
        write_file(work_dir() / "install" / "version.txt", "1.0.0");
        setup.host_url = host.url();
        setup.program = work_dir() / "install" / "glimmerfen";
        setup.version_file = work_dir() / "install" / "version.txt";
        setup.script = work_dir() / "update.sh";
    }

    std::string sign(const std::string& message) const {
        // libsodium writes straight into the string, so it needs its full size beforehand. The
        // length argument may be null because a detached signature has a fixed size.
        std::string signature(crypto_sign_BYTES, '\0');
        crypto_sign_detached(reinterpret_cast<unsigned char*>(signature.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.data()), message.size(),
                             secret_key);
        return signature;
    }

    UpdateHost host;
    UpdateSetup setup;
    unsigned char secret_key[crypto_sign_SECRETKEYBYTES] = {};
};

const char* const QUESTION = "Update available!\nCurrent: 1.0.0\nNew: 1.1.0\n\nDownload update?";

TEST_F(UpdateDialogsTest, YesDownloadsWithProgressAndSaysTheGameWillClose) {
    const std::string program(3'000'000, 'p');
    // The line break at the end must be trimmed, as the question shows the version without it.
    host.serve("/version.txt", {200, "1.1.0\n"});
    host.serve("/Glimmerfen.exe", {200, program});
    host.serve("/Glimmerfen.exe.sig", {200, sign(program)});
    UpdateDialogs dialogs;
    bool started = false;
    wxTEST_DIALOG(started = run_update_check(setup, dialogs), ExpectQuestion(QUESTION, wxID_YES),
                  ExpectBox("Update downloaded! The game will close and update automatically.\n\n"
                            "After the update completes, please start the game again manually.",
                            "Update Complete", wxICON_INFORMATION));
    EXPECT_TRUE(started);
    EXPECT_EQ(shown_progress_dialog(), nullptr);
    EXPECT_EQ(read_file(work_dir() / "install" / "glimmerfen.new"), program);
}

TEST_F(UpdateDialogsTest, NoStartsTheGameWithoutDownloading) {
    host.serve("/version.txt", {200, "1.1.0"});
    UpdateDialogs dialogs;
    wxTEST_DIALOG(EXPECT_FALSE(run_update_check(setup, dialogs)),
                  ExpectQuestion(QUESTION, wxID_NO));
    // Declining must stop before the program or its signature is asked for.
    EXPECT_EQ(host.requested(), std::vector<std::string>{"/version.txt"});
}

TEST_F(UpdateDialogsTest, ProgressDialogReadsBytesDoneAndTotalAndCancels) {
    UpdateDialogs dialogs;
    EXPECT_TRUE(dialogs.download_progress(1'500'000, 12'000'000));
    wxProgressDialog* dialog = shown_progress_dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Downloading Update");
    EXPECT_EQ(dialog->GetMessage().utf8_string(), "Downloading the update: 1.5 MB of 12.0 MB");
    // 1.5 of 12 MB is one eighth, shown as 125, so the bar counts in thousandths. A megabyte here
    // is 1,000,000 bytes.
    EXPECT_EQ(dialog->GetValue(), 125);

    // A total of 0 stands for an unknown size, so the text gives the amount so far. The same
    // dialog is reused.
    EXPECT_TRUE(dialogs.download_progress(200'000, 0));
    EXPECT_EQ(dialog->GetMessage().utf8_string(), "Downloading the update: 0.2 MB so far");

    auto* cancel = dynamic_cast<wxButton*>(dialog->FindWindow(wxID_CANCEL));
    ASSERT_NE(cancel, nullptr);
    click(cancel);
    // The click itself ends nothing here: the next progress call returns false, and
    // download_finished then takes the dialog away.
    EXPECT_FALSE(dialogs.download_progress(3'000'000, 12'000'000));
    dialogs.download_finished();
    EXPECT_EQ(shown_progress_dialog(), nullptr);
}

}  // namespace
}  // namespace glimmerfen::test
