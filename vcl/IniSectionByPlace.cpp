// A changed section written from the places of its edits, where its index
// tells each edit's only line: the text between them is copied as it stands.
#include "IniSection.h"

#include <algorithm>

namespace vcl {

// Where each key has at most one entry in the text, the index knows the
// only line an edit of it touches: no other line needs to be looked at.
bool TSectionBody::EditsFoundByPlace() const
{
    return FIndexed && !FRepeatedKeys && !FChanges->AllGone;
}

// The lines the edits touch and those the added entries follow, in text
// order; the text between them is written as it stands.
void TSectionBody::WriteEditsByPlace(TIniWriter& out) const
{
    struct TTouched {
        std::size_t Line;
        const TKeyEdit* Edit; // null for a line that only has entries added after it
    };
    std::vector<TTouched> touched;
    touched.reserve(FChanges->Edits.size() + FChanges->AddedAt.size());
    for (const TKeyEdit& edit : FChanges->Edits) {
        if (edit.ReplacedAt != NoIniPos)
            touched.push_back({ edit.ReplacedAt, &edit });
        else if (edit.FileGone)
            if (std::optional<std::size_t> line
                = edit.FileEntry != NoIniPos ? edit.FileEntry : FirstInText({ edit.Key, edit.Hash }))
                touched.push_back({ *line, &edit });
    }
    for (const auto& [line, added] : FChanges->AddedAt)
        if (line != NoIniPos && !added.empty())
            touched.push_back({ line, nullptr });
    std::sort(touched.begin(), touched.end(), [](const TTouched& a, const TTouched& b) {
        return a.Line != b.Line ? a.Line < b.Line : a.Edit != nullptr && b.Edit == nullptr;
    });
    auto writeAdded = [&](std::size_t line) {
        if (const std::vector<TAdded*>* there = AddedAt(line))
            for (const TAdded* added : *there)
                if (!added->Gone)
                    out.Line(added->Text, LineBreakText(added->Break));
    };
    writeAdded(NoIniPos);
    const TLineBreaks breaks(FText);
    std::size_t copied = 0; // the text before it is written
    for (std::size_t i = 0; i < touched.size(); ++i) {
        const TTouched& at = touched[i];
        if (i > 0 && touched[i - 1].Line == at.Line)
            continue; // an edited line that entries also follow
        const std::size_t end = IniLineEnd(FText, at.Line);
        const std::size_t next = breaks.NextLineStart(end);
        if (!at.Edit) {
            out.Raw(FText.substr(copied, next - copied));
        } else {
            out.Raw(FText.substr(copied, at.Line - copied));
            if (at.Edit->ReplacedAt == at.Line)
                out.Line(at.Edit->Text, LineBreakText(breaks.BreakAt(end)));
        }
        copied = next;
        writeAdded(at.Line);
    }
    out.Raw(FText.substr(copied));
}

} // namespace vcl
