#include "FontTable.h"

#include <fontconfig/fontconfig.h>
#include <pango/pangocairo.h>
#include <pango/pangofc-fontmap.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "RenderError.h"

namespace xktrender {

namespace {

// Metric-compatible stand-ins: fonts-wine made its fonts to the platform's
// dialog fonts' widths, fonts-liberation to Arial's, Times New Roman's and
// Courier New's. Segoe UI has no such stand-in; Tahoma is nearest in width.
constexpr std::array Mappings {
    TFontMapping { "MS Sans Serif", "MS Sans Serif" },
    TFontMapping { "MS Shell Dlg", "MS Sans Serif" },
    TFontMapping { "Microsoft Sans Serif", "MS Sans Serif" },
    TFontMapping { "MS Shell Dlg 2", "Tahoma" },
    TFontMapping { "Tahoma", "Tahoma" },
    TFontMapping { "Segoe UI", "Tahoma" },
    TFontMapping { "Arial", "Liberation Sans" },
    TFontMapping { "Helvetica", "Liberation Sans" },
    TFontMapping { "Times New Roman", "Liberation Serif" },
    TFontMapping { "Courier New", "Liberation Mono" },
    TFontMapping { "Courier", "Courier" },
    TFontMapping { "System", "System" },
    TFontMapping { "Fixedsys", "Fixedsys" },
    TFontMapping { "Small Fonts", "Small Fonts" },
    TFontMapping { "Symbol", "Symbol" },
    TFontMapping { "Wingdings", "Wingdings" },
    TFontMapping { "Marlett", "Marlett" },
};

constexpr std::array<std::string_view, 2> Folders {
    "/usr/share/wine/fonts",
    "/usr/share/fonts/truetype/liberation",
};

// Our folders' TrueType files only, added one by one as the application's
// fonts: fontconfig then keeps no cache of them and writes nothing.
FcConfig* MakeConfiguration()
{
    constexpr std::string_view empty = "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    FcConfig* config = FcConfigCreate();
    if (!config
        || !FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(empty.data()), FcTrue)
        || !FcConfigBuildFonts(config))
        throw ERenderError("fontconfig refused the configuration of the form fonts");
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (std::string_view folder : Folders)
        for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
            if (vcl::AnsiLowerCase(entry.path().extension().string()) == ".ttf")
                files.push_back(entry.path());
    // In one order on every machine, for fonts that share a family name.
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files)
        FcConfigAppFontAddFile(config, reinterpret_cast<const FcChar8*>(file.c_str()));
    FcFontSet* fonts = FcConfigGetFonts(config, FcSetApplication);
    if (!fonts || fonts->nfont == 0) {
        FcConfigDestroy(config);
        throw ERenderError("no form fonts found in " + std::string(Folders[0]) + " or "
            + std::string(Folders[1]) + " (Debian packages fonts-wine, fonts-liberation)");
    }
    return config;
}

} // namespace

std::span<const TFontMapping> FontMappings()
{
    return Mappings;
}

std::span<const std::string_view> FontFolders()
{
    return Folders;
}

std::string_view MappedFamily(std::string_view platformName)
{
    for (const TFontMapping& m : Mappings)
        if (vcl::AnsiSameText(m.PlatformName, platformName))
            return m.Family;
    return DefaultFontFamily;
}

PangoFontMap* FormFontMap()
{
    static PangoFontMap* const map = [] {
        FcConfig* config = MakeConfiguration();
        PangoFontMap* fontMap = pango_cairo_font_map_new_for_font_type(CAIRO_FONT_TYPE_FT);
        pango_fc_font_map_set_config(PANGO_FC_FONT_MAP(fontMap), config);
        FcConfigDestroy(config);
        return fontMap;
    }();
    return map;
}

} // namespace xktrender
