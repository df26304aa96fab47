// File dialogs through the test seam, and the media plug-in members as the
// system looks them up.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>
#include <QTimer>
#include <cmath>

#include "app/plugin_entrypoints.h"
#include "dialogs/dialogs.h"
#include "files/folder_item.h"
#include "media/effect.h"
#include "platform_init.h"
#include "plugin_signatures.h"
#include "runtime/plugins.h"
#include "runtime/runtime.h"
#include "support/media_fixtures.h"
#include "testing.h"

using namespace media_test;

namespace {

// The seam answers dialogs from queued answers instead of opening windows; it is turned off again
// so it does not stay on for other tests.
class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override { dialog_seam::Enable(true); }
  void TearDown() override { dialog_seam::Enable(false); }
};

}  // namespace

// Queued answers are used in order: a folder, a cancellation, then a file. The fourth chooser
// finds nothing queued, and every call is logged, including the cancelled ones.
TEST_F(Dialogs, ChoosersAnswerFromTheScriptAndAreLogged) {
  ScratchFolder dir;
  dialog_seam::Answer(dir.Path());
  dialog_seam::Answer(std::nullopt);
  dialog_seam::Answer(dir / "clip.mov");
  Ref<FolderItem> folder = SelectFolder();
  ASSERT_TRUE(folder);
  // A chosen folder's absolute path ends with a slash.
  EXPECT_EQ(folder->AbsolutePath(), dir.Path() + "/");
  EXPECT_FALSE(SelectFolder());
  Ref<FolderItem> file = GetOpenFolderItem("");
  ASSERT_TRUE(file);
  EXPECT_EQ(file->Name(), "clip.mov");
  EXPECT_FALSE(GetOpenFolderItem(""));  // nothing queued: cancelled
  const auto log = dialog_seam::TakeLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].kind, "SelectFolder");
  EXPECT_EQ(log[1].kind, "SelectFolder");
  EXPECT_EQ(log[2].kind, "GetOpenFolderItem");
}

TEST_F(Dialogs, FolderItemDialogsLogEveryTextTheyWereGiven) {
  Ref<SelectFolderDialog> choose = New<SelectFolderDialog>();
  choose->SetActionButtonCaption("Select");
  choose->SetTitle("Title Property");
  choose->SetPromptText("Select the folder containing the images");
  choose->SetInitialDirectory(Volume(0));
  dialog_seam::Answer("/tmp");
  Ref<FolderItem> chosen = choose->ShowModal();
  ASSERT_TRUE(chosen);
  EXPECT_EQ(chosen->AbsolutePath(), "/tmp/");

  // Made through the class table, as the window makes it.
  Ref<SaveAsDialog> save = RuntimeCheckCastAs<SaveAsDialog>(RuntimeNewObject(SaveAsDialog::StaticClass()),
                                                             SaveAsDialog::StaticClass());
  save->SetInitialDirectory(Volume(0)->Child("Documents"));
  save->SetPromptText("save the movie where?");
  save->SetSuggestedFileName("vindralo.mov");
  save->SetTitle("save movie where?");
  // Nothing is queued for this dialog, so ShowModal gives none.
  EXPECT_FALSE(save->ShowModal());  // cancelled

  const auto log = dialog_seam::TakeLog();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].kind, "SelectFolderDialog");
  EXPECT_EQ(log[0].fields.at("ActionButtonCaption"), "Select");
  EXPECT_EQ(log[0].fields.at("Title"), "Title Property");
  EXPECT_EQ(log[0].fields.at("PromptText"), "Select the folder containing the images");
  // Volume(0) is logged as the root path "/".
  EXPECT_EQ(log[0].fields.at("InitialDirectory"), "/");
  EXPECT_EQ(log[1].kind, "SaveAsDialog");
  EXPECT_EQ(log[1].fields.at("SuggestedFileName"), "vindralo.mov");
  EXPECT_EQ(log[1].fields.at("Title"), "save movie where?");
  EXPECT_EQ(log[1].fields.at("PromptText"), "save the movie where?");
  // Only the presence of InitialDirectory is checked here, not its text.
  EXPECT_EQ(log[1].fields.count("InitialDirectory"), 1u);

  // The class table's properties reach the same texts.
  const PropertyEntry* title = SaveAsDialog::StaticClass()->FindProperty("Title");
  // The entry is checked before its setter is called on the dialog.
  ASSERT_TRUE(title);
  title->setter(*save, std::string("another"));
  EXPECT_EQ(save->Title(), "another");
}

TEST(MediaPlugins, EveryMovieAndEffectDeclarationResolvesWithItsSignature) {
  // External classes are set up first, so the lookups below can resolve.
  _RuntimeInitExternalClasses();
  int media = 0;
  for (std::string_view declaration : PluginDeclarations()) {
    // Declarations that start with "BevelButton." are skipped; each of the remaining 17 must
    // resolve to a function.
    if (declaration.rfind("BevelButton.", 0) == 0) continue;
    ++media;
    EXPECT_TRUE(RuntimeLookupPluginEntrypoint(declaration).function.has_value()) << declaration;
  }
  EXPECT_EQ(media, 17);

  // Called as the system calls them.
  auto call = [](std::string_view d) { return RuntimeLookupPluginEntrypoint(d); };
  Ref<QTEffect> effect = PluginCall<plugin_sig::GetCrossFadeEffect>(call("GetQTCrossFadeEffect() As QTEffect"));
  ASSERT_TRUE(effect);
  Ref<QTEffectSequence> seq = New<QTEffectSequence>();
  // A two-frame cross-fade from black to (200, 100, 0): frame 1 lies halfway, so the image should
  // be about (100, 50, 0), within one level.
  PluginCall<plugin_sig::SequenceConstructor>(
      call("QTEffectSequence.Constructor(effect as QTEffect, image1 as Picture, image2 as Picture, frames as integer)"),
      *seq, effect, Solid(2, 2, Rgb(0, 0, 0)), Solid(2, 2, Rgb(200, 100, 0)), 2);
  PluginCall<plugin_sig::SequenceInt32Set>(call("QTEffectSequence.Frame.Set"), *seq, 1);
  EXPECT_EQ(PluginCall<plugin_sig::SequenceInt32Get>(call("QTEffectSequence.Frame.Get"), *seq), 1);
  Ref<Picture> half = PluginCall<plugin_sig::SequenceImageGet>(call("QTEffectSequence.Image.Get"), *seq);
  ASSERT_TRUE(half);
  EXPECT_LE(Distance(PixelAt(half, 0, 0), Rgb(100, 50, 0)), 1);

  ScratchFolder dir;
  Ref<FolderItem> target = GetFolderItem(dir / "m.mov");
  Ref<EditableMovie> movie =
      PluginCall<plugin_sig::FolderItemMovie>(call("FolderItem.CreateMovie() As EditableMovie"), *target);
  ASSERT_TRUE(movie);
  // With a NaN frame rate, NewVideoTrack must give no track.
  EXPECT_FALSE(PluginCall<plugin_sig::MovieNewVideoTrack>(
      call("EditableMovie.NewVideoTrack(width As Integer, height As Integer, frameRate As double) As QTVideoTrack"),
      *movie, 4, 4, std::nan("")));
}

// Uses the real Qt dialog. The zero-delay timer runs once the modal loop is going, records the
// directory of the visible QFileDialog and rejects it, so ShowModal gives none.
TEST(RealDialogs, QtsDialogStartsInAnExistingFolderAndCancelGivesNone) {
  RuntimeInit();
  ScratchFolder dir;
  for (const std::string& asked : {dir.Path(), dir / "does-not-exist"}) {
    QString shownIn;
    QTimer::singleShot(0, [&] {
      for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) {
          shownIn = d->directory().absolutePath();
          d->reject();
        }
    });
    Ref<SelectFolderDialog> dialog = New<SelectFolderDialog>();
    dialog->SetInitialDirectory(GetFolderItem(asked));
    EXPECT_FALSE(dialog->ShowModal());
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // For a folder that does not exist, the dialog is expected to open in Documents if that folder
    // exists, otherwise in the home folder.
    const QString fallback = QDir(documents).exists() ? documents : QDir::homePath();
    EXPECT_EQ(shownIn.toStdString(),
              asked == dir.Path() ? QDir(QString::fromStdString(asked)).absolutePath().toStdString()
                                  : QDir(fallback).absolutePath().toStdString());
  }
  // Pairs with RuntimeInit at the start of the test.
  RuntimeExit();
}
