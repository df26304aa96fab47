// The class table of Window1: Window's entries first, then the class's own
// 55 method entries (its event handlers, one accessor per control, the
// other own methods), its 11 properties, its three window events and its
// 26 own virtual operations.
#include "mainwindow/control_table.h"
#include "mainwindow/window1.h"
#include "runtime/class_entries.h"

namespace {

using Args = std::span<const Variant>;
// Built on the first lookup and kept for the rest of the run; __Lookup and __ctblinit both test it
// before building.
const ClassTable* gWindow1Table = nullptr;  // Window1.Window1.__ctbl

const Attributes kPublic = {{"__Scope", "Public"}};

// A method as the platform calls it: the object it is called with is "me";
// the handler prologue finds the window "me" belongs to, "self", which the
// method works on.
template <class Body>
MethodFunction OwnMethod(Body body) {
  return [body](Object& me, Args a) -> Variant {
    // RuntimeSwapSelfAndMe gives the window that me belongs to, and the cast checks it against
    // Window1's class table, which __Lookup builds if it does not exist yet.
    Ref<Window1> self = RuntimeCheckCastAs<Window1>(Ref<Object>(RuntimeSwapSelfAndMe(me)), Window1::__Lookup());
    // The body gets both the window to work on and the original me, which the TextChange, KeyDown
    // and Paint wrappers pass on as the receiving control.
    return body(*self, me, a);
  };
}

// A method that takes nothing and returns nothing.
MethodFunction Plain(void (Window1::*op)()) {
  return OwnMethod([op](Window1& self, Object&, Args) -> Variant {
    (self.*op)();
    return {};
  });
}

// A menu-item accessor.
template <class Item>
MethodFunction Accessor(Ref<Item> (Window1::*op)()) {
  return OwnMethod([op](Window1& self, Object&, Args) -> Variant { return Ref<Object>((self.*op)()); });
}

// A field rule, acting on the field that raised TextChange.
MethodFunction TextChangeHandler(void (Window1::*op)(TextField&)) {
  return OwnMethod([op](Window1& self, Object& me, Args) -> Variant {
    (self.*op)(Receiver<TextField>(me));
    return {};
  });
}

// The class's own operations after Layout, CreateControls and
// _CreateControls0, in slot order: name, signature, function.
struct OwnOperation {
  std::string name;
  std::string signature;
  MethodFunction function;
};

// Definition pushes these into the vtable in this order, so moving an entry changes the slot it
// and every later entry gets.
std::vector<OwnOperation> OwnOperations() {
  using W = Window1;
  // A signature is %, the return type, %, then the argument types: "%b%s" returns a Boolean from a
  // String, "%s%i4" a String from a 32-bit integer, and "%%" neither takes nor returns anything.
  return {
      {"BevelButton1_Action", "%%", Plain(&W::BevelButton1_Action)},
      {"fadetext_TextChange", "%%", TextChangeHandler(&W::fadetext_TextChange)},
      {"BevelButton2_Action", "%%", Plain(&W::BevelButton2_Action)},
      {"Timer1_Action", "%%", Plain(&W::Timer1_Action)},
      {"BevelButton3_Action", "%%", Plain(&W::BevelButton3_Action)},
      {"BevelButton4_Action", "%%", Plain(&W::BevelButton4_Action)},
      {"sourcefps_KeyDown", "%b%s", OwnMethod([](W& self, Object& me, Args a) -> Variant {
         // Argument 0 is the String the handler takes; its Boolean result becomes the method's
         // result.
         return self.sourcefps_KeyDown(Receiver<TextField>(me), Arg<std::string>(a, 0));
       })},
      {"stilltext_TextChange", "%%", TextChangeHandler(&W::stilltext_TextChange)},
      {"Canvas1_Paint", "%%o<Graphics>", OwnMethod([](W& self, Object& me, Args a) -> Variant {
         self.Canvas1_Paint(Receiver<Canvas>(me), Arg<Ref<Graphics>>(a, 0).Deref());
         return {};
       })},
      {"BevelButton6_Action", "%%", Plain(&W::BevelButton6_Action)},
      {"UntitledMenu0", "%o<MenuItem>%", Accessor(&W::UntitledMenu0)},
      {"EditClear", "%o<MenuItem>%", Accessor(&W::EditClear)},
      {"EditPaste", "%o<MenuItem>%", Accessor(&W::EditPaste)},
      {"EditCopy", "%o<MenuItem>%", Accessor(&W::EditCopy)},
      {"EditCut", "%o<MenuItem>%", Accessor(&W::EditCut)},
      {"UntitledMenu1", "%o<MenuItem>%", Accessor(&W::UntitledMenu1)},
      {"EditUndo", "%o<MenuItem>%", Accessor(&W::EditUndo)},
      {"UntitledMenu2", "%o<MenuItem>%", Accessor(&W::UntitledMenu2)},
      {"FileQuit", "%o<QuitMenuItem>%", Accessor(&W::FileQuit)},
      {"UntitledMenu3", "%o<MenuItem>%", Accessor(&W::UntitledMenu3)},
      {"Event_Activate", "%%", Plain(&W::Event_Activate)},
      {"bildname", "%s%i4",
       OwnMethod([](W& self, Object&, Args a) -> Variant { return self.bildname(Arg<std::int32_t>(a, 0)); })},
      {"croppicture", "%o<Picture>%o<Picture>i4i4i4i4", OwnMethod([](W& self, Object&, Args a) -> Variant {
         // Arguments keep the signature's order: the picture first, then the four 32-bit integers;
         // the result is widened to Ref<Object> for the Variant.
         return Ref<Object>(self.croppicture(Arg<Ref<Picture>>(a, 0), Arg<std::int32_t>(a, 1), Arg<std::int32_t>(a, 2),
                                             Arg<std::int32_t>(a, 3), Arg<std::int32_t>(a, 4)));
       })},
  };
}

MethodEntry Entry(std::string name, std::string signature, MethodFunction function, Attributes attributes = kPublic) {
  // The invoker's name is built from the signature, so entries with equal signatures share one,
  // such as Delegate.IM_Invoke%% for every "%%" entry.
  std::string invoker = "Delegate.IM_Invoke" + signature;
  return {std::move(name), std::move(signature), std::move(function), std::move(invoker), std::move(attributes)};
}

ClassDefinition Definition() {
  ClassDefinition def{.name = "Window1.Window1", .parent = Window::StaticClass()};

  // These three fill the first vtable slots, ahead of the operations of OwnOperations.
  auto first = std::vector<OwnOperation>{
      {"Layout", "%%", Plain(&Window1::Layout)},
      {"CreateControls", "%%", Plain(&Window1::CreateControls)},
      {"_CreateControls0", "%%", Plain(&Window1::_CreateControls0)},
  };
  auto rest = OwnOperations();

  // Method entries go in three runs: these three, one accessor per control row, then the rest.
  for (auto& op : first)
    def.methods.push_back(Entry(op.name, op.signature, op.function,
                                op.name == "_CreateControls0" ? Attributes{{"__Scope", "Public"}, {"Hidden", ""}}
                                                              : kPublic));
  // The control accessors: the control the window holds under the name.
  const MethodFunction controlByName = OwnMethod([](Window1& self, Object&, Args a) -> Variant {
    // The control's name is argument 0; this one function object serves all the control rows
    // below.
    return RuntimeWindowControlByName(self, Arg<std::string>(a, 0));
  });
  for (const ControlRow& row : Window1Controls())
    def.methods.push_back(
        Entry(std::string(row.name), std::string(InfoOf(row.cls).accessorSignature), controlByName));
  for (auto& op : rest) def.methods.push_back(Entry(op.name, op.signature, op.function));

  // The vtable takes the operations only, first then rest, without the control accessors.
  for (auto* list : {&first, &rest})
    for (auto& op : *list) def.vtable.push_back({op.name, op.function});

  // The events reach the window directly through Receiver, with no swap of self and me.
  def.events = {
      {"Layout", [](Object& o) { Receiver<Window1>(o).Layout(); }},
      {"CreateControls", [](Object& o) { Receiver<Window1>(o).CreateControls(); }},
      {"Activate", [](Object& o) { Receiver<Window1>(o).Event_Activate(); }},
  };

  using W = Window1;
  // Each property pairs a name and a type code in the signatures' notation with the Window1 field
  // it reads and writes.
  def.properties = {
      Property("WipeEffects", "A2s", &W::WipeEffects, kPublic),
      Property("destfolder", "o<FolderItem>", &W::destfolder, kPublic),
      Property("sourcefolder", "o<FolderItem>", &W::sourcefolder, kPublic),
      Property("tflag", "i4", &W::tflag, kPublic),
      Property("fcnter", "i4", &W::fcnter, kPublic),
      Property("itemIdx", "i4", &W::itemIdx, kPublic),
      Property("cnt", "i4", &W::cnt, kPublic),
      Property("theEffect", "o<QTEffect>", &W::theEffect, kPublic),
      Property("sequence", "o<QTEffectSequence>", &W::sequence, kPublic),
      Property("sourcevideo", "o<EditableMovie>", &W::sourcevideo, kPublic),
      Property("firstflag", "i4", &W::firstflag, kPublic),
  };
  def.attributes = kPublic;
  def.initializer = [](Object& o) { Window1::__Init(Receiver<Window1>(o)); };
  def.finalizer = [](Object& o) { Window1::__Exit(Receiver<Window1>(o)); };
  def.factory = [] { return static_cast<Object*>(new Window1()); };
  return def;
}

}  // namespace

const ClassTable* Window1::__Lookup() {
  // Either the cast in OwnMethod or another lookup may come first; whichever does builds the
  // table.
  if (!gWindow1Table) __ctblinit();
  return gWindow1Table;
}

void Window1::__ctblinit() {
  // A repeat call keeps the existing table instead of registering the class a second time.
  if (gWindow1Table) return;
  gWindow1Table = RuntimeNewClass(Definition());
}

void Window1::__Init(Window1& window) {
  window.WipeEffects = New<StringArray>(std::vector<std::int32_t>{0, 1});
  window.tflag = 0;
  // These start values match what StartNewRun sets, and tflag 0 what EndFailedFolderRun sets, so a
  // new window begins like a stopped run after a new choice of folder.
  window.fcnter = 1;
  window.itemIdx = 2;
  window.firstflag = 0;
}

void Window1::__Exit(Window1& window) {
  // Only the object references are released; the integer fields hold nothing to release.
  window.WipeEffects.Reset();
  window.destfolder.Reset();
  window.sourcefolder.Reset();
  window.theEffect.Reset();
  window.sequence.Reset();
  window.sourcevideo.Reset();
}
