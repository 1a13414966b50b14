/*
 * Maps between dotted property paths, as form files write them, and the live objects behind them.
 * Resolve follows one path down from a host, while VisitPublished goes the other way and produces
 * a path for each value a host publishes. Both end in LastPart and treat Strings alike, so a path
 * from the walk resolves to the same kind of target. TPropLookup spares Resolve repeated searches
 * of a class for the same name.
 */
#include "FormDocument.h"

namespace vcl::formfile {

namespace {

// Sub-objects such as a font are listed to this depth; deeper ones, which
// the platform's classes do not have, are left out.
constexpr int MaxPublishedObjectDepth = 4;

// The component's Name is written in its object's header line.
bool IsHeaderProp(const TPersistent& holder, const TPropInfo& prop)
{
    // Only a component's Name is meant; the Name of a font is an ordinary property.
    return SameName(prop.Name, "Name") && dynamic_cast<const TComponent*>(&holder);
}

TTarget LastPart(TPersistent& holder, const TPropInfo& prop)
{
    TTarget target { &holder, &prop, nullptr, nullptr };
    if (prop.Kind() == TTypeKind::tkClass) {
        // The object may be null, and then both casts give null and the target has neither lines
        // nor a collection.
        TPersistent* obj = GetObjectProp(holder, prop);
        target.Collection = dynamic_cast<TCollection*>(obj);
        target.Lines = dynamic_cast<TStrings*>(obj);
    }
    return target;
}

// Walks the published properties of `obj` for VisitPublished, `path`
// holding the prefix of its properties' paths.
class TPublishedWalk {
public:
    explicit TPublishedWalk(const TPublishedVisitor& visit)
        : FVisit(visit)
    {
    }
    void Walk(TPersistent& obj, int order, int depth)
    {
        const std::size_t prefix = FPath.Path.size();
        int index = 0;
        obj.ClassType().ForEachProp([&](const TPropInfo& prop) {
            // Nested properties take the order of the top-level one they belong to: if Font is
            // third, Font.Name and Font.Size both have order 2. The index also counts the skipped
            // Name.
            const int propOrder = depth == 0 ? index++ : order;
            if (depth == 0 && IsHeaderProp(obj, prop))
                return;
            // One path buffer serves the whole walk, so whatever the previous property appended is
            // cut off first.
            FPath.Path.resize(prefix);
            FPath.Path += prop.Name;
            FPath.Order = propOrder;
            WalkProp(obj, prop, depth);
        });
        FPath.Path.resize(prefix);
    }

private:
    void WalkProp(TPersistent& obj, const TPropInfo& prop, int depth)
    {
        const TTarget target = LastPart(obj, prop);
        if (prop.Kind() != TTypeKind::tkClass || target.Collection) {
            FVisit(FPath, target);
        } else if (target.Lines) {
            FPath.Path += ".Strings";
            // The same target Resolve gives for a path ending in Strings: no property, with the
            // list itself as holder.
            FVisit(FPath, TTarget { target.Lines, nullptr, target.Lines, nullptr });
        } else if (TPersistent* sub = GetObjectProp(obj, prop); sub && depth < MaxPublishedObjectDepth) {
            // The depth limit also ends the walk where objects refer back to each other.
            FPath.Path += '.';
            Walk(*sub, FPath.Order, depth + 1);
        }
    }

    const TPublishedVisitor& FVisit;
    TPublishedPath FPath;
};

} // namespace

void VisitPublished(TPersistent& obj, const TPublishedVisitor& visit)
{
    TPublishedWalk(visit).Walk(obj, 0, 0);
}

const TPropNode* FindPropNode(const THostNode& host, std::string_view path)
{
    for (const TPropNode& prop : host.Props)
        if (SameName(prop.Path, path))
            return &prop;
    return nullptr;
}

std::string_view FirstPathPart(std::string_view path)
{
    // "Font.Size" gives "Font"; without a dot the whole path is returned.
    return path.substr(0, path.find('.'));
}

std::size_t TPropLookup::THash::operator()(const TKey& key) const
{
    return std::hash<std::string_view>()(key.Name) ^ std::hash<const TClassInfo*>()(key.Class);
}

const TPropInfo* TPropLookup::Find(const TClassInfo& cls, std::string_view name)
{
    const std::size_t count = cls.PropCount();
    auto it = FFound.find(TKey { &cls, name });
    // A class made for a file can gain properties while it is read, so an entry counts only while
    // the number of properties is unchanged. This also retires a remembered "not found", on which
    // BindValue relies after adding a property.
    if (it != FFound.end() && it->second.PropCount == count)
        return it->second.Prop;
    const TPropInfo* prop = cls.FindProp(name);
    // The name is copied only for a new entry; lookups use the caller's view.
    if (it != FFound.end())
        it->second = { prop, count };
    else
        FFound.emplace(TOwnKey { &cls, std::string(name) }, TFound { prop, count });
    return prop;
}

std::optional<TTarget> Resolve(TPersistent& host, std::string_view path, TPropLookup* lookup)
{
    TPersistent* holder = &host;
    for (std::size_t start = 0;;) {
        std::size_t dot = path.find('.', start);
        bool last = dot == std::string_view::npos;
        std::string_view part = path.substr(start, last ? std::string_view::npos : dot - start);
        // Tested before the property lookup, as Strings stands for the list's lines here.
        if (last && SameName(part, "Strings"))
            if (auto* lines = dynamic_cast<TStrings*>(holder))
                return TTarget { holder, nullptr, lines, nullptr };
        const TClassInfo& cls = holder->ClassType();
        const TPropInfo* prop = lookup ? lookup->Find(cls, part) : cls.FindProp(part);
        // Name is refused only as the first part, so Font.Name still resolves.
        if (!prop || (start == 0 && IsHeaderProp(*holder, *prop)))
            return std::nullopt;
        if (last)
            return LastPart(*holder, *prop);
        if (prop->Kind() != TTypeKind::tkClass)
            return std::nullopt;
        // For "Font.Size" the font becomes the holder and the next round looks up Size in it. An
        // object that is not there ends the search.
        holder = GetObjectProp(*holder, *prop);
        if (!holder)
            return std::nullopt;
        start = dot + 1;
    }
}

std::vector<TPublishedPath> ListPublished(TPersistent& obj)
{
    std::vector<TPublishedPath> out;
    // The path must be copied, since the walk reuses its buffer.
    VisitPublished(obj, [&out](const TPublishedPath& path, const TTarget&) { out.push_back(path); });
    return out;
}

} // namespace vcl::formfile
