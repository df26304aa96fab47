// The application under Qt's real message boxes and the window system's own
// input, as a user meets it: a message box stays until the user answers it
// while Timer1 ticks, and a close meanwhile waits for that answer; the window
// manager's close button and Ctrl+Q end a long tick within a few frames; a
// click during a long tick is held and acted on once the tick is over.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <chrono>
#include <functional>
#include <thread>

#include "testing.h"

#include "support/folder_run_fixture.h"

using namespace app_test;
using namespace engine_test;
using media_test::ScratchFolder;

namespace {

const std::uint32_t kRed = Rgb(200, 40, 40), kGreen = Rgb(40, 180, 60), kBlue = Rgb(50, 60, 200);

// Answers the next modal message box as a user does: it is found while it
// shows, read, left open for a while (the event loops run, the timers fire),
// then its OK button is clicked.
class UserAnswers {
 public:
  explicit UserAnswers(int delayMilliseconds) : delay_(delayMilliseconds) {
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(10);
  }
  bool shown = false, answered = false, closedBeforeAnswer = false;
  std::string text;
  std::function<void()> whenShown;  // what the user does once the message shows

 private:
  void Poll() {
    if (!shown) {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (!box) return;
      box_ = box;
      shown = true;
      text = box->text().toStdString();
      clock_.start();
      if (whenShown) whenShown();
      return;
    }
    if (answered || closedBeforeAnswer) return;
    if (!box_ || !box_->isVisible()) {
      closedBeforeAnswer = true;
      return;
    }
    if (clock_.elapsed() < delay_) return;
    answered = true;
    QTest::mouseClick(box_->button(QMessageBox::Ok), Qt::LeftButton);
  }

  int delay_;
  QTimer poll_;
  QPointer<QMessageBox> box_;
  QElapsedTimer clock_;
};

// Photos big enough that a long fade takes seconds.
void LargePhotos(const std::string& folder) {
  std::filesystem::create_directories(folder);
  const std::uint32_t colours[] = {kRed, kGreen, kBlue};
  for (int i = 0; i < 3; ++i)
    GetFolderItem(folder + "/photo" + std::to_string(i + 1) + ".jpg")->SaveAsJPEG(media_test::Solid(640, 480, colours[i]));
  RuntimeCompleteHandlerWork();
}

// The frames in the folder are 000001.jpg onwards without a gap, each a
// whole picture, with no temporary file beside them; their number.
int ExpectCompleteFrames(const std::string& folder) {
  const Names names = FileNames(folder);
  EXPECT_EQ(names, FrameNames(static_cast<int>(names.size())));
  for (const std::string& name : names)
    EXPECT_TRUE(GetFolderItem(folder + "/" + name)->OpenAsPicture()) << name << " is not a whole picture";
  return static_cast<int>(names.size());
}

}  // namespace

// A run that fails shows its message in a real message box, which stays
// until the user answers it, however often Timer1 fires meanwhile; the run
// is stopped and the application goes on.
TEST(RealLoops, TheMessageOfAFailedRunStaysUntilTheUserAnswersIt) {
  ScratchFolder scratch;
  const std::string source = scratch / "photos", dest = scratch / "frames";
  std::optional<UserAnswers> user;
  AppRun run = RunApp([&] {
    MakeEntries(source, {PhotoEntry("a.jpg", kRed), TextEntry("b.jpg"), PhotoEntry("c.jpg", kBlue)});
    Prepare(source, dest);
    dialog_seam::Enable(false);  // real message boxes from here on
    user.emplace(800);
    Click("BevelButton3");
    ASSERT_TRUE(WaitUntil([&] { return user->answered || user->closedBeforeAnswer; }, 20000));
    EXPECT_FALSE(RuntimeHasPendingException());
    EXPECT_FALSE(RuntimeIsQuitting());
    Window1& w = MainWindow();
    EXPECT_EQ(w.tflag, 0);
    EXPECT_EQ(Caption("BevelButton3"), "start fading");
    // Still usable: the stopped timer ticks come and go.
    ProcessEventsFor(300);
    EXPECT_FALSE(RuntimeHasPendingException());
  });
  EXPECT_EQ(run.status, 0);
  ASSERT_TRUE(user && user->shown);
  EXPECT_TRUE(user->answered) << "the message closed before the user answered it";
  EXPECT_EQ(user->text, "cannot read b.jpg: not a JPEG file");
}

// The window manager's close button while the message of a failed run
// shows: the message is modal, and Qt takes no close for a window that a
// modal box blocks (as for any such window), so the message stays until
// the user answers it; the run is stopped, and the user's next close ends
// the application normally at once.
TEST(RealLoops, ACloseWhileTheMessageOfAFailedRunShowsWaitsForTheAnswer) {
  ScratchFolder scratch;
  const std::string source = scratch / "photos", dest = scratch / "frames";
  std::optional<UserAnswers> user;
  std::chrono::steady_clock::time_point closedAgain{};
  AppRun run = RunApp([&] {
    MakeEntries(source, {PhotoEntry("a.jpg", kRed), TextEntry("b.jpg"), PhotoEntry("c.jpg", kBlue)});
    Prepare(source, dest);
    dialog_seam::Enable(false);  // real message boxes from here on
    user.emplace(800);
    user->whenShown = [] { RequestCloseAsTheWindowManagerDoes(); };
    Click("BevelButton3");
    ASSERT_TRUE(WaitUntil([&] { return user->answered || user->closedBeforeAnswer; }, 20000));
    EXPECT_FALSE(RuntimeIsQuitting()) << "the close was taken behind the message";
    EXPECT_FALSE(RuntimeHasPendingException());
    EXPECT_EQ(MainWindow().tflag, 0);
    EXPECT_EQ(Caption("BevelButton3"), "start fading");
    closedAgain = std::chrono::steady_clock::now();
    RequestCloseAsTheWindowManagerDoes();
    EXPECT_TRUE(WaitUntil([] { return RuntimeIsQuitting(); }, 5000));
  });
  EXPECT_LT(std::chrono::steady_clock::now() - closedAgain, kUserSecond) << "the application ended late";
  EXPECT_EQ(run.status, 0);
  ASSERT_TRUE(user && user->shown);
  EXPECT_TRUE(user->answered) << "the message closed before the user answered it";
  EXPECT_EQ(user->text, "cannot read b.jpg: not a JPEG file");
  // The first frame, written before the failed transition, is whole.
  EXPECT_EQ(ExpectCompleteFrames(dest), 1);
}

// The last resort for a fault of the program: its message stays until the
// user answers it, no tick of any timer comes behind it, and the
// application then ends with status 1.
TEST(RealLoops, TheLastResortMessageStaysUntilTheUserAnswersIt) {
  std::optional<UserAnswers> user;
  int faultyTicks = 0;
  AppRun run = RunApp([&] {
    dialog_seam::Enable(false);
    Ref<Window1::Timer1> timer = ControlNamed<Window1::Timer1>("Timer1");
    timer->InstallHandler("Action", RuntimeCreateDelegate(
                                        "Delegate.IM_Invoke%%",
                                        [&](Object&, std::span<const Variant>) -> Variant {
                                          ++faultyTicks;
                                          throw NilObjectException("a fault of the program");
                                        },
                                        &MainWindow(), "(  )"));
    user.emplace(800);
    WaitUntil([] { return RuntimeHasPendingException(); }, 5000);
  });
  EXPECT_EQ(run.status, 1);
  ASSERT_TRUE(user && user->shown);
  EXPECT_TRUE(user->answered) << "the message closed before the user answered it";
  EXPECT_NE(user->text.find("NilObjectException"), std::string::npos) << user->text;
  EXPECT_NE(user->text.find("a fault of the program"), std::string::npos) << user->text;
  EXPECT_EQ(faultyTicks, 1) << "a tick came behind the message";
}

// The window manager's close button and Ctrl+Q, during a tick of thousands
// of frames: the tick is cut short, the application quits normally, and
// what was written is whole frames without a gap or a temporary file.
TEST(RealLoops, CloseAndQuitEndALongTickAtOnceKeepingWholeFrames) {
  for (const QuitRequest& c : kQuitRequests) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const std::string source = scratch / "photos", dest = scratch / "frames";
    constexpr int kFade = 5000;
    std::chrono::steady_clock::time_point requested{};
    AppRun run = RunApp([&] {
      LargePhotos(source);
      Prepare(source, dest, {.still = 1, .fade = kFade, .margins = {}});
      QTimer watch;
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (Progress()->Value() < 20) return;
        watch.stop();
        requested = std::chrono::steady_clock::now();
        c.request();
      });
      watch.start(5);
      Click("BevelButton3");
      EXPECT_TRUE(WaitUntil([] { return RuntimeIsQuitting(); }, 60000));
    });
    EXPECT_LT(std::chrono::steady_clock::now() - requested, kUserSecond) << "the application ended late";
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.messages.empty());
    const int frames = ExpectCompleteFrames(dest);
    EXPECT_GE(frames, 19);
    EXPECT_LT(frames, kFade / 2) << "the tick ran on after the request";
  }
}

// A click on "stop fading" as the window system delivers it during a long
// tick: the tick ends within a second, undone as a failed tick is, and the
// click, acted on once the tick has returned (no handler runs inside
// another), stops the run with "stopped" in a real message box. A new start
// then ends the run with the very files of a run that was never stopped.
TEST(RealLoops, AStopClickDuringALongTickEndsItAtOnceAndTheRunResumesAsIfNeverStopped) {
  struct Case {
    const char* what;
    Settings settings;
    bool resume;  // run on to the end and compare with a run never stopped
  };
  const Case cases[] = {
      {"a long cross-fade", {.still = 1, .fade = 150, .margins = {}}, true},
      {"2147483647 still copies typed by mistake", {.still = 2147483647, .fade = 1, .margins = {}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const std::string source = scratch / "photos", dest = scratch / "frames", reference = scratch / "reference";
    if (c.resume) {
      AppRun never = RunApp([&] {
        LargePhotos(source);
        Prepare(source, reference, c.settings);
        Click("BevelButton3");
        ASSERT_TRUE(WaitUntil([] { return !dialog_seam::Messages().empty(); }, 60000));
      });
      ASSERT_EQ(never.status, 0);
    }
    std::optional<UserAnswers> user;
    AppRun run = RunApp([&] {
      if (!c.resume) LargePhotos(source);
      Prepare(source, dest, c.settings);
      TickRecorder recorder(dest);
      dialog_seam::Enable(false);  // real message boxes from here on
      using Clock = std::chrono::steady_clock;
      Clock::time_point clicked{}, shown{};
      user.emplace(300);
      user->whenShown = [&] { shown = Clock::now(); };
      write_pool::ResetStats();
      QTimer watch;
      QObject::connect(&watch, &QTimer::timeout, [&] {
        if (write_pool::CurrentStats().writes < 20) return;
        watch.stop();
        clicked = Clock::now();
        ClickAsTheWindowSystemDoes("BevelButton3");
      });
      watch.start(5);
      // Should the click not end the tick, only a quit ends this one.
      QTimer::singleShot(20000, [] { RuntimeRequestQuit(); });
      Click("BevelButton3");
      ASSERT_TRUE(WaitUntil([&] { return user->answered || user->closedBeforeAnswer; }, 60000));
      EXPECT_EQ(user->text, "stopped");
      EXPECT_LT(shown - clicked, kUserSecond) << "the stop click was answered late";
      ASSERT_EQ(recorder.ticks.size(), 1u);
      EXPECT_EQ(recorder.ticks[0].tflag, 1) << "the click was acted on inside the tick";
      EXPECT_EQ(recorder.ticks[0].fcnter, 1) << "the tick cut short was not undone";
      EXPECT_EQ(MainWindow().tflag, 0);
      EXPECT_EQ(Caption("BevelButton3"), "start fading");
      if (!c.resume) return;
      dialog_seam::Enable(true);
      Click("BevelButton3");
      ASSERT_TRUE(WaitUntil([] { return !dialog_seam::Messages().empty(); }, 60000));
    });
    EXPECT_EQ(run.status, 0);
    if (!c.resume) continue;
    const Names names = FileNames(reference);
    ASSERT_EQ(FileNames(dest), names);
    for (const std::string& name : names)
      ASSERT_EQ(media_test::ReadAll(dest + "/" + name), media_test::ReadAll(reference + "/" + name)) << name;
  }
}

// The window manager's close button or Ctrl+Q during a tick that then
// fails: the request is honoured before the failure's message shows (Qt
// takes no close for a window that a modal box blocks), and the
// application ends normally at once.
TEST(RealLoops, CloseAndQuitDuringATickThatFailsEndTheApplication) {
  for (const QuitRequest& c : kQuitRequests) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const std::string source = scratch / "photos", dest = scratch / "frames";
    std::optional<UserAnswers> user;
    std::chrono::steady_clock::time_point requested{};
    AppRun run = RunApp([&] {
      MakeEntries(source, {PhotoEntry("a.jpg", kRed), TextEntry("b.jpg"), PhotoEntry("c.jpg", kBlue)});
      Prepare(source, dest);
      TickRecorder recorder(dest);
      recorder.beforeTick = [&](std::size_t) {
        requested = std::chrono::steady_clock::now();
        c.request();
      };
      dialog_seam::Enable(false);  // real message boxes from here on
      user.emplace(800);
      Click("BevelButton3");
      EXPECT_TRUE(WaitUntil([] { return RuntimeIsQuitting(); }, 10000));
    });
    EXPECT_LT(std::chrono::steady_clock::now() - requested, kUserSecond) << "the application ended late";
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(user);
    EXPECT_FALSE(user->shown) << "the failure's message showed: the request was dropped";
    EXPECT_LE(ExpectCompleteFrames(dest), 1);
  }
}

// A photo that takes long to decode (a huge one) does not hold the window
// manager's close button or Ctrl+Q: the tick that waits for it ends within
// a second of the request.
TEST(RealLoops, CloseAndQuitDuringALongDecodeEndTheTickAtOnce) {
  for (const QuitRequest& c : kQuitRequests) {
    SCOPED_TRACE(c.what);
    ScratchFolder scratch;
    const std::string source = scratch / "photos", dest = scratch / "frames";
    std::chrono::steady_clock::duration toTheEnd{};
    SetBeforeEachDecode([](const std::string& path) {
      if (path.ends_with("/b.jpg")) std::this_thread::sleep_for(std::chrono::seconds(2));
    });
    AppRun run = RunApp([&] {
      MakeEntries(source, {PhotoEntry("a.jpg", kRed), PhotoEntry("b.jpg", kGreen), PhotoEntry("c.jpg", kBlue)});
      ClearPictureFileCaches();
      Prepare(source, dest);
      TickRecorder recorder(dest);
      std::chrono::steady_clock::time_point requested{};
      recorder.beforeTick = [&](std::size_t) {
        requested = std::chrono::steady_clock::now();
        c.request();
      };
      Click("BevelButton3");
      EXPECT_TRUE(WaitUntil([] { return RuntimeIsQuitting(); }, 10000));
      toTheEnd = std::chrono::steady_clock::now() - requested;
    });
    SetBeforeEachDecode(nullptr);
    EXPECT_LT(toTheEnd, kUserSecond) << "the tick ended late";
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.messages.empty());
  }
}
