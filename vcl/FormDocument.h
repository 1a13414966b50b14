// What a form file says, with offsets into its text: the objects, their
// properties and collection items as read, and how a property path is
// found on a live object.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Classes.h"

namespace vcl::formfile {

// Published names compare as the platform compares identifiers; the same
// bytes, the usual case, match without folding.
inline bool SameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && (a == b || AnsiSameText(a, b));
}

// Which property a class publishes by a name as a form file spells it,
// looked up in the class information once for each class and spelling
// while a file is read. A class that gained properties since is looked up
// again. Lives only while no component is freed, so that no class's
// address is used again.
class TPropLookup {
public:
    const TPropInfo* Find(const TClassInfo& cls, std::string_view name);
    void Clear() { FFound.clear(); }

private:
    struct TKey {
        const TClassInfo* Class;
        std::string_view Name;
    };
    struct TOwnKey {
        const TClassInfo* Class;
        std::string Name;
    };
    struct THash {
        using is_transparent = void;
        std::size_t operator()(const TKey& key) const;
        std::size_t operator()(const TOwnKey& key) const { return (*this)(TKey { key.Class, key.Name }); }
    };
    struct TEqual {
        using is_transparent = void;
        template <class A, class B> bool operator()(const A& a, const B& b) const
        {
            return a.Class == b.Class && std::string_view(a.Name) == std::string_view(b.Name);
        }
    };
    struct TFound {
        const TPropInfo* Prop;
        std::size_t PropCount; // the class's, when it was looked up
    };
    std::unordered_map<TOwnKey, TFound, THash, TEqual> FFound;
};

// A published property as a path from an object: "Caption", "Font.Charset",
// "Lines.Strings" (the lines of the TStrings that Lines holds).
struct TPublishedPath {
    std::string Path;
    int Order = 0; // position of its first part among the object's published properties
};

// Where a new property line goes: before the token at `Offset`; at the start
// of its line when the token is the first on it.
struct TAnchor {
    std::size_t Offset = 0;
    bool LineStart = false;
};

// A property's value once reading had finished, kept to tell whether it
// changed since: a string, an ordinal or a float as the value itself, which
// takes no formatting to keep; a list or a collection as its text in the
// canonical layout.
struct TRecordedValue {
    const TTypeInfo* Type = nullptr; // null for the lines of a TStrings
    bool IsCanonicalText = false;
    std::string Text; // a string, a handler's name or the canonical text
    std::int64_t Ord = 0;
    double Float = 0;
};

// A published property the file does not mention, with its value once
// reading had finished.
struct TUnlisted {
    TPublishedPath Path;
    TRecordedValue Value;
};

struct TPropNode;

// Something that has properties: an object or a collection item.
struct THostNode {
    std::vector<TPropNode> Props;
    TAnchor PropsEnd; // the token after the last property
    std::string Indent; // for property lines the writer adds
    std::vector<TUnlisted> Unlisted;
};

struct TItemNode : THostNode { };

enum class TBinding {
    None, // nobody publishes it: the text is kept
    Value, // a published property of a simple kind, or the lines of a TStrings
    Collection,
};

struct TPropNode {
    std::string Path;
    std::size_t NameBegin = 0;
    TAnchor Line;
    std::string Indent;
    std::size_t EqualsEnd = 0;
    std::size_t ValueEnd = 0;
    TBinding Binding = TBinding::None;
    TRecordedValue Value; // Binding::Value: the value once reading had finished
    std::vector<TItemNode> Items;
};

struct TObjectNode : THostNode {
    TComponent* Component = nullptr;
    TComponent* Enclosing = nullptr; // the component whose object encloses this one
    std::size_t HeaderBegin = 0;
    std::size_t NameBegin = 0;
    std::size_t ClassBegin = 0;
    std::string NameAsRead;
};

// A property path resolved on a live object.
struct TTarget {
    TPersistent* Holder = nullptr;
    const TPropInfo* Prop = nullptr; // null for the lines of a TStrings
    TStrings* Lines = nullptr;
    TCollection* Collection = nullptr;
};

// The first property of `host` the file gives by that path (ignoring case), or null.
const TPropNode* FindPropNode(const THostNode& host, std::string_view path);
// "Font" of "Font.Charset".
std::string_view FirstPathPart(std::string_view path);
// Walks "Font.Charset" or "Lines.Strings" from `host`; nullopt when some part
// is not published (or holds no object). A component's Name is not a path:
// it is written in its object's header line. Parts are looked up through
// `lookup` where there is one.
std::optional<TTarget> Resolve(TPersistent& host, std::string_view path, TPropLookup* lookup = nullptr);
// The published properties of `obj` in published order, sub-objects such as
// a font property by property, the lines of a TStrings as "X.Strings".
std::vector<TPublishedPath> ListPublished(TPersistent& obj);
// Calls the visitor with each path ListPublished lists and where the path
// leads, as Resolve finds it, without making the list.
using TPublishedVisitor = std::function<void(const TPublishedPath&, const TTarget&)>;
void VisitPublished(TPersistent& obj, const TPublishedVisitor& visit);

} // namespace vcl::formfile
