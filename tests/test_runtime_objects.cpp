// Reference counting, class tables, casts, delegates and plug-in entries.
#include <gtest/gtest.h>

#include "runtime/classes.h"
#include "runtime/delegate.h"
#include "runtime/plugins.h"
#include "testing.h"

namespace {

// Counts calls of the finaliser that the TestBase table declares; the finalisation test resets it
// to 0 before counting.
int gFinalised = 0;
// Records the initialisers in the order they ran, so the test can check that the root's
// initialiser comes before the derived one's.
std::vector<std::string> gInitOrder;

struct Base : Object {
  int a = 0;
};
struct Derived : Base {
  int b = 0;
};

// The function-local static builds the class once, on the first call. Each later call returns the
// same pointer, which the tests rely on, since a second RuntimeNewClass with a name already taken
// throws.
const ClassTable* BaseTable() {
  static const ClassTable* t = RuntimeNewClass({
      .name = "TestBase",
      .methods = {{.name = "One", .signature = "%i4%"}},
      .events = {{.name = "Open"}, {.name = "Close"}},
      .properties = {{.name = "a", .type = "i4",
                      .getter = [](Object& o) -> Variant { return static_cast<Base&>(o).a; },
                      .setter = [](Object& o, const Variant& v) {
                        // The setter converts the Variant through VariantAs, and passes "an Int32"
                        // as the wording for the expected type.
                        static_cast<Base&>(o).a = VariantAs<std::int32_t>(v, "an Int32");
                      }}},
      .vtable = {{.name = "Show"}, {.name = "Hide"}},
      .initializer = [](Object& o) {
        gInitOrder.push_back("base");
        static_cast<Base&>(o).a = 7;
      },
      .finalizer = [](Object&) { ++gFinalised; },
      .factory = [] { return static_cast<Object*>(new Base()); },
  });
  return t;
}

// BaseTable() is called for the parent, so TestBase is registered before TestDerived. The Close
// entry gives the inherited slot a handler, and the Hide entry gives that vtable slot a function;
// neither adds a new slot.
const ClassTable* DerivedTable() {
  static const ClassTable* t = RuntimeNewClass({
      .name = "TestDerived",
      .parent = BaseTable(),
      .methods = {{.name = "Two", .signature = "%%"}},
      .events = {{.name = "Close", .handler = [](Object& o) { static_cast<Derived&>(o).b = 42; }}},
      .vtable = {{.name = "Hide", .function = [](Object&, std::span<const Variant>) -> Variant { return true; }},
                 {.name = "Extra"}},
      .initializer = [](Object&) { gInitOrder.push_back("derived"); },
      .factory = [] { return static_cast<Object*>(new Derived()); },
  });
  return t;
}

}  // namespace

// The merged tables count 2 methods (One, Two), 2 events (Open has no handler, Close has the
// derived handler) and 3 vtable slots (Show, Hide now filled, Extra). The inherited property "a"
// is still found.
TEST(ClassTables, ParentEntriesComeFirstAndOwnFillTheirSlots) {
  const ClassTable* d = DerivedTable();
  ASSERT_EQ(d->Methods().size(), 2u);
  EXPECT_EQ(d->Methods()[0].name, "One");
  EXPECT_EQ(d->Methods()[1].name, "Two");
  ASSERT_EQ(d->Events().size(), 2u);
  EXPECT_FALSE(d->Events()[0].handler);
  EXPECT_TRUE(d->Events()[1].handler);
  ASSERT_EQ(d->Vtable().size(), 3u);
  EXPECT_EQ(d->Vtable()[1].name, "Hide");
  EXPECT_TRUE(d->Vtable()[1].function);
  EXPECT_EQ(d->Vtable()[2].name, "Extra");
  EXPECT_EQ(d->FindProperty("a")->type, "i4");
  EXPECT_EQ(RuntimeFindClass("TestDerived"), d);
}

// DerivedTable() is called first so that the class already exists. After that, repeated calls must
// neither change RuntimeClassCount nor return a different table.
TEST(ClassTables, AreBuiltOnceAndLookupsBuildNothing) {
  DerivedTable();
  const std::size_t before = RuntimeClassCount();
  EXPECT_EQ(DerivedTable(), DerivedTable());
  EXPECT_EQ(RuntimeClassCount(), before);
  EXPECT_THROW(RuntimeNewClass({.name = "TestDerived"}), RuntimeException);
}

// The value a == 7 comes from the base initialiser and shows it ran on the derived object. With
// two Refs to one object, the first Reset leaves gFinalised at 0; only the second Reset runs the
// inherited finaliser.
TEST(Objects, InitialisersRunRootFirstAndTheLastReleaseFinalises) {
  gInitOrder.clear();
  gFinalised = 0;
  Ref<Object> o = RuntimeNewObject(DerivedTable());
  EXPECT_EQ(gInitOrder, (std::vector<std::string>{"base", "derived"}));
  EXPECT_EQ(static_cast<Derived&>(*o).a, 7);
  Ref<Object> second = o;
  o.Reset();
  EXPECT_EQ(gFinalised, 0);
  second.Reset();
  EXPECT_EQ(gFinalised, 1);
}

// Raising "Open" finds no handler and returns false. Raising "Close" runs the derived handler,
// which sets b to 42. "Hide" calls the filled slot and returns true; "Show" has no function and
// throws.
TEST(Objects, EventsDispatchThroughTheTable) {
  Ref<Object> o = RuntimeNewObject(DerivedTable());
  EXPECT_FALSE(RuntimeRaiseClassEvent(*o, "Open"));
  EXPECT_TRUE(RuntimeRaiseClassEvent(*o, "Close"));
  EXPECT_EQ(static_cast<Derived&>(*o).b, 42);
  EXPECT_EQ(std::get<bool>(RuntimeCallVirtual(*o, "Hide")), true);
  EXPECT_THROW(RuntimeCallVirtual(*o, "Show"), RuntimeException);
}

// An upcast returns the same Ref. A downcast of a plain TestBase throws IllegalCastException, and
// an empty Ref throws NilObjectException. The typed cast reads b as 0 because no Close was raised
// on this object.
TEST(Objects, CastsCheckTheClassChain) {
  Ref<Object> base = RuntimeNewObject(BaseTable());
  Ref<Object> derived = RuntimeNewObject(DerivedTable());
  EXPECT_EQ(RuntimeCheckCast(derived, BaseTable()), derived);
  EXPECT_THROW(RuntimeCheckCast(base, DerivedTable()), IllegalCastException);
  EXPECT_THROW(RuntimeCheckCast(Ref<Object>(), BaseTable()), NilObjectException);
  EXPECT_EQ(RuntimeCheckCastAs<Derived>(derived, DerivedTable())->b, 0);
}

// An empty Ref throws on both -> and *, and tests false.
TEST(Objects, CallingThroughAnEmptyRefRaises) {
  Ref<Derived> none;
  EXPECT_THROW(none->b = 1, NilObjectException);
  EXPECT_THROW(*none, NilObjectException);
  EXPECT_FALSE(none);
}

// The signature "%b%s" with "( String ) as Boolean" takes one String. Invoking with one argument
// reaches fn; invoking with none throws. The unknown code "%x" is refused when the delegate is
// created.
TEST(Delegates, InvokersCheckTheirArguments) {
  std::string seen;
  auto fn = [&](Object&, std::span<const Variant> args) -> Variant {
    seen = args.empty() ? "none" : std::get<std::string>(args[0]);
    return false;
  };
  Ref<Object> bound = RuntimeNewObject(BaseTable());
  auto keyDown = RuntimeCreateDelegate("Delegate.IM_Invoke%b%s", fn, bound.get(), "( String ) as Boolean");
  Variant key = std::string("a");
  EXPECT_EQ(std::get<bool>(keyDown->Invoke(nullptr, std::span(&key, 1))), false);
  EXPECT_EQ(seen, "a");
  EXPECT_THROW(keyDown->Invoke(nullptr), RuntimeException);
  EXPECT_THROW(RuntimeCreateDelegate("Delegate.IM_Invoke%x", fn, nullptr, "(  )"), RuntimeException);
}

// Entries are numbered from 1, so a table of 2 holds Entry(1) and Entry(2), and Entry(3) throws.
// The unresolved entry throws only when called, and its message names the declaration.
TEST(PluginEntrypoints, ResolvedEntriesCallAndUnresolvedOnesNameTheDeclaration) {
  RuntimeRegisterPluginMember("Test.Twice(x As Integer) As Integer", std::function<int(int)>([](int x) { return 2 * x; }));
  auto table = New<PluginEntrypointTable>(2);
  table->Entry(1) = RuntimeLookupPluginEntrypoint("Test.Twice(x As Integer) As Integer");
  table->Entry(2) = RuntimeLookupPluginEntrypoint("Test.Missing() As Integer");
  EXPECT_EQ(PluginCall<int(int)>(table->Entry(1), 21), 42);
  try {
    PluginCall<int()>(table->Entry(2));
    FAIL();
  } catch (const RuntimeException& e) {
    EXPECT_NE(e.Message().find("Test.Missing() As Integer"), std::string::npos);
  }
  // A call with the wrong signature fails the same way instead of misbehaving.
  EXPECT_THROW(PluginCall<int(double)>(table->Entry(1), 1.0), RuntimeException);
  EXPECT_THROW(table->Entry(3), RuntimeException);
}
