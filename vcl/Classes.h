// Platform stand-in: the Classes unit. Components with ownership and names,
// string lists and collections; TPersistent, their base, comes from TypInfo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "LineStore.h"
#include "System.h"
#include "TypInfo.h"

namespace vcl {

// "A component named X already exists".
class EComponentError : public Exception {
public:
    using Exception::Exception;
};

// Casts to T or raises EInvalidCast, as the platform's "as" operator does.
template <class T> T& As(TPersistent* obj)
{
    T* result = dynamic_cast<T*>(obj);
    if (!result)
        throw EInvalidCast();
    return *result;
}

enum TComponentStateFlag : unsigned {
    csLoading = 1u << 0, // its form file is being read
    csDesigning = 1u << 1, // it sits in the form designer
    csDestroying = 1u << 2,
};

// A named object that may own others. The owner frees what it owns; a
// component destroyed on its own leaves its owner's list.
class TComponent : public TPersistent {
    VCL_CLASS(TComponent)
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    // Runs once the last constructor has finished (vcl::Create calls it);
    // a component may raise here to refuse its owner, and is then freed.
    virtual void AfterConstruction() { }
    // Called once the component's form file has been read; clears csLoading.
    virtual void Loaded();

    TComponent* Owner() const { return FOwner; }
    const std::string& Name() const { return FName; }
    // Raises EComponentError when the owner already owns a component of that name.
    void SetName(const std::string& name);

    int ComponentCount() const { return static_cast<int>(FComponents.size()); }
    // EListError outside 0..ComponentCount()-1.
    TComponent* Components(int index) const;
    // The owned component with that name, ignoring case; null for an empty name.
    TComponent* FindComponent(std::string_view name) const;

    unsigned ComponentState() const { return FState; }
    bool IsDesigning() const { return FState & csDesigning; }
    // Sets or clears state flags on this component and everything it owns.
    void SetDesigning(bool designing);
    void SetLoading(bool loading);

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);
    void SetStateFlag(unsigned flag, bool on);

    TComponent* FOwner;
    std::string FName;
    unsigned FState = 0;
    std::vector<TComponent*> FComponents;
    std::unordered_map<std::string, TComponent*> FNameIndex;
};

// Makes a component the platform's way: construct it, then run its
// AfterConstruction; when that raises, the object is freed (leaving the
// owner's list as it was) and the error propagates.
template <class T, class... Args> T* Create(TComponent* owner, Args&&... args)
{
    std::unique_ptr<T> component(new T(owner, std::forward<Args>(args)...));
    component->AfterConstruction();
    return component.release();
}

// The streaming factory of a component class, for its TClassInfo.
template <class T> TClassInfo::TFactory FactoryOf()
{
    return [](TComponent* owner) -> TComponent* { return Create<T>(owner); };
}

enum class TDuplicates { dupIgnore, dupAccept, dupError };

// An ordered list of lines. Lines of the form name=value are addressed by
// name: the first line whose name equals, ignoring case by the system locale.
// The lines' text is kept in one store with a few bytes a line beside it.
class TStrings : public TPersistent {
    VCL_CLASS(TStrings)
public:
    // The lines in order, each read as a string of its own.
    class TIterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string;

        TIterator(const TStrings* list, int index)
            : FList(list)
            , FIndex(index)
        {
        }
        std::string operator*() const { return std::string(FList->Line(FIndex)); }
        TIterator& operator++()
        {
            ++FIndex;
            return *this;
        }
        TIterator operator++(int)
        {
            TIterator was = *this;
            ++FIndex;
            return was;
        }
        bool operator==(const TIterator& other) const { return FIndex == other.FIndex; }

    private:
        const TStrings* FList;
        int FIndex;
    };

    TStrings() = default;

    int Count() const { return static_cast<int>(FPlaces.size()); }
    // EListError outside 0..Count()-1.
    std::string Strings(int index) const;
    std::string operator[](int index) const { return Strings(index); }
    virtual void Put(int index, std::string line);
    virtual int Add(std::string line);
    virtual void Insert(int index, std::string line);
    void Delete(int index);
    void Clear();

    int IndexOf(std::string_view line) const;
    // The part before the first "=" (the whole line if it has none).
    std::string Names(int index) const;
    std::string ValueFromIndex(int index) const;
    // Index of the first line with that name, ignoring case; -1 if none.
    // Constant time: the names are indexed when first looked up, and again
    // after the list changes.
    int IndexOfName(std::string_view name) const;
    std::string Values(std::string_view name) const;
    void SetValues(std::string_view name, const std::string& value);

    void Assign(const TStrings& source);
    void AddStrings(const TStrings& source);
    // The lines, each followed by CR LF.
    std::string Text() const;
    // Replaces the lines with the text split at CR LF, LF or CR.
    void SetText(std::string_view text);

    TIterator begin() const { return { this, 0 }; }
    TIterator end() const { return { this, Count() }; }

protected:
    void CheckIndex(int index, int limit) const;
    void Changed() { FNameIndexValid = false; }
    // The line without a copy, valid until the list next changes; index unchecked.
    std::string_view Line(int index) const { return FStore.At(FPlaces[index]); }
    void InsertLine(int index, std::string_view line);
    void SortLines(bool (*less)(std::string_view, std::string_view));

private:
    void ForgetLine(int index);
    void CompactIfWasteful();
    void IndexNames() const;

    TLineStore FStore;
    // Each line's place in FStore; a deque, so that growing never holds it twice.
    std::deque<TLineStore::TPlace> FPlaces;
    // The bytes of FStore whose lines were replaced or deleted.
    std::size_t FUnused = 0;
    // The first line of each name, by AnsiTextHash, open addressing at most
    // 80 % full: a slot is a byte of the name's hash (0: free) and the line,
    // so a lookup reads a tag or a few next to it, and the line; about 6
    // bytes a named line.
    std::size_t NameSlotOf(std::string_view name, std::uint64_t hash) const;
    mutable std::unique_ptr<std::uint8_t[]> FNameTags;
    mutable std::unique_ptr<std::uint32_t[]> FNameLines;
    mutable std::size_t FNameSlots = 0;
    mutable bool FNameIndexValid = false;
};

// A string list that can keep itself sorted: ordered and compared ignoring
// case by the system locale (AnsiCompareText); duplicates are ignored,
// accepted or refused with EListError.
class TStringList : public TStrings {
    VCL_CLASS(TStringList)
public:
    TStringList() = default;

    bool Sorted() const { return FSorted; }
    void SetSorted(bool sorted);
    TDuplicates Duplicates() const { return FDuplicates; }
    void SetDuplicates(TDuplicates duplicates) { FDuplicates = duplicates; }

    int Add(std::string line) override;
    // EListError "Operation not allowed on sorted list" while sorted.
    void Insert(int index, std::string line) override;
    void Put(int index, std::string line) override;

private:
    // The first index whose line sorts after `line` (`after`) or not before it.
    int SortedPlace(std::string_view line, bool after) const;

    bool FSorted = false;
    TDuplicates FDuplicates = TDuplicates::dupIgnore;
};

class TCollection;

class TCollectionItem : public TPersistent {
    VCL_CLASS(TCollectionItem)
public:
    TCollectionItem() = default;
    TCollection* Collection() const { return FCollection; }
    int Index() const;

private:
    friend class TCollection;
    TCollection* FCollection = nullptr;
};

// An indexed list of items of one class, owned by the collection.
class TCollection : public TPersistent {
    VCL_CLASS(TCollection)
public:
    using TItemFactory = std::unique_ptr<TCollectionItem> (*)();
    TCollection(const TClassInfo& itemClass, TItemFactory factory);

    const TClassInfo& ItemClass() const { return FItemClass; }
    int Count() const { return static_cast<int>(FItems.size()); }
    // EListError "List index out of bounds (N)" outside 0..Count()-1, negative included.
    TCollectionItem* Items(int index) const;
    TCollectionItem* Add();
    void Delete(int index);
    void Clear();
    int IndexOf(const TCollectionItem* item) const;

private:
    const TClassInfo& FItemClass;
    TItemFactory FFactory;
    std::vector<std::unique_ptr<TCollectionItem>> FItems;
};

// A collection whose items are of class T.
template <class T> class TTypedCollection : public TCollection {
public:
    TTypedCollection()
        : TCollection(T::StaticClass(), [] { return std::unique_ptr<TCollectionItem>(new T()); })
    {
    }
    T* Items(int index) const { return static_cast<T*>(TCollection::Items(index)); }
    T* Add() { return static_cast<T*>(TCollection::Add()); }
};

} // namespace vcl
