// The drawing commands of the tool: render, check --fit and report, the
// report opened in a real browser.
#include <gtest/gtest.h>

#include <cairo.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "RenderSupport.h"
#include "TestSupport.h"
#include "cli/Commands.h"

namespace {

namespace fs = std::filesystem;
using xkttest::ReadFile;
using xkttest::TTempDir;

// Tests work on copies of these fixtures made by TFitFixture, so a command that rewrites its input
// cannot spoil them for the next test.
const std::string RenderData = std::string(XKT_TEST_DATA) + "/render";

struct TRun {
    // Starts at a value that none of the tests expects; they look for 0, 1 and 2.
    int Exit = -1;
    std::string Out;
    std::string Err;
};

// Runs the tool inside the test process with string streams in place of the console, so the exit
// code and both outputs can be compared directly.
TRun RunXktlang(const xktcli::TArgs& args)
{
    std::ostringstream out, err;
    const int exit = xktcli::RunTool(args, out, err);
    return { exit, out.str(), err.str() };
}

// The fixture copied into a fresh folder.
struct TFitFixture {
    // Must stay the first member: the initialisers of Form and Lang call Dir.File, and members are
    // initialised in the order they are declared.
    TTempDir Dir;
    std::string Form = Dir.File("FitForm.dfm");
    std::string Lang = Dir.File("fit.ini");

    // copy_file without an error_code throws on failure, so a missing fixture stops the test here
    // instead of showing up later as a strange tool error.
    TFitFixture()
    {
        fs::copy_file(RenderData + "/FitForm.dfm", Form);
        fs::copy_file(RenderData + "/fit.ini", Lang);
    }
};

// Width and height from a PNG's header.
std::pair<int, int> PngSize(const std::string& png)
{
    // Reads four bytes, highest first. The casts to unsigned char matter where char is signed: a
    // byte from 0x80 up would turn negative and set all the higher bits. Bytes 00 00 02 D0 give 2
    // * 256 + 208 = 720.
    auto be32 = [&](std::size_t at) {
        return int(static_cast<unsigned char>(png[at])) << 24
            | int(static_cast<unsigned char>(png[at + 1])) << 16
            | int(static_cast<unsigned char>(png[at + 2])) << 8
            | int(static_cast<unsigned char>(png[at + 3]));
    };
    // The width starts at byte 16, after the 8-byte signature and the length and type of the first
    // chunk; the height takes bytes 20 to 23, which the size test keeps in range. Anything else
    // gives 0 x 0, which no expected size equals.
    return png.size() > 24 && png.compare(1, 3, "PNG") == 0 ? std::pair(be32(16), be32(20)) : std::pair(0, 0);
}

TEST(RenderCommandTest, DrawsPngAndSvgAndLeavesTheLanguageFileAsItIs)
{
    TFitFixture f;
    const std::string before = ReadFile(f.Lang);
    const TRun png = RunXktlang({ "render", f.Form, "--lang", f.Lang, "--language", "German", "--scale", "2",
        "-o", f.Dir.File("de.png") });
    // Asserted rather than expected, because the next check reads the file this run had to write.
    ASSERT_EQ(png.Exit, 0) << png.Err;
    // 360 x 220 client area in the frame and caption bar, twice.
    EXPECT_EQ(PngSize(ReadFile(f.Dir.File("de.png"))),
        std::pair(2 * (360 + 2 * xktrender::FrameWidth),
            2 * (220 + 2 * xktrender::FrameWidth + xktrender::CaptionBarHeight)));
    const TRun svg = RunXktlang(
        { "render", f.Form, "--lang", f.Lang, "--language", "English", "-o", f.Dir.File("en.svg") });
    ASSERT_EQ(svg.Exit, 0) << svg.Err;
    EXPECT_NE(ReadFile(f.Dir.File("en.svg")).find("<svg"), std::string::npos);
    // The switch deletes Gone.C as the application would, but in a copy.
    EXPECT_EQ(ReadFile(f.Lang), before);
    // No language file this time: the form is drawn with the texts it holds itself.
    const TRun asRead = RunXktlang({ "render", f.Form, "-o", f.Dir.File("form.png") });
    EXPECT_EQ(asRead.Exit, 0) << asRead.Err;
    EXPECT_TRUE(fs::exists(f.Dir.File("form.png")));
}

// Wrong usage gives exit code 2, apart from the 1 that check returns when it finds texts that do
// not fit.
TEST(RenderCommandTest, RefusesWhatItCannotDo)
{
    TFitFixture f;
    struct TCase {
        std::vector<std::string> Args;
        std::string Message;
    };
    const TCase cases[] = {
        { { "render", f.Form }, "option --output is required" },
        { { "render", f.Form, "-o", f.Dir.File("x.gif") }, "the picture must be a .png or .svg file" },
        { { "render", f.Form, "--scale", "0", "-o", f.Dir.File("x.png") },
            "a number from 0.25 to 8 expected" },
        { { "render", f.Form, "--codepage", "cyrillic", "-o", f.Dir.File("x.png") },
            "a Windows code page number" },
        { { "render", f.Form, "--language", "German", "-o", f.Dir.File("x.png") }, "give --lang FILE" },
        { { "check", f.Lang, "--fit" }, "--fit needs the FORM files" },
        { { "check", f.Lang, f.Form, "--json" }, "--json goes with --fit" },
        { { "report", f.Lang, f.Form }, "option --output is required" },
    };
    for (const TCase& c : cases) {
        const TRun run = RunXktlang(c.Args);
        EXPECT_EQ(run.Exit, 2) << c.Args.back();
        EXPECT_NE(run.Err.find(c.Message), std::string::npos) << run.Err;
        // The fixture is shared by the rows, so a picture left behind by one refused command would
        // also fail the rows after it.
        EXPECT_FALSE(fs::exists(f.Dir.File("x.png")));
    }
}

// Builds the expected message from a width measured at run time, so it follows the installed font.
// For a 100 px text in a 67 px room the excess is 33 px, and 100 * 33 / 67 rounds to +49%.
std::string Overflow(const std::string& text, int room)
{
    const int width
        = xkttest::Measure().Measure(xkttest::DialogFont, xktrender::StripAccelerators(text).Text).Width;
    return "text " + std::to_string(width) + " px wide, control " + std::to_string(room) + " px (+"
        + std::to_string(std::lround(100.0 * (width - room) / room)) + "%)";
}

TEST(RenderCommandTest, CheckFitNamesEachTextThatDoesNotFitAtItsEntry)
{
    TFitFixture f;
    const TRun run = RunXktlang({ "check", f.Lang, f.Form, "--fit" });
    EXPECT_EQ(run.Exit, 1) << run.Err;
    // The whole output is compared, so order and count matter too. The line numbers belong to
    // fit.ini and the rooms to the controls in FitForm.dfm: a line added above an entry, or a
    // resized control, means new numbers here.
    const std::string expected = f.Lang
        + ":15:1: German: OkButton.C: " + Overflow("&Übernehmen und schließen", 67) + "\n" + f.Lang
        + ":16:1: German: ShowBox.C: " + Overflow("Beim Programmstart &anzeigen", 103) + "\n" + f.Lang
        + ":18:1: German: R1.C: " + Overflow("Alle Dateien ersetzen", 83) + "\n" + f.Lang
        + ":21:1: German: Status.0.T: " + Overflow("Bereit zum Arbeiten", 54) + "\n4 text(s) do not fit\n";
    EXPECT_EQ(run.Out, expected);

    const TRun json = RunXktlang({ "check", f.Lang, f.Form, "--fit", "--json" });
    EXPECT_EQ(json.Exit, 1);
    // Stops at "text " because the measured width comes next.
    EXPECT_NE(json.Out.find("{\"file\": \"" + f.Lang
                  + "\", \"line\": 15, \"language\": \"German\", \"component\": "
                    "\"OkButton\", \"key\": \"OkButton.C\", \"message\": \"text "),
        std::string::npos)
        << json.Out;
}

TEST(RenderCommandTest, CheckFitPassesWhenEveryTextFits)
{
    TFitFixture f;
    std::string english = ReadFile(f.Lang);
    // Drops everything from the German section on. The heading has to exist: with npos, resize
    // would throw.
    english.resize(english.find("[German.FitForm]"));
    xkttest::WriteFile(f.Lang, english);
    const TRun run = RunXktlang({ "check", f.Lang, f.Form, "--fit", "--json" });
    EXPECT_EQ(run.Exit, 0) << run.Out << run.Err;
    // Even without problems the JSON output is a complete document.
    EXPECT_EQ(run.Out, "{\"problems\": []}\n");
}

// Headless Chromium, as Debian ships it; its profile in `profile`.
std::string Chromium(const fs::path& profile, const std::string& flags)
{
    // Only builds the command; callers add redirections and run it through the shell, hence the
    // quotes around the profile path.
    std::string command = "/usr/bin/chromium --headless --disable-gpu --disable-quic --no-first-run "
                          "--disable-background-networking --disable-component-update --disable-sync "
                          "--user-data-dir='"
        + profile.string() + "' ";
#if !defined(_WIN32)
    // Chromium will not start as root with its sandbox on.
    if (::geteuid() == 0)
        command += "--no-sandbox ";
#endif
    return command + flags;
}

TEST(RenderCommandTest, ReportLooksRightInARealBrowser)
{
    if (!fs::exists("/usr/bin/chromium"))
        GTEST_SKIP() << "no /usr/bin/chromium (Debian package chromium)";
    TFitFixture f;
    const std::string page = f.Dir.File("report.html");
    const TRun run = RunXktlang({ "report", f.Lang, f.Form, "-o", page });
    ASSERT_EQ(run.Exit, 0) << run.Err;
    const std::string html = ReadFile(page);
    EXPECT_NE(html.find("4 text(s) do not fit"), std::string::npos);
    // The report covers a language with overflows and one without, so both phrases must appear.
    EXPECT_NE(html.find("every text fits"), std::string::npos);
    EXPECT_EQ(html.find("src=\"http"), std::string::npos) << "the page must be self-contained";

    const std::string url = "'file://" + page + "'";
    const std::string dom = f.Dir.File("dom.html");
    // --dump-dom prints the document as it stands after loading, so the image count below comes
    // from the browser's copy and not from report.html.
    ASSERT_EQ(
        std::system(
            (Chromium(f.Dir.Path / "p1", "--dump-dom " + url) + " > '" + dom + "' 2>/dev/null").c_str()),
        0);
    EXPECT_NE(ReadFile(dom).find("data-images-loaded=\"2 of 2\""), std::string::npos)
        << ReadFile(dom).substr(0, 300);

    const std::string shot = f.Dir.File("shot.png");
    // A second profile folder keeps this run independent of the first. The window width is checked
    // against the picture below.
    ASSERT_EQ(
        std::system((Chromium(f.Dir.Path / "p2", "--window-size=1280,900 --screenshot='" + shot + "' " + url)
            + " > /dev/null 2>&1")
                        .c_str()),
        0);
    // On failure cairo returns a surface in an error state, not null, so the status has to be
    // asked before the pixels are read.
    cairo_surface_t* image = cairo_image_surface_create_from_png(shot.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    const int width = cairo_image_surface_get_width(image);
    const int height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    long inked = 0, captionBar = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A cairo pixel is a 32-bit word in native byte order with red, green and blue in the
            // low 24 bits. Rows are stride bytes apart, which need not be 4 * width.
            const std::uint32_t p = *reinterpret_cast<const std::uint32_t*>(data + y * stride + 4 * x);
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Each comparison adds 0 or 1; a pixel counts as inked when at least one channel is
            // clearly below white.
            inked += r < 0xE0 || g < 0xE0 || b < 0xE0;
            // The forms' caption bars: dark blue, drawn only inside the pictures.
            captionBar += b > 0x60 && r < 0x30 && g < 0x50;
        }
    // The pixel data belongs to the surface, so this must come after the loop.
    cairo_surface_destroy(image);
    EXPECT_EQ(width, 1280);
    // One pixel in fifty: a 1280 x 900 picture needs more than 23040 inked ones.
    EXPECT_GT(inked, long(width) * height / 50) << "the page looks blank";
    EXPECT_GT(captionBar, 500) << "the pictures do not show";
}

} // namespace
