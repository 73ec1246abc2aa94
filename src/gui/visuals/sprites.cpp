/*
 * Holds bitmaps by name, read from PNG files under the asset folder. preload_common_sprites passes
 * the entries of the tables below to load_sprite, which stores the picture or, when the file is
 * missing, a default placeholder. For bubbles and sized sprites the preload then overwrites that
 * placeholder with a drawn bubble or one of the listed size. Lookups go through get_sprite, which
 * makes a placeholder for a name not yet held, so a lookup ahead of the preload gets a placeholder
 * rather than the picture.
 */
#include "gui/visuals/sprites.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <iostream>
#include <system_error>

#include "rules/support/debug_log.h"
#include "rules/support/paths.h"

namespace glimmerfen::visuals {

namespace {

constexpr int PLACEHOLDER_LABEL_CHARS = 8;

struct NamedColor {
    std::string_view name;
    unsigned char red, green, blue;
};

constexpr NamedColor BUBBLE_COLORS[] = {
    {"red", 255, 100, 100},    {"orange", 255, 165, 0},    {"yellow", 255, 255, 100},
    {"green", 100, 255, 100},  {"blue", 100, 150, 255},    {"indigo", 75, 0, 130},
    {"violet", 238, 130, 238}, {"rainbow", 200, 200, 255},
};

// The colour serves twice: "red" gives the sprite name "bubble_red" and also picks the fill when
// the bubble has to be drawn. Each colour listed here has an entry in BUBBLE_COLORS, so none falls
// back to blue.
struct BubbleFile {
    std::string_view color;
    std::string_view file;
};

constexpr BubbleFile BUBBLE_FILES[] = {
    {"red", "bubbles/basic_red.png"},          {"orange", "bubbles/basic_orange.png"},
    {"yellow", "bubbles/enhanced_yellow.png"}, {"green", "bubbles/enhanced_green.png"},
    {"blue", "bubbles/enhanced_blue.png"},     {"indigo", "bubbles/enhanced_indigo.png"},
    {"violet", "bubbles/enhanced_violet.png"}, {"rainbow", "bubbles/rainbow_bubble.png"},
};

struct SizedSprite {
    std::string_view name;
    std::string_view file;
    // Side in pixels of the square drawn when the file is missing; a picture that loads keeps its
    // own size.
    int placeholder_size;
    // Only turns on the trace lines around the load; it does not change how the sprite is stored.
    bool background;
};

constexpr SizedSprite SIZED_SPRITES[] = {
    {"bubble_pop_effect", "effects/bubble_pop.png", 64, false},
    {"background_normal_gameplay", "backgrounds/normal_gameplay.png", 512, true},
    {"background_dungeon", "backgrounds/dungeon.png", 512, true},
    {"background_palace", "backgrounds/palace.png", 512, true},
    {"sparkle", "particles/sparkle_diamond.png", 32, false},
};

// Loaded for pictures the panel does not draw yet.
constexpr SizedSprite PLAIN_SPRITES[] = {
    {"character_male", "characters/male_base.png", 64, false},
    {"character_female", "characters/female_base.png", 64, false},
    {"pet_egg_common", "pets/egg_common.png", 64, false},
    {"pet_egg_legendary", "pets/egg_legendary.png", 64, false},
    {"weapon_bubble_gun", "weapons/bubble_gun.png", 64, false},
    {"background_palace", "backgrounds/palace.png", 64, false},
    {"background_dungeon", "backgrounds/dungeon.png", 64, false},
};

void trace(const std::string& line) {
    trace_visuals(line);
}

std::string lower(std::string text) {
    // std::tolower is undefined for negative values, so each char goes through unsigned char
    // first; bytes of a UTF-8 name can be negative as plain char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The first key found anywhere in the name wins, so table order matters: "weapon_bubble_gun"
// contains "bubble" and gets that entry's blue (100, 150, 255), not the weapon yellow. A name with
// no key in it, such as "sparkle", keeps the first entry too.
wxColour placeholder_color(const std::string& name) {
    std::string lowered = lower(name);
    const PlaceholderColor* chosen = &SpriteManager::placeholder_colors[0];
    for (const auto& entry : SpriteManager::placeholder_colors) {
        if (lowered.find(entry.key) != std::string::npos) {
            chosen = &entry;
            break;
        }
    }
    return wxColour(chosen->red, chosen->green, chosen->blue);
}

// A bitmap with an alpha channel, every pixel fully transparent black.
wxBitmap transparent_bitmap(int size) {
    wxImage image(size, size);  // black
    // The new alpha channel starts opaque, so it has to be zeroed before the image becomes a
    // bitmap.
    image.InitAlpha();
    std::fill_n(image.GetAlpha(), size * size, static_cast<unsigned char>(0));
    return wxBitmap(image, 32);
}

}  // namespace

std::filesystem::path get_asset_path(const std::string& filename) {
    return resource_dir() / "assets" / filename;
}

wxColour bubble_color(std::string_view color) {
    for (const auto& entry : BUBBLE_COLORS) {
        if (entry.name == color) {
            return wxColour(entry.red, entry.green, entry.blue);
        }
    }
    // This ends after one more call because "blue" is in the table; removing that entry would make
    // it recurse without end.
    return bubble_color("blue");
}

SpriteManager::SpriteManager(std::filesystem::path asset_dir) : asset_dir_(std::move(asset_dir)) {
    // Handlers are global to wxImage, which takes ownership of the one added; the check keeps a
    // second manager from registering another.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) {
        wxImage::AddHandler(new wxPNGHandler);
    }
}

bool SpriteManager::load_sprite(const std::string& name, const std::string& filename) {
    std::filesystem::path path = asset_dir_ / filename;
    // With an error code the check does not throw: a path that cannot be examined counts as a
    // missing file.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) {
        create_placeholder(name);
        return false;
    }
    // A picture that does not decode must not put wx's error box in front of the player.
    wxLogNull quiet;
    wxImage image;
    // A failed decode stores an empty bitmap, replacing what the name held before. The entry then
    // exists, so get_sprite returns it as it is and does not put a placeholder in its place.
    sprites[name] =
        image.LoadFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG) && image.IsOk()
            ? wxBitmap(image)
            : wxBitmap();
    // True means the file was there, even if it did not decode; callers that need a drawable
    // picture ask is_usable.
    return true;
}

void SpriteManager::create_placeholder(const std::string& name, int width, int height) {
    // The bitmap must be deselected from the drawing context before it is used elsewhere, so the
    // context lives in its own block and is gone when the bitmap is stored.
    wxBitmap bitmap(width, height, 24);
    {
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(placeholder_color(name)));
        dc.Clear();
        dc.SetTextForeground(*wxBLACK);
        // The label is cut by bytes: "background_dungeon" is drawn as "backgrou".
        wxString label = wxString::FromUTF8(name.substr(0, PLACEHOLDER_LABEL_CHARS));
        wxSize text = dc.GetTextExtent(label);
        dc.DrawText(label, (width - text.x) / 2, (height - text.y) / 2);
    }
    sprites[name] = bitmap;
}

// The reference points into the map. Adding other names leaves it valid, but storing a new bitmap
// under the same name changes what it refers to, and erasing the entry would leave it dangling.
const wxBitmap& SpriteManager::get_sprite(const std::string& name) {
    if (!sprites.contains(name)) {
        create_placeholder(name);
    }
    return sprites.at(name);
}

// Asking about a name not held adds a placeholder for it, so this can grow the map.
bool SpriteManager::is_usable(const std::string& name) {
    return get_sprite(name).IsOk();
}

wxBitmap SpriteManager::create_bubble_sprite(const std::string& color, int size) {
    wxBitmap bitmap = transparent_bitmap(size);
    wxMemoryDC dc(bitmap);
    std::unique_ptr<wxGraphicsContext> gc(wxGraphicsContext::Create(dc));
    // Without a graphics context the caller gets the blank transparent square.
    if (!gc) {
        return bitmap;
    }
    wxColour fill = bubble_color(color);
    gc->SetAntialiasMode(wxANTIALIAS_DEFAULT);
    gc->SetBrush(wxBrush(fill));
    gc->SetPen(wxPen(fill.ChangeLightness(80), 2));
    // The divisions are done in whole numbers before they become doubles. For size 32 the centre
    // is 16 and the radius 14, so the ellipse spans 2 to 30, and the 2-pixel margin leaves room
    // for the outline's outer half.
    double centre = size / 2;
    double radius = size / 2 - 2;
    gc->DrawEllipse(centre - radius, centre - radius, 2 * radius, 2 * radius);
    wxColour light = fill.ChangeLightness(150);
    gc->SetBrush(wxBrush(light));
    gc->SetPen(wxPen(light, 1));
    // The highlight sits up and left of the centre: for size 32 the spot is at 10 with radius 5,
    // spanning 5 to 15 both ways.
    double spot = size / 3;
    double spot_radius = size / 6;
    gc->DrawEllipse(spot - spot_radius, spot - spot_radius, 2 * spot_radius, 2 * spot_radius);
    // The graphics context draws through the memory DC, so it is destroyed first, which completes
    // its drawing; then the bitmap is released from the DC for the caller to use.
    gc.reset();
    dc.SelectObject(wxNullBitmap);
    return bitmap;
}

void SpriteManager::preload_common_sprites() {
    for (const auto& [color, file] : BUBBLE_FILES) {
        std::string name = "bubble_" + std::string(color);
        // Exceptions are caught for each sprite, so one that fails is reported and the rest still
        // load.
        try {
            if (!load_sprite(name, std::string(file))) {
                sprites[name] = create_bubble_sprite(std::string(color), 32);
            }
        } catch (const std::exception& failure) {
            std::cout << "Failed to load sprite " << name << ": " << failure.what() << std::endl;
        }
    }
    for (const auto& [name_view, file_view, size, background] : SIZED_SPRITES) {
        std::string name(name_view);
        std::string file(file_view);
        try {
            if (background) {
                trace("Loading background: " + name + " from " + file);
            }
            bool loaded = load_sprite(name, file);
            if (!loaded) {
                // Replaces the 64-pixel placeholder load_sprite has just stored with one of the
                // table's size, such as 512 by 512 for a background.
                create_placeholder(name, size, size);
            }
            if (background) {
                trace(
                    (loaded ? "Successfully loaded background: " : "Failed to load background: ") +
                    name);
            }
        } catch (const std::exception& failure) {
            std::cout << "Failed to load sprite " << name << ": " << failure.what() << std::endl;
        }
    }
    // The size in this table is not read: a missing file keeps the placeholder made by
    // load_sprite.
    for (const auto& sprite : PLAIN_SPRITES) {
        try {
            load_sprite(std::string(sprite.name), std::string(sprite.file));
        } catch (const std::exception& failure) {
            std::cout << "Failed to load sprite " << sprite.name << ": " << failure.what()
                      << std::endl;
        }
    }
}

}  // namespace glimmerfen::visuals
