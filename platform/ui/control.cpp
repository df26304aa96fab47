/*
 * Implements Control and RectControl. A RectControl keeps its values in fields and pushes them to
 * its Qt widget only once Constructor has made it: setters apply at once if the widget exists, and
 * Constructor ends with ApplyAll, which subclasses extend. Left and Top stay relative to the
 * window's content widget even when InitialParent moves the widget into another control's widget.
 * StopOnClick ties a held_input click watch to the control's widget and the current dispatch
 * depth.
 */
#include "ui/control.h"

#include <algorithm>

#include "runtime/held_input.h"
#include "runtime/runtime.h"
#include "ui/control_qt.h"
#include "ui/window.h"
#include "ui/window_qt.h"

// --- Control ----------------------------------------------------------------

Control::~Control() {
  // Makes the window drop its pointer, so it never refers to a destroyed control.
  if (window_) window_->ForgetControl(*this);
}

Ref<::Window> Control::Window() const { return Ref<::Window>(window_); }

const ClassTable* Control::StaticClass() {
  static const ClassTable* table = RuntimeNewClass({
      .name = "Control",
      // Index: the control-array index, -2147483648 for a control in no array.
      .properties = {Property("Name", "s", &Control::Name, &Control::SetName),
                     KeptProperty("Index", "i4", std::int32_t{0})},
      .vtable = {{"Window", BindMethod<Control>([](Control& c, std::span<const Variant>) -> Variant {
                    return Ref<Object>(c.Window());
                  })}},
  });
  return table;
}

// --- RectControl ------------------------------------------------------------

RectControl::RectControl() = default;
// Defined here, where NativeWidget is complete, because unique_ptr's deleter needs the full type.
RectControl::~RectControl() = default;

bool RectControl::Constructed() const noexcept { return native_ != nullptr; }

void RectControl::Constructor() {
  // A second call keeps the first widget and does nothing.
  if (native_) return;
  ::Window* window = WindowPointer();
  // Each check raises before native_ is set, so a failure leaves the control unconstructed.
  if (!window) RaiseNilObjectException("the window of the control " + Name() + " to construct");
  QWidget* content = WindowContentWidget(*window);
  if (!content) RaiseNilObjectException("the Qt window of the control " + Name() + " (the window is not constructed)");
  auto native = std::make_unique<NativeWidget>();
  native->parent = content;
  MakeWidget(*native);
  if (!native->widget) RaiseNilObjectException("the Qt widget of the control " + Name());
  native_ = std::move(native);
  // Applies every value set before the widget existed.
  ApplyAll();
}

void RectControl::ApplyAll() {
  QWidget* w = RectControlWidget(*this);
  if (!w) return;
  ApplyParent();
  ApplyFocusPolicy();
  w->setEnabled(enabled_);
  w->setToolTip(ToQString(helpTag_));
}

namespace {
// Work is done in 64 bits because Left minus an offset can fall outside Int32. For example,
// INT32_MIN minus 10 would overflow; here it is clamped to Qt's widget size limit instead.
int ClampCoordinate(std::int64_t v) {
  return static_cast<int>(std::clamp<std::int64_t>(v, -QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}
}  // namespace

void RectControl::ApplyGeometry() {
  QWidget* w = RectControlWidget(*this);
  if (!w) return;
  // Left and Top count from the window's content area, also inside another control.
  QPoint offset;
  // When the widget sits inside another control's widget, its position there is shifted by that
  // host's offset in the content area. For example, with the host at (100, 50), Left 120 and Top
  // 60 place the widget at (20, 10) inside the host.
  if (QWidget* parent = w->parentWidget(); parent && native_->parent && parent != native_->parent)
    offset = parent->mapTo(native_->parent, QPoint(0, 0));
  // A negative Width or Height gives an empty widget, not a negative size.
  w->setGeometry(ClampCoordinate(std::int64_t{left_} - offset.x()), ClampCoordinate(std::int64_t{top_} - offset.y()),
                 ClampCoordinate(std::max(0, width_)), ClampCoordinate(std::max(0, height_)));
}

void RectControl::ApplyParent() {
  QWidget* w = RectControlWidget(*this);
  if (!w) return;
  QWidget* target = native_->parent;
  // The name is resolved anew on each call. An unknown name, a control that is not a RectControl,
  // the control itself or a host not yet constructed keeps the content widget as parent, so the
  // host must be constructed first.
  if (!initialParent_.empty() && WindowPointer()) {
    Ref<Object> named = RuntimeWindowControlByName(*WindowPointer(), initialParent_);
    if (auto* host = dynamic_cast<RectControl*>(named.get()); host && host != this)
      if (QWidget* hostWidget = RectControlWidget(*host)) target = hostWidget;
  }
  if (target && w->parentWidget() != target) w->setParent(target);
  ApplyGeometry();
  // Needed after setParent, which hides the widget.
  w->setVisible(visible_);  // a new parent hides the widget
}

void RectControl::ApplyFocusPolicy() {
  QWidget* w = RectControlWidget(*this);
  if (!w) return;
  // No focus unless AcceptsFocus; otherwise Tab and click with TabStop, and click only without it.
  w->setFocusPolicy(!AcceptsFocus() ? Qt::NoFocus : tabStop_ ? Qt::StrongFocus : Qt::ClickFocus);
  if (WindowPointer()) WindowPointer()->UpdateTabOrder();
}

void RectControl::SetTabIndex(std::int32_t v) {
  tabIndex_ = v;
  // Without a widget, only the value is stored; ApplyFocusPolicy updates the tab order after
  // construction.
  if (RectControlWidget(*this) && WindowPointer()) WindowPointer()->UpdateTabOrder();
}
void RectControl::SetVisible(bool v) {
  visible_ = v;
  if (QWidget* w = RectControlWidget(*this)) w->setVisible(v);
}
void RectControl::SetEnabled(bool v) {
  enabled_ = v;
  if (QWidget* w = RectControlWidget(*this)) w->setEnabled(v);
}
void RectControl::SetHelpTag(const std::string& v) {
  helpTag_ = v;
  if (QWidget* w = RectControlWidget(*this)) w->setToolTip(ToQString(v));
}

const ClassTable* RectControl::StaticClass() {
  static const ClassTable* table = RuntimeNewClass({
      .name = "RectControl",
      .parent = Control::StaticClass(),
      .properties =
          {
              Property("Left", "i4", &RectControl::Left, &RectControl::SetLeft),
              Property("Top", "i4", &RectControl::Top, &RectControl::SetTop),
              Property("Width", "i4", &RectControl::Width, &RectControl::SetWidth),
              Property("Height", "i4", &RectControl::Height, &RectControl::SetHeight),
              // Which edges would keep their distance to the window's edges
              // when it resizes: the controls stay where they were placed
              // (the main window cannot be resized).
              KeptProperty("LockLeft", "b", true),
              KeptProperty("LockTop", "b", true),
              KeptProperty("LockRight", "b", false),
              KeptProperty("LockBottom", "b", false),
              // The page of a tab panel the control is on (no tab panels here).
              KeptProperty("TabPanelIndex", "i4", std::int32_t{0}),
              Property("TabIndex", "i4", &RectControl::TabIndex, &RectControl::SetTabIndex),
              Property("TabStop", "b", &RectControl::TabStop, &RectControl::SetTabStop),
              Property("Visible", "b", &RectControl::Visible, &RectControl::SetVisible),
              Property("Enabled", "b", &RectControl::Enabled, &RectControl::SetEnabled),
              Property("HelpTag", "s", &RectControl::HelpTag, &RectControl::SetHelpTag),
              // Whether the control dims while its window is inactive (Qt's
              // controls look the same in active and inactive windows).
              KeptProperty("AutoDeactivate", "b", true),
              Property("InitialParent", "s", &RectControl::InitialParent, &RectControl::SetInitialParent),
          },
      .vtable = {{"Constructor", BindMethod(&RectControl::Constructor)}},
  });
  return table;
}

// --- StopOnClick ------------------------------------------------------------

StopOnClick::StopOnClick(RectControl& control)
    : watch_(std::make_unique<held_input::ClickWatch>(RectControlWidget(control), RuntimeDispatchDepth())) {}
// Defined here, where ClickWatch is complete, as the unique_ptr member requires.
StopOnClick::~StopOnClick() = default;
