/*
 * Greets the player once per local date with a spoken summary of name, holdings, income and one
 * hint on what to buy. The date of the last greeting in game_state decides whether it is due.
 */
#include "rules/open_world/daily_welcome.h"

#include "rules/open_world/holdings_text.h"
#include "rules/seams/clock.h"
#include "rules/seams/saving.h"
#include "rules/seams/speech.h"
#include "rules/state/game_state.h"
#include "rules/support/whole_number.h"
#include "rules/text/number_format.h"

namespace glimmerfen {

namespace {

// Checked from the highest threshold down, so a balance of 2500 gets just the first hint. Diamonds
// count only below 100 bubbles.
std::string hint_without_upgrades(std::int64_t balance) {
    if (balance >= 1000) {
        return "You can afford major upgrades! Check the shops. ";
    }
    if (balance >= 100) {
        return "You can afford some upgrades! Visit the bubble shop. ";
    }
    if (get_int("diamonds", 0) >= 100) {
        return "You have enough diamonds for pets or weapons! ";
    }
    return "";
}

}  // namespace

std::string welcome_message() {
    std::int64_t balance = get_bubble_balance();
    std::string message = "Welcome to Glimmerfen, " + get_text("username") + "! ";
    message += "You have " + format_thousands(balance) + " bubbles, " +
               std::to_string(get_int("diamonds", 0)) + " diamonds, and " +
               std::to_string(get_int("rubies", 0)) + " rubies. ";
    message += "You're generating " +
               std::to_string(to_whole(get_number("bubbles_per_second", 1.0))) +
               " bubbles per second. ";
    // The pieces are joined without separators, so each sentence built here ends in its own space.
    message += pet_boost_sentence();
    message += has_upgrades() ? affordable_upgrade_hint(balance) : hint_without_upgrades(balance);
    return message;
}

bool give_daily_welcome() {
    std::string today = local_date_text(now_seconds());
    if (get_text("last_welcome_date") == today) {
        return false;
    }
    // Stored before auto_save, so that the save can carry the new date and a second call on that
    // date returns false.
    game_state["last_welcome_date"] = today;
    speak_as_character(welcome_message(), "narrator");
    auto_save();
    return true;
}

}  // namespace glimmerfen
