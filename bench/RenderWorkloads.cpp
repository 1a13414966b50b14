// The drawing library's workload: the form drawn and its fit checked in
// every language.
#include <memory>

#include "Usage.h"
#include "Workloads.h"
#include "component/XKTLang.h"
#include "render/FitCheck.h"
#include "render/FormPainter.h"
#include "vcl/FormFiles.h"

namespace xktbench {

// For each language: the form file read, the language applied by its
// TXKTLang, the form laid out, every text's fit measured and the picture
// painted.
void BM_Render(benchmark::State& state, const TSizeFiles* files)
{
    const xktrender::TTextMeasure measure;
    auto asIs = [](const std::string& text, int) { return text; };
    std::size_t controls = 0;
    TUsageMeter meter;
    meter.Start();
    for (auto _ : state) {
        for (int l = 0; l < files->Shape.Languages; ++l) {
            std::unique_ptr<vcl::TFormFile> form = vcl::TFormFile::Load(files->FormPath);
            auto* lang = dynamic_cast<XKTLang::TXKTLang*>(form->Root()->FindComponent("XKTLang1"));
            lang->SetLngFile(files->LangPath);
            lang->SetActiveLanguage(LanguageName(l));
            const xktrender::TFormLayout layout
                = xktrender::LayOutForm(xktrender::TLayoutProps(*form), measure, asIs);
            benchmark::DoNotOptimize(xktrender::CheckFit(layout, measure));
            benchmark::DoNotOptimize(xktrender::PaintPixels(layout, measure, {}));
            controls = layout.Controls.size();
        }
    }
    meter.Report(state);
    if (controls != static_cast<std::size_t>(files->Shape.Components))
        state.SkipWithError("the form was not laid out with every component");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * files->LangBytes));
}

} // namespace xktbench
