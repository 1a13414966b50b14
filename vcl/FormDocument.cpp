#include "FormDocument.h"

namespace vcl::formfile {

namespace {

// Sub-objects such as a font are listed to this depth; deeper ones, which
// the platform's classes do not have, are left out.
constexpr int MaxPublishedObjectDepth = 4;

// The component's Name is written in its object's header line.
bool IsHeaderProp(const TPersistent& holder, const TPropInfo& prop)
{
    return dynamic_cast<const TComponent*>(&holder) && SameName(prop.Name, "Name");
}

void AppendPublished(
    const TPersistent& obj, const std::string& prefix, int order, int depth, std::vector<TPublishedPath>& out)
{
    std::vector<const TPropInfo*> all = obj.ClassType().AllProps();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const TPropInfo& prop = *all[i];
        int propOrder = depth == 0 ? int(i) : order;
        if (depth == 0 && IsHeaderProp(obj, prop))
            continue;
        std::string path = prefix + prop.Name;
        if (prop.Kind() != TTypeKind::tkClass) {
            out.push_back({ path, propOrder });
            continue;
        }
        TPersistent* sub = GetObjectProp(obj, prop);
        if (dynamic_cast<TStrings*>(sub))
            out.push_back({ path + ".Strings", propOrder });
        else if (dynamic_cast<TCollection*>(sub))
            out.push_back({ path, propOrder });
        else if (sub && depth < MaxPublishedObjectDepth)
            AppendPublished(*sub, path + ".", propOrder, depth + 1, out);
    }
}

TTarget LastPart(TPersistent& holder, const TPropInfo& prop)
{
    TTarget target { &holder, &prop, nullptr, nullptr };
    if (prop.Kind() == TTypeKind::tkClass) {
        TPersistent* obj = GetObjectProp(holder, prop);
        target.Collection = dynamic_cast<TCollection*>(obj);
        target.Lines = dynamic_cast<TStrings*>(obj);
    }
    return target;
}

} // namespace

const TPropNode* FindPropNode(const THostNode& host, std::string_view path)
{
    for (const TPropNode& prop : host.Props)
        if (SameName(prop.Path, path))
            return &prop;
    return nullptr;
}

std::string_view FirstPathPart(std::string_view path)
{
    return path.substr(0, path.find('.'));
}

std::optional<TTarget> Resolve(TPersistent& host, std::string_view path)
{
    TPersistent* holder = &host;
    for (std::size_t start = 0;;) {
        std::size_t dot = path.find('.', start);
        bool last = dot == std::string_view::npos;
        std::string_view part = path.substr(start, last ? std::string_view::npos : dot - start);
        if (last && SameName(part, "Strings"))
            if (auto* lines = dynamic_cast<TStrings*>(holder))
                return TTarget { holder, nullptr, lines, nullptr };
        const TPropInfo* prop = holder->ClassType().FindProp(part);
        if (!prop || (start == 0 && IsHeaderProp(*holder, *prop)))
            return std::nullopt;
        if (last)
            return LastPart(*holder, *prop);
        if (prop->Kind() != TTypeKind::tkClass)
            return std::nullopt;
        holder = GetObjectProp(*holder, *prop);
        if (!holder)
            return std::nullopt;
        start = dot + 1;
    }
}

std::vector<TPublishedPath> ListPublished(const TPersistent& obj)
{
    std::vector<TPublishedPath> out;
    AppendPublished(obj, "", 0, 0, out);
    return out;
}

} // namespace vcl::formfile
