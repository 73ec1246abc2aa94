#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace glimmerfen::visuals {

// The full path of a picture in the assets folder beside the game's other resources.
std::filesystem::path get_asset_path(const std::string& filename);

struct PlaceholderColor {
    std::string_view key;
    unsigned char red, green, blue;
};

// The pictures of the main panel, loaded once at start; a missing file gets a drawn stand-in, so a
// bitmap is always there to ask for.
class SpriteManager {
  public:
    // Matched in this order against a lower-cased sprite name.
    static constexpr PlaceholderColor placeholder_colors[] = {
        {"bubble", 100, 150, 255}, {"character", 255, 200, 150}, {"pet", 150, 255, 150},
        {"weapon", 255, 255, 100}, {"background", 50, 50, 100},
    };

    explicit SpriteManager(std::filesystem::path asset_dir = get_asset_path(""));

    // True when the file existed and was read (a file that does not decode is kept as an unusable
    // bitmap); otherwise a 64-pixel placeholder takes the name.
    bool load_sprite(const std::string& name, const std::string& filename);
    void create_placeholder(const std::string& name, int width = 64, int height = 64);
    // The sprite under the name; a placeholder is made first for a name not held.
    const wxBitmap& get_sprite(const std::string& name);
    // A sprite is usable when it holds a valid bitmap.
    bool is_usable(const std::string& name);
    // A translucent bubble on a fully transparent square; not stored.
    static wxBitmap create_bubble_sprite(const std::string& color, int size = 32);
    void preload_common_sprites();

    std::map<std::string, wxBitmap> sprites;

  private:
    std::filesystem::path asset_dir_;
};

// The fill of a drawn bubble by colour name; an unknown name is blue.
wxColour bubble_color(std::string_view color);

}  // namespace glimmerfen::visuals
