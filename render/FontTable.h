// The fonts a form is drawn with: the platform's font names mapped to
// metric-compatible fonts that Debian ships, in one table, and the
// fontconfig configuration that sees those fonts only, so that
// widths do not depend on what else the machine has installed.
#pragma once

#include <span>
#include <string_view>

typedef struct _PangoFontMap PangoFontMap;

namespace xktrender {

struct TFontMapping {
    std::string_view PlatformName; // as a form file names it (Font.Name)
    std::string_view Family; // the family fontconfig finds in FontFolders
};

// The table, in README's order; a name it lacks is drawn as DefaultFontFamily.
std::span<const TFontMapping> FontMappings();
inline constexpr std::string_view DefaultFontFamily = "MS Sans Serif";
// Where the mapped fonts lie: fonts-wine's and fonts-liberation's folders.
std::span<const std::string_view> FontFolders();

// The family a form's font name is drawn with.
std::string_view MappedFamily(std::string_view platformName);

// A Pango font map on the table's fontconfig configuration, made on first
// use and shared by every thread. ERenderError when fontconfig cannot load
// the configuration or finds none of the fonts.
PangoFontMap* FormFontMap();

} // namespace xktrender
