/*
 * Units become XLIFF text and XLIFF text becomes units, both through pugixml. For writing, small
 * skeleton documents are printed with a placeholder element and cut at it, which gives the text
 * around the units; TXliffWriter sends out these pieces and each unit between them, building a
 * tree for one unit at a time. It needs StartForm before a form's Add calls and Finish at the end,
 * and FormatXliff drives it that way. For reading, the whole document is parsed and TXliffReader
 * walks its files, groups and units, raising errors that carry a line number.
 */
#include "XliffFormat.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
#include <tuple>
#include <unordered_set>

#include <pugixml.hpp>

#include "ExchangeErrors.h"
#include "vcl/IniFiles.h"

namespace exchange {

namespace {

constexpr const char* XliffNamespace = "urn:oasis:names:tc:xliff:document:1.2";
constexpr std::string_view XliffVersion = "1.2";
// The states a unit can be imported in; every other one asks for work.
constexpr std::string_view DoneStates[] = { "translated", "signed-off", "final" };

// XML 1.0 carries tab, LF, CR and the characters from U+0020 on.
bool XmlCarries(std::string_view text)
{
    return std::none_of(text.begin(), text.end(), [](char c) {
        // Where char is signed, the bytes of multi-byte UTF-8 characters are negative and would
        // pass for control characters without this cast.
        const auto byte = static_cast<unsigned char>(c);
        return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
    });
}

void RequireXmlText(std::string_view text, const std::string& what)
{
    RequireUtf8(text, what);
    if (!XmlCarries(text))
        throw EExchangeError(what + ": the text holds a control character, which XML cannot carry");
}

// Of these only "translated" is in DoneStates, so a new or stale unit comes back from ReadXliff
// with NeedsReview set.
std::string_view TargetState(const TUnit& unit)
{
    if (!unit.Translated())
        return "new";
    return unit.Stale ? "needs-review-translation" : "translated";
}

void AddUnit(pugi::xml_node body, const TUnit& unit)
{
    // Done before a node is made. It also refuses NUL bytes, so c_str() below hands over the
    // context, source and translation whole.
    RequireXliffText(unit);
    pugi::xml_node node = body.append_child("trans-unit");
    node.append_attribute("id") = unit.Context.c_str();
    // Tells other tools to keep leading, trailing and repeated blanks, which belong to the text.
    node.append_attribute("xml:space") = "preserve";
    if (unit.Translated() && !unit.Stale)
        node.append_attribute("approved") = "yes";
    node.append_child("source").text() = unit.Source.c_str();
    pugi::xml_node target = node.append_child("target");
    target.append_attribute("state") = std::string(TargetState(unit)).c_str();
    // Without a translation the <target> is still there but empty, so it reads back as an empty
    // Translation, not an absent one.
    if (unit.Translation)
        target.text() = unit.Translation->c_str();
    node.append_child("note").text() = UnitNote(unit).c_str();
}

int LineAt(std::string_view bytes, std::ptrdiff_t offset)
{
    const std::size_t end
        = std::min(bytes.size(), static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)));
    return 1
        + static_cast<int>(std::count(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
}

class TXliffReader {
public:
    TXliffReader(std::string_view bytes, const std::string& fileName)
        : FBytes(bytes)
    {
        FFile.FileName = fileName;
    }

    TExchangeFile Read()
    {
        // parse_ws_pcdata_single keeps blanks that are an element's only content, so a <source> of
        // one space stays one space, while indentation between elements is dropped. pugixml parses
        // a copy of its own, so FBytes stays unchanged for counting lines.
        const pugi::xml_parse_result parsed = FDocument.load_buffer(FBytes.data(), FBytes.size(),
            pugi::parse_default | pugi::parse_ws_pcdata_single, pugi::encoding_auto);
        if (!parsed)
            throw Error(parsed.offset, std::string("not well-formed XML: ") + parsed.description());
        const pugi::xml_node root = FDocument.document_element();
        if (std::string_view(root.name()) != "xliff")
            throw Error(root, "the root element is <" + std::string(root.name()) + ">, not <xliff>");
        if (std::string_view(root.attribute("version").value()) != XliffVersion)
            throw Error(root,
                "XLIFF version \"" + std::string(root.attribute("version").value())
                    + "\"; version 1.2 is read");
        for (pugi::xml_node file : root.children("file"))
            ReadFile(file);
        // The result is moved out, so a reader serves for one Read.
        return std::move(FFile);
    }

private:
    EExchangeError Error(std::ptrdiff_t offset, const std::string& text) const
    {
        return EExchangeError(FFile.FileName + ":" + std::to_string(LineAt(FBytes, offset)) + ": " + text);
    }
    EExchangeError Error(pugi::xml_node node, const std::string& text) const
    {
        return Error(node.offset_debug(), text);
    }

    void TakeLanguage(pugi::xml_node file, const char* attribute, std::string& language)
    {
        const pugi::xml_attribute given = file.attribute(attribute);
        if (!given)
            return;
        if (FLanguagesSeen && language != given.value())
            throw Error(file,
                std::string(attribute) + " \"" + given.value() + "\" differs from \"" + language
                    + "\" of an earlier <file>");
        language = given.value();
    }

    void ReadFile(pugi::xml_node file)
    {
        TakeLanguage(file, "source-language", FFile.SourceLanguage);
        TakeLanguage(file, "target-language", FFile.Language);
        FLanguagesSeen = true;
        ReadUnits(file.child("body"));
    }

    // Units stand in the body or in groups within it.
    void ReadUnits(pugi::xml_node parent)
    {
        for (pugi::xml_node node : parent.children()) {
            const std::string_view name = node.name();
            if (name == "group")
                ReadUnits(node);
            else if (name == "trans-unit")
                ReadUnit(node);
        }
    }

    std::string PlainText(pugi::xml_node element, const std::string& context) const
    {
        std::string text;
        // Text can come in several nodes, as CDATA sections stand apart: "a<![CDATA[b]]>c" is
        // joined to "abc". Comments are not kept by the parse options above, so they do not count
        // as markup here.
        for (pugi::xml_node child : element.children()) {
            if (child.type() != pugi::node_pcdata && child.type() != pugi::node_cdata)
                throw Error(child,
                    context + ": <" + std::string(child.name()) + "> inside <" + element.name()
                        + ">; the language file holds plain text only");
            text += child.value();
        }
        RequireUtf8(text, FFile.FileName + ": " + context);
        return text;
    }

    void ReadUnit(pugi::xml_node node)
    {
        TTranslatedUnit unit;
        unit.Context = node.attribute("id").value();
        unit.Line = LineAt(FBytes, node.offset_debug());
        if (unit.Context.empty())
            throw Error(node, "a <trans-unit> without id, which names its key in the language file");
        if (!FIds.insert(vcl::IniNameKey(unit.Context)).second)
            throw Error(node, "a second <trans-unit> with id " + unit.Context);
        const pugi::xml_node source = node.child("source");
        if (!source)
            throw Error(node, unit.Context + ": a <trans-unit> without <source>");
        unit.Source = PlainText(source, unit.Context);
        if (const pugi::xml_node target = node.child("target")) {
            unit.Translation = PlainText(target, unit.Context);
            const std::string_view state = target.attribute("state").value();
            // A <target> without a state counts as done. "final" leaves NeedsReview false, while
            // "needs-translation" or a state unknown here sets it.
            unit.NeedsReview = !state.empty()
                && std::find(std::begin(DoneStates), std::end(DoneStates), state) == std::end(DoneStates);
            unit.ReviewState = state;
        }
        FFile.Units.push_back(std::move(unit));
    }

    std::string_view FBytes;
    pugi::xml_document FDocument;
    TExchangeFile FFile;
    bool FLanguagesSeen = false;
    std::unordered_set<std::string> FIds; // IniNameKey(id)
};

} // namespace

void RequireXliffText(const TUnit& unit)
{
    RequireXmlText(unit.Context, unit.Context);
    RequireXmlText(unit.Source, unit.Context);
    RequireXmlText(unit.Translation.value_or(""), unit.Context);
}

namespace {

constexpr unsigned UnitDepth = 3; // xliff, file, body, trans-unit
constexpr const char* Indent = "  ";
constexpr const char* Placeholder = "placeholder";

class TTextWriter : public pugi::xml_writer {
public:
    void write(const void* data, std::size_t size) override
    {
        // pugixml may hand over one document in several calls, so the pieces are appended.
        Text.append(static_cast<const char*>(data), size);
    }
    std::string Text;
};

// Hands what pugixml prints on as it comes, holding none of it.
class TPassingWriter : public pugi::xml_writer {
public:
    explicit TPassingWriter(const std::function<void(std::string_view)>& write)
        : FWrite(write)
    {
    }
    void write(const void* data, std::size_t size) override
    {
        FWrite(std::string_view(static_cast<const char*>(data), size));
    }

private:
    // A reference, so the function must outlive this writer.
    const std::function<void(std::string_view)>& FWrite;
};

// The XLIFF document with its declaration and root; `file` adds a file of
// that form to it.
class TSkeleton {
public:
    TSkeleton(const std::string& sourceLanguage, const std::string& language)
        : FSourceLanguage(sourceLanguage)
        , FLanguage(language)
    {
        // Added before the root because an XML declaration has to come first. As the document has
        // its own, save does not add a default one.
        pugi::xml_node declaration = FDocument.append_child(pugi::node_declaration);
        declaration.append_attribute("version") = "1.0";
        declaration.append_attribute("encoding") = "UTF-8";
        FRoot = FDocument.append_child("xliff");
        FRoot.append_attribute("version") = std::string(XliffVersion).c_str();
        FRoot.append_attribute("xmlns") = XliffNamespace;
    }
    pugi::xml_node Root() const { return FRoot; }
    // The form's file, with its body.
    pugi::xml_node AddFile(const std::string& form)
    {
        pugi::xml_node file = FRoot.append_child("file");
        file.append_attribute("original") = form.c_str();
        file.append_attribute("source-language") = FSourceLanguage.c_str();
        file.append_attribute("target-language") = FLanguage.c_str();
        file.append_attribute("datatype") = "plaintext";
        return file.append_child("body");
    }
    std::string Printed() const
    {
        TTextWriter out;
        FDocument.save(out, Indent, pugi::format_default, pugi::encoding_utf8);
        return out.Text;
    }

private:
    // Held by reference, so a skeleton must not outlive the strings it was made with.
    const std::string& FSourceLanguage;
    const std::string& FLanguage;
    pugi::xml_document FDocument;
    pugi::xml_node FRoot;
};

// `printed` split at the line of the placeholder element printed at `depth`.
std::pair<std::string, std::string> AroundPlaceholder(const std::string& printed, unsigned depth)
{
    std::string line;
    for (unsigned i = 0; i < depth; ++i)
        line += Indent;
    line += std::string("<") + Placeholder + " />\n";
    // The whole line goes, with its indentation and line break, so the first part ends at the
    // start of a line and units can be set in as lines. At depth 1 the line is two blanks and the
    // element, and the second part starts with the root's end tag.
    const std::size_t at = printed.rfind(line);
    if (at == std::string::npos)
        throw EExchangeError("the XML library printed an XLIFF file's parts in an unexpected way");
    return { printed.substr(0, at), printed.substr(at + line.size()) };
}

// What `printed` holds between the root's opening and its closing.
std::string BetweenRoot(const std::string& printed, const std::string& opening, const std::string& closing)
{
    // The sizes are compared first so that opening and closing cannot overlap, which would make
    // the length below wrap round. When they fill `printed` exactly, the result is empty.
    if (printed.size() < opening.size() + closing.size() || !printed.starts_with(opening)
        || !printed.ends_with(closing))
        throw EExchangeError("the XML library printed an XLIFF file's parts in an unexpected way");
    return printed.substr(opening.size(), printed.size() - opening.size() - closing.size());
}

} // namespace

TXliffWriter::TXliffWriter(const std::string& sourceLanguage, const std::string& language,
    std::function<void(std::string_view)> write)
    : FSourceLanguage(sourceLanguage)
    , FLanguage(language)
    , FWrite(std::move(write))
{
    RequireXmlText(FSourceLanguage, "the source language's name");
    RequireXmlText(FLanguage, "the language's name");
    TSkeleton skeleton(FSourceLanguage, FLanguage);
    skeleton.Root().append_child(Placeholder);
    std::tie(FRootOpening, FRootClosing) = AroundPlaceholder(skeleton.Printed(), 1);
}

void TXliffWriter::StartForm(const std::string& form)
{
    // The form before is closed first; on the first call this writes nothing, as FFormStarted is
    // still false. That flag is never cleared, so the root's opening goes out once.
    EndForm();
    if (!FFormStarted)
        FWrite(FRootOpening);
    FFormStarted = true;
    FFormHasUnits = false;
    // The form is printed twice because pugixml writes a childless <body> as one closed tag and
    // one with children as a start and an end tag. Which is needed is known only when the next
    // form starts or Finish is called.
    TSkeleton empty(FSourceLanguage, FLanguage);
    empty.AddFile(form);
    FFormEmpty = BetweenRoot(empty.Printed(), FRootOpening, FRootClosing);
    TSkeleton withUnits(FSourceLanguage, FLanguage);
    withUnits.AddFile(form).append_child(Placeholder);
    std::tie(FFormOpening, FFormClosing)
        = AroundPlaceholder(BetweenRoot(withUnits.Printed(), FRootOpening, FRootClosing), UnitDepth);
}

void TXliffWriter::Add(const TUnit& unit)
{
    TSkeleton skeleton(FSourceLanguage, FLanguage);
    // This may throw, and it runs before the form's opening is written, so a refused unit leaves
    // no trace in the output.
    AddUnit(skeleton.AddFile(unit.Form), unit);
    if (!FFormHasUnits)
        FWrite(FFormOpening);
    FFormHasUnits = true;
    TPassingWriter out(FWrite);
    skeleton.Root().first_child().first_child().first_child().print(
        out, Indent, pugi::format_default, pugi::encoding_utf8, UnitDepth);
}

void TXliffWriter::EndForm()
{
    if (FFormStarted)
        FWrite(FFormHasUnits ? FFormClosing : FFormEmpty);
    FFormEmpty.clear();
    FFormOpening.clear();
    FFormClosing.clear();
}

void TXliffWriter::Finish()
{
    if (!FFormStarted) {
        // With no form the root has no children and is printed as a single closed tag, which the
        // opening and closing pieces could not give.
        FWrite(TSkeleton(FSourceLanguage, FLanguage).Printed());
        return;
    }
    EndForm();
    FWrite(FRootClosing);
}

std::string FormatXliff(const TCatalog& catalog)
{
    std::string bytes;
    TXliffWriter writer(
        catalog.SourceLanguage, catalog.Language, [&](std::string_view piece) { bytes += piece; });
    // Runs on across the forms and never goes back, so Units must be grouped by form in the order
    // of Forms. With forms A and B and units A, A, B, it stands at 2 when B starts. A unit whose
    // Form is not spelled as in Forms would stop it there, and neither that unit nor those after
    // it would be written.
    std::size_t next = 0;
    for (const std::string& form : catalog.Forms) {
        writer.StartForm(form);
        for (; next < catalog.Units.size() && catalog.Units[next].Form == form; ++next)
            writer.Add(catalog.Units[next]);
    }
    writer.Finish();
    return bytes;
}

TExchangeFile ReadXliff(std::string_view bytes, const std::string& fileName)
{
    // The reader keeps only a view of `bytes`, which outlast it here since it lives for this one
    // statement.
    return TXliffReader(bytes, fileName).Read();
}

TExchangeFile ReadXliffFile(const std::string& path, const std::string& fileName)
{
    // Binary mode leaves line ends and any byte order mark as they are, so pugixml can detect the
    // encoding from the file's own bytes.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EExchangeError(fileName + ": cannot open the XLIFF file");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw EExchangeError(fileName + ": cannot read the XLIFF file");
    return ReadXliff(bytes, fileName);
}

} // namespace exchange
