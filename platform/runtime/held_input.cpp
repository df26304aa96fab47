#include "runtime/held_input.h"

#include <QApplication>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <memory>
#include <utility>
#include <vector>

namespace held_input {

namespace {

// Mouse, wheel, key, touch and tablet input, as the window system delivers
// it to a window.
bool IsUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
      return true;
    default:
      return false;
  }
}

// The widget of the window under a mouse event's pointer; none for another event.
QWidget* WidgetUnderMouse(QWindow& window, QEvent& event) {
  auto* mouse = dynamic_cast<QMouseEvent*>(&event);
  if (!mouse) return nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == &window) return top->childAt(mouse->position().toPoint());
  return nullptr;
}

// Whether a mouse event reaches the window's menu bar, which stays usable.
bool ForMenuBar(QWindow& window, QEvent& event) {
  for (QWidget* hit = WidgetUnderMouse(window, event); hit; hit = hit->parentWidget())
    if (qobject_cast<QMenuBar*>(hit)) return true;
  return false;
}

// A widget whose clicks end the handler that watches it.
struct Watch {
  const ClickWatch* owner;
  QPointer<QWidget> widget;
  int depth;
  bool pressed = false, clicked = false;
};

class Holder : public QObject {
 public:
  bool eventFilter(QObject* target, QEvent* event) override {
    auto* window = qobject_cast<QWindow*>(target);
    // Only what the window system delivers to a window: what a window passes
    // on to its widgets was decided there.
    if (!window || !IsUserInput(event->type())) return false;
    if (QApplication::activePopupWidget() || ForMenuBar(*window, *event)) return false;
    NoteWatchedClick(*window, *event);
    // Moves are let go, not held: delivered later they would describe a
    // pointer that has moved on.
    if (event->type() != QEvent::MouseMove && held.size() < kMostHeld) {
      std::shared_ptr<QEvent> copy(event->clone());
      held.push_back([target = QPointer<QWindow>(window), copy] {
        // A window that a modal dialog blocks by now takes no input, as Qt
        // would have it.
        QWidget* modal = QApplication::activeModalWidget();
        if (target && (!modal || modal->windowHandle() == target)) QCoreApplication::sendEvent(target, copy.get());
      });
    }
    return true;
  }

  // A left button pressed and then released over a watched widget is a
  // click on it, as a button takes it.
  void NoteWatchedClick(QWindow& window, QEvent& event) {
    const bool press = event.type() == QEvent::MouseButtonPress;
    if (watches.empty() || (!press && event.type() != QEvent::MouseButtonRelease)) return;
    if (static_cast<QMouseEvent&>(event).button() != Qt::LeftButton) return;
    QWidget* hit = WidgetUnderMouse(window, event);
    for (Watch& w : watches) {
      const bool over = w.widget && hit && (hit == w.widget || w.widget->isAncestorOf(hit));
      if (press) w.pressed = over;
      else w.clicked = w.clicked || (over && std::exchange(w.pressed, false));
    }
  }

  static constexpr std::size_t kMostHeld = 256;
  int scopes = 0;
  std::vector<std::function<void()>> held;
  std::vector<Watch> watches;
};

Holder& TheHolder() {
  static Holder holder;
  return holder;
}

}  // namespace

Scope::Scope() {
  Holder& h = TheHolder();
  if (h.scopes++ == 0 && QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(&h);
}

Scope::~Scope() {
  Holder& h = TheHolder();
  if (--h.scopes == 0 && QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(&h);
}

void Hold(std::function<void()> work) { TheHolder().held.push_back(std::move(work)); }

void Deliver() {
  // Taken first: delivering one can run a handler that holds more, which
  // the next delivery takes in turn.
  for (auto& work : std::exchange(TheHolder().held, {})) work();
}

void Forget() { TheHolder().held.clear(); }

bool Any() noexcept { return !TheHolder().held.empty(); }

ClickWatch::ClickWatch(QWidget* widget, int depth) { TheHolder().watches.push_back({this, widget, depth}); }

ClickWatch::~ClickWatch() {
  std::erase_if(TheHolder().watches, [this](const Watch& w) { return w.owner == this; });
}

bool Clicked(int depth) noexcept {
  for (const Watch& w : TheHolder().watches)
    if (w.depth == depth && w.clicked) return true;
  return false;
}

}  // namespace held_input
