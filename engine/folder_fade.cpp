// The folder fade run: one transition per tick of Timer1 while tflag is 1.
#include <string>
#include <vector>

#include "app/plugin_calls.h"
#include "dialogs/dialogs.h"
#include "engine/controls.h"
#include "engine/run_failure.h"
#include "engine/run_state.h"
#include "engine/sequence.h"
#include "runtime/runtime.h"
#include "runtime/values.h"

namespace {

// Entries k and k + 1 of the run. Entry k of the run is the (k - 1)-th
// photo of the source folder, the entries whose names contain ".jpg" (the
// ones counted), so that other files anywhere in the folder are passed
// over; none where there is no such entry. Both come from one look at the
// folder, and a tick costs the same whatever the folder's size.
struct RunPair {
  Ref<FolderItem> first, second;
};
RunPair RunEntries(FolderItem& folder, std::int32_t k) {
  const std::int64_t first = std::int64_t{k} - 1;  // the photo of entry k
  RunPair pair;
  if (first >= 1) {
    const std::vector<Ref<FolderItem>> photos = folder.Photos(static_cast<std::int32_t>(first), 2);
    if (photos.size() > 0) pair.first = photos[0];
    if (photos.size() > 1) pair.second = photos[1];
  } else if (first == 0) {
    const std::vector<Ref<FolderItem>> photos = folder.Photos(1, 1);
    if (!photos.empty()) pair.second = photos[0];
  }
  return pair;
}

Ref<Picture> CroppedPicture(Window1& window, FolderItem& entry) {
  return CropByFields(window, OpenRunPicture(entry));
}

// A source folder that has gone finds no photo: that is said, rather than
// taken for a folder without photos or a photo that vanished. Its whole
// path is named, so that the user can tell where it was (a drive taken
// out, a folder moved).
void RequireSourceFolder(FolderItem& folder) {
  if (!folder.Directory()) throw RunFailure("the source folder " + folder.AbsolutePath() + " is missing");
}

// One active tick: the first frame while there is none, then one transition
// or the end of the run.
void FolderFadeTick(Window1& w, std::int32_t stillframes, std::int32_t fadeframes) {
  if (!w.destfolder) throw RunFailure("please select a destination folder");
  if (!w.sourcefolder) throw RunFailure("please select a source folder or source video");

  if (w.firstflag == 0) {
    w.firstflag = 1;
    w.fcnter = 1;
    Ref<FolderItem> entry = RunEntries(*w.sourcefolder, w.itemIdx).first;
    if (!entry) RequireSourceFolder(*w.sourcefolder);
    if (!entry) throw RunFailure("the source folder holds no .jpg pictures");
    Ref<Picture> cropped = CroppedPicture(w, *entry);
    FrameFile(w.destfolder, w.bildname(w.fcnter))->SaveAsJPEG(cropped);
    w.fcnter = WrapAdd(w.fcnter, 1);
    ProgressBarNamed(w, "ProgressBar1")->SetValue(w.fcnter);
  }

  if (w.itemIdx <= w.cnt) {
    // The listing cannot change between the two lookups (nothing runs
    // between them), so one pass finds both.
    auto [firstEntry, secondEntry] = RunEntries(*w.sourcefolder, w.itemIdx);
    if (!firstEntry || !secondEntry) RequireSourceFolder(*w.sourcefolder);
    if (!firstEntry) {
      MsgBox("exit " + Str(w.itemIdx));
      w.tflag = 0;
      return;
    }
    if (!secondEntry) {
      MsgBox("exit " + Str(WrapAdd(w.itemIdx, 1)));
      w.tflag = 0;
      return;
    }
    // Each whole picture goes as soon as its crop is made: a run on big
    // photos holds as few pictures as it can.
    Ref<Picture> first = CroppedPicture(w, *firstEntry);
    Ref<Picture> second = CroppedPicture(w, *secondEntry);
    CanvasNamed(w, "Canvas1")->SetBackdrop(second);

    const std::int32_t frames = WrapAdd(fadeframes, 1);
    w.sequence = NewEffectSequence(w, w.theEffect, first, second, frames);
    std::int32_t stepok = 0;
    std::string name;
    for (std::int32_t j = 1; j <= frames; ++j) {
      plugin::QTEffectSequenceSetFrame(*w.sequence, j);
      name = w.bildname(w.fcnter);
      Ref<FolderItem> file = FrameFile(w.destfolder, name);
      if (plugin::QTEffectSequenceImage(*w.sequence)) {
        file->SaveAsJPEG(plugin::QTEffectSequenceImage(*w.sequence));
        stepok = 1;
        w.fcnter = WrapAdd(w.fcnter, 1);
        ProgressBarNamed(w, "ProgressBar1")->SetValue(w.fcnter);
      } else {
        stepok = 0;
        TextFieldNamed(w, "TextField1")->SetText("some problemss");
      }
      RuntimeBackgroundTask();
      if (j == frames) break;  // j + 1 would leave the Int32 range at the top
    }
    w.sequence = nullptr;
    // The pair is done only when its last step was saved; otherwise the next
    // active tick does it again.
    if (stepok == 1) w.itemIdx = WrapAdd(w.itemIdx, 1);
    for (std::int32_t k = 1; stillframes > 1 && k <= stillframes - 1; ++k) {
      name = w.bildname(w.fcnter);
      FrameFile(w.destfolder, name)->SaveAsJPEG(second);
      w.fcnter = WrapAdd(w.fcnter, 1);
      w.Refresh(true);
      RuntimeBackgroundTask();
    }
    Ref<ProgressBar> progress = ProgressBarNamed(w, "ProgressBar1");
    progress->SetValue(w.fcnter);
    TextFieldNamed(w, "TextField1")->SetText("saving " + name + " of " + Str(progress->Maximum()));
  } else {
    w.tflag = 0;
    MsgBox("all done " + Str(w.fcnter) + " " + Str(ProgressBarNamed(w, "ProgressBar1")->Maximum()));
  }
  ProgressBarNamed(w, "ProgressBar1")->SetValue(w.fcnter);
  // The tick's frames are on disk here, or their failure raised while the
  // tick can still be undone.
  RuntimeCompleteHandlerWork();
}

}  // namespace

void Window1::Timer1_Action() {
  const std::int32_t stillframes = FieldInt32(*this, "stilltext");
  const std::int32_t fadeframes = FieldInt32(*this, "fadetext");
  if (tflag != 1) return;

  // A tick cut short is undone, so that a new start does it again and the
  // frames end up as after a run that never stopped (the saves behind a
  // failed frame are dropped, not written). A failure stops the run with its
  // message; a click on "stop fading" during the tick ends the tick at its
  // next background task, and then, delivered once the tick has returned,
  // stops the run as it does between two ticks.
  const std::int32_t startFcnter = fcnter, startItemIdx = itemIdx, startFirstflag = firstflag;
  const std::optional<CutShort> cut = RunStep([&] {
    const StopOnClick stopper(*BevelButtonNamed(*this, "BevelButton3"));
    FolderFadeTick(*this, stillframes, fadeframes);
  });
  if (!cut) return;
  fcnter = startFcnter;
  itemIdx = startItemIdx;
  firstflag = startFirstflag;
  sequence = nullptr;
  ProgressBarNamed(*this, "ProgressBar1")->SetValue(fcnter);
  if (cut->byClick) return;
  EndFailedFolderRun(*this);
  MsgBox(cut->failure);
}
