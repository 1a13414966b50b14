// Measures texts as the form's controls draw them, with Pango on the
// form fonts (FontTable.h). Texts are UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

typedef struct _PangoContext PangoContext;
typedef struct _PangoLayout PangoLayout;

namespace xktrender {

// A control's font at 96 dpi. Height in pixels as the platform gives it:
// negative for the character height (the em), positive for the cell
// height with the internal leading.
struct TFontSpec {
    std::string Name = "MS Sans Serif";
    int Height = -11;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;

    bool operator==(const TFontSpec&) const = default;
};

struct TTextSize {
    int Width = 0;
    int Height = 0;
};

// A caption with its "&" accelerators taken out: "&&" is one "&", the
// character after a single "&" is underlined.
struct TAccelText {
    std::string Text;
    std::vector<std::size_t> Underlined; // byte offsets into Text
};
TAccelText StripAccelerators(std::string_view caption);

// Where byte `offset` of a text lies in the layout MakeLayout made of it
// (which draws a CR LF as one line break).
std::size_t LayoutIndex(std::string_view text, std::size_t offset);

class TTextMeasure {
public:
    // ERenderError when the form fonts cannot be loaded.
    TTextMeasure();
    ~TTextMeasure();
    TTextMeasure(const TTextMeasure&) = delete;
    TTextMeasure& operator=(const TTextMeasure&) = delete;

    // The size of `text` in `font`, its lines broken at line breaks and,
    // with `wrapWidth` above 0, between words to fit that width.
    TTextSize Measure(const TFontSpec& font, std::string_view text, int wrapWidth = 0) const;
    // The height of one line of `font` (the platform's TextHeight).
    int LineHeight(const TFontSpec& font) const;
    // A layout of the text for drawing, which the caller releases with
    // g_object_unref.
    PangoLayout* MakeLayout(const TFontSpec& font, std::string_view text, int wrapWidth) const;

private:
    PangoContext* FContext;
};

} // namespace xktrender
