#pragma once

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gui/visuals/animation.h"
#include "gui/visuals/panel_painter.h"
#include "gui/visuals/sprites.h"
#include "gui/visuals/window_animation_host.h"

namespace glimmerfen {

// The main window: a status line over thirteen buttons, a row of later ones beneath them, each
// button with a one-letter key, and the two timers that drive the game.
class GlimmerfenFrame : public wxFrame {
  public:
    // One key of the window: what the keyboard help says of it, what it calls, and the button
    // that does the same where there is one.
    struct KeyBinding {
        int key;  // letters in upper case; either case works
        const char* name;
        const char* action;
        void (GlimmerfenFrame::*handler)();
        int row = -1;
        const char* label = nullptr;
        wxButton* GlimmerfenFrame::*button = nullptr;
    };
    // Every key the window answers, in the order the keyboard help lists them.
    static std::span<const KeyBinding> key_bindings();
    // The binding a key code of a key event calls, or nullptr when the key is passed on.
    static const KeyBinding* binding_for(int key_code);
    // "Space: start or stop popping bubbles", one line a key.
    static std::vector<std::string> keyboard_help_lines();

    // Asks the player to log in, with the window as parent; true when they did.
    using LoginStep = std::function<bool(wxWindow* parent)>;

    // Without a login step the player counts as logged in (window tests). When the login step
    // says no, the window destroys itself at once and `logged_in` stays false.
    explicit GlimmerfenFrame(LoginStep login_step = nullptr);
    ~GlimmerfenFrame() override;

    void update_display();
    void refresh_button_visibility();
    // True until the day's welcome has had its turn, a moment after the window first showed
    // (said or not: it is said once a day).
    bool welcome_waiting() const { return !welcome_given_; }

    void on_key_press(wxKeyEvent& event);
    void on_timer(wxTimerEvent& event);
    void on_close(wxCloseEvent& event);
    void on_game_timer(wxTimerEvent& event);
    void on_pop_bubbles();

    void start_bubble_visuals();
    void stop_bubble_visuals();

    void on_paint(wxPaintEvent& event);
    // What a paint of the main panel draws: nothing while visual effects are off.
    void paint_main_panel(wxDC& dc);
    void draw_background(wxDC& dc);
    void draw_animation_frame(wxDC& dc, const visuals::FrameRecord& frame);

    void on_shop();
    void on_diamond_shop();
    void on_ruby_shop();
    void on_pets();
    void on_weapons();
    void on_dungeon();
    void on_resources();
    void on_palace();
    void on_library();
    void on_settings();
    void on_player_search();
    void on_gifts();
    void on_backups();

    void on_status_now();
    void on_previous_sentence();
    void on_next_sentence();
    void on_repeat_sentence();
    void on_speech_history();
    void on_keyboard_help();
    void on_silence();

    bool is_popping = false;
    bool logged_in = false;

    wxPanel* main_panel = nullptr;
    // Beneath the main panel: the buttons of keys added after the first thirteen.
    wxPanel* lower_panel = nullptr;
    wxStaticText* status_text = nullptr;
    wxButton* pop_button = nullptr;
    wxButton* shop_button = nullptr;
    wxButton* diamond_shop_button = nullptr;
    wxButton* pets_button = nullptr;
    wxButton* ruby_shop_button = nullptr;
    wxButton* weapons_button = nullptr;
    wxButton* dungeon_button = nullptr;
    wxButton* resources_button = nullptr;
    wxButton* palace_button = nullptr;
    wxButton* library_button = nullptr;
    wxButton* settings_button = nullptr;
    wxButton* search_button = nullptr;
    wxButton* gifts_button = nullptr;
    wxButton* backups_button = nullptr;

    wxTimer* timer = nullptr;
    wxTimer* game_timer = nullptr;

    std::unique_ptr<visuals::SpriteManager> sprite_manager;
    // Its clocks are the main window's timers, kept by the host.
    std::unique_ptr<visuals::WindowAnimationHost> animation_host;
    std::unique_ptr<visuals::AnimationManager> animation_manager;

  private:
    void build_layout();
    void start_timers();
    void stop_timers();
    void enter_open_world();
    void create_visuals();

    // wxGTK hands keys only to a focused control: without one, Space and the letter keys do
    // nothing. The window keeps one focused from its first show on and after every dialog.
    void on_show(wxShowEvent& event);
    void on_activate(wxActivateEvent& event);
    void on_child_focus(wxChildFocusEvent& event);
    wxWindow* focused_control() const;
    void centre_on_screen();
    void restore_focus(wxWindow* control);
    // Runs a modal dialog or message box, then gives the keyboard back to the control that had it.
    void show_modal(const std::function<void()>& show);

    // The status line wraps to the window's width so the quest's progress at its end shows.
    void fit_status_line();

    // The day's welcome waits for the window's first paint, so the player is not left before an
    // empty screen while it is spoken.
    void give_welcome_once_painted();

    std::unique_ptr<visuals::PanelPainter> painter_;
    bool welcome_pending_ = false;
    bool welcome_given_ = false;
    wxTimer welcome_timer_;
    wxWindow* last_focused_ = nullptr;
    bool centred_once_active_ = false;
};

}  // namespace glimmerfen
