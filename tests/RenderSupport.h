// Helpers of the drawing tests: a form file laid out with the shipped
// fonts, and its controls by name.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "render/FormLayout.h"
#include "vcl/FormFiles.h"

namespace xktrender {

inline std::ostream& operator<<(std::ostream& out, const TRect& r)
{
    return out << "(" << r.Left << ", " << r.Top << ", " << r.Width << " x " << r.Height << ")";
}

} // namespace xktrender

namespace xkttest {

// The measure of every drawing test: making one loads the fonts.
inline const xktrender::TTextMeasure& Measure()
{
    static const xktrender::TTextMeasure measure;
    return measure;
}

// The platform's default font: MS Sans Serif, 8 points.
inline const xktrender::TFontSpec DialogFont {};

struct TLaidForm {
    std::unique_ptr<vcl::TFormFile> File;
    xktrender::TFormLayout Layout;

    const xktrender::TLaidControl& Control(const std::string& name) const
    {
        for (const xktrender::TLaidControl& c : Layout.Controls)
            if (c.Name == name)
                return c;
        throw std::runtime_error("no laid-out control " + name);
    }
    bool Has(const std::string& name) const
    {
        for (const xktrender::TLaidControl& c : Layout.Controls)
            if (c.Name == name)
                return true;
        return false;
    }
};

inline TLaidForm LayOutText(const std::string& dfm)
{
    TLaidForm form;
    form.File = vcl::TFormFile::Parse(dfm, "test.dfm");
    const xktrender::TLayoutProps props(*form.File);
    form.Layout = xktrender::LayOutForm(props, Measure(), [](const std::string& text, int) { return text; });
    return form;
}

} // namespace xkttest
