/*
 * Builds a table of declaration texts paired with type-erased callables and hands each pair to the
 * runtime's plug-in registration. Member wraps a lambda in the std::function type named by a
 * plugin_sig signature and boxes that in std::any, so callables of different signatures fit in one
 * vector. Whoever reads a member back must any_cast to exactly that std::function type, or the
 * cast fails. Each lambda only forwards to the same-named method of FolderItem, EditableMovie,
 * QTVideoTrack or QTEffectSequence, or to GetQTCrossFadeEffect.
 */
#include "media_plugins.h"

#include <any>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "files/folder_item.h"
#include "media/effect.h"
#include "media/movie.h"
#include "plugin_signatures.h"
#include "runtime/plugins.h"

namespace {

// Sig alone fixes the stored type, and a lambda is accepted whenever it converts to it. Members
// sharing a Sig, such as Duration.Get and Position.Get, hold the same std::function type and
// differ only in their declaration text.
template <class Sig, class F>
std::pair<const char*, std::any> Member(const char* declaration, F f) {
  return {declaration, std::any(std::function<Sig>(std::move(f)))};
}

}  // namespace

void RegisterMediaPluginMembers() {
  using namespace plugin_sig;
  // Each text is the key its member is registered under. The plug-in class arguments arrive as Ref
  // and the integer ones as std::int32_t, as the Sig types of each entry set out.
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
  // Pairs are registered in table order. The vector is destroyed when this returns, so only what
  // RuntimeRegisterPluginMember keeps from each call outlives it.
  for (const auto& [declaration, function] : members) RuntimeRegisterPluginMember(declaration, function);
}
