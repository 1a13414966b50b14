/*
 * Implements the ownership tree of components, string lists that also serve as name=value tables,
 * and collections that own their items. A component enters its owner's list when constructed and
 * leaves it when destroyed; SetName keeps the owner's name index up to date for FindComponent. A
 * string list holds places in a line store, so sorting and inserting move places and not text,
 * while replaced or deleted text stays in the store until a compaction. Lookups by name use a hash
 * table, which is rebuilt when a lookup finds it marked invalid.
 */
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
    // Set before the children go: each child's destructor calls RemoveComponent, which shortens
    // the list and so ends the loop below, and with this flag leaves the cleared index alone.
    FState |= csDestroying;
    // Nobody finds a component by name while they go.
    FNameIndex.clear();
    // Last first, so that each removal from this list is constant time.
    while (!FComponents.empty())
        delete FComponents.back();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

// Clears the flag on this component only, whereas SetLoading(false) reaches the whole tree below
// it.
void TComponent::Loaded()
{
    FState &= ~csLoading;
}

static std::string NameKey(std::string_view name)
{
    return AnsiLowerCase(name);
}

// Names are unique within one owner, ignoring case; empty names are not indexed, so several
// siblings may have none. A change of case alone, "Ok" to "OK", passes because the entry found is
// the component itself. The clash is checked before anything changes, so a throw leaves name and
// index as they were.
void TComponent::SetName(const std::string& name)
{
    if (name == FName)
        return;
    if (FOwner) {
        std::string key = NameKey(name);
        auto other = name.empty() ? FOwner->FNameIndex.end() : FOwner->FNameIndex.find(key);
        if (other != FOwner->FNameIndex.end() && other->second != this)
            throw EComponentError("A component named " + name + " already exists");
        if (!FName.empty())
            FOwner->FNameIndex.erase(NameKey(FName));
        if (!name.empty())
            FOwner->FNameIndex.insert_or_assign(std::move(key), this);
    }
    FName = name;
}

TComponent* TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw EListError::IndexOutOfBounds(index);
    return FComponents[index];
}

// Ignores case and looks only among the components owned directly, not further down the tree.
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
    // Of the owner's state only the designing flag is passed on; the name index is left to
    // SetName.
    component->FState |= FState & csDesigning;
}

void TComponent::RemoveComponent(TComponent* component)
{
    // The search runs from the back because the destructor deletes the last component first, which
    // is then found at once.
    auto it = std::find(FComponents.rbegin(), FComponents.rend(), component);
    assert(it != FComponents.rend());
    // The base of a reverse iterator lies one past its element, hence the step: for the last of
    // three, next(it).base() points at index 2.
    FComponents.erase(std::next(it).base());
    if (!component->FName.empty() && !(FState & csDestroying))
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

// The limit itself is out of range. Insert passes Count() + 1, so that an index equal to Count()
// appends.
void TStrings::CheckIndex(int index, int limit) const
{
    if (index < 0 || index >= limit)
        throw EListError::IndexOutOfBounds(index);
}

std::string TStrings::Strings(int index) const
{
    CheckIndex(index, Count());
    return std::string(Line(index));
}

void TStrings::Put(int index, std::string line)
{
    CheckIndex(index, Count());
    // Must come before the place is overwritten, as the old line's size is read through it.
    ForgetLine(index);
    FPlaces[index] = FStore.Add(line);
    Changed();
    CompactIfWasteful();
}

int TStrings::Add(std::string line)
{
    FPlaces.push_back(FStore.Add(line));
    Changed();
    return Count() - 1;
}

void TStrings::Insert(int index, std::string line)
{
    CheckIndex(index, Count() + 1);
    InsertLine(index, line);
}

// Does not check the index, which must be from 0 to Count(). A sorted TStringList adds through
// here, since its own Insert throws.
void TStrings::InsertLine(int index, std::string_view line)
{
    FPlaces.insert(FPlaces.begin() + index, FStore.Add(line));
    Changed();
}

void TStrings::Delete(int index)
{
    CheckIndex(index, Count());
    ForgetLine(index);
    FPlaces.erase(FPlaces.begin() + index);
    Changed();
    CompactIfWasteful();
}

void TStrings::Clear()
{
    FPlaces.clear();
    FPlaces.shrink_to_fit();
    FStore.Clear();
    FUnused = 0;
    Changed();
}

// Only counts the line's text as unused. The caller must then replace or erase the place, or the
// same text would be counted again.
void TStrings::ForgetLine(int index)
{
    FUnused += FStore.SizeAt(FPlaces[index]);
}

// Once most of the store is lines no longer in the list, the list is
// stored anew: replacing or deleting lines costs at most twice their text.
void TStrings::CompactIfWasteful()
{
    constexpr std::size_t Slack = 64 * 1024;
    // With 200 KB stored, 90 KB unused is left alone and 101 KB is compacted. The slack keeps
    // small lists from being copied: 60 KB unused of 100 KB stays.
    if (FUnused <= Slack || FUnused <= FStore.Size() / 2)
        return;
    TLineStore fresh;
    for (TLineStore::TPlace& place : FPlaces)
        place = fresh.Add(FStore.At(place));
    FStore = std::move(fresh);
    FUnused = 0;
}

// Lines that compare equal keep their order.
void TStrings::SortLines(bool (*less)(std::string_view, std::string_view))
{
    std::stable_sort(FPlaces.begin(), FPlaces.end(),
        [&](TLineStore::TPlace a, TLineStore::TPlace b) { return less(FStore.At(a), FStore.At(b)); });
    Changed();
}

int TStrings::IndexOf(std::string_view line) const
{
    for (int i = 0; i < Count(); ++i)
        if (AnsiSameText(Line(i), line))
            return i;
    return -1;
}

// Without a "=", find gives npos and the whole line is the name. "a=b=c" has the name "a" and, in
// ValueFromIndex, the value "b=c".
static std::string_view NamePart(std::string_view line)
{
    return line.substr(0, line.find('='));
}

std::string TStrings::Names(int index) const
{
    CheckIndex(index, Count());
    return std::string(NamePart(Line(index)));
}

std::string TStrings::ValueFromIndex(int index) const
{
    CheckIndex(index, Count());
    const std::string_view line = Line(index);
    const std::size_t eq = line.find('=');
    return eq == std::string_view::npos ? std::string() : std::string(line.substr(eq + 1));
}

// Whether the line's name is `name`: as many bytes the same ignoring case,
// then the line's first "=".
static bool HasName(std::string_view line, std::string_view name)
{
    return line.size() > name.size() && line[name.size()] == '='
        && AnsiSameText(line.substr(0, name.size()), name) && name.find('=') == std::string_view::npos;
}

// Takes the hash's top byte and forces its high bit, since a tag of 0 marks a free slot: 05
// becomes 85. Comparing tags first spares most comparisons of the lines themselves.
static std::uint8_t NameTag(std::uint64_t hash)
{
    return static_cast<std::uint8_t>(hash >> 56 | 0x80);
}

// The slot holding the name's first line, or the free one where it would go.
std::size_t TStrings::NameSlotOf(std::string_view name, std::uint64_t hash) const
{
    const std::uint8_t tag = NameTag(hash);
    // Scales the low 32 bits to the range 0 to FNameSlots - 1 without a division: 0x80000000 with
    // 10 slots gives 5. The search goes on from there, wrapping at the end, and needs at least one
    // free slot to stop at when the name is absent.
    std::size_t i = static_cast<std::size_t>((hash & 0xFFFFFFFFu) * FNameSlots >> 32);
    for (;; i = i + 1 == FNameSlots ? 0 : i + 1)
        if (FNameTags[i] == 0
            || (FNameTags[i] == tag && HasName(Line(static_cast<int>(FNameLines[i])), name)))
            return i;
}

void TStrings::IndexNames() const
{
    std::size_t named = 0;
    for (int i = 0; i < Count(); ++i)
        named += Line(i).find('=') != std::string_view::npos;
    // The old table goes first, so that two are never held at once.
    FNameTags.reset();
    FNameLines.reset();
    // A quarter more slots than named lines, and one extra, so that a slot is always free: 8 names
    // get 11 slots, and no names get 1.
    FNameSlots = named + named / 4 + 1;
    FNameTags = std::make_unique<std::uint8_t[]>(FNameSlots);
    // Left uninitialized, as an entry is read only where its tag is not 0.
    FNameLines = std::make_unique_for_overwrite<std::uint32_t[]>(FNameSlots);
    for (int i = 0; i < Count(); ++i) {
        const std::string_view line = Line(i);
        if (line.find('=') == std::string_view::npos)
            continue;
        const std::string_view name = NamePart(line);
        const std::uint64_t hash = AnsiTextHash(name);
        // A taken slot means an earlier line has the same name. It is kept, so a lookup finds the
        // first of several.
        if (const std::size_t slot = NameSlotOf(name, hash); FNameTags[slot] == 0) {
            FNameTags[slot] = NameTag(hash);
            FNameLines[slot] = static_cast<std::uint32_t>(i);
        }
    }
    FNameIndexValid = true;
}

// Though const, this may rebuild the table. A name that contains "=" is never found, and an empty
// one finds the first line that starts with "=".
int TStrings::IndexOfName(std::string_view name) const
{
    if (!FNameIndexValid)
        IndexNames();
    const std::size_t slot = NameSlotOf(name, AnsiTextHash(name));
    return FNameTags[slot] == 0 ? -1 : static_cast<int>(FNameLines[slot]);
}

// The value starts at name.size() + 1 because HasName matches only names of the same byte length.
// A missing name and an empty value both give an empty string.
std::string TStrings::Values(std::string_view name) const
{
    const int i = IndexOfName(name);
    return i < 0 ? std::string() : std::string(Line(i).substr(name.size() + 1));
}

// Replaces the whole line, so the name takes the spelling given here: setting "a" to 2 turns "A=1"
// into "a=2". An empty value leaves "a=" in the list.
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
    // Without this, Clear would empty the source before it is copied.
    if (&source == this)
        return;
    Clear();
    AddStrings(source);
}

void TStrings::AddStrings(const TStrings& source)
{
    // Adding moves no stored line, so a list may add its own lines.
    const int count = source.Count();
    for (int i = 0; i < count; ++i)
        Add(std::string(source.Line(i)));
}

std::string TStrings::Text() const
{
    std::string text;
    for (int i = 0; i < Count(); ++i) {
        text += Line(i);
        text += sLineBreak;
    }
    return text;
}

// Takes CR LF, a lone CR and a lone LF each as one break, so "a\r\n\rb" gives "a", an empty line
// and "b". A break at the very end adds no empty line.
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

static bool LessText(std::string_view a, std::string_view b)
{
    return AnsiCompareText(a, b) < 0;
}

// Sorts only when sorting is switched on; from then on Add keeps the order. Switching it off
// leaves the lines where they are.
void TStringList::SetSorted(bool sorted)
{
    if (sorted && !FSorted)
        SortLines(LessText);
    FSorted = sorted;
}

// Binary search, valid only while the list is in AnsiCompareText order. Gives the place before the
// lines equal to this one, or behind them with `after`: for "b" in a, b, b, c that is 1 or 3.
int TStringList::SortedPlace(std::string_view line, bool after) const
{
    int low = 0;
    int high = Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const int order = AnsiCompareText(Line(middle), line);
        if (order < 0 || (after && order == 0))
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

int TStringList::Add(std::string line)
{
    if (!FSorted)
        return TStrings::Add(std::move(line));
    int index = SortedPlace(line, false);
    // The place found is that of the first equal line, if there is one, so this one comparison
    // settles whether the line is a duplicate. When duplicates are accepted, the new line goes
    // behind its equals.
    if (index < Count() && AnsiSameText(Line(index), line)) {
        if (FDuplicates == TDuplicates::dupIgnore)
            return index;
        if (FDuplicates == TDuplicates::dupError)
            throw EListError("String list does not allow duplicates");
        index = SortedPlace(line, true);
    }
    InsertLine(index, line);
    return index;
}

void TStringList::Insert(int index, std::string line)
{
    // A position chosen by the caller could break the order that SortedPlace relies on; Put
    // refuses for the same reason.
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

// Searched for on each call, so it stays right after earlier items are deleted; -1 for an item in
// no collection.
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

// The collection keeps ownership. The returned pointer stays valid as more items are added, until
// Delete or Clear removes this one.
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
    // Destroys the item, and those behind it move down by one index.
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
