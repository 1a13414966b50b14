/*
 * Joins the form readers and writers behind TFormFile. Parse moves the bytes into a TImpl, picks
 * the binary or text reader, then indexes the objects read by component address. The nodes hold
 * offsets into Text, so Text has to stay as it was read: the value queries read a property again
 * at its offsets, and Write renders the changes over the same bytes. Both formats pass through
 * Changes, which hands the objects to a writer in file order; a binary form also needs its
 * resource size updated afterwards.
 */
#include "FormFiles.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <system_error>
#include <utility>
#include <vector>

#include "FormBinaryReader.h"
#include "FormBinaryWriter.h"
#include "FormLexer.h"
#include "FormReader.h"
#include "FormWriter.h"
#include "SysFiles.h"

namespace vcl {

namespace {

std::string LocatedMessage(const std::string& fileName, int line, int column, const std::string& text)
{
    if (line <= 0)
        return fileName + ": " + text;
    return fileName + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + text;
}

} // namespace

EFormFileError EFormFileError::AtOffset(std::string fileName, std::size_t offset, std::string text)
{
    // The constructor receives the text with its byte prefix so that the message carries it; FText
    // is then replaced by the bare text, because Text() promises no location. The move must stay
    // after this line, which still reads `text`.
    EFormFileError error(std::move(fileName), 0, 0, "byte " + std::to_string(offset) + ": " + text);
    error.FOffset = offset;
    error.FText = std::move(text);
    return error;
}

// The base is initialised before the members, so LocatedMessage still sees both strings before
// they are moved from.
EFormFileError::EFormFileError(std::string fileName, int line, int column, std::string text)
    : Exception(LocatedMessage(fileName, line, column, text))
    , FFileName(std::move(fileName))
    , FLine(line)
    , FColumn(column)
    , FText(std::move(text))
{
}

namespace {

// std::less orders pointers to unrelated objects, which the built-in < does not guarantee. The
// sort in Parse and the search in NodeOf must share this order.
bool ComesBefore(const std::pair<const TComponent*, std::size_t>& entry, const TComponent* component)
{
    return std::less<const TComponent*>()(entry.first, component);
}

} // namespace

// NodeIndex holds positions in Form.Objects, and the nodes there hold offsets into Text, so
// neither may be reordered or edited once Parse has filled them.
struct TFormFile::TImpl {
    std::string FileName;
    std::string Text;
    TFormFormat Format = TFormFormat::Text;
    formfile::TBinaryLayout Binary;
    // Each component's place in Form.Objects, sorted by the component's address.
    std::vector<std::pair<const TComponent*, std::size_t>> NodeIndex;
    mutable std::vector<std::size_t> LineStarts; // made by the first FileValue
    formfile::TReadForm Form;

    const formfile::TObjectNode* NodeOf(const TComponent& component) const
    {
        // For a component that is not from the file, the search stops at the next higher address
        // or at the end, hence the check for equality below.
        auto it = std::lower_bound(NodeIndex.begin(), NodeIndex.end(), &component, ComesBefore);
        return it == NodeIndex.end() || it->first != &component ? nullptr : &Form.Objects[it->second];
    }
    int LineOf(std::size_t offset) const;
    TFormValue ValueOf(const formfile::TPropNode& prop) const;
};

int TFormFile::TImpl::LineOf(std::size_t offset) const
{
    if (LineStarts.empty()) {
        LineStarts.push_back(0);
        for (std::size_t i = 0; i < Text.size();)
            if (std::size_t n = formfile::LineBreakAt(Text, i)) {
                i += n;
                LineStarts.push_back(i);
            } else {
                ++i;
            }
    }
    return int(std::upper_bound(LineStarts.begin(), LineStarts.end(), offset) - LineStarts.begin());
}

TFormValue TFormFile::TImpl::ValueOf(const formfile::TPropNode& prop) const
{
    // The file was read whole before, so this value reads again without fault.
    formfile::TReadForm unused;
    // The readers demand a form to fill, so they get a throwaway one. A line number is worked out
    // for text alone.
    if (Format == TFormFormat::Binary)
        return formfile::TBinaryFormReader(Text, FileName, unused, {}).ReadFileValue(prop);
    TFormValue value = formfile::TFormReader(Text, FileName, unused, {}).ReadFileValue(prop);
    value.Line = LineOf(prop.NameBegin);
    return value;
}

TFormFile::TFormFile(std::unique_ptr<TImpl> impl)
    : FImpl(std::move(impl))
{
}

// Defined here because destroying the unique_ptr needs the complete TImpl, which the header only
// declares.
TFormFile::~TFormFile() = default;

std::unique_ptr<TFormFile> TFormFile::Parse(
    std::string text, std::string fileName, const TFormReadOptions& options)
{
    auto impl = std::make_unique<TImpl>();
    // Both strings move into the heap-allocated TImpl before reading, so the reader works on the
    // very bytes that are kept, and their address survives handing `impl` to the TFormFile. When a
    // reader throws, `impl` frees what was read so far.
    impl->FileName = std::move(fileName);
    impl->Text = std::move(text);
    if (formfile::IsBinaryForm(impl->Text)) {
        impl->Format = TFormFormat::Binary;
        impl->Binary = formfile::TBinaryFormReader(impl->Text, impl->FileName, impl->Form, options).Read();
    } else {
        formfile::TFormReader(impl->Text, impl->FileName, impl->Form, options).Read();
    }
    impl->NodeIndex.reserve(impl->Form.Objects.size());
    for (std::size_t i = 0; i < impl->Form.Objects.size(); ++i)
        impl->NodeIndex.emplace_back(impl->Form.Objects[i].Component, i);
    // Objects come in file order, which says nothing about addresses; NodeOf's binary search needs
    // them sorted.
    std::sort(impl->NodeIndex.begin(), impl->NodeIndex.end(),
        [](const auto& a, const auto& b) { return ComesBefore(a, b.first); });
    // std::make_unique cannot reach the private constructor.
    return std::unique_ptr<TFormFile>(new TFormFile(std::move(impl)));
}

// In one read of the size the file has: a device or a pipe, which has none,
// is refused.
std::string ReadFormFile(const std::string& path)
{
    try {
        std::unique_ptr<TReadFile> file = TReadFile::Open(path);
        if (!file)
            throw EFormFileError(path, 0, 0, "cannot open the file");
        std::string text(static_cast<std::size_t>(file->Stamp().Size), '\0');
        // Cuts the buffer to the bytes really read, so a short read leaves no trailing zeros in
        // the text.
        text.resize(file->ReadAt(0, text.data(), text.size()));
        return text;
    } catch (const EInOutError& e) {
        throw EFormFileError(path, 0, 0, "cannot read the file: " + e.Reason());
    }
}

std::unique_ptr<TFormFile> TFormFile::Load(const std::string& path, const TFormReadOptions& options)
{
    return Parse(ReadFormFile(path), path, options);
}

const std::string& TFormFile::FileName() const
{
    return FImpl->FileName;
}

const std::string& TFormFile::Text() const
{
    return FImpl->Text;
}

TFormFormat TFormFile::Format() const
{
    return FImpl->Format;
}

TComponent* TFormFile::Root() const
{
    return FImpl->Form.Root.get();
}

const std::vector<TComponent*>& TFormFile::FileComponents() const
{
    return FImpl->Form.Components;
}

bool TFormFile::IsFromFile(const TComponent* component) const
{
    // The null test must come first, since NodeOf takes a reference.
    return component && FImpl->NodeOf(*component);
}

TComponent* TFormFile::FileParent(const TComponent& component) const
{
    const formfile::TObjectNode* node = FImpl->NodeOf(component);
    return node ? node->Enclosing : nullptr;
}

std::optional<TFormValue> TFormFile::FileValue(const TComponent& component, std::string_view path) const
{
    const formfile::TObjectNode* node = FImpl->NodeOf(component);
    const formfile::TPropNode* prop = node ? formfile::FindPropNode(*node, path) : nullptr;
    return prop ? std::optional(FImpl->ValueOf(*prop)) : std::nullopt;
}

std::optional<TFormValue> TFormFile::FileItemValue(
    const TComponent& component, std::string_view collection, int item, std::string_view path) const
{
    const formfile::TObjectNode* node = FImpl->NodeOf(component);
    const formfile::TPropNode* items = node ? formfile::FindPropNode(*node, collection) : nullptr;
    // A property that is not a collection has no items, so it yields nullopt for every index.
    if (!items || item < 0 || std::size_t(item) >= items->Items.size())
        return std::nullopt;
    const formfile::TPropNode* prop = formfile::FindPropNode(items->Items[std::size_t(item)], path);
    return prop ? std::optional(FImpl->ValueOf(*prop)) : std::nullopt;
}

std::string TFormFile::Write() const
{
    if (FImpl->Format == TFormFormat::Text)
        return TextChanges().Render(FImpl->Text);
    // The writer is given the syntax by reference, so `syntax` must live until Render is done.
    const std::unique_ptr<formfile::TFormSyntax> syntax = formfile::MakeBinarySyntax(FImpl->Text);
    std::string data = Changes(*syntax, {}).Render(FImpl->Text);
    // The size is known only once all changes are rendered, so this has to come last.
    formfile::UpdateResourceSize(data, FImpl->Binary);
    return data;
}

void TFormFile::Write(TByteSink& out) const
{
    // Text is rendered straight into the sink. A binary form is built whole first, because its
    // resource size is updated after rendering.
    if (FImpl->Format == TFormFormat::Text)
        TextChanges().Render(FImpl->Text, out);
    else
        out.Write(Write());
}

formfile::TFormWriter TFormFile::Changes(const formfile::TFormSyntax& syntax, std::string lineBreak) const
{
    formfile::TFormWriter writer(FImpl->FileName, std::move(lineBreak), syntax);
    for (const formfile::TObjectNode& node : FImpl->Form.Objects)
        writer.WriteObject(node);
    return writer;
}

formfile::TFormWriter TFormFile::TextChanges() const
{
    // Lines the writer adds get the first line break found in the file, or CR LF where it has
    // none.
    return Changes(formfile::TextSyntax(), formfile::FileLineBreak(FImpl->Text));
}

void TFormFile::SaveToFile(const std::string& path) const
{
    try {
        // Only file errors are translated below; an EFormFileError from Write, such as for an
        // overlong string, is not caught here.
        ReplaceFile(path, [this](TByteSink& out) { Write(out); });
    } catch (const EInOutError& e) {
        throw EFormFileError(path, 0, 0, "cannot replace the file: " + e.Reason());
    }
}

} // namespace vcl
