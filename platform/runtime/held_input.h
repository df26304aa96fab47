#pragma once
// Private to the platform: the user input that arrives while a handler runs
// a background task. Clicks and keys for the windows' controls are held and
// delivered once no handler runs, as if they had come then, so that no
// control's handler runs inside another; the window system's close request,
// the menu bar and its open menus are not held, so that closing the window
// and Quit work during a long loop.
#include <functional>

class QWidget;

namespace held_input {

// While a Scope lives, input is held (scopes nest).
class Scope {
 public:
  Scope();
  ~Scope();
  Scope(const Scope&) = delete;
  Scope& operator=(const Scope&) = delete;
};

// Holds other work that must wait until no handler runs (a menu item
// chosen during a long loop), in order with the input held.
void Hold(std::function<void()> work);
// Delivers what was held, in the order it came (the runtime calls it once
// no handler and no background task runs).
void Deliver();
// Forgets what was held (the application is quitting).
void Forget();
bool Any() noexcept;

// While a ClickWatch lives, a click on the widget (a left button pressed and
// released over it) that is held is noted for the handler running at
// `depth`: Clicked tells the runtime to end that handler. The click itself
// stays held and is delivered as any other.
class ClickWatch {
 public:
  ClickWatch(QWidget* widget, int depth);
  ~ClickWatch();
  ClickWatch(const ClickWatch&) = delete;
  ClickWatch& operator=(const ClickWatch&) = delete;
};
// Whether a watched click came for the handler running at `depth`.
bool Clicked(int depth) noexcept;

}  // namespace held_input
