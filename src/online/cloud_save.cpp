/*
 * Loads the player's game from the service, stores it back, and decides when storing is allowed. A
 * load merges the fetched record into the global game_state and sets fetch_settled_;
 * save_game_state_to_cloud stores nothing while that flag is false, so a game whose stored version
 * was not fetched cannot overwrite it. If a fetch fails during play, saving is paused and later
 * save attempts first try the fetch again. saved_balances_ holds the balances as last loaded or
 * stored, so that a resumed save can add what the service changed in between.
 */
#include "online/cloud_save.h"

#include <iostream>
#include <sstream>
#include <string_view>

#include "online/cloud_format.h"
#include "online/cognito_auth.h"
#include "online/game_service_client.h"
#include "online/http_client.h"
#include "online/leaderboard_manager.h"
#include "online/local_backups.h"
#include "online/service_settings.h"
#include "rules/economy/bubble_rate.h"
#include "rules/seams/clock.h"
#include "rules/seams/speech.h"
#include "rules/state/audio_settings.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/whole_number.h"

namespace glimmerfen {

namespace {

constexpr std::size_t LOGGED_BODY_CHARACTERS = 500;

void trace(const std::string& line) {
    trace_service_call(line);
}

// The first characters of a UTF-8 text, never cutting one in half.
std::string first_characters(const std::string& text, std::size_t count) {
    std::size_t end = 0;
    for (std::size_t seen = 0; end < text.size() && seen < count; ++seen) {
        ++end;
        // Bytes of the form 10xxxxxx continue a character and are taken along with its first byte:
        // one character of "é!" is the two bytes of "é".
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
            ++end;
        }
    }
    return text.substr(0, end);
}

// A value as the progress lines show it: text as it is, anything else as JSON.
std::string shown(const Json& value) {
    return value.is_string() ? value.get<std::string>() : value.dump();
}

// Meant for statuses from 400 up, the only ones make_request passes: 404 reads "404 Client Error
// for url: ...".
std::string status_error(long status, const std::string& url) {
    return std::to_string(status) + (status >= 500 ? " Server Error" : " Client Error") +
           " for url: " + url;
}

// A legacy save played as it is may hold only one of the two balance keys.
void keep_balance_keys_equal(const Json& loaded) {
    // `loaded` only tells which key arrived; the values are copied inside game_state, so this must
    // run after the merge. `bubbles` wins when both keys came.
    if (loaded.contains("bubbles")) {
        game_state["bubble_count"] = game_state["bubbles"];
    } else if (loaded.contains("bubble_count")) {
        game_state["bubbles"] = game_state["bubble_count"];
    }
}

// A loaded record's keys laid over the live game, as every load does.
void merge_into_game(const Json& state) {
    for (auto& [key, value] : state.items()) {
        game_state[key] = value;
    }
    keep_balance_keys_equal(state);
    replace_damaged_records();
}

// A copy that cannot be written never fails the save the service acknowledged.
void keep_local_copy_of(const Json& record) {
    try {
        keep_local_copy(record);
    } catch (const std::exception& failure) {
        trace(std::string("Local copy not kept: ") + failure.what());
        debug_log(std::string("The local copy of the save could not be kept: ") + failure.what());
    }
}

bool reply_succeeded(const Json& reply) {
    return read_bool(reply, "success", false);
}

// The empty check comes first because back() on an empty string is undefined.
bool ends_a_sentence(const std::string& text) {
    return !text.empty() && std::string_view(".!?").find(text.back()) != std::string_view::npos;
}

}  // namespace

// The error text falls back to a stock phrase, but service_message_ keeps what the service sent,
// even when empty, so that restricted_account_notice can choose its own wording. The base class is
// built before the message is moved into the member.
AccountRestrictedError::AccountRestrictedError(std::string service_message)
    : CloudSaveError("Account error: " + (service_message.empty()
                                              ? std::string("Account restricted")
                                              : service_message)),
      service_message_(std::move(service_message)) {}

std::string restricted_account_notice(const std::string& service_message) {
    std::string message = service_message;
    // For blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole message is
    // erased and the stock text below is used.
    message.erase(message.find_last_not_of(" \t\r\n") + 1);
    if (message.empty()) {
        return RESTRICTED_ACCOUNT_TEXT;
    }
    // The operator's message is spoken as written; the player still learns that nothing is kept.
    return message + (ends_a_sentence(message) ? " " : ". ") + RESTRICTED_NOT_SAVING_TEXT;
}

CloudSave::CloudSave(std::string game_service_url, CognitoAuth& auth,
                     LeaderboardManager& leaderboard)
    : service_(std::move(game_service_url)), auth_(auth), leaderboard_(leaderboard) {}

// A transport failure, a status of 400 or more and a body that cannot be read all become
// CloudSaveError. Only the status case passes the number on, which forget_refused_session needs to
// recognise a 401.
Json CloudSave::make_request(const std::string& path, const std::string& method, const Json& data) {
    const std::string url = service_.url_of(path);
    if (method != "GET" && method != "POST") {
        trace("API REQUEST: " + method + " " + url);
        throw CloudSaveError("Unsupported method: " + method);
    }
    const bool has_body = !data.is_null() && !data.empty();
    ServiceReply reply;
    try {
        reply = service_.call(method, path, has_body ? std::optional<Json>(data) : std::nullopt,
                              auth_.bearer_token(), GameServiceClient::Trace::on);
    } catch (const HttpError& failure) {
        throw CloudSaveError(std::string("Network error: ") + failure.what());
    }
    trace("RESPONSE BODY: " + first_characters(reply.body, LOGGED_BODY_CHARACTERS) + "...");
    // Checked before the body is parsed, so an error page that is not JSON is reported by its
    // status and not as bad JSON.
    if (reply.status >= 400) {
        std::string error = status_error(reply.status, url);
        trace("NETWORK ERROR: " + error);
        throw CloudSaveError("Network error: " + error, reply.status);
    }
    try {
        return reply_object(reply.body);
    } catch (const std::exception& failure) {
        trace(std::string("JSON ERROR: ") + failure.what());
        throw CloudSaveError(std::string("Invalid JSON response: ") + failure.what());
    }
}

// The result has to be read together with fetch_settled_: an empty object with the flag set means
// there is no saved game, an empty object without it means the reply could not be read.
Json CloudSave::load_cloud_game_state(const std::string& user_id) {
    // Cleared first, so that any exception on the way out leaves saving off.
    fetch_settled_ = false;
    // A state returned here is handed straight to the caller, and the fetch below is skipped.
    if (auto local = upload_legacy_save(user_id)) {
        return *local;
    }

    std::cout << "📡 Loading game state from cloud for user: " << user_id << std::endl;
    Json reply = make_request("/save?userId=" + percent_encode(user_id));
    try {
        if (reply_succeeded(reply)) {
            Json record = reply.value("gameState", Json::object());
            Json state = convert_from_cloud_format(record);
            std::cout << "✅ Loaded from cloud: " << shown(state.value("bubbles", Json(0)))
                      << " bubbles" << std::endl;
            fetch_settled_ = true;
            return state;
        }
        std::string error = read_text(reply, "error", "");
        // Must be told apart before the lines below, which would otherwise treat a restricted
        // account as a new player and turn saving on.
        if (error == "ACCOUNT_BANNED" || error == "ACCOUNT_BLOCKED") {
            throw AccountRestrictedError(read_text(reply, "message", ""));
        }
        std::cout << "📝 No cloud save found - starting new game" << std::endl;
        fetch_settled_ = true;
        return Json::object();
    } catch (const CloudSaveError&) {
        // Without this handler the wider one below would swallow the restriction just thrown and
        // return an empty game instead.
        throw;
    } catch (const std::exception& failure) {
        // fetch_settled_ is still false here, which keeps the caller from storing over a record
        // that could not be read.
        std::cout << "❌ Error loading from cloud: " << failure.what() << std::endl;
        return Json::object();
    }
}

// Sends the state without looking at fetch_settled_; that check is the caller's part. Exceptions
// end here and are reported as false.
bool CloudSave::save_game_state(const std::string& user_id, const Json& state) {
    try {
        trace("Starting save for user: " + user_id);
        Json record = convert_to_cloud_format(state);
        trace("Converted to cloud format");
        Json body = {{"userId", user_id}, {"gameState", record}};
        trace("About to make API request");
        Json reply = make_request("/save", "POST", body);
        trace("Got API response: " + reply.dump());
        if (reply_succeeded(reply)) {
            trace("Save successful");
            // Kept only after the service has acknowledged the save, and in the record's form
            // rather than the game's.
            keep_local_copy_of(record);
            return true;
        }
        trace("Save failed: " + reply.dump());
        return false;
    } catch (const std::exception& failure) {
        trace(std::string("Save exception: ") + failure.what());
        return false;
    }
}

// The account's e-mail address serves as the user id. The authentication check has to come before
// the optional is dereferenced.
std::string CloudSave::get_user_id() const {
    if (!auth_.is_authenticated()) {
        throw CloudSaveError("User not authenticated. Please login first.");
    }
    return *auth_.get_user_email();
}

bool CloudSave::load_game_state_from_cloud() {
    // Read before the next line clears the flag. It is true when an earlier fetch settled or
    // saving was already paused, which separates a failed reload from a failed first load.
    const bool during_play = fetch_settled_ || saving_paused_;
    fetch_settled_ = false;
    bool loaded = false;
    std::string notice = NOT_SAVING_TEXT;
    try {
        std::string user_id = get_user_id();
        Json state = load_cloud_game_state(user_id);
        // Runs before the merge so that the loaded keys have the last word.
        initialize_game_state();
        if (!state.empty()) {
            merge_into_game(state);
            remember_saved_balances();
            update_bubbles_per_second();
            debug_log("Game state loaded from cloud for user: " + user_id);
        } else {
            debug_log("No cloud save found, initialized default state");
        }
        // Says only that no exception came, which is also so for a new player or an unreadable
        // reply. Whether saving is allowed is decided by fetch_settled_ below.
        loaded = true;
    } catch (const std::exception& failure) {
        debug_log(std::string("Error loading from cloud: ") + failure.what());
        forget_refused_session(failure);
        initialize_game_state();
        // Tested before during_play, so a restriction does not itself start the pause with its
        // repeated fetches.
        if (auto* restricted = dynamic_cast<const AccountRestrictedError*>(&failure)) {
            notice = restricted_account_notice(restricted->service_message());
        } else if (during_play) {
            // The record in hand was saved a moment ago; only what the service did since is
            // unknown, so saving waits for the service rather than for a restart.
            saving_paused_ = true;
            last_reload_attempt_ = now_seconds();
            notice = SAVING_PAUSED_TEXT;
        }
    }
    if (fetch_settled_) {
        saving_paused_ = false;
        whole_reload_pending_ = false;
    } else {
        refuse_saving(notice);
    }
    return loaded;
}

// Applies what the service did since the last acknowledged save (a gift sent or accepted moves
// only balances) to the live record, so nothing played while saving was paused is lost.
void CloudSave::retry_paused_saving() {
    // Runs on every save attempt, so it returns at once unless saving is paused and
    // RELOAD_RETRY_SECONDS have passed since the last try.
    if (!saving_paused_ || now_seconds() - last_reload_attempt_ < RELOAD_RETRY_SECONDS) {
        return;
    }
    // Noted before the request, so that a failed try also waits the full interval before the next.
    last_reload_attempt_ = now_seconds();
    // After a failed load of a restored game the live game has to be replaced as a whole; adding
    // differences to it would mix two games.
    if (whole_reload_pending_) {
        retry_whole_reload();
        return;
    }
    try {
        const std::string user_id = get_user_id();
        Json reply = make_request("/save?userId=" + percent_encode(user_id));
        if (!reply_succeeded(reply)) {
            throw CloudSaveError(read_text(reply, "error", "no saved game"));
        }
        const Json stored = convert_from_cloud_format(reply.value("gameState", Json::object()));
        // The stored balance less the one last saved. With 100 saved, 150 now stored and 130 in
        // play, the difference is 50 and the live balance becomes 180. A key missing from the
        // record reads as the saved amount and so moves nothing.
        auto moved = [&](const char* key, std::int64_t saved) {
            return saturating_sub(read_int(stored, key, saved), saved);
        };
        set_bubble_balance(
            saturating_add(get_bubble_balance(), moved("bubbles", saved_balances_.bubbles)));
        add_to_int("diamonds", moved("diamonds", saved_balances_.diamonds));
        add_to_int("rubies", moved("rubies", saved_balances_.rubies));
    } catch (const std::exception& failure) {
        debug_log(std::string("Saving is still paused: ") + failure.what());
        return;
    }
    // Reached only when the fetch succeeded. save_game_state_to_cloud then finds fetch_settled_
    // set and stores the adjusted game in the same call.
    saving_paused_ = false;
    fetch_settled_ = true;
    told_not_saving_ = false;
    debug_log("Saving resumed: the saved game was fetched again");
    speak_as_character(SAVING_RESUMED_TEXT, "narrator");
}

// What was played since the restore is given up: the player asked for the restored game.
void CloudSave::retry_whole_reload() {
    try {
        const Json state = load_cloud_game_state(get_user_id());
        // An empty answer is a failure here, although an ordinary load accepts it as a new game: a
        // restored game is expected to exist.
        if (!fetch_settled_ || state.empty()) {
            throw CloudSaveError("no saved game");
        }
        replace_saved_part(state);
        remember_saved_balances();
    } catch (const std::exception& failure) {
        // The fetch may have settled with an empty game, so the flag is taken back; otherwise the
        // next save would store the game that was to be replaced.
        fetch_settled_ = false;
        debug_log(std::string("Saving is still paused: ") + failure.what());
        return;
    }
    settle_saving();
    debug_log("Saving resumed: the restored saved game was fetched");
    speak_as_character(SAVING_RESUMED_TEXT, "narrator");
}

// Swaps the live game for the one the service now holds. If that fails, saving is paused with
// whole_reload_pending_ set, and retry_whole_reload finishes the swap at a later save attempt.
bool CloudSave::load_replaced_save() {
    try {
        const std::string user_id = get_user_id();
        const Json state = load_cloud_game_state(user_id);
        if (fetch_settled_ && !state.empty()) {
            replace_saved_part(state);
            remember_saved_balances();
            settle_saving();
            debug_log("The restored game was loaded from the cloud for user: " + user_id);
            return true;
        }
    } catch (const std::exception& failure) {
        debug_log(std::string("Error loading the restored game: ") + failure.what());
        forget_refused_session(failure);
    }
    // Reached after an exception and also after an empty or unsettled answer, so the flag is
    // cleared whatever the fetch made of it.
    fetch_settled_ = false;
    saving_paused_ = true;
    whole_reload_pending_ = true;
    last_reload_attempt_ = now_seconds();
    refuse_saving(SAVING_PAUSED_TEXT);
    return false;
}

bool CloudSave::store_and_play(const Json& state) {
    // A full copy, put back at the end when the service refuses the game or a step throws, so a
    // failed attempt leaves play as it was.
    const Json before = game_state;
    try {
        const std::string user_id = get_user_id();
        replace_saved_part(state);
        game_state["last_save"] = now_seconds();
        if (save_game_state(user_id, game_state)) {
            remember_saved_balances();
            settle_saving();
            return true;
        }
    } catch (const std::exception& failure) {
        debug_log(std::string("Error storing a replacing game: ") + failure.what());
    }
    game_state = before;
    return false;
}

// Sets fetch_settled_ with no fetch behind it, because the next save is meant to overwrite the
// service's record with this game.
void CloudSave::play_on(const Json& state) {
    replace_saved_part(state);
    settle_saving();
    debug_log("Playing on a copy kept on this machine; the next save stores it");
}

// A backup brings back progress, not how the game talks: a player whose screen reader speaks
// the game must not find it switched to game voices by an older save.
void CloudSave::replace_saved_part(const Json& state) {
    Json kept = Json::object();
    for (const char* key : AUDIO_SETTING_KEYS) {
        if (auto found = game_state.find(key); found != game_state.end()) {
            kept[key] = *found;
        }
    }
    // Erasing comes before the merge: a key the new record lacks would otherwise live on from the
    // old game.
    erase_cloud_keys(game_state);
    initialize_game_state();
    merge_into_game(state);
    for (const char* key : AUDIO_SETTING_KEYS) {
        if (auto found = kept.find(key); found != kept.end()) {
            game_state[key] = *found;
        } else {
            // A setting the player's game did not have is removed again, even if the record or the
            // defaults brought one.
            game_state.erase(key);
        }
    }
    update_bubbles_per_second();
}

// Ends each kind of pause at once. Clearing told_not_saving_ lets a later refusal be spoken again.
void CloudSave::settle_saving() {
    fetch_settled_ = true;
    saving_paused_ = false;
    whole_reload_pending_ = false;
    told_not_saving_ = false;
}

// Call this only when the live balances match the service's, after a load or an acknowledged save;
// retry_paused_saving measures changes from these amounts.
void CloudSave::remember_saved_balances() {
    saved_balances_ = {get_bubble_balance(), get_int("diamonds", 0), get_int("rubies", 0)};
}

// A remembered session the service no longer knows (ended elsewhere, or the service's data was
// reset) would fail the same way at every start; forgetting it brings back the login form.
void CloudSave::forget_refused_session(const std::exception& failure) {
    auto* refused = dynamic_cast<const CloudSaveError*>(&failure);
    // Only a 401 ends the session. Network failures and other statuses keep it, so an outage does
    // not log the player out.
    if (refused && refused->status() == 401) {
        auth_.clear_session();
        debug_log("The service no longer accepts the saved login; the next start asks for it");
    }
}

// Logged each time but spoken once, until saving is settled or resumed, so repeated failures do
// not repeat the notice.
void CloudSave::refuse_saving(const std::string& notice) {
    debug_log("Saving is off for this session: the saved game could not be fetched");
    if (!told_not_saving_) {
        told_not_saving_ = true;
        speak_as_character(notice, "narrator");
    }
}

bool CloudSave::save_game_state_to_cloud() {
    trace("=== SAVE ATTEMPT ===");
    try {
        std::string user_id = get_user_id();
        trace("Got user_id: " + user_id);
        // Has to precede the check below: a successful retry sets fetch_settled_ and lets this
        // very save through.
        retry_paused_saving();
        if (!fetch_settled_) {
            trace("Save skipped: the saved game was not fetched this session");
            debug_log("Failed to save to cloud");
            return false;
        }
        // Stays on the live game: FIELDS has no row for `last_save`, so the record does not carry
        // it.
        game_state["last_save"] = now_seconds();
        bool saved = save_game_state(user_id, game_state);
        if (saved) {
            // Skipped after a failed save, since later differences would then be measured from
            // amounts the service never confirmed.
            remember_saved_balances();
        }
        trace(std::string("Save result: ") + (saved ? "True" : "False"));
        debug_log(saved ? "Game state saved to cloud for user: " + user_id
                        : std::string("Failed to save to cloud"));
        return saved;
    } catch (const std::exception& failure) {
        trace(std::string("Save exception: ") + failure.what());
        debug_log(std::string("Error saving to cloud: ") + failure.what());
        return false;
    }
}

// The result of the save is not looked at: the score is submitted even when storing failed, as
// long as the game was fetched and the player is logged in.
void CloudSave::auto_save() {
    save_game_state_to_cloud();
    try {
        // Until the saved game is in, the balance is the defaults' and would push the player's
        // real score down.
        if (!fetch_settled_ || !auth_.is_authenticated()) {
            return;
        }
        std::string user_id = *auth_.get_user_email();
        std::int64_t amount = get_bubble_balance();
        std::string name = get_text("username", "");
        // A player without a username is listed under the user id.
        leaderboard_.submit_score(user_id, amount, name.empty() ? user_id : name);
        leaderboard_.announce_position(user_id, amount);
    } catch (...) {
        // The leaderboard never disturbs a save.
    }
}

}  // namespace glimmerfen
