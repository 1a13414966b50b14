/*
 * Grows a class record per instance, one string property at a time.
 */
#include "GenericClasses.h"

namespace vcl::formfile {

TFileClassProps::TFileClassProps(const std::string& className, const TClassInfo& parent)
    : FInfo(className, &parent, {})
{
}

void TFileClassProps::Add(const std::string& name)
{
    // Both accessors ignore the object passed and reach this slot through `this`, so the instance
    // must not move.
    std::size_t index = FValues.size();
    FValues.emplace_back();
    TPropInfo prop = props::Named(name, TypeInfoString());
    prop.GetStr = [this, index](const TPersistent&) { return FValues[index]; };
    prop.SetStr = [this, index](TPersistent&, std::string v) { FValues[index] = std::move(v); };
    FInfo.AddProp(std::move(prop));
}

} // namespace vcl::formfile
