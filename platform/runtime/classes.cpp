/*
 * Keeps every class table in a process-wide registry and answers reflection queries against it.
 * RuntimeNewClass merges a definition with its parent's finished table, so each table holds its
 * whole inherited list of methods, properties, events and virtual slots, and a lookup scans one
 * vector from the back. Interfaces are not merged and are searched up the parent chain instead. An
 * object is made by its possibly inherited factory and then runs its initialisers root first. On
 * its last Release it runs its finalisers leaf first and is then deleted. Casts, event raising and
 * virtual calls all go through the table the object records as its class.
 */
#include "runtime/classes.h"

#include <algorithm>
#include <deque>
#include <map>

#include "runtime/trace.h"
#include "testing.h"

namespace {

// A linear scan, so its cost grows with the merged list. With methods [Parent's Show, Child's
// Show], the reverse scan returns Child's Show.
template <class Entry>
const Entry* FindByName(const std::vector<Entry>& list, std::string_view name) noexcept {
  // Own entries come last and win over a parent's of the same name.
  for (auto it = list.rbegin(); it != list.rend(); ++it)
    if (it->name == name) return &*it;
  return nullptr;
}

struct Registry {
  // A deque leaves existing elements in place on emplace_back, so the pointers stored in byName
  // and handed to callers stay valid as classes are added.
  std::deque<ClassTable> tables;  // stable addresses
  // std::less<> lets find take a string_view without building a std::string.
  std::map<std::string, const ClassTable*, std::less<>> byName;
};

// A function-local static, so the registry exists before the first class is registered, whatever
// the order of static initialisation.
Registry& ClassRegistry() {
  static Registry r;
  return r;
}

ClassDefinition MergeWithParent(ClassDefinition def) {
  const ClassTable* parent = def.parent;
  if (!parent) return def;
  // Used for methods and properties: parent entries first, then own ones, keeping duplicate names,
  // which FindByName's reverse scan resolves in favour of the child.
  auto prepend = [](auto& own, const auto& inherited) {
    std::remove_reference_t<decltype(own)> merged(inherited.begin(), inherited.end());
    merged.insert(merged.end(), own.begin(), own.end());
    own = std::move(merged);
  };
  prepend(def.methods, parent->Methods());
  prepend(def.properties, parent->Properties());

  // Events and slots: the parent's list in its order; an own entry of the
  // same name fills the parent's, the others follow.
  auto fill = [](auto& own, const auto& inherited, auto member) {
    std::remove_reference_t<decltype(own)> merged(inherited.begin(), inherited.end());
    for (auto& entry : own) {
      auto it = std::find_if(merged.begin(), merged.end(), [&](auto& e) { return e.name == entry.name; });
      // Only the handler or function is taken from the own entry; the slot keeps the parent's
      // position. Parent events [Open, Close] with own [Close, Paint] give [Open, Close with the
      // own handler, Paint].
      if (it != merged.end()) (*it).*member = entry.*member;
      else merged.push_back(entry);
    }
    own = std::move(merged);
  };
  fill(def.events, parent->Events(), &EventEntry::handler);
  fill(def.vtable, parent->Vtable(), &VirtualSlot::function);
  // A class without a factory uses its parent's, so RuntimeNewObject builds the parent's native
  // object unless the subclass supplies one.
  if (!def.factory) def.factory = parent->Factory();
  return def;
}

}  // namespace

// An entry with an empty function is skipped, so a later bound entry of the same name can still
// match.
const MethodFunction* InterfaceRecord::Find(std::string_view method) const noexcept {
  for (auto& [name, function] : methods)
    if (name == method && function) return &function;
  return nullptr;
}

ClassTable::ClassTable(ClassDefinition def) : def_(std::move(def)) {}

const MethodEntry* ClassTable::FindMethod(std::string_view name) const noexcept {
  return FindByName(def_.methods, name);
}
const EventEntry* ClassTable::FindEvent(std::string_view name) const noexcept {
  return FindByName(def_.events, name);
}
const PropertyEntry* ClassTable::FindProperty(std::string_view name) const noexcept {
  return FindByName(def_.properties, name);
}
const VirtualSlot* ClassTable::FindVirtual(std::string_view name) const noexcept {
  return FindByName(def_.vtable, name);
}
const InterfaceRecord* ClassTable::FindInterface(std::string_view name) const noexcept {
  // Interfaces are not merged by MergeWithParent, so the search walks up from this class, and the
  // nearest class declaring the name wins.
  for (const ClassTable* c = this; c; c = c->Parent())
    if (auto* r = FindByName(c->def_.interfaces, name)) return r;
  return nullptr;
}
bool ClassTable::IsA(const ClassTable* other) const noexcept {
  for (const ClassTable* c = this; c; c = c->Parent())
    if (c == other) return true;
  return false;
}

const ClassTable* RuntimeNewClass(ClassDefinition def) {
  auto& r = ClassRegistry();
  // Copied before def is moved into the merge below, since the name is still needed for the map
  // key and the trace.
  std::string name = def.name;
  // A duplicate is refused before anything is stored, so the registry is left as it was.
  if (r.byName.count(name)) throw RuntimeException("RuntimeException", "class " + name + " is registered twice");
  const ClassTable& table = r.tables.emplace_back(MergeWithParent(std::move(def)));
  r.byName.emplace(name, &table);
  RuntimeTrace("class " + name);
  return &table;
}

const ClassTable* RuntimeFindClass(std::string_view name) noexcept {
  auto& r = ClassRegistry();
  auto it = r.byName.find(name);
  return it == r.byName.end() ? nullptr : it->second;
}

std::size_t RuntimeClassCount() noexcept { return ClassRegistry().tables.size(); }

Ref<Object> RuntimeNewObject(const ClassTable* table) {
  if (!table) RaiseNilObjectException("the class table");
  if (!table->Factory()) throw RuntimeException("RuntimeException", "class " + table->Name() + " cannot make objects");
  Ref<Object> object(table->Factory()());
  // Set before the initialisers run, so each of them sees the table being made, even when the
  // factory was inherited.
  object->SetClass(table);
  std::vector<const ClassTable*> chain;
  // The chain is collected leaf to root and run in reverse. For C derived from B derived from A,
  // the initialisers run A, then B, then C.
  for (const ClassTable* c = table; c; c = c->Parent()) chain.push_back(c);
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    if ((*it)->Initializer()) (*it)->Initializer()(*object);
  return object;
}

Ref<Object> RuntimeCheckCast(const Ref<Object>& object, const ClassTable* table) {
  if (!object) RaiseNilObjectException("the object to cast");
  if (!table) RaiseNilObjectException("the class table to cast to");
  const ClassTable* cls = object->Class();
  // An object with no class fails every cast and is reported as "(none)".
  if (!cls || !cls->IsA(table))
    throw IllegalCastException("an object of class " + (cls ? cls->Name() : std::string("(none)")) +
                               " is not a " + table->Name());
  return object;
}

bool RuntimeRaiseClassEvent(Object& object, std::string_view event) {
  const ClassTable* cls = object.Class();
  const EventEntry* entry = cls ? cls->FindEvent(event) : nullptr;
  // A missing entry and an entry with an empty handler both give false, so the caller cannot tell
  // them apart.
  if (!entry || !entry->handler) return false;
  entry->handler(object);
  return true;
}

Variant RuntimeCallVirtual(Object& object, std::string_view slot, std::span<const Variant> args) {
  const ClassTable* cls = object.Class();
  const VirtualSlot* s = cls ? cls->FindVirtual(slot) : nullptr;
  if (!s || !s->function)
    throw RuntimeException("RuntimeException", "no virtual operation " + std::string(slot));
  return s->function(object, args);
}

void Object::Release() const noexcept {
  // fetch_sub returns the count before the decrement, so only the call that takes it from 1 to 0
  // goes on. acq_rel orders the writes made by earlier owners before the finalisers run.
  if (refs_.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
  auto* self = const_cast<Object*>(this);
  // Keep the object alive while finalisers run; they may hand it around.
  refs_.store(1 << 30, std::memory_order_relaxed);
  // Finalisers run leaf first, the reverse of the initialisers. The high count set above means
  // references a finaliser takes and drops cannot bring the count to zero and free the object a
  // second time.
  for (const ClassTable* c = class_; c; c = c->Parent()) {
    if (!c->Finalizer()) continue;
    try {
      c->Finalizer()(*self);
    } catch (...) {
      // A finaliser cannot report a failure; the object is freed regardless.
    }
  }
  delete self;
}
