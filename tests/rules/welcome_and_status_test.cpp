/*
 * Pins the wording of the daily greeting and of the one-line status text. Both are computed from
 * the shared game_state and the fixture's clock, so a test writes balances, pets, upgrades or a
 * boost into that state and then compares the resulting string or searches it for a phrase. The
 * greeting is also followed to its effects: a spoken line, a remembered date and an automatic
 * save.
 */
#include <gtest/gtest.h>

#include "rules/open_world/daily_welcome.h"
#include "rules/open_world/status_line.h"
#include "rules/seams/clock.h"
#include "rules/state/game_state.h"
#include "rules_fixture.h"

namespace glimmerfen {
namespace {

class WelcomeTest : public test::RulesTest {
  protected:
    void SetUp() override {
        RulesTest::SetUp();
        initialize_game_state();
        game_state["username"] = "ann";
    }
};

TEST_F(WelcomeTest, SpokenOncePerLocalDayThenSaved) {
    EXPECT_TRUE(give_daily_welcome());
    EXPECT_EQ(game_state["last_welcome_date"], local_date_text(clock->seconds));
    ASSERT_EQ(speech->lines.size(), 1u);
    EXPECT_EQ(speech->lines[0].character, "narrator");
    EXPECT_EQ(saves->auto_saves, 1);

    // The clock has not moved, so the remembered date still matches and this call must neither
    // speak nor save. After 24 hours the date differs and both counts rise to 2.
    EXPECT_FALSE(give_daily_welcome());
    clock->seconds += 86400;
    EXPECT_TRUE(give_daily_welcome());
    EXPECT_EQ(speech->lines.size(), 2u);
    EXPECT_EQ(saves->auto_saves, 2);
}

TEST_F(WelcomeTest, MessagePiecesAndHints) {
    set_bubble_balance(150);
    EXPECT_EQ(welcome_message(),
              "Welcome to Glimmerfen, ann! You have 150 bubbles, 0 diamonds, and 0 rubies. "
              "You're generating 1 bubbles per second. You can afford an Auto Popper upgrade! ");

    game_state["pets"] = {{"Wave Spirit", {{"level", 1}}}};
    // The greeting cuts the fraction off, 15.6 becoming 15, while the status line keeps one
    // decimal.
    game_state["bubbles_per_second"] = 15.6;
    set_bubble_balance(1234567);
    EXPECT_EQ(welcome_message(),
              "Welcome to Glimmerfen, ann! You have 1,234,567 bubbles, 0 diamonds, and 0 rubies. "
              "You're generating 15 bubbles per second. Your 1 pet is providing a 1.2x boost. "
              "You can afford a Foam Factory upgrade! ");
    game_state["pets"]["Inferno Phoenix"] = {{"level", 1}};
    EXPECT_NE(welcome_message().find("Your 2 pets are providing a 1.9x boost. "),
              std::string::npos);
}

// With upgrades present the dearest affordable one is named, 199 giving Auto Popper and 200 Bubble
// Blaster, and diamonds play no part. With none, the general hints apply, bubbles before diamonds.
TEST_F(WelcomeTest, HintTable) {
    struct Case {
        bool with_upgrades;
        std::int64_t balance;
        std::int64_t diamonds;
        const char* hint;
    };
    const Case cases[] = {
        {true, 49, 500, ""},
        {true, 50, 0, "You can afford an Auto Popper upgrade! "},
        {true, 199, 0, "You can afford an Auto Popper upgrade! "},
        {true, 200, 0, "You can afford a Bubble Blaster upgrade! "},
        {true, 499, 0, "You can afford a Bubble Blaster upgrade! "},
        {true, 500, 0, "You can afford a Foam Factory upgrade! "},
        {true, 600, 0, "You can afford a Foam Factory upgrade! "},
        {false, 1000, 0, "You can afford major upgrades! Check the shops. "},
        {false, 100, 0, "You can afford some upgrades! Visit the bubble shop. "},
        {false, 99, 100, "You have enough diamonds for pets or weapons! "},
        {false, 99, 99, ""},
    };
    const std::string prefix = "rubies. You're generating 1 bubbles per second. ";
    for (const auto& c : cases) {
        if (c.with_upgrades) {
            // Rows that name an upgrade rely on initialize_game_state filling this emptied object
            // with the starting prices again.
            game_state["upgrades"] = Json::object();
            initialize_game_state();
        } else {
            game_state["upgrades"] = Json::object();
        }
        set_bubble_balance(c.balance);
        game_state["diamonds"] = c.diamonds;
        std::string message = welcome_message();
        auto at = message.find(prefix);
        // Stops here when the prefix is missing, because npos plus the prefix length would wrap
        // round to a small index and compare the wrong tail.
        ASSERT_NE(at, std::string::npos);
        EXPECT_EQ(message.substr(at + prefix.size()), c.hint)
            << c.balance << " bubbles, " << c.diamonds << " diamonds";
    }
}

TEST_F(WelcomeTest, HintUsesCurrentCostsAndDefaultsForMissingUpgrades) {
    // The stored cost of 57 replaces the starting 50. Bubble Blaster has no entry, so 250 bubbles
    // are measured against its default of 200. The entry without a cost must not pass as free,
    // hence no hint at 56.
    game_state["upgrades"] = {{"Auto Popper", {{"cost", 57}}}, {"Mega Bubbler", Json::object()}};
    set_bubble_balance(56);
    EXPECT_EQ(welcome_message().find("afford"), std::string::npos);
    set_bubble_balance(57);
    EXPECT_NE(welcome_message().find("Auto Popper upgrade"), std::string::npos);
    set_bubble_balance(250);
    EXPECT_NE(welcome_message().find("Bubble Blaster upgrade"), std::string::npos);
}

class StatusLineTest : public test::RulesTest {};

TEST_F(StatusLineTest, Format) {
    initialize_game_state();
    EXPECT_EQ(status_line_text(), "Bubbles: 0 | BPS: 1.0 | Diamonds: 0 | Rubies: 0");

    set_bubble_balance(1234567);
    game_state["bubbles_per_second"] = 15.64;
    game_state["diamonds"] = 1234;
    game_state["rubies"] = 7;
    game_state["boost_multiplier"] = 2.0;
    game_state["boost_end_time"] = clock->seconds + 42.7;
    // Progress beyond the target is shown as the target, so 1500 of 1234 reads 1234/1234.
    game_state["current_quest"] = {{"description", "Pop 1,234 bubbles to help the village"},
                                   {"target", 1234},
                                   {"progress", 1500}};
    EXPECT_EQ(status_line_text(),
              "Bubbles: 1,234,567 | BPS: 15.6 | Diamonds: 1234 | Rubies: 7 | BOOST: 2.0x (42s)"
              " | Quest: Pop 1,234 bubbles to help the village (1234/1234)");

    // A boost whose end has passed stays in the line while its multiplier is set, with the time
    // held at 0 instead of going negative. A null quest drops its whole section.
    game_state["boost_end_time"] = clock->seconds - 100;
    game_state["current_quest"] = nullptr;
    EXPECT_EQ(status_line_text(),
              "Bubbles: 1,234,567 | BPS: 15.6 | Diamonds: 1234 | Rubies: 7 | BOOST: 2.0x (0s)");
}

}  // namespace
}  // namespace glimmerfen
