/*
 * Drives the Backups window the way a player would and checks what is listed, asked, spoken and
 * stored. A test first builds a history with save_with, then opens the dialog and clicks its
 * buttons. The windows a click opens are met by the expectations given to wxTEST_DIALOG, in the
 * order written; each one checks its window and supplies the return code, so no test waits for a
 * person. The outcome is read from the spoken lines, the bubble balance, the reloaded list and the
 * record held by the fixture's service.
 */
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <functional>

#include "dialog_expectations.h"
#include "frame_fixture.h"
#include "gui/backups_dialog.h"
#include "gui/glimmerfen_frame.h"
#include "rules/state/game_state.h"
#include "rules/text/backup_texts.h"
#include "versioned_service.h"

namespace glimmerfen {
namespace {

using test::ExpectBox;
using Row = std::vector<std::string>;
using Texts = std::vector<std::string>;

// Seconds, like clock->seconds, spaced an hour apart so that each save has its own place in the
// newest-first order.
constexpr double T1 = 1'700'000'000;
constexpr double T2 = T1 + 3600;
constexpr double T3 = T1 + 7200;

// A yes-or-no question with exactly this text and title, answered as given.
class Answer : public wxExpectModalBase<wxMessageDialog, Answer> {
  public:
    Answer(std::string question, std::string title, int answer)
        : question_(std::move(question)), title_(std::move(title)), answer_(answer) {}

  protected:
    // The returned id is what the code under test gets from ShowModal. The checks are EXPECT
    // because ASSERT needs a function returning void; a wrong text is reported and the click still
    // finishes.
    int OnInvoked(wxMessageDialog* box) const override {
        EXPECT_EQ(box->GetMessage().utf8_string(), question_);
        EXPECT_EQ(box->GetTitle().utf8_string(), title_);
        // Both the Yes and No bits and the question icon must be set. Bits outside the mask, such
        // as the one for the default button, are not compared.
        EXPECT_EQ(box->GetMessageDialogStyle() & (wxYES_NO | wxICON_MASK),
                  wxYES_NO | wxICON_QUESTION);
        return answer_;
    }

  private:
    std::string question_;
    std::string title_;
    int answer_;
};

// A file chooser of exactly these kinds, where the player picks `path`.
class Choose : public wxExpectModalBase<wxFileDialog, Choose> {
  public:
    Choose(std::filesystem::path path, long kinds) : path_(std::move(path)), kinds_(kinds) {}

  protected:
    int OnInvoked(wxFileDialog* chooser) const override {
        // Masks the style down to the bits that tell opening from saving and ask for the overwrite
        // or must-exist check, so unrelated window styles cannot fail the comparison.
        constexpr long KINDS = wxFD_OPEN | wxFD_SAVE | wxFD_OVERWRITE_PROMPT | wxFD_FILE_MUST_EXIST;
        EXPECT_EQ(chooser->GetWindowStyle() & KINDS, kinds_) << chooser->GetTitle().utf8_string();
        chooser->SetPath(wxString::FromUTF8(path_.string()));
        // GTK's chooser takes the folder up once its events run, as it would on screen.
        for (int waited = 0; chooser->GetPath().empty() && waited < 5000; waited += 10) {
            pump_events(10);
        }
        return wxID_OK;
    }

  private:
    std::filesystem::path path_;
    long kinds_;
};

// Works the dialog the code under test shows modally; its return code ends ShowModal.
class Drive : public wxExpectModalBase<BackupsDialog, Drive> {
  public:
    explicit Drive(std::function<void(BackupsDialog*)> act) : act_(std::move(act)) {}

  protected:
    // Runs in place of the dialog's modal loop, so act_ must do all its work before it returns. It
    // may click buttons that open further modal windows, provided it expects them with a
    // wxTEST_DIALOG of its own.
    int OnInvoked(BackupsDialog* dialog) const override {
        act_(dialog);
        return wxID_CLOSE;
    }

  private:
    std::function<void(BackupsDialog*)> act_;
};

// The wording used while the service answers; the offline question differs and is spelled out in
// its own test.
std::string restore_question_for(double time, const std::string& balances) {
    return "Restore your save from " + backup_time_text(time) + ": " + balances +
           "? Your game as it is now is kept as a backup.";
}

class BackupsDialogTest : public test::GuiTest {
  protected:
    // The base class goes first because the service is built from *clock.
    void SetUp() override {
        GuiTest::SetUp();
        service = std::make_unique<test::VersionedService>(*clock);
    }
    // The reverse of the usual order: the service outlives the base class's teardown, so it is
    // still there while that runs.
    void TearDown() override {
        GuiTest::TearDown();
        service.reset();
    }

    std::unique_ptr<test::VersionedService> service;
};

TEST_F(BackupsDialogTest, TheListReadsTheServicesVersionsAndRestoresTheChosenOne) {
    service->save_with(T1, {1234, 1, 0});
    service->save_with(T2, {56789, 20, 3});
    // The last save is the game as it stands, not a backup: the list below holds only T2 and T1,
    // and 100,000 is the balance until a restore.
    service->save_with(T3, {100000, 30, 4});
    auto* dialog = new BackupsDialog(nullptr);
    EXPECT_EQ(dialog->GetTitle(), "Your Backups");
    EXPECT_EQ(dialog->note_text->GetLabel().utf8_string(),
              "Saves the game service keeps of your game, newest first. Restoring one keeps your "
              "game as it is now as a backup too.");
    EXPECT_EQ(test::label_before(dialog->backups_list), "Backups:");
    EXPECT_EQ(dialog->restore_button->GetLabel(), "Restore");
    EXPECT_EQ(dialog->export_button->GetLabel().utf8_string(), "Export…");
    EXPECT_EQ(dialog->import_button->GetLabel().utf8_string(), "Import…");
    EXPECT_EQ(dialog->close_button->GetId(), wxID_CLOSE);
    // Show rather than ShowModal, so the test keeps control; focus can be checked only once the
    // pending events have run.
    dialog->Show();
    pump_events(100);
    EXPECT_EQ(wxWindow::FindFocus(), dialog->backups_list);
    EXPECT_EQ(test::focused_accessible_name(dialog), "Backups");
    EXPECT_EQ(dialog->backups_list->GetSelectedRow(), 0);
    test::expect_columns(dialog->backups_list,
                         {{"Saved", 170}, {"Bubbles", 130}, {"Diamonds", 100}, {"Rubies", 100}});
    ASSERT_EQ(dialog->backups_list->GetItemCount(), 2);
    EXPECT_EQ(test::list_row(dialog->backups_list, 0),
              (Row{backup_time_text(T2), "56,789", "20", "3"}));
    EXPECT_EQ(test::list_row(dialog->backups_list, 1),
              (Row{backup_time_text(T1), "1,234", "1", "0"}));

    // Row 0 is selected on opening, so choosing row 1 proves that the question and the restore
    // follow the selection.
    dialog->backups_list->SelectRow(1);
    const std::string question = restore_question_for(T1, "1,234 bubbles, 1 diamonds, 0 rubies");
    wxTEST_DIALOG(test::click(dialog->restore_button), Answer(question, "Restore Backup", wxID_NO));
    EXPECT_TRUE(service->stub.received("POST", "/save/restore").empty()) << "No restores nothing";
    EXPECT_EQ(get_bubble_balance(), 100000);

    wxTEST_DIALOG(test::click(dialog->restore_button),
                  Answer(question, "Restore Backup", wxID_YES));
    ASSERT_EQ(speech->lines.size(), 1u);
    EXPECT_EQ(speech->lines[0].text, "Restored your save from " + backup_time_text(T1) +
                                         ": 1,234 bubbles, 1 diamonds, 0 rubies.");
    EXPECT_EQ(speech->lines[0].character, "narrator");
    EXPECT_EQ(get_bubble_balance(), 1234);
    ASSERT_EQ(dialog->backups_list->GetItemCount(), 4) << "the list is loaded again";
    EXPECT_EQ(test::list_row(dialog->backups_list, 0)[1], "100,000") << "the game it replaced";
    // Saving after the restore must send the restored balance, not bring back the 100,000 it
    // replaced.
    auto_save();
    EXPECT_EQ(service->stored()["bubbleCount"], "1234");

    // With rows listed but none selected, the button warns instead of asking.
    dialog->backups_list->UnselectAll();
    wxTEST_DIALOG(
        test::click(dialog->restore_button),
        ExpectBox("Please select a backup to restore.", "No Backup Selected", wxICON_WARNING));
}

TEST_F(BackupsDialogTest, WhenTheServiceCannotBeReachedTheListShowsTheCopiesOnThisComputer) {
    service->stub.go_offline();
    auto* empty = new BackupsDialog(nullptr);
    EXPECT_EQ(empty->note_text->GetLabel().utf8_string(),
              "The game service cannot be reached, and this computer keeps no copies of your game "
              "yet.");
    wxTEST_DIALOG(test::click(empty->restore_button),
                  ExpectBox("There is no backup to restore yet.", "No Backups", wxICON_WARNING));

    // The two saves are made while the service answers, and each leaves a copy on this computer
    // for the offline list.
    service->stub.come_back();
    service->save_with(T1, {1234, 1, 0});
    service->save_with(T2, {56789, 20, 3});
    service->stub.go_offline();
    auto* dialog = new BackupsDialog(nullptr);
    EXPECT_EQ(dialog->note_text->GetLabel().utf8_string(),
              "The game service cannot be reached, so these are the copies of your game kept on "
              "this computer, newest first.");
    // Both saves are listed here, the latest included, whereas the service's list leaves out the
    // current one.
    ASSERT_EQ(dialog->backups_list->GetItemCount(), 2);
    EXPECT_EQ(test::list_row(dialog->backups_list, 0),
              (Row{backup_time_text(T2), "56,789", "20", "3"}));
    EXPECT_EQ(dialog->backups_list->GetSelectedRow(), 0);

    // Moves the time an hour past the last save before the restore keeps the present game as a
    // third copy.
    clock->seconds = T3;
    dialog->backups_list->SelectRow(1);
    wxTEST_DIALOG(test::click(dialog->restore_button),
                  Answer("Restore your save from " + backup_time_text(T1) +
                             ", kept on this computer: 1,234 bubbles, 1 diamonds, 0 rubies? Your "
                             "game as it is now is kept as a copy on this computer.",
                         "Restore Backup", wxID_YES));
    EXPECT_EQ(speech->texts(), Texts{"Restored your save from " + backup_time_text(T1) +
                                     ", kept on this computer: 1,234 bubbles, 1 diamonds, 0 "
                                     "rubies. It is stored in the game service as soon as the "
                                     "service answers."});
    EXPECT_EQ(get_bubble_balance(), 1234);
    EXPECT_EQ(dialog->backups_list->GetItemCount(), 3);
}

TEST_F(BackupsDialogTest, ExportAndImportGoThroughTheFileChoosers) {
    service->save_with(T1, {1234, 56, 7});
    auto* dialog = new BackupsDialog(nullptr);
    const auto file = work_dir() / "my save.json";
    wxTEST_DIALOG(test::click(dialog->export_button),
                  Choose(file, wxFD_SAVE | wxFD_OVERWRITE_PROMPT));
    EXPECT_EQ(speech->texts(), Texts{"Exported your game to my save.json."});
    const std::string exported = test::read_file(file);
    // Compared as parsed JSON, so the file's spacing and layout do not matter.
    EXPECT_EQ(Json::parse(exported), service->stored());

    // Changes the game after the export, so the import has something to replace: 9000 must go back
    // to 1,234.
    service->save_with(T2, {9000, 60, 8});
    speech->lines.clear();
    wxTEST_DIALOG(test::click(dialog->import_button),
                  Choose(file, wxFD_OPEN | wxFD_FILE_MUST_EXIST),
                  Answer("Replace your game with the save in my save.json: 1,234 bubbles, 56 "
                         "diamonds, 7 rubies? Your game as it is now is kept as a backup.",
                         "Import Saved Game", wxID_YES));
    EXPECT_EQ(speech->texts(), Texts{"Imported your save from my save.json: 1,234 bubbles, 56 "
                                     "diamonds, 7 rubies."});
    EXPECT_EQ(get_bubble_balance(), 1234);
    // No auto_save comes between, so the import itself must have stored the record.
    EXPECT_EQ(service->stored(), Json::parse(exported));

    const auto damaged = work_dir() / "damaged.json";
    // Cut off inside a string after 19 characters, so the refusal names column 20, the place just
    // past the end.
    test::write_file(damaged, R"({"bubbleCount": "12)");
    speech->lines.clear();
    // The refusal follows the chooser directly: the question about replacing the game must not
    // appear for a file that cannot be read.
    wxTEST_DIALOG(test::click(dialog->import_button),
                  Choose(damaged, wxFD_OPEN | wxFD_FILE_MUST_EXIST),
                  ExpectBox("The file is not valid JSON: it ends before the saved game does, at "
                            "line 1, column 20. Nothing was changed.",
                            "Import Refused", wxICON_WARNING));
    EXPECT_TRUE(speech->lines.empty());
    EXPECT_EQ(get_bubble_balance(), 1234);
}

TEST_F(BackupsDialogTest, BOpensTheBackupsAndARestoreRefreshesTheMainWindow) {
    service->save_with(T1, {1234, 1, 0});
    service->save_with(T2, {56789, 20, 3});
    auto* frame = test::new_frame();
    EXPECT_EQ(frame->backups_button->GetLabel(), "Backups (B)");
    // The key press returns only after the dialog has closed, so the restore inside Drive is over
    // before the status is checked. The click relies on the row selected at opening, which is T1
    // because T2 is the current game.
    wxTEST_DIALOG(test::press_key(frame, 'b'), Drive([](BackupsDialog* dialog) {
                      wxTEST_DIALOG(
                          test::click(dialog->restore_button),
                          Answer(restore_question_for(T1, "1,234 bubbles, 1 diamonds, 0 rubies"),
                                 "Restore Backup", wxID_YES));
                  }));
    // Only the part before the first bar is compared, with its trailing blank trimmed, so the rest
    // of the status line may change freely.
    EXPECT_EQ(frame->status_text->GetLabel().BeforeFirst('|').Trim(), "Bubbles: 1,234");
}

}  // namespace
}  // namespace glimmerfen
