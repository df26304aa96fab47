// The application's menu bar as data: its items, its sharing, its class
// table, and what a failure while building leaves behind.
#include <gtest/gtest.h>

#include "app/menu_bar.h"
#include "testing.h"

namespace {

// NeverSet means KeyboardShortcutIsSet() is false. Empty means the shortcut was set to an empty
// string. Only the separator row uses NeverSet.
enum class Shortcut { NeverSet, Empty, Set };

// This is one row of the expected bar. parent, class and shortcut state are checked as well as
// name and text.
struct Expected {
  const char* menu;  // nullptr: a menu title on the bar
  const char* name;
  const char* text;
  Shortcut shortcutState;
  const char* shortcut;
  // Only FileQuit expects AutoEnable and the QuitMenuItem class.
  bool autoEnable;
  bool quitItem;
};

// Display order: File first, then Edit with its six entries.
const Expected kBar[] = {
    {nullptr, "UntitledMenu2", "File", Shortcut::Empty, "", false, false},
    {"UntitledMenu2", "FileQuit", "Quit", Shortcut::Set, "Cmd+Q", true, true},
    {nullptr, "UntitledMenu0", "Edit", Shortcut::Empty, "", false, false},
    {"UntitledMenu0", "EditUndo", "Undo", Shortcut::Set, "Cmd+Z", false, false},
    {"UntitledMenu0", "UntitledMenu1", "-", Shortcut::NeverSet, "", false, false},
    {"UntitledMenu0", "EditCut", "Cut", Shortcut::Set, "Cmd+X", false, false},
    {"UntitledMenu0", "EditCopy", "Copy", Shortcut::Set, "Cmd+C", false, false},
    {"UntitledMenu0", "EditPaste", "Paste", Shortcut::Set, "Cmd+V", false, false},
    {"UntitledMenu0", "EditClear", "Clear", Shortcut::Empty, "", false, false},
};

// The bar, flattened in display order: each menu, then its entries.
std::vector<std::pair<const MenuItem*, Ref<MenuItem>>> Flatten(const MenuBar& bar) {
  // Titles are paired with the bar as parent, and entries with their menu. Only two levels are
  // walked, so deeper items are left out.
  std::vector<std::pair<const MenuItem*, Ref<MenuItem>>> out;
  for (auto& menu : bar.Children()) {
    out.emplace_back(&bar, menu);
    for (auto& entry : menu->Children()) out.emplace_back(menu.get(), entry);
  }
  return out;
}

void ExpectCompleteBar(const MenuBar& bar) {
  auto items = Flatten(bar);
  // ASSERT stops here on a size mismatch, so indexing kBar by i below stays in range.
  ASSERT_EQ(items.size(), std::size(kBar));
  for (std::size_t i = 0; i < items.size(); ++i) {
    const Expected& e = kBar[i];
    const auto& [parent, item] = items[i];
    SCOPED_TRACE(e.name);
    // A title's parent is the bar itself, and it is written as "" to match the nullptr in its row.
    const std::string parentName = parent == &bar ? "" : parent->Name();
    EXPECT_EQ(parentName, e.menu ? e.menu : "");
    EXPECT_EQ(item->Name(), e.name);
    EXPECT_EQ(item->Text(), e.text);
    EXPECT_EQ(item->KeyboardShortcutIsSet(), e.shortcutState != Shortcut::NeverSet);
    EXPECT_EQ(item->KeyboardShortcut(), e.shortcut);
    EXPECT_EQ(item->AutoEnable(), e.autoEnable);
    EXPECT_EQ(item->Class(), e.quitItem ? QuitMenuItem::StaticClass() : MenuItem::StaticClass());
    // Parent() must point at the very container the item was found under.
    EXPECT_EQ(item->Parent(), parent);
  }
}

// SetUp sets up the Menu.Menu class table before each test. TearDown clears any append hook and
// releases the global. By then the test's local Refs are already destroyed, so a live count of 0
// shows that the global was the last holder.
class MenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override { Menu::Menu::__ctblinit(); }
  void TearDown() override {
    menu_seam::OnAppend(nullptr);
    Menu::_implicitInstance__Exit();
    EXPECT_EQ(menu_seam::LiveItems(), 0) << "every item of the bar is let go with it";
  }
};

}  // namespace

TEST_F(MenuBarTest, IsBuiltOnceWithEveryItemAsDeclaredAndShared) {
  Ref<Menu::Menu> first = Menu::Instance();
  ExpectCompleteBar(*first);
  const int items = menu_seam::LiveItems();
  // The count is the bar itself plus the nine rows of kBar: 1 + 9 = 10.
  EXPECT_EQ(items, 1 + static_cast<int>(std::size(kBar)));
  Ref<Menu::Menu> second = Menu::Instance();
  EXPECT_EQ(first.get(), second.get());
  EXPECT_EQ(menu_seam::LiveItems(), items) << "the second request builds nothing";
  // The instance's class is the table __Lookup returns, named "Menu.Menu".
  EXPECT_EQ(first->Class(), Menu::Menu::__Lookup());
  EXPECT_EQ(first->Class()->Name(), "Menu.Menu");
}

TEST_F(MenuBarTest, LookupFindsMenusAndEntriesByNameAndNothingForAnUnknownName) {
  Ref<Menu::Menu> bar = Menu::Instance();
  for (const Expected& e : kBar) {
    Ref<MenuItem> found = bar->_Lookup(e.name);
    ASSERT_TRUE(found) << e.name;
    EXPECT_EQ(found->Name(), e.name);
  }
  // EditCut is found two levels down, and its parent is the Edit menu, not the bar.
  EXPECT_EQ(bar->_Lookup("EditCut")->Parent(), bar->Child("UntitledMenu0").get()) << "two levels below the bar";
  EXPECT_FALSE(bar->_Lookup("UntitledMenu3"));
  EXPECT_FALSE(bar->_Lookup("EditCut", 1)) << "one level only";
  EXPECT_FALSE(bar->Child("EditCut")) << "Child looks at direct children only";
  // The lookup is the class table's own operation too.
  const Variant name = std::string("FileQuit");
  // Calling _Lookup(String) by slot name through the class table must give the same object as the
  // direct call.
  Variant viaSlot = RuntimeCallVirtual(*bar, "_Lookup(String)", std::span(&name, 1));
  EXPECT_EQ(std::get<Ref<Object>>(viaSlot).get(), bar->_Lookup("FileQuit").get());
}

TEST_F(MenuBarTest, AFailureWhileBuildingLeavesNoInstanceAndTheNextRequestBuildsAWholeBar) {
  // Every point of failure: a menu title, the first entry, an entry late in Edit.
  for (const char* failAt : {"UntitledMenu0", "FileQuit", "EditPaste"}) {
    SCOPED_TRACE(failAt);
    menu_seam::OnAppend([failAt](const MenuItem&, const MenuItem& item) {
      if (item.Name() == failAt) throw NilObjectException("the menu to append to is absent");
    });
    // The failure reaches the caller of Instance() unchanged.
    EXPECT_THROW(Menu::Instance(), NilObjectException);
    EXPECT_EQ(menu_seam::LiveItems(), 0) << "the half-built bar is released";
    menu_seam::OnAppend(nullptr);
    Ref<Menu::Menu> bar = Menu::Instance();
    ExpectCompleteBar(*bar);
    EXPECT_EQ(Menu::Instance().get(), bar.get());
    // Both the local and the global are dropped. Otherwise the next failAt would get this finished
    // bar back, and its hook would never run.
    bar.Reset();
    Menu::_implicitInstance__Exit();
  }
}

TEST_F(MenuBarTest, ReleasingTheInstanceLetsTheBarGoAndALaterRequestBuildsANewOne) {
  Ref<Menu::Menu> bar = Menu::Instance();
  bar.Reset();
  EXPECT_GT(menu_seam::LiveItems(), 0) << "the global still holds the bar";
  Menu::_implicitInstance__Exit();
  EXPECT_EQ(menu_seam::LiveItems(), 0);
  Menu::_implicitInstance__Exit();  // releasing an empty global is harmless
  ExpectCompleteBar(*Menu::Instance());
}

TEST_F(MenuBarTest, TheClassTableReplacesOnlyTheNoArgumentConstructorAndAddsTheTwoBuilders) {
  const ClassTable* table = Menu::Menu::__Lookup();
  EXPECT_EQ(table->Parent(), MenuBar::StaticClass());
  std::vector<std::string> slots;
  for (auto& s : table->Vtable()) slots.push_back(s.name);
  // The whole ordered list is compared, so a slot that is added, removed or moved (25 names here)
  // fails the test.
  const std::vector<std::string> expected = {
      "Enable", "Close", "Item", "Count", "Child", "Append", "Insert", "Remove(Int32)", "Remove(MenuItem)",
      "Remove(String)", "_Lookup(String)", "_Lookup(String, Int32)", "MenuItem()", "Constructor(String, Variant)",
      "PopUp()", "PopUp(Int32, Int32)", "_Swap(String, MenuItem)", "_DisableEntirely", "_SelfEnable",
      "MenuItem(String, Variant)", "Constructor()", "_InstallClone(MenuItem)", "__DependencyList", "Untitled1",
      "Untitled2"};
  EXPECT_EQ(slots, expected);
  // A bare object built through its own Constructor() slot gets both menus.
  Ref<Object> bare = RuntimeNewObject(table);
  EXPECT_EQ(dynamic_cast<MenuItem&>(*bare).Count(), 0) << "making the object builds nothing";
  // Running the Constructor() slot on the bare object fills it with both menus and all their
  // entries, as Instance() does.
  RuntimeCallVirtual(*bare, "Constructor()");
  ExpectCompleteBar(dynamic_cast<MenuBar&>(*bare));
}
