// A saved-game file as the Backups window reads it on Import: bytes from anywhere. Every input is
// accepted or refused with a reason, without a crash or a huge allocation; what is accepted
// exports to a file that reads back as the same record, and plays once laid into the game.
#include "fuzz_support.h"
#include "online/cloud_format.h"
#include "online/save_file.h"
#include "rules/economy/bubble_rate.h"
#include "rules/state/game_state.h"

namespace glimmerfen {

namespace {

void check_the_balances(const Json& record) {
    SaveBalances balances = record_balances(record);
    if (balances.bubbles < 0 || balances.diamonds < 0 || balances.rubies < 0) {
        fuzz::fail("an accepted file has a negative balance: " +
                   record.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

// A real save is a few kilobytes; the pretty form of a compact file near the limit may pass it.
void check_it_reads_back_once_exported(const Json& record) {
    const std::string exported = save_file_text(record);
    if (exported.size() > SAVE_FILE_LIMIT) {
        return;
    }
    SaveFileReading again = read_save_file(exported);
    if (!again.record || *again.record != record) {
        fuzz::fail("an accepted file does not read back as itself once exported: " + again.refusal);
    }
}

void play(const Json& record) {
    game_state = Json::object();
    initialize_game_state();
    const Json state = convert_from_cloud_format(record);
    for (auto& [key, value] : state.items()) {
        game_state[key] = value;
    }
    replace_damaged_records();
    update_bubbles_per_second();
    convert_to_cloud_format(game_state).dump();
}

}  // namespace

}  // namespace glimmerfen

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    glimmerfen::fuzz::enter_scratch_folder("save_file", argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace glimmerfen;
    SaveFileReading reading = read_save_file(fuzz::as_text(data, size));
    if (!reading.record) {
        if (reading.refusal.empty()) {
            fuzz::fail("a file is refused without a reason");
        }
        return 0;
    }
    check_the_balances(*reading.record);
    check_it_reads_back_once_exported(*reading.record);
    fuzz::clear_scratch_folder();
    play(*reading.record);
    return 0;
}
