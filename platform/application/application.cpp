/*
 * Keeps the run's one Application object in a function-local static and the object's menu bar in a
 * member. Registering stores the object; the first registration also adds a runtime exit hook that
 * releases it when the runtime stops.
 */
#include "application/application.h"

#include "runtime/runtime.h"
#include "runtime/trace.h"

namespace {
Ref<Application>& AppObject() {
  static Ref<Application> app;
  return app;
}
}  // namespace

const ClassTable* Application::StaticClass() {
  static const ClassTable* table = RuntimeNewClass({
      .name = "Application",
      .factory = [] { return static_cast<Object*>(new Application()); },
  });
  return table;
}

void Application::MenuBarSet(std::int32_t, Ref<MenuBar> bar) {
  RuntimeTrace("application menu bar set");
  menuBar_ = std::move(bar);
}

void _RuntimeRegisterAppObject(const Ref<Application>& app) {
  RuntimeTrace("application object registered");
  AppObject() = app;
  // The runtime lets go of the application object when it stops.
  static const bool hooked = (RuntimeAddExitHook([] { AppObject().Reset(); }), true);
  (void)hooked;
}

Ref<Application> RuntimeAppObject() { return AppObject(); }
