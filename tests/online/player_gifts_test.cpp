/*
 * Checks sending, accepting and listing gifts and searching for players, both in the messages
 * shown and in what the game and the service hold afterwards. The fixture starts with two accounts
 * and leaves Ann logged in with 5000 bubbles and 30 diamonds, already stored. The tests share the
 * global game_state and the login session, so play_as swaps both when a test turns to the other
 * player. The last two tests use a stub with fixed replies instead, to produce answers such as a
 * proxy's HTML page or a failed reload.
 */
#include <gtest/gtest.h>

#include "online/cloud_format.h"
#include "online/cloud_save.h"
#include "online/player_gifts.h"
#include "rules/state/game_state.h"
#include "service_fixture.h"
#include "stub_service.h"

namespace glimmerfen {
namespace {

using Icon = GiftMessage::Icon;

// These checks do not stop the test, so one wrong message reports its text, title and icon
// together.
void expect_message(const GiftMessage& message, const std::string& text, const std::string& title,
                    Icon icon) {
    EXPECT_EQ(message.text, text);
    EXPECT_EQ(message.title, title);
    EXPECT_EQ(message.icon, icon) << title;
}

class PlayerGiftsTest : public test::OnlineTest {
  protected:
    // Bob's account comes first because a gift to an unknown address is refused. The closing save
    // makes the service's record match the game, so later differences come from the test itself.
    void SetUp() override {
        OnlineTest::SetUp();
        test::create_verified_account(*service, test::BOB);
        play_as(test::ANN, true);
        set_bubble_balance(5000);
        game_state["diamonds"] = 30;
        ASSERT_TRUE(save_game_state_to_cloud());
    }

    // Logs the player in (creating the account first when asked) and loads their game, as a
    // new run of the game would.
    void play_as(const test::Player& player, bool create = false) {
        // Starts from an empty game so that nothing of the previous player is left when the next
        // one's record is loaded.
        game_state = Json::object();
        if (create) {
            log_in_new_player(player);
        } else {
            ASSERT_TRUE(online().auth.login(player.email, player.password));
        }
        ASSERT_TRUE(load_game_state_from_cloud());
    }

    // What the service holds for the logged-in player.
    Json stored_record() {
        // Dereferences the email, so a player must be logged in. A reply without a gameState gives
        // a null Json instead of throwing.
        Json reply = online().cloud.make_request("/save?userId=" + *online().auth.get_user_email());
        return reply.value("gameState", Json());
    }

    // The checks let the function run on, and at(0) then throws on an empty list, which still
    // fails the test instead of handing back a made-up gift.
    Json only_pending_gift() {
        auto listed = load_pending_gifts();
        EXPECT_FALSE(listed.message);
        EXPECT_EQ(listed.gifts.value_or(Json::array()).size(), 1u);
        return listed.gifts.value_or(Json::array()).at(0);
    }
};

TEST_F(PlayerGiftsTest, ASentGiftIsDebitedInTheGameBeforeTheAnswer) {
    add_bubbles(250);  // earned since the last save
    // The spaces around the amount are accepted. The balance goes from 5000 to 5250 with the
    // earnings, then to 4250 with the gift.
    auto sent = send_gift(test::BOB.email, "bubbles", " 1000 ");
    EXPECT_TRUE(sent.done);
    expect_message(sent.message, "Gift sent successfully!", "Gift Sent", Icon::information);
    EXPECT_EQ(get_bubble_balance(), 4250) << "the unsaved earnings are kept, the gift is gone";
    EXPECT_EQ(game_state["bubble_count"], 4250);

    // If only the service had taken the gift off, the game would still hold 5250 and this save
    // would write that back over the debit.
    ASSERT_TRUE(save_game_state_to_cloud()) << "a later whole-record save";
    EXPECT_EQ(stored_record()["bubbleCount"], "4250") << "does not bring the amount back";

    play_as(test::BOB);
    auto gift = only_pending_gift();
    EXPECT_EQ(gift["from"], test::ANN.email);
    EXPECT_EQ(gift["giftType"], "bubbles");
    EXPECT_EQ(gift["amount"], 1000);
    // Earned between listing and accepting, so a reload that simply took the service's 1000 would
    // lose these 77.
    add_bubbles(77);
    auto accepted = accept_gift(gift["timestamp"]);
    EXPECT_TRUE(accepted.done);
    expect_message(accepted.message, "Gift accepted!", "Gift Accepted", Icon::information);
    EXPECT_EQ(get_bubble_balance(), 1077) << "the gift and the unsaved earnings";
    ASSERT_TRUE(save_game_state_to_cloud());
    EXPECT_EQ(stored_record()["bubbleCount"], "1077");

    // The same timestamp names a gift that is already used up, so a repeated accept must not
    // credit 1000 again.
    auto again = accept_gift(gift["timestamp"]);
    EXPECT_FALSE(again.done);
    expect_message(again.message,
                   "This gift is not waiting for you: it was accepted already or never sent.",
                   "Accept Failed", Icon::error);
    EXPECT_EQ(get_bubble_balance(), 1077);
    // Compares with a present but empty list; a listing that failed would have no list and not
    // match.
    EXPECT_EQ(load_pending_gifts().gifts, Json::array());
}

TEST_F(PlayerGiftsTest, RefusalsLeaveTheGameAsItWas) {
    add_bubbles(100);  // unsaved, and not overwritten by a load after a refusal
    // One more than the 30 diamonds held, the smallest amount that must be refused.
    auto too_much = send_gift(test::BOB.email, "diamonds", "31");
    EXPECT_FALSE(too_much.done);
    expect_message(too_much.message, "You have 30 diamonds, not enough to send 31.", "Gift Failed",
                   Icon::error);
    auto nobody = send_gift("nobody@example.com", "rubies", "1");
    expect_message(nobody.message, "No player with the address nobody@example.com was found.",
                   "Gift Failed", Icon::error);
    EXPECT_EQ(get_bubble_balance(), 5100);
    EXPECT_EQ(game_state["diamonds"], 30);

    struct Typed {
        const char* amount;
        const char* text;
    };
    // The twenty-digit amount is above 9223372036854775807, the largest signed 64-bit value, and
    // counts as no valid number. "-5" and " 0 " do read as numbers, so they get the other text.
    // All of them are warnings about the input, not errors.
    for (const auto& [amount, text] : {
             Typed{"abc", "Please enter a valid number for amount"},
             Typed{"12.5", "Please enter a valid number for amount"},
             Typed{"1e3", "Please enter a valid number for amount"},
             Typed{"12345678901234567890", "Please enter a valid number for amount"},
             Typed{"", "Please enter a valid number for amount"},
             Typed{"-5", "Amount must be positive"},
             Typed{" 0 ", "Amount must be positive"},
         }) {
        auto refused = send_gift(test::BOB.email, "bubbles", amount);
        EXPECT_FALSE(refused.done) << amount;
        expect_message(refused.message, text, "Invalid Amount", Icon::warning);
    }
    // 5000 and the 100 earned: the record was saved ahead of a gift call, and no refused gift took
    // anything from it.
    EXPECT_EQ(stored_record()["bubbleCount"], "5100") << "only the saves before calls were made";
    play_as(test::BOB);
    EXPECT_EQ(load_pending_gifts().gifts, Json::array());
}

TEST_F(PlayerGiftsTest, SearchNeedsTwoCharactersAndListsWhatTheServiceFound) {
    // Four characters as typed but one after trimming, so the length is measured without the
    // spaces.
    auto short_query = search_players("  b ");
    ASSERT_TRUE(short_query.message);
    expect_message(*short_query.message, "Search query must be at least 2 characters",
                   "Invalid Search", Icon::warning);
    EXPECT_FALSE(short_query.players);

    auto found = search_players(" bo ");
    // The text after the check is evaluated only when it fails, which matters because message is
    // empty on success.
    ASSERT_FALSE(found.message) << found.message->text;
    ASSERT_EQ(found.players.value_or(Json()).size(), 1u);
    EXPECT_EQ((*found.players)[0]["userId"], test::BOB.email);
    EXPECT_EQ((*found.players)[0]["username"], "bob");
    // Finding nobody is an empty list, not an error message.
    EXPECT_EQ(search_players("zz").players, Json::array());
}

TEST_F(PlayerGiftsTest, NobodyLoggedInSendsNothing) {
    online().auth.logout();
    auto sent = send_gift(test::BOB.email, "bubbles", "10");
    EXPECT_FALSE(sent.done);
    expect_message(sent.message, "Error sending gift: User not authenticated. Please login first.",
                   "Gift Error", Icon::error);
    auto listed = load_pending_gifts();
    ASSERT_TRUE(listed.message);
    expect_message(*listed.message,
                   "Error loading gifts: User not authenticated. Please login first.", "Load Error",
                   Icon::error);
    // The timestamp is arbitrary; the missing login is reported before any question of whether
    // such a gift exists.
    auto accepted = accept_gift(1);
    expect_message(accepted.message,
                   "Error accepting gift: User not authenticated. Please login first.",
                   "Accept Error", Icon::error);
    // Logs in again only to read the record, which must still hold the 5000 from SetUp.
    play_as(test::ANN);
    EXPECT_EQ(stored_record()["bubbleCount"], "5000");
}

TEST_F(PlayerGiftsTest, CallsThatGetNoReplyAreErrors) {
    ASSERT_EQ(service->run_command({"restrict", "--email", test::ANN.email, "--status", "blocked"}),
              0);
    // The listing and search still answer a restricted player; a gift call does not.
    auto blocked = send_gift(test::BOB.email, "bubbles", "10");
    expect_message(blocked.message,
                   "Error sending gift: Your game could not be saved first, so "
                   "the gift was not sent.",
                   "Gift Error", Icon::error);
    // Destroys the service, so the calls below find nothing listening. Only the start of each text
    // is compared, since the rest describes the network failure.
    service.reset();
    auto found = search_players("bob");
    ASSERT_TRUE(found.message);
    EXPECT_EQ(found.message->title, "Search Error");
    EXPECT_EQ(found.message->text.rfind("Search error: Network error: ", 0), 0u)
        << found.message->text;
    auto listed = load_pending_gifts();
    ASSERT_TRUE(listed.message);
    EXPECT_EQ(listed.message->text.rfind("Error loading gifts: Network error: ", 0), 0u);
}

TEST_F(PlayerGiftsTest, AGiftsListRefusedByTheServiceShowsItsAnswer) {
    test::StubService stub;
    use_service_at(stub.url());
    stub.reply("POST", "/auth/login", 200, R"({"success": true, "token": "stub-token"})");
    ASSERT_TRUE(online().auth.login(test::ANN.email, test::ANN.password));
    // The body claims success each time and only the status differs, so even 201 is refused and
    // the raw body is shown.
    for (int status : {201, 404, 500}) {
        stub.reply("GET", "/gifts", status, R"({"success": true, "gifts": []})");
        auto listed = load_pending_gifts();
        EXPECT_FALSE(listed.gifts) << status;
        ASSERT_TRUE(listed.message) << status;
        expect_message(*listed.message, R"(Failed to load gifts: {"success": true, "gifts": []})",
                       "Load Error", Icon::error);
    }
    stub.reply("GET", "/gifts", 200, R"({"success": true, "gifts": [{"amount": 5}]})");
    EXPECT_EQ(load_pending_gifts().gifts, Json::parse(R"([{"amount": 5}])"));
}

// Without a usable answer to a gift call the game reloads its record; when that fails too, saving
// pauses, comes back by itself once the service answers, and what the service did with the gift
// meets what was played meanwhile.
TEST_F(PlayerGiftsTest, SavingPausedByAFailedReloadResumesWithNothingLost) {
    test::StubService stub;
    use_service_at(stub.url());
    stub.reply("POST", "/auth/login", 200, R"({"success": true, "token": "stub-token"})");
    ASSERT_TRUE(online().auth.login(test::ANN.email, test::ANN.password));
    // Builds the service's whole answer to a load. It goes through the same conversion as a real
    // save, so the game reads it back as its own record.
    auto stored_with = [](std::int64_t bubbles, std::int64_t diamonds) {
        Json state = {{"bubbles", bubbles}, {"bubble_count", bubbles}, {"diamonds", diamonds}};
        return Json({{"success", true}, {"gameState", convert_to_cloud_format(state)}}).dump();
    };
    stub.reply("GET", "/save", 200, stored_with(5000, 30));
    stub.reply("POST", "/save", 200, R"({"success": true})");
    game_state = Json::object();
    ASSERT_TRUE(load_game_state_from_cloud());
    // Drops anything spoken so far, so the later comparisons see only the pause and resume lines.
    speech->lines.clear();

    add_bubbles(100);
    // Status 200 with a body that is not JSON leaves it unknown whether the gift was taken, which
    // forces a reload; the 503 then makes that reload fail.
    stub.reply("POST", "/gifts", 200, "<html>proxy error</html>");
    stub.reply("GET", "/save", 503, "down");
    EXPECT_FALSE(send_gift(test::BOB.email, "diamonds", "10").done);
    EXPECT_EQ(speech->texts(), std::vector<std::string>{SAVING_PAUSED_TEXT});
    const auto saves_before_pause = stub.received("POST", "/save").size();

    add_bubbles(50);
    // The first call comes too soon to retry. The second, 61 seconds later, is past the minute and
    // makes the one retry counted below.
    auto_save();
    clock->advance_ms(61'000);
    auto_save();
    EXPECT_EQ(stub.received("POST", "/save").size(), saves_before_pause)
        << "nothing is stored while the service's record is unknown";
    EXPECT_EQ(stub.received("GET", "/save").size(), 3u) << "one load, one reload, one retry";

    // The service is back, and the gift did go through: ten diamonds left the stored record.
    stub.reply("GET", "/save", 200, stored_with(5100, 20));
    add_bubbles(25);
    auto_save();
    EXPECT_EQ(stub.received("POST", "/save").size(), saves_before_pause)
        << "a retry waits a minute after the last one";
    clock->advance_ms(61'000);
    auto_save();
    ASSERT_EQ(stub.received("POST", "/save").size(), saves_before_pause + 1);
    const Json saved = Json::parse(stub.received("POST", "/save").back().body)["gameState"];
    // The service's 5100 plus the 50 and 25 popped during the pause. The diamonds had no change in
    // play, so the service's 20 replaces the game's 30.
    EXPECT_EQ(saved["bubbleCount"], "5175") << "every bubble popped while paused is kept";
    EXPECT_EQ(saved["diamonds"], 20) << "the gift's debit is kept";
    EXPECT_EQ(speech->texts(), (std::vector<std::string>{SAVING_PAUSED_TEXT, SAVING_RESUMED_TEXT}));
    // Saves are back to normal: this one goes out at once, with no minute to wait.
    auto_save();
    EXPECT_EQ(stub.received("POST", "/save").size(), saves_before_pause + 2);
}

}  // namespace
}  // namespace glimmerfen
