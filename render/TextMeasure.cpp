/*
 * Turns a font description and a text into a Pango layout, and reads text sizes from such layouts.
 * MakeLayout does the real work; Measure builds a layout, takes its size and releases it, and
 * LineHeight is a Measure of one digit. Sizes therefore agree with what is drawn from a layout
 * made with the same arguments. The measuring methods share one context, whose font options and
 * resolution the constructor fixes. LayoutIndex must stay in step with PangoText, since it maps
 * offsets across the bytes that function drops.
 */
#include "TextMeasure.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "FontTable.h"
#include "RenderError.h"

namespace xktrender {

namespace {

// The platform draws a line break as CR LF; Pango breaks at either alone.
std::string PangoText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Only the CR of a pair is dropped: "A\r\nB" becomes "A\nB", while a lone CR stays and
        // still breaks the line.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            continue;
        out += text[i];
    }
    return out;
}

// The caller frees the result. `em` is in pixels; the absolute size keeps the context's resolution
// from scaling it.
PangoFontDescription* Describe(const TFontSpec& font, double em)
{
    PangoFontDescription* desc = pango_font_description_new();
    pango_font_description_set_family(desc, std::string(MappedFamily(font.Name)).c_str());
    pango_font_description_set_absolute_size(desc, em * PANGO_SCALE);
    pango_font_description_set_weight(desc, font.Bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(desc, font.Italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return desc;
}

} // namespace

// "Save && E&xit" gives "Save & Exit" with offset 8 underlined. A single "&" at the very end has
// nothing to mark and stays as text.
TAccelText StripAccelerators(std::string_view caption)
{
    TAccelText out;
    for (std::size_t i = 0; i < caption.size(); ++i) {
        if (caption[i] == '&' && i + 1 < caption.size()) {
            ++i;
            // The offset is taken before the character is appended, so it points at that
            // character's first byte.
            if (caption[i] != '&')
                out.Underlined.push_back(out.Text.size());
        }
        out.Text += caption[i];
    }
    return out;
}

TTextMeasure::TTextMeasure()
    : FContext(pango_font_map_create_context(FormFontMap()))
{
    if (!FContext)
        throw ERenderError("cannot make a Pango context for the form fonts");
    // Whole-pixel advances, as the platform's text output has.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_FULL);
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    // The context keeps its own copy of the options, so they can be destroyed right after.
    pango_cairo_context_set_font_options(FContext, options);
    cairo_font_options_destroy(options);
    pango_cairo_context_set_resolution(FContext, 96);
}

TTextMeasure::~TTextMeasure()
{
    g_object_unref(FContext);
}

std::size_t LayoutIndex(std::string_view text, std::size_t offset)
{
    std::size_t index = offset;
    // Each CR LF that begins before `offset` costs one byte. In "A\r\nB" the "B" at offset 3 lies
    // at 2 in the layout; the CR and the LF both map to 1.
    for (std::size_t i = 0; i + 1 < text.size() && i < offset; ++i)
        if (text[i] == '\r' && text[i + 1] == '\n')
            --index;
    return index;
}

PangoLayout* TTextMeasure::MakeLayout(const TFontSpec& font, std::string_view text, int wrapWidth) const
{
    double em = std::abs(font.Height);
    if (font.Height > 0) {
        // A cell height: the em is the cell less the font's internal leading.
        PangoFontDescription* probe = Describe(font, em);
        PangoFontMetrics* metrics = pango_context_get_metrics(FContext, probe, nullptr);
        const double cell
            = double(pango_font_metrics_get_ascent(metrics) + pango_font_metrics_get_descent(metrics));
        // The cell is in Pango units, hence PANGO_SCALE. A height of 16 whose probe has a cell of
        // 20 pixels gives 16 * 16 / 20 = 12.8 as the em.
        if (cell > 0)
            em = em * em * PANGO_SCALE / cell;
        pango_font_metrics_unref(metrics);
        pango_font_description_free(probe);
    }
    PangoLayout* layout = pango_layout_new(FContext);
    // A height of 0 would ask for a font of no size, so the em is at least one pixel.
    PangoFontDescription* desc = Describe(font, std::max(em, 1.0));
    pango_layout_set_font_description(layout, desc);
    pango_font_description_free(desc);
    const std::string content = PangoText(text);
    pango_layout_set_text(layout, content.c_str(), int(content.size()));
    if (wrapWidth > 0) {
        pango_layout_set_width(layout, wrapWidth * PANGO_SCALE);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD);
    }
    PangoAttrList* attrs = pango_attr_list_new();
    auto addAll = [&](PangoAttribute* attr) {
        attr->start_index = 0;
        attr->end_index = G_MAXUINT;
        // The list takes ownership of the attribute, so it is not freed here.
        pango_attr_list_insert(attrs, attr);
    };
    if (font.Underline)
        addAll(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
    if (font.StrikeOut)
        addAll(pango_attr_strikethrough_new(TRUE));
    pango_layout_set_attributes(layout, attrs);
    // The layout holds its own reference to the list.
    pango_attr_list_unref(attrs);
    return layout;
}

TTextSize TTextMeasure::Measure(const TFontSpec& font, std::string_view text, int wrapWidth) const
{
    PangoLayout* layout = MakeLayout(font, text, wrapWidth);
    PangoRectangle logical;
    pango_layout_get_pixel_extents(layout, nullptr, &logical);
    g_object_unref(layout);
    return { logical.width, logical.height };
}

int TTextMeasure::LineHeight(const TFontSpec& font) const
{
    return Measure(font, "0").Height;
}

} // namespace xktrender
