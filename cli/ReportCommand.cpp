// report: one HTML page with every form drawn in every language, the texts
// that do not fit outlined, and the coverage of each language.
#include <algorithm>
#include <ostream>
#include <sstream>

#include "CheckModel.h"
#include "Checks.h"
#include "CommandLine.h"
#include "Commands.h"
#include "DrawingOptions.h"
#include "FitFindings.h"
#include "vcl/SysFiles.h"

namespace xktcli {

namespace {

constexpr TOptionSpec ReportOptions[] = {
    { "--codepage", "N" },
    { "--scale", "K" },
    { "--output", "OUT", "-o" },
};

// ReportOptions has no --lang or --language, unlike render: the language file is the first
// operand, and each form is drawn in every language.
constexpr TCommandHelp ReportHelp {
    "report",
    "xktlang report FILE FORM... [--codepage N] [--scale K] -o report.html",
    "Writes one self-contained HTML page (pictures embedded) about the language file\n"
    "FILE and the forms FORM: per form, the coverage of each language as check\n"
    "counts it, and the form drawn in each language side by side, every text that\n"
    "does not fit its control outlined in red on the picture and listed below it\n"
    "(as check --fit reports it).\n"
    "\n"
    "  --codepage N     the code page of texts that are not UTF-8 (see render)\n"
    "  --scale K        pixels per pixel of the form, 0.25 to 8; default 1\n"
    "  -o, --output OUT the page to write\n"
    "\n"
    "Languages are applied to a copy of FILE: the file stays as it is. Exit status 0\n"
    "when the page is written, also when texts do not fit; 2 for usage errors and\n"
    "files that cannot be read or written.\n",
    ReportOptions,
};

// Escapes text for element content and for attributes in double quotes; a single quote passes
// unchanged, so attributes must not be written in single quotes. One pass over the input keeps the
// entities it adds from being escaped again: a<b & c becomes a&lt;b &amp; c.
std::string Html(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Turns each three bytes into four digits of six bits. The two bytes "Hi" make the group 0x486900,
// whose six-bit parts 18, 6 and 36 give SGk, and one = fills the fourth place.
std::string Base64(std::string_view bytes)
{
    constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = 0;
        // The cast to unsigned char keeps a byte of 0x80 or more from being sign-extended over the
        // bytes already in the group. Places past the end count as zero bits.
        for (std::size_t k = 0; k < 3; ++k)
            group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        // n bytes fill n + 1 digits, so k <= n picks the digits and the rest is padding.
        for (std::size_t k = 0; k < 4; ++k)
            out += k <= n ? digits[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return out;
}

// Marks the page when a picture did not load, for the reader and for tests.
constexpr std::string_view PageScript
    = "<script>window.addEventListener('load',function(){var all=document.images,n=0;"
      "for(var i=0;i<all.length;++i){if(all[i].complete&&all[i].naturalWidth>0)++n;"
      "else all[i].classList.add('missing');}"
      "document.body.setAttribute('data-images-loaded',n+' of '+all.length);});</script>\n";

// WriteForm and WriteLanguage write the classes languages, fits and problems, and PageScript sets
// missing, so renaming one here means renaming it there.
constexpr std::string_view PageStyle
    = "<style>body{font-family:sans-serif;margin:1.5em;background:#fafafa;color:#222}"
      "h2{border-bottom:1px solid #ccc}.languages{display:flex;flex-wrap:wrap;gap:1.5em}"
      "figure{margin:0;background:#fff;padding:.6em;border:1px solid #ddd}"
      "figcaption{font-weight:bold;margin:.3em 0}.fits{color:#2a7a2a}.problems{color:#b00}"
      "li{font-family:monospace;font-size:90%}img.missing{outline:3px dashed red}"
      "pre{background:#fff;border:1px solid #ddd;padding:.5em}</style>\n";

// Writes one figure from a layout already made: the findings supply both the red outlines in the
// picture and the list below it, so the two agree.
void WriteLanguage(const TLanguageDrawing& d, const TFormDrawing& drawing, double scale, std::ostream& page)
{
    xktrender::TPaintOptions paint;
    paint.Scale = scale;
    // The outlines must be gathered before PaintPng, which draws them into the picture.
    for (const TFitFinding& f : d.Findings)
        paint.Outlines.push_back(f.Problem.Outline);
    const xktrender::TPictureGeometry g = xktrender::GeometryOf(d.Layout);
    const std::string png = xktrender::PaintPng(d.Layout, drawing.Measure(), paint);
    // The size in the tag is the form's size times the scale with the fraction cut off: a width of
    // 301 at scale 1.5 gives 451.
    page << "<figure><figcaption>" << Html(LanguageLabel(d.Language)) << "</figcaption>\n"
         << "<img alt=\"" << Html(drawing.FormName() + " in " + LanguageLabel(d.Language)) << "\" width=\""
         << int(g.Width * scale) << "\" height=\"" << int(g.Height * scale)
         << "\" src=\"data:image/png;base64," << Base64(png) << "\">\n";
    if (d.Findings.empty()) {
        page << "<p class=\"fits\">every text fits</p>";
    } else {
        page << "<p class=\"problems\">" << d.Findings.size() << " text(s) do not fit</p><ul>\n";
        for (const TFitFinding& f : d.Findings)
            page << "<li>" << Html(FitLine(f)) << "</li>\n";
        page << "</ul>";
    }
    page << "</figure>\n";
}

void WriteForm(const TFormDrawing& drawing, const TFormsOfFile& forms, double scale, std::ostream& page)
{
    page << "<section><h2>" << Html(drawing.FormName()) << " <small>(" << Html(drawing.FormFileName())
         << ")</small></h2>\n";
    // Looks for the form's section by name as INI names compare; reaching Count() means that there
    // is none.
    std::size_t form = 0;
    while (form < forms.Count() && !SameIniName(forms.Name(form), drawing.FormName()))
        ++form;
    // A form without a section gets its heading and this note, but no pictures. The section tag is
    // closed here because the return skips the closing at the end.
    if (form == forms.Count()) {
        page << "<p>The language file has no section for this form.</p></section>\n";
        return;
    }
    // PrintCoverage writes plain text, so it goes to a stream of its own and is escaped before it
    // joins the page; the pre element keeps its line breaks.
    std::ostringstream coverage;
    PrintCoverage(forms.Read(form), coverage);
    page << "<pre class=\"coverage\">" << Html(coverage.str()) << "</pre>\n<div class=\"languages\">\n";
    for (const TLanguageDrawing& d : DrawLanguages(drawing))
        WriteLanguage(d, drawing, scale, page);
    page << "</div></section>\n";
}

// The report draws forms; what a check says about the text is not its business.
class TIgnoredFindings final : public TTextFindings {
public:
    void InvalidUtf8(TTextPlace) override { }
    void DuplicateSection(TTextPlace, std::string_view, int) override { }
    void DuplicateKey(TTextPlace, std::string_view, std::string_view, int) override { }
    void EntryBeforeFirstSection(TTextPlace, std::string_view) override { }
};

} // namespace

int RunReportCommand(const TArgs& args, std::ostream& out, std::ostream& err)
{
    return RunCommand(args, ReportHelp, out, err, [&](const TCommandLine& line) {
        // The first operand is the language file and the rest are forms, hence at least two; the
        // greatest std::size_t stands for no upper limit.
        line.ExpectOperands(2, std::size_t(-1), "the language FILE and one FORM or more");
        const std::string output = line.Required("--output");
        const double scale = ScaleOption(line);
        TDrawOptions options = DrawOptionsOf(line);
        const std::string& fileName = line.Operands()[0];
        // Makes the drawings use the same language file that the coverage is counted from.
        options.LangFile = fileName;
        TIgnoredFindings ignored;
        TCheckedFile langFile(LangFileOperandPath(fileName), fileName, ignored);
        const TFormsOfFile forms(langFile);
        // Every form is read before anything is drawn, so that a bad one stops early.
        std::vector<std::unique_ptr<TFormDrawing>> drawings;
        // Starts at 1 to pass over the language file. Sections follow the order of the operands,
        // and a form named twice appears twice.
        for (std::size_t i = 1; i < line.Operands().size(); ++i)
            drawings.push_back(std::make_unique<TFormDrawing>(line.Operands()[i], options));
        // The whole page, pictures included, is gathered in memory, and the output is touched only
        // by ReplaceFile at the end, so an exception on the way leaves an earlier report in place.
        std::ostringstream page;
        page << "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n<title>" << Html(fileName)
             << ": forms in every language</title>\n"
             << PageStyle << PageScript << "</head><body>\n<h1>" << Html(fileName) << "</h1>\n";
        for (const auto& drawing : drawings)
            WriteForm(*drawing, forms, scale, page);
        page << "</body></html>\n";
        vcl::ReplaceFile(output, page.str());
        return 0;
    });
}

} // namespace xktcli
