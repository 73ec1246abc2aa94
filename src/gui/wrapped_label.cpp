#include "gui/wrapped_label.h"

#ifdef __WXGTK__
#include <gtk/gtk.h>
#include <wx/fontutil.h>
#endif

namespace glimmerfen {

#ifdef __WXGTK__

int wrap_label(wxStaticText* text, int width) {
    auto* widget = static_cast<GtkWidget*>(text->GetHandle());
    if (!widget || !GTK_IS_LABEL(widget)) {
        return text->GetBestSize().y;
    }
    auto* label = GTK_LABEL(widget);
    gtk_label_set_line_wrap(label, TRUE);
    // A word longer than the line (a huge quest target) breaks rather than runs off the edge.
    gtk_label_set_line_wrap_mode(label, PANGO_WRAP_WORD_CHAR);
    // Measured with the label's own font rather than asked of GTK, whose size cache still holds
    // the previous text's height right after the text changes, and whose style may not carry
    // the font yet before the window is first drawn.
    PangoLayout* layout = gtk_widget_create_pango_layout(widget, gtk_label_get_text(label));
    pango_layout_set_font_description(layout, text->GetFont().GetNativeFontInfo()->description);
    pango_layout_set_width(layout, width * PANGO_SCALE);
    pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    int text_width = 0;
    int text_height = 0;
    pango_layout_get_pixel_size(layout, &text_width, &text_height);
    g_object_unref(layout);
    return text_height;
}

#else

// Toolkits without native wrapping get line breaks written into the text.
int wrap_label(wxStaticText* text, int width) {
    text->Wrap(width);
    return text->GetBestSize().y;
}

#endif

}  // namespace glimmerfen
