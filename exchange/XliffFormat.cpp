#include "XliffFormat.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <sstream>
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

std::string_view TargetState(const TUnit& unit)
{
    if (!unit.Translated())
        return "new";
    return unit.Stale ? "needs-review-translation" : "translated";
}

void AddUnit(pugi::xml_node body, const TUnit& unit)
{
    RequireXmlText(unit.Context, unit.Context);
    RequireXmlText(unit.Source, unit.Context);
    RequireXmlText(unit.Translation.value_or(""), unit.Context);
    pugi::xml_node node = body.append_child("trans-unit");
    node.append_attribute("id") = unit.Context.c_str();
    node.append_attribute("xml:space") = "preserve";
    if (unit.Translated() && !unit.Stale)
        node.append_attribute("approved") = "yes";
    node.append_child("source").text() = unit.Source.c_str();
    pugi::xml_node target = node.append_child("target");
    target.append_attribute("state") = std::string(TargetState(unit)).c_str();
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

std::string FormatXliff(const TCatalog& catalog)
{
    pugi::xml_document document;
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    pugi::xml_node root = document.append_child("xliff");
    root.append_attribute("version") = std::string(XliffVersion).c_str();
    root.append_attribute("xmlns") = XliffNamespace;
    RequireXmlText(catalog.SourceLanguage, "the source language's name");
    RequireXmlText(catalog.Language, "the language's name");
    std::size_t next = 0;
    for (const std::string& form : catalog.Forms) {
        pugi::xml_node file = root.append_child("file");
        file.append_attribute("original") = form.c_str();
        file.append_attribute("source-language") = catalog.SourceLanguage.c_str();
        file.append_attribute("target-language") = catalog.Language.c_str();
        file.append_attribute("datatype") = "plaintext";
        pugi::xml_node body = file.append_child("body");
        for (; next < catalog.Units.size() && catalog.Units[next].Form == form; ++next)
            AddUnit(body, catalog.Units[next]);
    }
    std::ostringstream out;
    document.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    return out.str();
}

TExchangeFile ReadXliff(std::string_view bytes, const std::string& fileName)
{
    return TXliffReader(bytes, fileName).Read();
}

TExchangeFile ReadXliffFile(const std::string& path, const std::string& fileName)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw EExchangeError(fileName + ": cannot open the XLIFF file");
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw EExchangeError(fileName + ": cannot read the XLIFF file");
    return ReadXliff(bytes, fileName);
}

} // namespace exchange
