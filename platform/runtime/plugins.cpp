/*
 * Keeps each registered plug-in member in one map keyed by its declaration text, which lookups
 * search by string_view without building a string.
 */
#include "runtime/plugins.h"

#include <map>

namespace {
std::map<std::string, std::any, std::less<>>& PluginMembers() {
  static std::map<std::string, std::any, std::less<>> m;
  return m;
}
}  // namespace

PluginEntrypoint& PluginEntrypointTable::Entry(std::size_t index) {
  if (index < 1 || index > entries_.size())
    throw RuntimeException("OutOfBoundsException", "plug-in entry " + std::to_string(index) + " is out of bounds");
  return entries_[index - 1];
}

void RuntimeRegisterPluginMember(std::string declaration, std::any function) {
  PluginMembers()[std::move(declaration)] = std::move(function);
}

PluginEntrypoint RuntimeLookupPluginEntrypoint(std::string_view declaration) {
  auto& m = PluginMembers();
  auto it = m.find(declaration);
  // A declaration never registered comes back with an empty std::any, so PluginCall, not the
  // lookup, raises the exception naming it.
  return {std::string(declaration), it == m.end() ? std::any{} : it->second};
}
