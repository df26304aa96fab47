/*
 * Connects the platform to the runtime in three entry points. RuntimeInitPlatformClasses sets the
 * last-resort message function and then calls StaticClass on each platform class in a fixed order,
 * creating the window lists after Window. _RuntimeInitExternalClasses registers the plug-in
 * members of the media classes and the bevel button. RuntimeReleaseFrameworkGlobals releases the
 * window lists again. An anonymous-namespace copy of the media member table lives here, built with
 * the same Member wrapper.
 */
#include "platform_init.h"

#include <any>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "application/application.h"
#include "application/file_type.h"
#include "dialogs/dialogs.h"
#include "dialogs/message_box.h"
#include "files/folder_item.h"
#include "media/effect.h"
#include "media/movie.h"
#include "media/picture.h"
#include "plugin_signatures.h"
#include "runtime/delegate.h"
#include "runtime/plugins.h"
#include "runtime/runtime.h"
#include "runtime/trace.h"
#include "runtime/values.h"
#include "ui/controls.h"
#include "ui/menu.h"

namespace {

// The lambda becomes std::function<Sig> inside std::any, so a reader of the registered value must
// any_cast to that exact type.
template <class Sig, class F>
std::pair<const char*, std::any> Member(const char* declaration, F f) {
  return {declaration, std::any(std::function<Sig>(std::move(f)))};
}

// Every member of the movie, track and effect plug-in classes, under its
// declaration text.
void RegisterMediaPluginMembers() {
  using namespace plugin_sig;
  // Entries that share a Sig, such as the two FolderItemMovie ones, are told apart only by their
  // declaration text.
  const std::vector<std::pair<const char*, std::any>> members{
      Member<FolderItemMovie>("FolderItem.OpenEditableMovie() As EditableMovie",
                              [](FolderItem& f) { return f.OpenEditableMovie(); }),
      Member<FolderItemMovie>("FolderItem.CreateMovie() As EditableMovie",
                              [](FolderItem& f) { return f.CreateMovie(); }),
      Member<MovieDoubleGet>("EditableMovie.Duration.Get", [](EditableMovie& m) { return m.Duration(); }),
      Member<MovieDoubleGet>("EditableMovie.Position.Get", [](EditableMovie& m) { return m.Position(); }),
      Member<MovieDoubleSet>("EditableMovie.Position.Set", [](EditableMovie& m, double p) { m.SetPosition(p); }),
      Member<MoviePictureGet>("EditableMovie.Picture.Get", [](EditableMovie& m) { return m.Picture(); }),
      Member<MovieInt32Get>("EditableMovie.TimeScale.Get", [](EditableMovie& m) { return m.TimeScale(); }),
      Member<MovieInt32Get>("EditableMovie.TimeDuration.Get", [](EditableMovie& m) { return m.TimeDuration(); }),
      Member<MovieNewVideoTrack>(
          "EditableMovie.NewVideoTrack(width As Integer, height As Integer, frameRate As double) As QTVideoTrack",
          [](EditableMovie& m, std::int32_t w, std::int32_t h, double rate) { return m.NewVideoTrack(w, h, rate); }),
      Member<TrackStringGet>("QTVideoTrack.CompressionType.Get", [](QTVideoTrack& t) { return t.CompressionType(); }),
      Member<TrackStringSet>("QTVideoTrack.CompressionType.Set",
                             [](QTVideoTrack& t, const std::string& s) { t.SetCompressionType(s); }),
      Member<TrackAppendPicture>("QTVideoTrack.AppendPicture(pic As Picture)",
                                 [](QTVideoTrack& t, const Ref<Picture>& p) { t.AppendPicture(p); }),
      Member<GetCrossFadeEffect>("GetQTCrossFadeEffect() As QTEffect", [] { return GetQTCrossFadeEffect(); }),
      Member<SequenceConstructor>(
          "QTEffectSequence.Constructor(effect as QTEffect, image1 as Picture, image2 as Picture, frames as integer)",
          [](QTEffectSequence& s, const Ref<QTEffect>& e, const Ref<Picture>& a, const Ref<Picture>& b,
             std::int32_t frames) { s.Constructor(e, a, b, frames); }),
      Member<SequenceInt32Get>("QTEffectSequence.Frame.Get", [](QTEffectSequence& s) { return s.Frame(); }),
      Member<SequenceInt32Set>("QTEffectSequence.Frame.Set",
                               [](QTEffectSequence& s, std::int32_t f) { s.SetFrame(f); }),
      Member<SequenceImageGet>("QTEffectSequence.Image.Get", [](QTEffectSequence& s) { return s.Image(); }),
  };
  // Registered in table order. The local vector is destroyed on return, so the runtime must keep
  // its own hold on anything it needs from each pair.
  for (const auto& [declaration, function] : members) RuntimeRegisterPluginMember(declaration, function);
}

}  // namespace

void RuntimeInitPlatformClasses() {
  // Set before any class is set up, so a failure raised while the classes below are made already
  // has ShowMessageBox to report through.
  RuntimeSetLastResortMessage(ShowMessageBox);
  // Windows first (this platform has no drag and drop, so no DragItem
  // class), then the list of open windows, then every other class.
  Window::StaticClass();
  // Placed between Window and every other class, in the order the comment above sets out.
  // RuntimeReleaseFrameworkGlobals undoes it at shutdown.
  RuntimeCreateWindowLists();
  Delegate::StaticClass();
  StringArray::StaticClass();
  Application::StaticClass();
  MenuItem::StaticClass();
  MenuBar::StaticClass();
  QuitMenuItem::StaticClass();
  Control::StaticClass();
  RectControl::StaticClass();
  TextField::StaticClass();
  StaticText::StaticClass();
  Canvas::StaticClass();
  ProgressBar::StaticClass();
  Timer::StaticClass();
  Picture::StaticClass();
  Graphics::StaticClass();
  FolderItem::StaticClass();
  FolderItemDialog::StaticClass();
  SelectFolderDialog::StaticClass();
  SaveAsDialog::StaticClass();
  // The plug-in classes: the bevel button, the movie and effect classes.
  BevelButton::StaticClass();
  EditableMovie::StaticClass();
  QTVideoTrack::StaticClass();
  QTEffect::StaticClass();
  QTEffectSequence::StaticClass();
  FileType::StaticClass();  // last of the platform's classes
}

void _RuntimeInitExternalClasses() {
  // Traces before registering, so the trace shows that this step began even when a registration
  // below fails.
  RuntimeTrace("external classes");
  RegisterMediaPluginMembers();
  RegisterBevelButtonPluginMembers();
}

// Only the window lists are released here; the class tables stay for the life of the process.
void RuntimeReleaseFrameworkGlobals() {
  RuntimeTrace("release framework globals");
  RuntimeReleaseWindowLists();
}
