// The properties a form is laid out by, read from a component whatever
// represents them: a published property of its class when it has one (its
// value now), else the value its form file gave it (kept as text by the
// reader). Paths name sub-objects with dots ("Font.Style").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/FormFiles.h"

namespace xktrender {

class TLayoutProps {
public:
    // `file` must outlive this object.
    explicit TLayoutProps(const vcl::TFormFile& file);

    const vcl::TFormFile& File() const { return FFile; }

    // Each returns nullopt when the property is neither published nor
    // stated in the file, or is of another kind there.
    std::optional<std::int64_t> Int(const vcl::TComponent& component, std::string_view path) const;
    std::optional<std::string> Ident(const vcl::TComponent& component, std::string_view path) const;
    std::optional<bool> Bool(const vcl::TComponent& component, std::string_view path) const;
    std::optional<std::vector<std::string>> Set(
        const vcl::TComponent& component, std::string_view path) const;
    std::optional<std::string> String(const vcl::TComponent& component, std::string_view path) const;
    // The lines of a string-list property (Lines, Items).
    std::optional<std::vector<std::string>> Lines(
        const vcl::TComponent& component, std::string_view path) const;
    // An integer of item `item` of the collection property `collection`.
    std::optional<std::int64_t> ItemInt(
        const vcl::TComponent& component, std::string_view collection, int item, std::string_view path) const;

    // The same with the platform's default when absent.
    std::int64_t IntOr(const vcl::TComponent& c, std::string_view path, std::int64_t fallback) const
    {
        return Int(c, path).value_or(fallback);
    }
    bool BoolOr(const vcl::TComponent& c, std::string_view path, bool fallback) const
    {
        return Bool(c, path).value_or(fallback);
    }

private:
    const vcl::TFormFile& FFile;
};

} // namespace xktrender
