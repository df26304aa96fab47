#pragma once
// Failures that come from the user's photos, fields, folders or disk (a
// photo that does not read, margins that leave no picture, a frame that
// cannot be written, a folder that is gone): they end the run in progress
// with a message that names the file and the reason, never the application.
// What else a run raises is a fault of the program and passes on.
#include <functional>
#include <optional>
#include <string>

#include "files/folder_item.h"
#include "runtime/exceptions.h"

class RunFailure : public RuntimeException {
 public:
  explicit RunFailure(std::string message) : RuntimeException("RunFailure", std::move(message)) {}
};

// How a step of a run was cut short.
struct CutShort {
  bool byClick = false;  // a click watched by a StopOnClick came during it
  std::string failure;   // otherwise: the failure's message
};

// Runs the step. A failure (a RunFailure, the platform's IOException, a
// lack of memory) cuts it short, and so does a watched click at one of its
// background tasks. Either way the frames it left being written are waited
// for and their own failures dropped: they belong to this end of the step,
// which the caller reports once, naming the failure that ended it.
std::optional<CutShort> RunStep(const std::function<void()>& step);

// RunStep for a step no click stops: the failure's message, or none.
std::optional<std::string> FailureOf(const std::function<void()>& step);

// The entry opened as a picture; RunFailure "cannot read <name>: <reason>"
// when it does not read as one.
Ref<Picture> OpenRunPicture(FolderItem& entry);
