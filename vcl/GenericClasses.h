// The classes a form file names and nobody registered: a generic component
// (a form for the root, a frame for `inline`) that reports the file's class
// name and publishes, as long strings, the string properties the file gives it.
#pragma once

#include <deque>
#include <string>

#include "Classes.h"

namespace vcl::formfile {

// The string properties a generic class publishes, learnt from the file.
class TFileClassProps {
public:
    TFileClassProps(const std::string& className, const TClassInfo& parent);
    TFileClassProps(const TFileClassProps&) = delete;
    TFileClassProps& operator=(const TFileClassProps&) = delete;

    const TClassInfo& Info() const { return FInfo; }
    // Publishes a string property of that name, empty until it is set.
    void Add(const std::string& name);

private:
    TClassInfo FInfo;
    std::deque<std::string> FValues;
};

class IFileClass {
public:
    virtual TFileClassProps& FileProps() = 0;

protected:
    ~IFileClass() = default;
};

// A component of class Base that calls itself `className`.
template <class Base> class TFileClass : public Base, public IFileClass {
public:
    TFileClass(TComponent* owner, const std::string& className)
        : Base(owner)
        , FProps(className, Base::StaticClass())
    {
    }
    const TClassInfo& ClassType() const override { return FProps.Info(); }
    TFileClassProps& FileProps() override { return FProps; }

private:
    TFileClassProps FProps;
};

} // namespace vcl::formfile
