#include "engine/run_failure.h"

#include <new>

#include "runtime/runtime.h"

std::optional<CutShort> RunStep(const std::function<void()>& step) {
  std::optional<CutShort> cut;
  try {
    step();
  } catch (const HandlerStopped&) {
    cut = CutShort{.byClick = true, .failure = {}};
  } catch (const RunFailure& e) {
    cut = CutShort{.byClick = false, .failure = e.Message()};
  } catch (const IOException& e) {
    cut = CutShort{.byClick = false, .failure = e.Message()};
  } catch (const std::bad_alloc&) {
    cut = CutShort{.byClick = false, .failure = "there is not enough memory for the run"};
  }
  if (cut) RuntimeSettleHandlerWork();
  return cut;
}

std::optional<std::string> FailureOf(const std::function<void()>& step) {
  std::optional<CutShort> cut = RunStep(step);
  if (!cut) return std::nullopt;
  return std::move(cut->failure);
}

Ref<Picture> OpenRunPicture(FolderItem& entry) {
  Ref<Picture> picture = entry.OpenAsPicture();
  if (!picture) throw RunFailure("cannot read " + entry.Name() + ": " + entry.LastError());
  return picture;
}
