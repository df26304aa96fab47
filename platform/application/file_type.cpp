/*
 * Keeps one never-destroyed registry of file types and a log of registrations and withdrawals. A
 * FileType registers on its first conversion to a String; each setter and the finalizer withdraw
 * it first, and a new registration under the same Name replaces the earlier entry. The seam
 * functions let tests take the log and read the registered list.
 */
#include "application/file_type.h"

#include <utility>

#include "runtime/class_entries.h"
#include "runtime/trace.h"
#include "testing.h"

namespace {

struct Registry {
  std::vector<FileTypeRegistration> types;
  // A registration logs false with all four values, a withdrawal true with only the Name.
  std::vector<file_type_seam::Call> log;
};

// Never destroyed: a type still held by a static at exit may withdraw
// itself after every other static is gone.
Registry& FileTypeRegistry() {
  static Registry* r = new Registry();
  return *r;
}

}  // namespace

void FileType::SetName(std::string name) { Replace(name_, std::move(name)); }
void FileType::SetExtensions(std::string extensions) { Replace(extensions_, std::move(extensions)); }
void FileType::SetMacType(std::string macType) { Replace(macType_, std::move(macType)); }
void FileType::SetMacCreator(std::string macCreator) { Replace(macCreator_, std::move(macCreator)); }

// Withdrawing before the write makes the withdrawal carry the old value: SetName("b") on a
// registered "a" withdraws "a".
void FileType::Replace(std::string& field, std::string value) {
  Deregister();
  field = std::move(value);
}

std::string FileType::Operator_Convert() {
  // A registered type converts without touching the registry, so repeated conversions log one
  // registration.
  if (!registered_) Register();
  return name_;
}

void FileType::Register() {
  auto& r = FileTypeRegistry();
  FileTypeRegistration type{name_, macCreator_, macType_, extensions_};
  r.log.push_back({false, type});
  RuntimeTrace("file type registered " + name_);
  std::erase_if(r.types, [&](auto& t) { return t.name == name_; });
  r.types.push_back(std::move(type));
  registered_ = true;
}

void FileType::Deregister() {
  if (!registered_) return;
  auto& r = FileTypeRegistry();
  r.log.push_back({true, {name_, {}, {}, {}}});
  RuntimeTrace("file type withdrawn " + name_);
  std::erase_if(r.types, [&](auto& t) { return t.name == name_; });
  registered_ = false;
}

const ClassTable* FileType::StaticClass() {
  static const ClassTable* table = RuntimeNewClass({
      .name = "FileType",
      .properties =
          {
              Property("Name", "s", &FileType::Name, &FileType::SetName),
              Property("Extensions", "s", &FileType::Extensions, &FileType::SetExtensions),
              Property("MacType", "s", &FileType::MacType, &FileType::SetMacType),
              Property("MacCreator", "s", &FileType::MacCreator, &FileType::SetMacCreator),
          },
      // The object ends: its registration is withdrawn.
      .finalizer = [](Object& o) { Receiver<FileType>(o).Deregister(); },
      .factory = [] { return static_cast<Object*>(new FileType()); },
  });
  return table;
}

namespace file_type_seam {
// Hands over the log and leaves it empty, so the next call sees only later calls.
std::vector<Call> TakeLog() { return std::exchange(FileTypeRegistry().log, {}); }
std::vector<FileTypeRegistration> Registered() { return FileTypeRegistry().types; }
}  // namespace file_type_seam
