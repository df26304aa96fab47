// "make movie": a folder of JPEG frames assembled into an H.264 movie.
#include <string>
#include <string_view>
#include <vector>

#include "app/plugin_calls.h"
#include "dialogs/dialogs.h"
#include "engine/controls.h"
#include "engine/run_failure.h"
#include "runtime/runtime.h"
#include "runtime/values.h"

namespace {
template <class Dialog>
Ref<Dialog> NewDialog(Window1& window) {
  return RuntimeCheckCastAs<Dialog>(window.__New(Dialog::StaticClass()), Dialog::StaticClass());
}

Ref<FolderItem> VolumeRoot() {
  Ref<FolderItem> root = Volume(0);
  if (!root) RaiseNilObjectException("volume 0");
  return root;
}

std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t") - first + 1));
}

// Appends the frames to a new movie at the target; the movie is finished
// (its file complete) when this returns. Left by an exception (a quit, a
// failure), the movie is let go unfinished and leaves no file.
void AppendFrames(Window1& window, const std::vector<Ref<FolderItem>>& framelist, FolderItem& target,
                  std::int32_t width, std::int32_t height, double frameRate) {
  Ref<EditableMovie> movie = plugin::FolderItemCreateMovie(target);
  if (!movie) RaiseNilObjectException("the movie at " + target.AbsolutePath());
  Ref<QTVideoTrack> track = plugin::EditableMovieNewVideoTrack(*movie, width, height, frameRate);
  if (!track)
    RaiseNilObjectException("the video track of " + Str(width) + " x " + Str(height) + " pixels at " +
                            Str(frameRate) + " frames per second");
  plugin::QTVideoTrackSetCompressionType(*track, "avc1");

  // The last index is read anew before every path.
  for (std::size_t index = 0; index < framelist.size(); ++index) {
    Ref<Picture> picture = framelist[index]->OpenAsPicture();
    if (picture) {
      plugin::QTVideoTrackAppendPicture(*track, picture);
      ProgressBarNamed(window, "ProgressBar1")->SetMaximum(0);
      if (index > 0) {
        ProgressBarNamed(window, "ProgressBar1")->SetMaximum(100);
        const double last = static_cast<double>(framelist.size() - 1);
        ProgressBarNamed(window, "ProgressBar1")
            ->SetValue(RuntimeCvtReal64ToSInt32(static_cast<double>(index) / last * 100.0));
      }
    }
    window.Refresh(true);
    RuntimeBackgroundTask();
  }
  // Let go here, the track and the movie finish the file, and a failure
  // in finishing is raised where the click can report it.
  track = nullptr;
  movie = nullptr;
  RuntimeCompleteHandlerWork();
}
}  // namespace

void Window1::BevelButton6_Action() {
  // A rate that is no positive number, or one a movie cannot keep as typed,
  // makes no movie: said before any dialog.
  const std::string rateText = TextFieldNamed(*this, "fps")->Text();
  const double frameRate = Val(rateText);
  if (!(frameRate > 0)) {
    MsgBox("the frame rate of the movie must be a number above 0");
    return;
  }
  if (!MovieHoldsRate(frameRate)) {
    MsgBox("the frame rate " + Trimmed(rateText) +
           " cannot be held by a movie: type a rate from 0.001 to 1000000 with at most 3 decimals");
    return;
  }

  Ref<SelectFolderDialog> folderDialog = NewDialog<SelectFolderDialog>(*this);
  folderDialog->SetActionButtonCaption("Select");
  folderDialog->SetTitle("Title Property");
  folderDialog->SetPromptText("Select the folder containing the images");
  folderDialog->SetInitialDirectory(Volume(0));
  Ref<FolderItem> folder = folderDialog->ShowModal();
  if (!folder) return;

  // The entries whose paths contain ".jpg", in listing order, the entry
  // count read anew before every entry. The entries themselves are kept: an
  // entry opened as a picture starts decoding the next photos ahead.
  std::vector<Ref<FolderItem>> framelist;
  for (std::int32_t i = 1; i <= folder->Count(); ++i) {
    Ref<FolderItem> entry = folder->Item(i);
    if (!entry) break;  // the folder lost entries since its count was read
    if (NamesJpeg(entry->AbsolutePath())) framelist.push_back(std::move(entry));
    RuntimeBackgroundTask();
  }

  Ref<SaveAsDialog> saveDialog = NewDialog<SaveAsDialog>(*this);
  saveDialog->SetInitialDirectory(VolumeRoot()->Child("Documents"));
  saveDialog->SetPromptText("save the movie where?");
  saveDialog->SetSuggestedFileName("vindralo.mov");
  saveDialog->SetTitle("save movie where?");
  Ref<FolderItem> target = saveDialog->ShowModal();
  if (!target || framelist.size() < 2) return;

  // The first picture gives the track its size; one that does not read is
  // named, and no movie is made.
  const Ref<FolderItem>& first = framelist[0];
  Ref<Picture> firstPicture = first->OpenAsPicture();
  if (!firstPicture) {
    MsgBox("cannot read " + first->Name() + ": " + first->LastError());
    return;
  }
  const std::int32_t width = firstPicture->Width();
  const std::int32_t height = firstPicture->Height();
  firstPicture = nullptr;
  if (!MovieHoldsSize(width, height)) {
    MsgBox(first->Name() + " is " + Str(width) + " x " + Str(height) + " pixels: a movie can be at most " +
           Str(kMovieLongestSide) + " x " + Str(kMovieOtherSide) + " or " + Str(kMovieOtherSide) + " x " +
           Str(kMovieLongestSide) +
           " pixels");
    return;
  }

  // A failure while the movie is written (a full disk) is reported, and the
  // unfinished movie leaves no file behind.
  if (auto failure = FailureOf([&] { AppendFrames(*this, framelist, *target, width, height, frameRate); }))
    MsgBox(*failure);
  ProgressBarNamed(*this, "ProgressBar1")->SetMaximum(100);
  ProgressBarNamed(*this, "ProgressBar1")->SetValue(0);
}
