#include "Classes.h"

#include <algorithm>
#include <bit>
#include <cassert>

namespace vcl {

// ---- TComponent

const TClassInfo& TComponent::StaticClass()
{
    static const TClassInfo info("TComponent", &TPersistent::StaticClass(),
        { props::String<TComponent>("Name", &TComponent::FName, &TComponent::SetName) },
        FactoryOf<TComponent>());
    return info;
}

TComponent::TComponent(TComponent* owner)
    : FOwner(owner)
{
    if (FOwner)
        FOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    FState |= csDestroying;
    // Last first, so that each removal from this list is constant time.
    while (!FComponents.empty())
        delete FComponents.back();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

void TComponent::Loaded()
{
    FState &= ~csLoading;
}

static std::string NameKey(std::string_view name)
{
    return AnsiLowerCase(name);
}

void TComponent::SetName(const std::string& name)
{
    if (name == FName)
        return;
    if (FOwner) {
        TComponent* other = FOwner->FindComponent(name);
        if (other && other != this)
            throw EComponentError("A component named " + name + " already exists");
        if (!FName.empty())
            FOwner->FNameIndex.erase(NameKey(FName));
        if (!name.empty())
            FOwner->FNameIndex[NameKey(name)] = this;
    }
    FName = name;
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw EListError::IndexOutOfBounds(index);
    return FComponents[index];
}

TComponent* TComponent::FindComponent(std::string_view name) const
{
    if (name.empty())
        return nullptr;
    auto it = FNameIndex.find(NameKey(name));
    return it == FNameIndex.end() ? nullptr : it->second;
}

void TComponent::InsertComponent(TComponent* component)
{
    FComponents.push_back(component);
    component->FState |= FState & csDesigning;
}

void TComponent::RemoveComponent(TComponent* component)
{
    auto it = std::find(FComponents.rbegin(), FComponents.rend(), component);
    assert(it != FComponents.rend());
    FComponents.erase(std::next(it).base());
    if (!component->FName.empty())
        FNameIndex.erase(NameKey(component->FName));
}

void TComponent::SetStateFlag(unsigned flag, bool on)
{
    FState = on ? (FState | flag) : (FState & ~flag);
    for (TComponent* c : FComponents)
        c->SetStateFlag(flag, on);
}

void TComponent::SetDesigning(bool designing)
{
    SetStateFlag(csDesigning, designing);
}

void TComponent::SetLoading(bool loading)
{
    SetStateFlag(csLoading, loading);
}

// ---- TStrings

const TClassInfo& TStrings::StaticClass()
{
    static const TClassInfo info("TStrings", &TPersistent::StaticClass(), {});
    return info;
}

void TStrings::CheckIndex(int index, int limit) const
{
    if (index < 0 || index >= limit)
        throw EListError::IndexOutOfBounds(index);
}

const std::string& TStrings::Strings(int index) const
{
    CheckIndex(index, Count());
    return FItems[index];
}

void TStrings::Put(int index, std::string line)
{
    CheckIndex(index, Count());
    FItems[index] = std::move(line);
    Changed();
}

int TStrings::Add(std::string line)
{
    FItems.push_back(std::move(line));
    Changed();
    return Count() - 1;
}

void TStrings::Insert(int index, std::string line)
{
    CheckIndex(index, Count() + 1);
    FItems.insert(FItems.begin() + index, std::move(line));
    Changed();
}

void TStrings::Delete(int index)
{
    CheckIndex(index, Count());
    FItems.erase(FItems.begin() + index);
    Changed();
}

void TStrings::Clear()
{
    FItems.clear();
    Changed();
}

int TStrings::IndexOf(std::string_view line) const
{
    for (int i = 0; i < Count(); ++i)
        if (AnsiSameText(FItems[i], line))
            return i;
    return -1;
}

static std::string_view NamePart(std::string_view line)
{
    return line.substr(0, line.find('='));
}

std::string TStrings::Names(int index) const
{
    return std::string(NamePart(Strings(index)));
}

std::string TStrings::ValueFromIndex(int index) const
{
    const std::string& line = Strings(index);
    std::size_t eq = line.find('=');
    return eq == std::string::npos ? std::string() : line.substr(eq + 1);
}

// The slot holding the name's first line, or the free one where it would go.
TStrings::TNameSlot& TStrings::NameSlot(std::string_view name, std::uint64_t hash) const
{
    const std::size_t mask = FNameSlots.size() - 1;
    const auto tag = static_cast<std::uint32_t>(hash >> 32);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        TNameSlot& slot = FNameSlots[i];
        if (slot.Line < 0 || (slot.Hash == tag && AnsiSameText(NamePart(FItems[slot.Line]), name)))
            return slot;
    }
}

void TStrings::IndexNames() const
{
    FNameSlots.assign(std::bit_ceil(std::max<std::size_t>(FItems.size() * 2, 8)), TNameSlot {});
    for (int i = 0; i < Count(); ++i) {
        if (FItems[i].find('=') == std::string::npos)
            continue;
        const std::string_view name = NamePart(FItems[i]);
        const std::uint64_t hash = AnsiTextHash(name);
        if (TNameSlot& slot = NameSlot(name, hash); slot.Line < 0)
            slot = { static_cast<std::uint32_t>(hash >> 32), i };
    }
    FNameIndexValid = true;
}

int TStrings::IndexOfName(std::string_view name) const
{
    if (!FNameIndexValid)
        IndexNames();
    return NameSlot(name, AnsiTextHash(name)).Line;
}

std::string TStrings::Values(std::string_view name) const
{
    int i = IndexOfName(name);
    return i < 0 ? std::string() : ValueFromIndex(i);
}

void TStrings::SetValues(std::string_view name, const std::string& value)
{
    int i = IndexOfName(name);
    std::string line = std::string(name) + "=" + value;
    if (i >= 0)
        Put(i, std::move(line));
    else
        Add(std::move(line));
}

void TStrings::Assign(const TStrings& source)
{
    if (&source == this)
        return;
    Clear();
    AddStrings(source);
}

void TStrings::AddStrings(const TStrings& source)
{
    std::vector<std::string> lines(source.begin(), source.end());
    for (std::string& line : lines)
        Add(std::move(line));
}

std::string TStrings::Text() const
{
    std::string text;
    for (const std::string& line : FItems) {
        text += line;
        text += sLineBreak;
    }
    return text;
}

void TStrings::SetText(std::string_view text)
{
    Clear();
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string_view::npos) {
            Add(std::string(text.substr(pos)));
            break;
        }
        Add(std::string(text.substr(pos, end - pos)));
        bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        pos = end + (crlf ? 2 : 1);
    }
}

// ---- TStringList

const TClassInfo& TStringList::StaticClass()
{
    static const TClassInfo info("TStringList", &TStrings::StaticClass(), {});
    return info;
}

static bool LessText(const std::string& a, const std::string& b)
{
    return AnsiCompareText(a, b) < 0;
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted && !FSorted) {
        std::stable_sort(FItems.begin(), FItems.end(), LessText);
        Changed();
    }
    FSorted = sorted;
}

int TStringList::Add(std::string line)
{
    if (!FSorted)
        return TStrings::Add(std::move(line));
    auto it = std::lower_bound(FItems.begin(), FItems.end(), line, LessText);
    if (it != FItems.end() && AnsiSameText(*it, line)) {
        if (FDuplicates == TDuplicates::dupIgnore)
            return static_cast<int>(it - FItems.begin());
        if (FDuplicates == TDuplicates::dupError)
            throw EListError("String list does not allow duplicates");
        it = std::upper_bound(it, FItems.end(), line, LessText);
    }
    int index = static_cast<int>(it - FItems.begin());
    FItems.insert(it, std::move(line));
    Changed();
    return index;
}

void TStringList::Insert(int index, std::string line)
{
    if (FSorted)
        throw EListError("Operation not allowed on sorted list");
    TStrings::Insert(index, std::move(line));
}

void TStringList::Put(int index, std::string line)
{
    if (FSorted)
        throw EListError("Operation not allowed on sorted list");
    TStrings::Put(index, std::move(line));
}

// ---- Collections

const TClassInfo& TCollectionItem::StaticClass()
{
    static const TClassInfo info("TCollectionItem", &TPersistent::StaticClass(), {});
    return info;
}

int TCollectionItem::Index() const
{
    return FCollection ? FCollection->IndexOf(this) : -1;
}

const TClassInfo& TCollection::StaticClass()
{
    static const TClassInfo info("TCollection", &TPersistent::StaticClass(), {});
    return info;
}

TCollection::TCollection(const TClassInfo& itemClass, TItemFactory factory)
    : FItemClass(itemClass)
    , FFactory(factory)
{
}

TCollectionItem* TCollection::Items(int index) const
{
    if (index < 0 || index >= Count())
        throw EListError::IndexOutOfBounds(index);
    return FItems[index].get();
}

TCollectionItem* TCollection::Add()
{
    FItems.push_back(FFactory());
    FItems.back()->FCollection = this;
    return FItems.back().get();
}

void TCollection::Delete(int index)
{
    if (index < 0 || index >= Count())
        throw EListError::IndexOutOfBounds(index);
    FItems.erase(FItems.begin() + index);
}

void TCollection::Clear()
{
    FItems.clear();
}

int TCollection::IndexOf(const TCollectionItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (FItems[i].get() == item)
            return i;
    return -1;
}

} // namespace vcl
