/*
 * Shows stored resource amounts in two lists, one for the dungeon and one for the palace.
 * add_section builds each from a fixed set of keys looked up in that area's resources record, so
 * the rows depend on the code and just the numbers on the game state. The amounts are read once,
 * while the window is built.
 */
#include "gui/resources_dialog.h"

#include <wx/sizer.h>
#include <wx/stattext.h>

#include <initializer_list>
#include <string>

#include "gui/dialog_support.h"
#include "rules/seams/sound.h"
#include "rules/state/game_state.h"
#include "rules/text/display_name.h"

namespace glimmerfen {

namespace {

// Null when the area or its resources record is missing; add_section then shows zeros.
const Json* area_resources(const char* area) {
    const Json* record = find_map(game_state, area);
    return record ? find_map(*record, "resources") : nullptr;
}

// One section: a bold heading that is also the list's name, and a "Stone: 12" row a resource.
wxDataViewListCtrl* add_section(wxWindow* parent, wxSizer* column, const wxString& heading,
                                const char* area, std::initializer_list<const char*> resources) {
    wxDataViewListCtrl* list = add_labelled_list(parent, column, heading, {{"Resource", 300}});
    // The heading is the label laid out just before the list.
    auto* label = column->GetItem(column->GetItemCount() - 2)->GetWindow();
    // In the first section the column holds the window heading, the label and the list: 3 items,
    // so 3 - 2 picks item 1, the label. This works only while the list is the last item added and
    // its label comes right before it.
    label->SetFont(wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    const Json* amounts = area_resources(area);
    for (const char* resource : resources) {
        // A resource that is not stored still gets its row, with an amount of 0.
        const std::int64_t amount = amounts ? read_int(*amounts, resource, 0) : 0;
        wxVector<wxVariant> cells;
        cells.push_back(wxString::FromUTF8(display_name(resource) + ": " + std::to_string(amount)));
        list->AppendItem(cells);
    }
    return list;
}

}  // namespace

ResourcesDialog::ResourcesDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Resources", wxDefaultPosition, wxSize(400, 350)) {
    play_door_sound();
    build_layout();
    // The dungeon list has its four rows whatever the game state holds, so there is a first row to
    // select.
    select_first_row(dungeon_list);
    dungeon_list->SetFocus();
    CentreOnParent();
}

void ResourcesDialog::build_layout() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* heading = new wxStaticText(this, wxID_ANY, "Resources");
    heading->SetFont(wxFont(16, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    column->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 10);
    dungeon_list = add_section(this, column, "Dungeon Resources:", "dungeon",
                               {"stone", "wood", "crystal", "iron"});
    palace_list = add_section(this, column, "Palace Resources:", "palace", {"essence"});
    close_button = new wxButton(this, wxID_CLOSE, "Close");
    column->Add(close_button, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(column);
    close_button->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { on_close(); });
    // Escape counts as a press of Close, so it plays the door sound as well.
    SetEscapeId(wxID_CLOSE);
}

void ResourcesDialog::on_close() {
    play_door_sound();
    EndModal(wxID_CLOSE);
}

}  // namespace glimmerfen
