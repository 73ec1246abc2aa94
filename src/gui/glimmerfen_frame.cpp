#include "gui/glimmerfen_frame.h"
#include "gui/backups_dialog.h"
#include "gui/diamond_shop_dialog.h"
#include "gui/dungeon_dialog.h"
#include "gui/gifts_dialog.h"
#include "gui/key_help_dialog.h"
#include "gui/library_dialog.h"
#include "gui/palace_dialog.h"
#include "gui/pets_dialog.h"
#include "gui/player_search_dialog.h"
#include "gui/resources_dialog.h"
#include "gui/ruby_shop_dialog.h"
#include "gui/settings_dialog.h"
#include "gui/shop_dialog.h"
#include "gui/speech_history_dialog.h"
#include "gui/weapons_dialog.h"
#include "gui/wrapped_label.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>

#include <cctype>
#include <exception>

#include "rules/dungeon/dungeon.h"
#include "rules/game_tick.h"
#include "rules/library/class_change.h"
#include "rules/library/library_record.h"
#include "rules/open_world/daily_welcome.h"
#include "rules/open_world/status_line.h"
#include "rules/palace/palace.h"
#include "rules/seams/clock.h"
#include "rules/seams/saving.h"
#include "rules/seams/sound.h"
#include "rules/seams/speech.h"
#include "rules/seams/speech_history.h"
#include "rules/state/boost.h"
#include "rules/state/game_state.h"
#include "rules/support/debug_log.h"
#include "rules/support/trace_file.h"

namespace glimmerfen {

namespace {

constexpr int VISUAL_TIMER_MS = 100;
constexpr int GAME_TIMER_MS = 1000;
// Long enough for a screen reader to announce the new window and its focused button before the
// day's welcome starts to speak over it.
constexpr int WELCOME_DELAY_MS = 2000;
constexpr int STATUS_BORDER = 10;
const wxSize WINDOW_SIZE(800, 600);
constexpr const char* POP_LABEL = "Pop Bubbles! (Space)";
constexpr const char* STOP_LABEL = "Stop Popping Bubbles (Space)";

using Frame = GlimmerfenFrame;
constexpr const char* KEY_HELP = "read this list of keys, a row a key";
constexpr const char* KEY_HELP_SPOKEN = "Keyboard help. Arrow keys read each key; Escape closes.";

// The game's thirteen buttons fill four rows over the panel's picture; buttons added since sit in
// a row of their own beneath it, so the window the players know keeps its shape.
constexpr int BUTTON_ROWS = 4;
constexpr int LOWER_ROW = BUTTON_ROWS;

constexpr Frame::KeyBinding KEYS[] = {
    {' ', "Space", "start or stop popping bubbles", &Frame::on_pop_bubbles, 0, POP_LABEL,
     &Frame::pop_button},
    {'S', "S", "open the bubble shop", &Frame::on_shop, 0, "Shop (S)", &Frame::shop_button},
    {'D', "D", "open the diamond shop", &Frame::on_diamond_shop, 0, "Diamond Shop (D)",
     &Frame::diamond_shop_button},
    {'P', "P", "open your pets", &Frame::on_pets, 1, "Pets (P)", &Frame::pets_button},
    {'R', "R", "open the ruby shop", &Frame::on_ruby_shop, 1, "Ruby Shop (R)",
     &Frame::ruby_shop_button},
    {'W', "W", "open the weapons", &Frame::on_weapons, 1, "Weapons (W)", &Frame::weapons_button},
    {'U', "U", "open the dungeon", &Frame::on_dungeon, 2, "Dungeon (U)", &Frame::dungeon_button},
    {'E', "E", "list the resources of the dungeon and the palace", &Frame::on_resources, 2,
     "Resources (E)", &Frame::resources_button},
    {'A', "A", "open the palace", &Frame::on_palace, 2, "Palace (A)", &Frame::palace_button},
    {'L', "L", "open the library, for spellcasters", &Frame::on_library, 2, "Library (L)",
     &Frame::library_button},
    {'O', "O", "open the settings", &Frame::on_settings, 3, "Settings (O)",
     &Frame::settings_button},
    {'F', "F", "find players and send them gifts", &Frame::on_player_search, 3, "Find Players (F)",
     &Frame::search_button},
    {'G', "G", "open the gifts sent to you", &Frame::on_gifts, 3, "Gifts (G)",
     &Frame::gifts_button},
    {'B', "B", "open your backups, to restore, export or import your game", &Frame::on_backups,
     LOWER_ROW, "Backups (B)", &Frame::backups_button},
    {'I', "I", "hear the status line now", &Frame::on_status_now},
    {',', "Comma", "hear the sentence before, going back through what was said",
     &Frame::on_previous_sentence},
    {'.', "Period", "hear the next sentence, going forward through what was said",
     &Frame::on_next_sentence},
    {'/', "Slash", "hear the newest sentence again", &Frame::on_repeat_sentence},
    {'Y', "Y", "read the last sentences spoken, with their time and speaker",
     &Frame::on_speech_history},
    {WXK_F1, "F1", KEY_HELP, &Frame::on_keyboard_help},
    {'H', "H", KEY_HELP, &Frame::on_keyboard_help},
    {WXK_CONTROL, "Control", "silence the sentence being spoken", &Frame::on_silence},
};

void set_area_flag(const char* area, const char* flag, bool value) {
    if (Json* record = find_map(game_state, area)) {
        (*record)[flag] = value;
    }
}

}  // namespace

GlimmerfenFrame::GlimmerfenFrame(LoginStep login_step)
    : wxFrame(nullptr, wxID_ANY, "Glimmerfen", wxDefaultPosition, WINDOW_SIZE) {
    // Before the login, so that the login dialog centred on this window is centred on screen.
    centre_on_screen();
    logged_in = !login_step || login_step(this);
    if (!logged_in) {
        // No close handler yet: a refused login neither saves nor greets.
        Destroy();
        return;
    }
    collect_palace_resources();
    initialize_library();
    create_visuals();
    Bind(wxEVT_CLOSE_WINDOW, &GlimmerfenFrame::on_close, this);
    main_panel = new wxPanel(this);
    animation_host->set_canvas(main_panel);
    main_panel->Bind(wxEVT_PAINT, &GlimmerfenFrame::on_paint, this);
    build_layout();
    Bind(wxEVT_CHAR_HOOK, &GlimmerfenFrame::on_key_press, this);
    Bind(wxEVT_SHOW, &GlimmerfenFrame::on_show, this);
    Bind(wxEVT_ACTIVATE, &GlimmerfenFrame::on_activate, this);
    Bind(wxEVT_CHILD_FOCUS, &GlimmerfenFrame::on_child_focus, this);
    main_panel->Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        fit_status_line();
    });
    start_timers();
    is_popping = false;
    load_game_state_from_cloud();
    refresh_button_visibility();
    enter_open_world();
    update_display();
    welcome_pending_ = true;
}

GlimmerfenFrame::~GlimmerfenFrame() {
    stop_timers();
    animation_manager.reset();  // before the host whose clocks call it
}

void GlimmerfenFrame::create_visuals() {
    sprite_manager = std::make_unique<visuals::SpriteManager>();
    animation_host = std::make_unique<visuals::WindowAnimationHost>(*this, *sprite_manager);
    animation_manager = std::make_unique<visuals::AnimationManager>(*animation_host);
    sprite_manager->preload_common_sprites();
    painter_ = std::make_unique<visuals::PanelPainter>(*sprite_manager);
}

void GlimmerfenFrame::build_layout() {
    auto* column = new wxBoxSizer(wxVERTICAL);
    // Its width is the window's, never the text's: a long line wraps instead.
    status_text = new wxStaticText(main_panel, wxID_ANY, "Loading...", wxDefaultPosition,
                                   wxDefaultSize, wxST_NO_AUTORESIZE);
    status_text->SetFont(wxFont(12, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    column->Add(status_text, 0, wxALL | wxEXPAND, STATUS_BORDER);

    lower_panel = new wxPanel(this);
    wxBoxSizer* rows[LOWER_ROW + 1];
    for (auto*& row : rows) {
        row = new wxBoxSizer(wxHORIZONTAL);
    }
    for (int row = 0; row < BUTTON_ROWS; ++row) {
        column->Add(rows[row], 0, wxALL | wxEXPAND, 5);
    }
    for (const auto& entry : KEYS) {
        if (!entry.button) {
            continue;
        }
        auto* button =
            new wxButton(entry.row == LOWER_ROW ? lower_panel : main_panel, wxID_ANY, entry.label);
        button->Bind(wxEVT_BUTTON,
                     [this, handler = entry.handler](wxCommandEvent&) { (this->*handler)(); });
        rows[entry.row]->Add(button, 1, wxALL, 5);
        this->*entry.button = button;
    }
    bool spellcaster = is_spellcaster();
    weapons_button->Show(!spellcaster);
    library_button->Show(spellcaster);
    main_panel->SetSizer(column);

    auto* lower_column = new wxBoxSizer(wxVERTICAL);
    lower_column->Add(rows[LOWER_ROW], 0, wxALL | wxEXPAND, 5);
    lower_panel->SetSizer(lower_column);
    auto* window_column = new wxBoxSizer(wxVERTICAL);
    window_column->Add(main_panel, 1, wxEXPAND);
    window_column->Add(lower_panel, 0, wxEXPAND);
    SetSizer(window_column);
}

void GlimmerfenFrame::start_timers() {
    timer = new wxTimer(this);
    Bind(wxEVT_TIMER, &GlimmerfenFrame::on_timer, this, timer->GetId());
    timer->Start(VISUAL_TIMER_MS);
    game_timer = new wxTimer(this);
    Bind(wxEVT_TIMER, &GlimmerfenFrame::on_game_timer, this, game_timer->GetId());
    game_timer->Start(GAME_TIMER_MS);
}

void GlimmerfenFrame::stop_timers() {
    auto stop = [](wxTimer*& each) {
        if (each) {
            each->Stop();
            delete each;
            each = nullptr;
        }
    };
    stop(timer);
    stop(game_timer);
}

// Every start finds the player outside all areas, with the first village quest ten minutes away.
void GlimmerfenFrame::enter_open_world() {
    set_area_flag("library", "in_library", false);
    if (get_number("last_quest_time", 0.0) == 0.0) {
        game_state["last_quest_time"] = now_ms();
    }
    initialize_dungeon();
    initialize_palace();
    set_area_flag("dungeon", "in_dungeon", false);
    set_area_flag("palace", "in_palace", false);
}

void GlimmerfenFrame::update_display() {
    status_text->SetLabel(status_line_text());
    fit_status_line();
    // A dialog that took the player into an area or out of it leaves the old picture around it.
    if (painter_->background_outdated()) {
        main_panel->Refresh(false);
    }
}

void GlimmerfenFrame::fit_status_line() {
    int width = main_panel->GetClientSize().x - 2 * STATUS_BORDER;
    if (width <= 0) {
        return;
    }
    wxSize needed(1, wrap_label(status_text, width));
    if (status_text->GetMinSize() != needed) {
        status_text->SetMinSize(needed);
        main_panel->Layout();
    }
}

// From the size the window is made with: while a window manager takes a new window over, the
// size wx reports can be a placeholder of a few pixels, which would put the window's corner at
// the centre of the screen.
void GlimmerfenFrame::centre_on_screen() {
    wxRect area = wxDisplay(this).GetClientArea();
    Move(area.GetPosition() + (area.GetSize() - WINDOW_SIZE) / 2);
}

void GlimmerfenFrame::on_show(wxShowEvent& event) {
    event.Skip();
    if (event.IsShown()) {
        restore_focus(last_focused_);
    }
}

// A window that comes back to the front with nothing focused takes its last control again.
void GlimmerfenFrame::on_activate(wxActivateEvent& event) {
    event.Skip();
    if (!event.GetActive()) {
        return;
    }
    // Window managers may place a new window where they like, ignoring the position it asked
    // for; once it is theirs and active, it moves to the centre. Later moves are the player's.
    if (!centred_once_active_) {
        centred_once_active_ = true;
        centre_on_screen();
    }
    if (!focused_control()) {
        restore_focus(last_focused_);
    }
}

void GlimmerfenFrame::on_child_focus(wxChildFocusEvent& event) {
    event.Skip();
    if (wxWindow* control = focused_control()) {
        last_focused_ = control;
    }
}

wxWindow* GlimmerfenFrame::focused_control() const {
    wxWindow* focus = FindFocus();
    bool ours = focus && focus != this && focus != main_panel && focus != lower_panel &&
                wxGetTopLevelParent(focus) == this;
    return ours ? focus : nullptr;
}

void GlimmerfenFrame::restore_focus(wxWindow* control) {
    if (!control || !control->IsShown() || !control->IsEnabled()) {
        control = pop_button;
    }
    last_focused_ = control;
    control->SetFocus();
    // GTK may still be mapping or re-activating the window: settle the focus again once the
    // events in flight are handled.
    CallAfter([control] { control->SetFocus(); });
}

void GlimmerfenFrame::show_modal(const std::function<void()>& show) {
    wxWindow* focused = focused_control();
    show();
    restore_focus(focused ? focused : last_focused_);
}

void GlimmerfenFrame::refresh_button_visibility() {
    bool spellcaster = is_spellcaster();
    weapons_button->Show(!spellcaster);
    library_button->Show(spellcaster);
    main_panel->Layout();
}

std::span<const GlimmerfenFrame::KeyBinding> GlimmerfenFrame::key_bindings() {
    return KEYS;
}

const GlimmerfenFrame::KeyBinding* GlimmerfenFrame::binding_for(int key_code) {
    int key = (key_code >= 0 && key_code < 256) ? std::toupper(key_code) : key_code;
    for (const auto& entry : KEYS) {
        if (entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

std::vector<std::string> GlimmerfenFrame::keyboard_help_lines() {
    std::vector<std::string> lines;
    for (const auto& entry : KEYS) {
        lines.push_back(std::string(entry.name) + ": " + entry.action);
    }
    return lines;
}

void GlimmerfenFrame::on_key_press(wxKeyEvent& event) {
    if (const KeyBinding* binding = binding_for(event.GetKeyCode())) {
        (this->*binding->handler)();
        return;
    }
    event.Skip();
}

void GlimmerfenFrame::on_timer(wxTimerEvent&) {
    if (!get_bool("enable_visuals", true) || !is_popping) {
        return;
    }
    animation_manager->update_bps(get_number("bubbles_per_second", 1.0) * boost_factor());
    main_panel->Refresh(false);
}

void GlimmerfenFrame::on_close(wxCloseEvent&) {
    stop_timers();
    animation_manager->stop_continuous_bubbles();
    animation_manager->stop_update_clock();
    auto_save();
    Destroy();
}

void GlimmerfenFrame::on_game_timer(wxTimerEvent&) {
    // The first seconds on screen belong to the screen reader announcing the window: the
    // tick's events (the first status report among them) wait until the day's welcome has had
    // its turn, so that the player hears the welcome, then the status. Idle in the open world,
    // as every start is, a skipped tick pays nothing.
    if (welcome_timer_.IsRunning()) {
        return;
    }
    // A rule that fails must not stop the clock of the whole game.
    try {
        run_game_tick(is_popping);
    } catch (const std::exception& failure) {
        debug_log(std::string("Exception in game tick: ") + failure.what());
    }
    update_display();
    flush_trace_files();  // what the game did this second is on disk for whoever reads it
}

void GlimmerfenFrame::on_pop_bubbles() {
    if (is_popping) {
        is_popping = false;
        pop_button->SetLabel(POP_LABEL);
        stop_music();
        stop_bubble_visuals();
        speak_as_character("Stopped popping bubbles", "narrator");
        auto_save();
    } else {
        is_popping = true;
        pop_button->SetLabel(STOP_LABEL);
        play_music(popping_music_track());
        start_bubble_visuals();
        speak_as_character("Started popping bubbles", "narrator");
    }
    update_display();
}

void GlimmerfenFrame::start_bubble_visuals() {
    if (!get_bool("enable_visuals", true)) {
        return;
    }
    trace_visuals("Starting visuals with BPS: " +
                  game_state.value("bubbles_per_second", Json(1)).dump());
    animation_manager->start_continuous_bubbles(get_number("bubbles_per_second", 1.0));
}

void GlimmerfenFrame::stop_bubble_visuals() {
    animation_manager->stop_continuous_bubbles();
}

void GlimmerfenFrame::on_paint(wxPaintEvent&) {
    wxPaintDC dc(main_panel);
    paint_main_panel(dc);
    give_welcome_once_painted();
}

void GlimmerfenFrame::give_welcome_once_painted() {
    if (!welcome_pending_) {
        return;
    }
    welcome_pending_ = false;
    // Speech may hold the event thread for the whole greeting, so it waits until the toolkit has
    // had time to put the painted window and its buttons on screen: run straight after the first
    // paint handler, the window still showed blank while the greeting was spoken.
    welcome_timer_.SetOwner(this, wxWindow::NewControlId());
    Bind(
        wxEVT_TIMER,
        [this](wxTimerEvent&) {
            give_daily_welcome();
            welcome_given_ = true;
        },
        welcome_timer_.GetId());
    welcome_timer_.StartOnce(WELCOME_DELAY_MS);
}

void GlimmerfenFrame::paint_main_panel(wxDC& dc) {
    if (!get_bool("enable_visuals", true)) {
        return;
    }
    painter_->paint(dc, main_panel->GetClientSize(), *animation_manager, is_popping);
}

void GlimmerfenFrame::draw_background(wxDC& dc) {
    painter_->draw_background(dc, main_panel->GetClientSize());
}

void GlimmerfenFrame::draw_animation_frame(wxDC& dc, const visuals::FrameRecord& frame) {
    painter_->draw_animation_frame(dc, frame);
}

void GlimmerfenFrame::on_shop() {
    show_modal([this] { ShopDialog(this).ShowModal(); });
    update_display();
}
void GlimmerfenFrame::on_diamond_shop() {
    show_modal([this] { DiamondShopDialog(this).ShowModal(); });
    update_display();
}
void GlimmerfenFrame::on_ruby_shop() {
    show_modal([this] { RubyShopDialog(this).ShowModal(); });
    update_display();
}
void GlimmerfenFrame::on_pets() {
    show_modal([this] { PetsDialog(this).ShowModal(); });
    update_display();
}
void GlimmerfenFrame::on_weapons() {
    show_modal([this] { WeaponsDialog(this).ShowModal(); });
    update_display();
}
void GlimmerfenFrame::on_dungeon() {
    initialize_dungeon();
    show_modal([this] { DungeonDialog(this).ShowModal(); });
    update_display();
}
void GlimmerfenFrame::on_resources() {
    show_modal([this] { ResourcesDialog(this).ShowModal(); });
    update_display();
}
void GlimmerfenFrame::on_palace() {
    initialize_palace();
    show_modal([this] { PalaceDialog(this).ShowModal(); });
    update_display();
}

void GlimmerfenFrame::on_library() {
    if (!is_spellcaster()) {
        show_modal([this] {
            wxMessageBox(
                "The library is only available to spellcasters. Change your combat type in "
                "Settings to access the library.",
                "Library Unavailable", wxOK | wxICON_INFORMATION, this);
        });
        return;
    }
    // A player who closed the library dialog while inside finds it as they left it.
    if (!is_in_library()) {
        initialize_library();
    }
    show_modal([this] { LibraryDialog(this).ShowModal(); });
    update_display();
}

void GlimmerfenFrame::on_settings() {
    show_modal([this] { SettingsDialog(this).ShowModal(); });
    update_display();
}
// A gift sent from the search loads the game again, so the status line is refreshed too.
void GlimmerfenFrame::on_player_search() {
    show_modal([this] { PlayerSearchDialog(this).ShowModal(); });
    update_display();
}
void GlimmerfenFrame::on_gifts() {
    show_modal([this] { GiftsDialog(this).ShowModal(); });
    update_display();
}
// A restore or an import replaces the game, and the status line with it.
void GlimmerfenFrame::on_backups() {
    show_modal([this] { BackupsDialog(this).ShowModal(); });
    refresh_button_visibility();
    update_display();
}

// The status line as sentences rather than a row of columns.
void GlimmerfenFrame::on_status_now() {
    std::string text = status_line_text();
    for (std::size_t bar; (bar = text.find(" | ")) != std::string::npos;) {
        text.replace(bar, 3, ". ");
    }
    speak_as_character(text + ".", "narrator");
}

void GlimmerfenFrame::on_previous_sentence() {
    speak_previous_sentence();
}
void GlimmerfenFrame::on_next_sentence() {
    speak_next_sentence();
}
void GlimmerfenFrame::on_repeat_sentence() {
    repeat_newest_sentence();
}

void GlimmerfenFrame::on_speech_history() {
    show_modal([this] { SpeechHistoryDialog(this).ShowModal(); });
}

// The list itself is what the player reads, a row a key, with the arrow keys and their screen
// reader: spoken whole, it held the window for a minute and drowned the screen reader out.
void GlimmerfenFrame::on_keyboard_help() {
    CallAfter([] { speak_as_character(KEY_HELP_SPOKEN, "narrator"); });
    show_modal([this] { KeyHelpDialog(this, keyboard_help_lines()).ShowModal(); });
}

void GlimmerfenFrame::on_silence() {
    silence_speech();
}

}  // namespace glimmerfen
