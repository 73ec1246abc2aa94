/*
 * Searches the constant trainer tables, first by class and then by the spells each trainer lists.
 * Results point into those tables and need no freeing.
 */
#include "rules/library/trainers.h"

#include <algorithm>
#include <iterator>

namespace glimmerfen {

std::span<const TrainerInfo> trainers_of_class(std::string_view class_id) {
    auto it = std::find_if(std::begin(TRAINERS), std::end(TRAINERS),
                           [&](const ClassTrainers& each) { return each.class_id == class_id; });
    return it == std::end(TRAINERS) ? std::span<const TrainerInfo>{} : it->trainers;
}

const TrainerInfo* find_trainer_for_spell(std::string_view class_id, std::string_view spell_name) {
    // An unknown class gives an empty list, so the loop is skipped and nullptr returned.
    for (const TrainerInfo& trainer : trainers_of_class(class_id)) {
        if (std::find(trainer.spells.begin(), trainer.spells.end(), spell_name) !=
            trainer.spells.end()) {
            return &trainer;
        }
    }
    return nullptr;
}

}  // namespace glimmerfen
