// The menu bar in the running application: one bar shared by the
// application object and the main window, the window's accessors, the Edit
// entries on the window's fields, and quitting from the menu and with
// Ctrl+Q followed by the whole shut-down.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <algorithm>

#include "app/menu_bar.h"
#include "app/startup.h"
#include "application/application.h"
#include "runtime/runtime.h"
#include "support/app_fixture.h"
#include "ui/window_qt.h"

using app_test::ExpectInOrder;
using app_test::IndexOf;
using app_test::MainWindow;
using app_test::RunApp;

namespace {

// WindowMenuBar takes the first QMenuBar under the main window's QMainWindow. WindowAction
// searches that bar's descendants by object name, so it also finds entries that sit inside the
// File and Edit submenus.
QMenuBar* WindowMenuBar() { return WindowQMainWindow(MainWindow())->findChild<QMenuBar*>(); }
QAction* WindowAction(const char* name) { return WindowMenuBar()->findChild<QAction*>(name); }

// Keys and the keyboard focus reach the window once it is the active one,
// as they do for a user.
void WaitUntilTheWindowIsActive() {
  QMainWindow* frame = WindowQMainWindow(MainWindow());
  // A fatal assertion in a helper returns only from the helper. Callers keep running after a
  // timeout, but the test is already marked failed.
  ASSERT_TRUE(app_test::WaitUntil([frame] { return QApplication::activeWindow() == frame; }, 5000));
}

// Runs the process with `quitBy` as the first event of the loop; nothing
// else ends the loop but a watchdog, which fails the test.
struct QuitRun {
  // The defaults of -1 and false stay in place when a run never reaches the point that sets them,
  // so that case can be told apart from a real result.
  int status = -1;
  bool quitByTheUser = false;
  std::vector<std::string> trace;
  int itemsLeft = -1;
};

// The trace is switched on and drained first, so the trace that is returned holds only this run.
// quitBy runs inside the loop-entered hook, after the watchdog is armed. quitByTheUser is read
// straight after quitBy returns, so a run that only the watchdog ended reports false. Trace and
// live items are read after vindralo_main has returned, which means after the whole shut-down.
QuitRun RunUntilTheUserQuits(std::function<void()> quitBy) {
  RuntimeEnableTrace(true);
  RuntimeTakeTrace();
  dialog_seam::Enable(true);
  QuitRun run;
  // run is captured by reference. The hook runs during vindralo_main, while run is still in scope.
  RuntimeOnLoopEntered([&] {
    // If this fires after 10000 ms, the loop still ends, but quitByTheUser is already false.
    QTimer::singleShot(10000, [] { RuntimeRequestQuit(); });  // watchdog
    quitBy();
    run.quitByTheUser = RuntimeIsQuitting();
  });
  run.status = vindralo_main();
  run.trace = RuntimeTakeTrace();
  run.itemsLeft = menu_seam::LiveItems();
  dialog_seam::Enable(false);
  return run;
}

// These are the shut-down steps a user's quit must leave in the trace, in the order checked. Every
// file type is released before the menu's global instance, and "runtime stopped" comes last.
const std::vector<std::string> kShutdown = {
    "quit requested",
    "loop returned",
    "release framework globals",
    "release FileTypes.pJpeg",
    "release FileTypes.pQuicktime",
    "release FileTypes.pVideoAvi",
    "release FileTypes.pMpeg",
    "release FileTypes.pVideoMp4",
    "release FileTypes.pImageJpeg2000",
    "release FileTypes.pImagePict",
    "release FileTypes.pImagePng",
    "release FileTypes.pVideoXM4v",
    "release FileTypes.pVideoXMpeg",
    "release FileTypes.pVideoXMsvideo",
    "release Menu._implicitInstance",
    "runtime stopped",
};

}  // namespace

TEST(MenuInTheApp, OneBarIsSharedByTheApplicationAndTheWindowAndItsAccessorsFindItsItems) {
  // Earlier entries are drained so the order check at the end sees only this run's start-up.
  RuntimeEnableTrace(true);
  RuntimeTakeTrace();
  const auto run = RunApp([] {
    Ref<Menu::Menu> shared = Menu::Instance();
    EXPECT_EQ(RuntimeAppObject()->MenuBarGet().get(), shared.get());
    EXPECT_EQ(MainWindow().MenuBarGet().get(), shared.get());
    EXPECT_EQ(menu_seam::LiveItems(), 10) << "one bar, two menus, seven entries: built once";

    // The bar's own actions are its menu titles: one per menu, not one per entry.
    const auto titles = WindowMenuBar()->actions();
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0]->text(), "File");
    EXPECT_EQ(titles[1]->text(), "Edit");

    Window1& window = MainWindow();
    // Each case pairs a Window1 accessor with the Name under which the shared bar must hold the
    // same item.
    struct Case {
      Ref<MenuItem> (Window1::*accessor)();
      const char* name;
    };
    const Case cases[] = {
        {&Window1::UntitledMenu0, "UntitledMenu0"}, {&Window1::EditClear, "EditClear"},
        {&Window1::EditPaste, "EditPaste"},         {&Window1::EditCopy, "EditCopy"},
        {&Window1::EditCut, "EditCut"},             {&Window1::UntitledMenu1, "UntitledMenu1"},
        {&Window1::EditUndo, "EditUndo"},           {&Window1::UntitledMenu2, "UntitledMenu2"},
    };
    for (const Case& c : cases) {
      Ref<MenuItem> item = (window.*c.accessor)();
      ASSERT_TRUE(item) << c.name;
      // The accessor must give the very object the bar holds, not an equal copy.
      EXPECT_EQ(item.get(), shared->_Lookup(c.name).get()) << c.name;
    }
    // FileQuit is the one accessor typed as QuitMenuItem, and its class must be that subclass.
    Ref<QuitMenuItem> quit = window.FileQuit();
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->Name(), "FileQuit");
    EXPECT_EQ(quit->Class(), QuitMenuItem::StaticClass());
    // No item carries this Name: the lookup gives none and the type test refuses it.
    EXPECT_THROW(window.UntitledMenu3(), NilObjectException);
    EXPECT_EQ(RuntimeAppObject()->MenuBarGet().get(), shared.get()) << "nothing was rebuilt";
  });
  EXPECT_EQ(run.status, 0);
  // No dialog message was raised during the run.
  EXPECT_TRUE(run.messages.empty());
  // The application has its bar before the window exists to show it.
  ExpectInOrder(RuntimeTakeTrace(),
                {"application menu bar set", "application object registered", "window menu bar shown"});
}

TEST(MenuInTheApp, EditEntriesCopyAndPasteBetweenTheWindowsFields) {
  const auto run = RunApp([] {
    // The clipboard is emptied so that the "2" read below can only come from this Copy.
    QGuiApplication::clipboard()->clear();
    auto* fade = qobject_cast<QLineEdit*>(app_test::WidgetNamed("fadetext"));
    auto* top = qobject_cast<QLineEdit*>(app_test::WidgetNamed("ftop"));
    ASSERT_TRUE(fade && top);
    WaitUntilTheWindowIsActive();
    auto choose = [](const char* name) {
      // Emitting aboutToShow on the Edit menu (UntitledMenu0) stands in for a user opening it.
      // This refreshes which entries are enabled before isEnabled is checked.
      emit WindowMenuBar()->findChild<QMenu*>("UntitledMenu0")->aboutToShow();
      QAction* action = WindowAction(name);
      // This fatal assertion returns only from the lambda. The steps after the failed choice still
      // run.
      ASSERT_TRUE(action->isEnabled()) << name;
      action->trigger();
    };
    fade->setFocus();
    fade->selectAll();
    choose("EditCopy");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "2");
    top->setFocus();
    top->selectAll();
    choose("EditPaste");
    EXPECT_EQ(top->text(), "2");
    // Copy leaves the source field as it was, while Paste has replaced the selected text of ftop.
    EXPECT_EQ(fade->text(), "2");
  });
  EXPECT_EQ(run.status, 0);
}

TEST(MenuInTheApp, QuitFromTheFileMenuEndsTheLoopAndShutDownReleasesTypesThenTheBar) {
  const auto run = RunUntilTheUserQuits([] {
    QAction* quit = WindowAction("FileQuit");
    ASSERT_TRUE(quit);
    ASSERT_TRUE(quit->isEnabled());
    quit->trigger();
  });
  EXPECT_TRUE(run.quitByTheUser);
  EXPECT_EQ(run.status, 0);
  ExpectInOrder(run.trace, kShutdown);
  // The withdrawal of the last registered file type must come before the menu's global is
  // released.
  EXPECT_LT(IndexOf(run.trace, "file type withdrawn video/x-msvideo"), IndexOf(run.trace, "release Menu._implicitInstance"));
  EXPECT_EQ(run.itemsLeft, 0) << "the bar and its items are gone once the process has stopped";
}

TEST(MenuInTheApp, CtrlQQuitsTheRunningApplicationWhereverTheFocusIs) {
  for (const char* target : {"the window", "a focused text field"}) {
    SCOPED_TRACE(target);
    // The target is chosen by its first letter: "a focused text field" gives true, and "the
    // window" gives false.
    const bool toField = target[0] == 'a';
    const auto run = RunUntilTheUserQuits([toField] {
      WaitUntilTheWindowIsActive();
      QWidget* receiver = WindowQMainWindow(MainWindow());
      if (toField) {
        // With the focus on a text field, Ctrl+Q goes to that field and must still reach the quit
        // shortcut.
        receiver = app_test::WidgetNamed("stilltext");
        receiver->setFocus();
      }
      QTest::keyClick(receiver, Qt::Key_Q, Qt::ControlModifier);
    });
    EXPECT_TRUE(run.quitByTheUser);
    EXPECT_EQ(run.status, 0);
    ExpectInOrder(run.trace, kShutdown);
  }
}

TEST(MenuInTheApp, AFailureWhileBuildingTheBarEndsStartUpAndShutDownStillRuns) {
  RuntimeEnableTrace(true);
  RuntimeTakeTrace();
  dialog_seam::Enable(true);
  // The hook throws when the Edit menu's Copy entry is appended, so the bar fails partway through
  // its build.
  menu_seam::OnAppend([](const MenuItem&, const MenuItem& item) {
    if (item.Name() == "EditCopy") throw NilObjectException("the Edit menu is absent");
  });
  const int status = vindralo_main();
  // The hook is cleared at once, so later runs build a whole bar.
  menu_seam::OnAppend(nullptr);
  const auto trace = RuntimeTakeTrace();
  const auto messages = dialog_seam::Messages();
  dialog_seam::Enable(false);

  // A start-up ended by an exception gives status 1, against 0 for a normal quit.
  EXPECT_EQ(status, 1);
  ASSERT_EQ(messages.size(), 1u);
  // The single message shown names the exception's type.
  EXPECT_NE(messages[0].find("NilObjectException"), std::string::npos) << messages[0];
  // The application object and the window are never made; the loop is not entered.
  EXPECT_EQ(IndexOf(trace, "application menu bar set"), -1);
  EXPECT_EQ(IndexOf(trace, "application object registered"), -1);
  EXPECT_EQ(IndexOf(trace, "window menu bar shown"), -1);
  EXPECT_EQ(IndexOf(trace, "loop entered"), -1);
  // Even though start-up failed, the registered file types are withdrawn and the menu's global is
  // released before the runtime stops.
  ExpectInOrder(trace, {"file type registered video/x-msvideo", "unhandled exception", "release framework globals",
                        "file type withdrawn image/jpeg", "file type withdrawn video/x-msvideo",
                        "release Menu._implicitInstance", "runtime stopped"});
  EXPECT_EQ(menu_seam::LiveItems(), 0) << "the half-built bar was released";
}
