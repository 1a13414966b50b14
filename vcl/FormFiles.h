// Platform stand-in: form files. Reads the text form files that the IDE
// writes (.dfm) into live components and writes them back, keeping every
// byte of the file that the program did not change.
//
//   object MainForm: TMainForm          an object: `object`, `inherited` or
//     Caption = 'Main'#13#10'window'    `inline`, then "Name: TClass" (the
//     Font.Charset = RUSSIAN_CHARSET    name may be missing), properties,
//     Lines.Strings = (                 nested objects and `end`
//       'first' +
//       ' line')
//     Sections = <
//       item
//         Text = 'Name'
//       end>
//     Glyph.Data = {0A0B0C}
//   end
//
// Reading, in file order: the root is made from the class registry, or as a
// form of its own class when the registry does not know the class. Every
// nested object is owned by the root, except that an `inline` frame owns
// the objects nested in it. `inherited` objects are made like the others
// (the ancestor's form file is not read). A control nested in a windowed
// control gets it as Parent (one nested in anything else gets none); a
// menu item nested in a menu or menu item is added to it.
// Properties are assigned through their setters; a TStrings property
// (`X.Strings = (...)`) and a collection (`X = <...>`) are filled in the
// object the component holds, so their setters do not run. Every new
// component is in the loading state until its Loaded runs; Loaded runs once
// for every component after the whole file is read, in file order, the root
// first. A class nobody registered becomes a generic component (a frame
// for `inline`) that reports the file's class name and publishes the
// string-valued properties the file gives it as long strings. Properties
// nobody publishes (Left, OnClick, Font.Color, ...) and references to other
// components (Menu = MainMenu1) are kept as text only.
//
// Strings: `'...'` with `''` for a quote, `#n` or `#$h` character codes and
// `+` joining pieces across lines. Bytes inside quotes stay as they are;
// codes up to 127 are those bytes, higher codes are UTF-16 code units and
// become UTF-8 (a surrogate pair is joined; an unpaired one is an error).
//
// Writing writes the file as read, property by property: a property whose
// value did not change since reading finished (compared as read back through
// its getter once every Loaded has run, so neither a setter nor a Loaded
// that alters or discards the value counts as a change) keeps its exact
// text. A property the file gives more than once has the value of its last
// line; a collection listed more than once is read into its last listing,
// and the earlier listings are kept as text. A changed value, and a
// published property the file did not mention whose value changed since
// reading, is written the way the IDE writes it: a string that is UTF-8 as
// quoted runs of printable ASCII with every other character as a #n UTF-16
// code, one that is not (bytes of an ANSI code page) with those bytes raw in
// quotes and only control codes as #n, never the two mixed; in pieces
// of at most FormStringPieceLength characters on `+` continuation lines,
// and in the file's own line break. Components that the file did not
// contain are never written. A collection whose item count changed is
// written whole from its items' published properties; what its items said
// beyond those is then not kept.
//
// Reading takes time linear in the file's size; positions in messages count
// lines from 1 (CR LF, LF or a lone CR ends one) and columns in bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Classes.h"

namespace vcl {

class TByteSink;

namespace formfile {
class TFormSyntax;
class TFormWriter;
}

// Deepest nesting a form file may have: an object, a collection item and a
// parenthesised list each open one level; the root object is level 1.
inline constexpr int MaxFormNesting = 64;
// Longest string value, in bytes after decoding and joining its pieces.
inline constexpr std::size_t MaxFormStringLength = std::size_t(1) << 20;
// Longest line, in bytes without its line break (and without a leading BOM).
inline constexpr std::size_t MaxFormLineLength = std::size_t(1) << 16;
// Characters per piece of a string the writer splits across lines.
inline constexpr std::size_t FormStringPieceLength = 64;

// A malformed form file, or one that cannot be read, made or written.
// Message "FILE:LINE:COLUMN: text"; LINE and COLUMN count from 1, columns
// in bytes. For errors of the whole file (it cannot be opened) Line and
// Column are 0 and the message is "FILE: text".
class EFormFileError : public Exception {
public:
    EFormFileError(std::string fileName, int line, int column, std::string text);
    // An error in a binary form: "FILE: byte OFFSET: text", Line and Column 0.
    static EFormFileError AtOffset(std::string fileName, std::size_t offset, std::string text);

    const std::string& FileName() const { return FFileName; }
    int Line() const { return FLine; }
    int Column() const { return FColumn; }
    // The byte offset of an error in a binary form; NoOffset otherwise.
    std::size_t Offset() const { return FOffset; }
    static constexpr std::size_t NoOffset = std::size_t(-1);
    // The message without the location.
    const std::string& Text() const { return FText; }

private:
    std::string FFileName;
    int FLine;
    int FColumn;
    std::size_t FOffset = NoOffset;
    std::string FText;
};

struct TFormReadOptions {
    // Reads the form as the form designer does: the root is set designing
    // before anything else is made, so every component is designing from
    // its construction on.
    bool Designing = false;
    // The Windows code page of the raw bytes in the file's strings (as an
    // IDE that saves in its ANSI code page writes them): they are read as
    // text of that code page and become UTF-8. Without it they stay the
    // file's bytes. EFormFileError where they are not text in it.
    std::optional<int> CodePage;
};

// A property's value as the file states it, whether anybody publishes the
// property or not: for what the platform lays out by (Left, Align,
// Font.Style, a section's Width), which the stand-in keeps as text only.
struct TFormValue {
    enum class TKind { String, Integer, Float, Ident, Set, List, Binary, Collection };
    TKind Kind = TKind::Ident;
    std::string Text; // String: decoded and joined; Ident: as written
    std::int64_t Int = 0;
    double Float = 0;
    std::vector<std::string> Elements; // Set: elements as written; List: its strings
    int Line = 0; // where the property stands, from 1; 0 in a binary form
};

// The two formats of form files: the IDE's text, and the platform's binary
// streaming format (signature TPF0, bare or after a resource header).
enum class TFormFormat { Text, Binary };

// The bytes of the form file at `path`; EFormFileError when it cannot be
// opened or read.
std::string ReadFormFile(const std::string& path);

// A form file read into components. It owns the root component and so,
// through the root, every component of the file; they live as long as it.
// Components read from the file must not be freed before it is.
class TFormFile {
public:
    // Reads the file at `path`. EFormFileError when it cannot be opened, is
    // malformed, or when making a component, assigning a property or a
    // Loaded raises (that error's message follows the location).
    static std::unique_ptr<TFormFile> Load(const std::string& path, const TFormReadOptions& options = {});
    // Reads `text`, binary when it starts with the binary signature or the
    // resource header; `fileName` only names it in messages and in FileName().
    static std::unique_ptr<TFormFile> Parse(
        std::string text, std::string fileName, const TFormReadOptions& options = {});

    ~TFormFile();
    TFormFile(const TFormFile&) = delete;
    TFormFile& operator=(const TFormFile&) = delete;

    const std::string& FileName() const;
    // The text, or the bytes of a binary form, as read.
    const std::string& Text() const;
    TFormFormat Format() const;
    TComponent* Root() const;
    // The components made from the file, in file order, the root first.
    const std::vector<TComponent*>& FileComponents() const;
    bool IsFromFile(const TComponent* component) const;
    // The component whose object encloses `component`'s in the file; null
    // for the root and for components not made from the file.
    TComponent* FileParent(const TComponent& component) const;
    // The value the file gives `path` ("Left", "Font.Style") in the object
    // of `component`, or in item `item` of its collection `collection`
    // ("Sections", "Panels"); nullopt when that part of the file does not
    // mention it. Names compare ignoring case.
    std::optional<TFormValue> FileValue(const TComponent& component, std::string_view path) const;
    std::optional<TFormValue> FileItemValue(
        const TComponent& component, std::string_view collection, int item, std::string_view path) const;

    // The form file for the components' current state (see above).
    // EFormFileError (Line 0) when a changed string is longer than
    // MaxFormStringLength, since the result could not be read again.
    std::string Write() const;
    // The same into `out`, a text form piece by piece: a changed list of
    // many lines is never held as text.
    void Write(TByteSink& out) const;
    // Replaces `path` with Write() as vcl::ReplaceFile does, so that `path` is
    // never left half written. EFormFileError on failure.
    void SaveToFile(const std::string& path) const;

private:
    struct TImpl;
    explicit TFormFile(std::unique_ptr<TImpl> impl);
    formfile::TFormWriter Changes(const formfile::TFormSyntax& syntax, std::string lineBreak) const;
    formfile::TFormWriter TextChanges() const;
    std::unique_ptr<TImpl> FImpl;
};

} // namespace vcl
