/*
 * Implements Window on top of a Qt main window (WindowFrame) whose central widget is the content
 * area holding the controls, and keeps the framework's window lists: open windows in construction
 * order, the first window of each class, and the main window. Property setters store a value and
 * then apply it to the Qt side; before Constructor there is no Qt side, each Apply step returns at
 * once, and Constructor applies everything in one go. Activation, deactivation and close requests
 * come from WindowFrame through RuntimeDispatch into OnActivated, OnDeactivated and
 * OnCloseRequested, which raise the class events. Closing the main window requests quit, while
 * another window is unregistered and disposed on a later event pass.
 */
#include "ui/window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLayout>
#include <QTimer>
#include <algorithm>

#include "runtime/runtime.h"
#include "runtime/trace.h"
#include "testing.h"
#include "ui/control.h"
#include "ui/control_qt.h"
#include "ui/menu_qt.h"
#include "ui/window_qt.h"

namespace {

// The framework's window lists.
struct WindowLists {
  // RegisterWindow creates the lists on first use; RuntimeReleaseWindowLists sets this back to
  // false.
  bool created = false;
  std::vector<Ref<Window>> implicit;  // the first window of each class
  std::vector<Ref<Window>> open;      // in the order they were constructed
  // Not owning; the first registered window becomes main, and the pointer is cleared when that
  // window is unregistered or the lists are released.
  Window* main = nullptr;             // the first window of the run
};

WindowLists& Lists() {
  static WindowLists lists;
  return lists;
}

void RegisterWindow(Window& window) {
  auto& l = Lists();
  if (!l.created) RuntimeCreateWindowLists();
  l.open.emplace_back(&window);
  const std::string& cls = window.Class() ? window.Class()->Name() : std::string();
  // Only a class with no implicit instance yet gets one, so a second window of the same class
  // appears only in open.
  if (!_GetImplicitWindow(cls)) l.implicit.emplace_back(&window);
  if (!l.main) l.main = &window;
}

void UnregisterWindow(Window& window) {
  auto& l = Lists();
  auto drop = [&](std::vector<Ref<Window>>& list) {
    std::erase_if(list, [&](const Ref<Window>& w) { return w.get() == &window; });
  };
  if (l.main == &window) l.main = nullptr;
  // Keep the window alive while it is taken out of both lists.
  Ref<Window> keep(&window);
  drop(l.implicit);
  drop(l.open);
}

// Negative sizes become 0 and sizes above Qt's widget limit become that limit, e.g. -5 → 0.
int ClampSize(std::int32_t v) { return std::clamp<std::int32_t>(v, 0, QWIDGETSIZE_MAX); }

}  // namespace

// --- the Qt side ------------------------------------------------------------

bool WindowFrame::event(QEvent* event) {
  // owner_ is cleared by Detach in Dispose, so events reaching a frame after its window has ended
  // are ignored.
  if (owner_ && event->type() == QEvent::WindowActivate) RuntimeDispatchTo(*owner_, &Window::OnActivated);
  else if (owner_ && event->type() == QEvent::WindowDeactivate) RuntimeDispatchTo(*owner_, &Window::OnDeactivated);
  return QMainWindow::event(event);
}

void WindowFrame::closeEvent(QCloseEvent* event) {
  if (owner_) RuntimeDispatchTo(*owner_, &Window::OnCloseRequested);
  // The frame always closes; whether the application ends is decided by OnCloseRequested.
  event->accept();
}

// --- Window -----------------------------------------------------------------

Window::Window() = default;

Window::~Window() { Dispose(); }

void Window::Constructor() {
  if (native_) throw RuntimeException("RuntimeException", "the window \"" + title_ + "\" is already constructed");
  auto native = std::make_unique<WindowNative>();
  native->frame = std::make_unique<WindowFrame>(*this);
  native->content = new QWidget(native->frame.get());
  native->frame->setCentralWidget(native->content);
  native->frame->setWindowTitle(ToQString(title_));
  native_ = std::move(native);
  // Every Apply step below needs native_, so it must be set first.
  contentsChanged_ = false;
  ApplyFlags();
  ApplySizeLimits();
  ApplyBackground();
  if (menuBar_) MenuBarSet(0, menuBar_);
  RegisterWindow(*this);

  // constructed_ stays false during Layout and CreateControls, so each _AddControl skips
  // UpdateTabOrder and the order is computed once afterwards.
  RuntimeRaiseClassEvent(*this, "Layout");
  RuntimeRaiseClassEvent(*this, "CreateControls");
  constructed_ = true;
  UpdateTabOrder();
  RuntimeRaiseClassEvent(*this, "Open");
  // visible_ may have been set false through SetVisible before construction; then the window stays
  // hidden until Show.
  if (visible_) ShowNow();
}

void Window::ShowNow() {
  if (!native_) return;
  WindowFrame& frame = *native_->frame;
  const bool first = !shown_;
  shown_ = true;
  ApplyFlags();
  frame.show();
  if (QGuiApplication::platformName() != QLatin1String("offscreen")) frame.raise();  // it has no stacking
  frame.activateWindow();
  if (first) {
    // The first showing counts as an activation even where the window
    // system does not hand the window the focus, so that Activate arrives
    // before the user can act; a real activation that follows is the same one.
    QTimer::singleShot(0, &frame, [this] {
      RuntimeDispatch([this] {
        Ref<Window> keep(this);
        if (visible_) OnActivated();
      });
    });
  }
}

void Window::Show() {
  visible_ = true;
  // Before construction Show only records the wish, and Constructor shows the window.
  if (constructed_) ShowNow();
}

void Window::Hide() {
  visible_ = false;
  if (native_) native_->frame->hide();
}

void Window::Close() {
  // With no Qt window, the close handling runs directly.
  if (native_) native_->frame->close();
  else OnCloseRequested();
}

void Window::Refresh(bool now) {
  if (!native_) return;
  WindowFrame& frame = *native_->frame;
  QElapsedTimer& last = native_->lastRepaint;
  // Immediate repaints are spaced at least 15 ms apart: calls at 0, 10 and 16 ms repaint, schedule
  // an update, then repaint; the first call repaints because the timer starts invalid.
  if (now && (!last.isValid() || last.elapsed() >= 15)) {
    frame.repaint();
    last.restart();
  } else {
    frame.update();
  }
}

Ref<Object> Window::__New(const ClassTable* table) {
  Ref<Object> object = RuntimeNewObject(table);
  if (auto* control = dynamic_cast<::Control*>(object.get())) AdoptControl(*control);
  return object;
}

void Window::_AddControl(const std::string& name, const Ref<Object>& control) {
  if (!control) RaiseNilObjectException("the control to add as \"" + name + "\"");
  controls_.emplace_back(name, control);
  if (auto* events = dynamic_cast<InstanceEventTarget*>(control.get())) events->SetEventSourceName(name);
  const ClassTable* cls = control->Class();
  if (auto* c = dynamic_cast<::Control*>(control.get())) {
    // A control adopted by another window is moved to this one.
    if (c->window_ != this) AdoptControl(*c);
  } else if (const InterfaceRecord* pane = cls ? cls->FindInterface("_PaneChild") : nullptr) {
    // A pane child learns its window before any of its events can arrive.
    if (const MethodFunction* setWindow = pane->Find("_SetWindow")) {
      const Variant args[] = {Ref<Object>(this)};
      (*setWindow)(*control, args);
    }
  }
  // Before construction, Constructor computes the tab order once.
  if (constructed_) UpdateTabOrder();
}

void Window::MenuBarSet(std::int32_t, Ref<MenuBar> bar) {
  menuBar_ = std::move(bar);
  if (!native_) return;  // attached by Constructor
  // The window gets a new QMenuBar built from the bar as it stands; no bar:
  // the window shows none. The one shown before goes at once, with the
  // references its actions held to the items.
  WindowFrame& frame = *native_->frame;
  QWidget* old = frame.menuWidget();
  frame.setMenuWidget(menuBar_ ? BuildQtMenuBar(*menuBar_, &frame) : nullptr);
  delete old;
  RuntimeTrace(menuBar_ ? "window menu bar shown" : "window menu bar removed");
  // The new menu widget takes the stored visibility.
  SetMenuBarVisible(menuBarVisible_);
}

// --- properties -------------------------------------------------------------

void Window::SetTitle(const std::string& v) {
  title_ = v;
  if (native_) native_->frame->setWindowTitle(ToQString(v));
}
void Window::SetVisible(bool v) {
  // Before construction the value is only stored, and Constructor acts on it.
  if (!constructed_) visible_ = v;  // Constructor shows the window
  else if (v) Show();
  else Hide();
}
void Window::SetMenuBarVisible(bool v) {
  menuBarVisible_ = v;
  if (native_ && native_->frame->menuWidget()) native_->frame->menuWidget()->setVisible(v);
}

bool Window::IsMainWindow() const noexcept { return Lists().main == this; }

QWidget* MainWindowFrame() { return Lists().main ? WindowQMainWindow(*Lists().main) : nullptr; }

void Window::ApplySizeLimits() {
  if (!native_) return;
  WindowFrame& frame = *native_->frame;
  QWidget& content = *native_->content;
  // The window is never smaller than 1 x 1, so a width of 0 or -5 becomes 1.
  const int w = std::max(1, ClampSize(width_)), h = std::max(1, ClampSize(height_));
  // Not resizeable: the content has a fixed size, and the frame's layout sizes the frame to fit
  // it.
  if (!resizeable_) {
    content.setFixedSize(w, h);
    frame.layout()->setSizeConstraint(QLayout::SetFixedSize);
    return;
  }
  // Undoes any fixed size left from an earlier non-resizeable state.
  frame.layout()->setSizeConstraint(QLayout::SetDefaultConstraint);
  frame.setMinimumSize(0, 0);
  frame.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  const int minW = ClampSize(minWidth_), minH = ClampSize(minHeight_);
  content.setMinimumSize(minW, minH);
  // The maximum is never below the minimum: with minWidth_ 64 and maxWidth_ 10, the maximum width
  // is 64.
  content.setMaximumSize(std::max(minW, ClampSize(maxWidth_)), std::max(minH, ClampSize(maxHeight_)));
  // The frame grows by the visible menu bar's height so the content keeps h, e.g. 300 + 24 → frame
  // height 324.
  const int menu = frame.menuWidget() && frame.menuWidget()->isVisibleTo(&frame)
                       ? frame.menuWidget()->sizeHint().height()
                       : 0;
  frame.resize(w, h + menu);
  content.resize(w, h);
}

void Window::ApplyFlags() {
  if (!native_) return;
  WindowFrame& frame = *native_->frame;
  // A document window, the one frame the windows here have.
  Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
  if (closeButton_) flags |= Qt::WindowCloseButtonHint;
  if (minimizeButton_) flags |= Qt::WindowMinimizeButtonHint;
  // A window that cannot be resized gets no maximize button.
  if (maximizeButton_ && resizeable_) flags |= Qt::WindowMaximizeButtonHint;
  // Equal flags return early, so the window is not hidden and shown again by setWindowFlags.
  if (frame.windowFlags() == flags) return;
  const bool wasVisible = frame.isVisible();
  frame.setWindowFlags(flags);
  if (wasVisible) frame.show();  // changing the flags hides a window
}

void Window::ApplyBackground() {
  if (!native_) return;
  QWidget& content = *native_->content;
  content.setAutoFillBackground(hasBackColor_);
  if (hasBackColor_) SetPaletteColor(content, QPalette::Window, ToQColor(backColor_));
  else content.setPalette(QPalette());
}

// --- events from the Qt side ------------------------------------------------

void Window::OnActivated() {
  // Guards against duplicate notices, such as the synthetic first-show activation followed by the
  // real one.
  if (active_) return;
  active_ = true;
  RuntimeRaiseClassEvent(*this, "Activate");
}

void Window::OnDeactivated() {
  if (!active_) return;
  active_ = false;
  RuntimeRaiseClassEvent(*this, "Deactivate");
}

void Window::OnCloseRequested() {
  RuntimeRaiseClassEvent(*this, "Close");
  visible_ = false;
  if (IsMainWindow()) {
    // There is no application without its main window.
    RuntimeRequestQuit();
    return;
  }
  // Another window ends once the event that closed it is over.
  QTimer::singleShot(0, [window = Ref<Window>(this)] {
    RuntimeDispatch([&] {
      UnregisterWindow(*window);
      window->Dispose();
    });
  });
}

void Window::UpdateTabOrder() {
  if (!constructed_) return;
  std::vector<RectControl*> order;
  for (auto& [name, object] : controls_)
    if (auto* rc = dynamic_cast<RectControl*>(object.get()))
      if (QWidget* w = RectControlWidget(*rc); w && (w->focusPolicy() & Qt::TabFocus)) order.push_back(rc);
  // The sort is stable, so controls with equal TabIndex keep the order in which they were added.
  std::stable_sort(order.begin(), order.end(),
                   [](RectControl* a, RectControl* b) { return a->TabIndex() < b->TabIndex(); });
  // Chains neighbours pairwise: a→b, b→c, and so on.
  for (std::size_t i = 1; i < order.size(); ++i)
    QWidget::setTabOrder(RectControlWidget(*order[i - 1]), RectControlWidget(*order[i]));
}

void Window::AdoptControl(::Control& control) {
  if (control.window_ == this) return;
  // A control belongs to one window at a time.
  if (control.window_) control.window_->ForgetControl(control);
  control.window_ = this;
  adopted_.push_back(&control);
}

void Window::ForgetControl(::Control& control) noexcept {
  std::erase(adopted_, &control);
  if (control.window_ == this) control.window_ = nullptr;
}

void Window::Dispose() noexcept {
  // The controls go first: their widgets live inside the Qt window.
  auto controls = std::exchange(controls_, {});
  controls.clear();
  // Adopted controls stop pointing at the window before it ends.
  for (::Control* c : std::exchange(adopted_, {})) c->window_ = nullptr;
  menuBar_.Reset();
  if (native_) {
    // Detach comes before the frame is destroyed, so Qt events raised during destruction do not
    // reach this window.
    native_->frame->Detach();
    native_.reset();
  }
  constructed_ = false;
  active_ = false;
}

// --- the window lists -------------------------------------------------------

Ref<Object> RuntimeWindowControlByName(const Window& window, std::string_view name) {
  for (auto& [held, control] : window.Controls())
    if (held == name) return control;
  return {};
}

Ref<Window> _GetImplicitWindow(std::string_view className) {
  for (auto& w : Lists().implicit)
    if (w->Class() && w->Class()->Name() == className) return w;
  return {};
}

// Returns a copy, so callers may open or close windows while iterating over it.
std::vector<Ref<Window>> RuntimeOpenWindows() { return Lists().open; }

void RuntimeCreateWindowLists() {
  auto& l = Lists();
  // Repeated calls do nothing.
  if (l.created) return;
  l.created = true;
  RuntimeTrace("window lists created");
}

void RuntimeReleaseWindowLists() {
  auto& l = Lists();
  l.main = nullptr;
  // Implicit references are dropped first; the open windows are then disposed while the moved-out
  // list still holds them.
  auto implicit = std::exchange(l.implicit, {});
  implicit.clear();
  auto open = std::exchange(l.open, {});
  for (auto& w : open) w->Dispose();
  open.clear();
  l.created = false;
}
