/*
 * Shows the folder and file dialogs and turns the choice into a FolderItem. Each entry point
 * builds a DialogRequest for RunDialog, which first waits for pending frame writes, then either
 * records the request with the dialog seam and takes the scripted answer, or runs a non-native
 * QFileDialog in a nested event loop. FolderItemDialog and its two subclasses carry the settable
 * texts and starting folder as runtime properties, and ShowModal chooses a save dialog only for
 * the SaveAsDialog kind. A cancelled dialog, an empty selection or a missing scripted answer gives
 * no item.
 */
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QStandardPaths>

#include "dialogs/dialogs.h"
#include "files/folder_item.h"
#include "files/write_pool.h"
#include "runtime/class_entries.h"
#include "runtime/event_loops.h"
#include "runtime/runtime.h"
#include "testing.h"
#include "ui/window_qt.h"

namespace {

// What a file dialog is asked to do.
struct DialogRequest {
  // The name the seam records; for a FolderItemDialog it is the subclass's Kind().
  const char* kind;
  QFileDialog::FileMode mode;
  QFileDialog::AcceptMode accept;
  std::string title, prompt, caption, suggestedName;
  Ref<FolderItem> initialDirectory;
};

// The folder a dialog starts in: the one asked for when it exists, else the
// user's Documents folder, else the home folder.
QString StartingFolder(const Ref<FolderItem>& asked) {
  // A file or a missing path falls through, since Directory is true only for an existing folder.
  if (asked && asked->Directory()) return QString::fromStdString(asked->Path());
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // The Documents location can be empty or not yet created, so both are checked before it is used.
  if (!documents.isEmpty() && QDir(documents).exists()) return documents;
  return QDir::homePath();
}

Ref<FolderItem> AnswerFromSeam(const DialogRequest& r) {
  DialogRecord record{.kind = r.kind, .text = {}, .fields = {}};
  // Only settings that were given appear in the record, under their property names, so a test sees
  // exactly what was set.
  if (!r.title.empty()) record.fields["Title"] = r.title;
  if (!r.prompt.empty()) record.fields["PromptText"] = r.prompt;
  if (!r.caption.empty()) record.fields["ActionButtonCaption"] = r.caption;
  if (!r.suggestedName.empty()) record.fields["SuggestedFileName"] = r.suggestedName;
  // AbsolutePath gives a folder a trailing "/".
  if (r.initialDirectory) record.fields["InitialDirectory"] = r.initialDirectory->AbsolutePath();
  dialog_seam::Record(record);
  RuntimeCheckUnwind();
  std::optional<std::string> answer = dialog_seam::NextAnswer();
  // No scripted answer reads as a cancelled dialog.
  return answer ? GetFolderItem(*answer) : nullptr;
}

Ref<FolderItem> RunDialog(const DialogRequest& r) {
  // The dialog lists folders: frames still being written show complete.
  write_pool::WaitForAll();
  // The seam path also comes after the wait, so tests see the same order of writes and dialog.
  if (dialog_seam::Enabled()) return AnswerFromSeam(r);
  // Qt's own dialog (not the desktop's), so the prompt text can be shown.
  QFileDialog dialog(MainWindowFrame());  // kept above the main window
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setFileMode(r.mode);
  dialog.setAcceptMode(r.accept);
  // In Directory mode the list also hides files, leaving folders only.
  if (r.mode == QFileDialog::Directory) dialog.setOption(QFileDialog::ShowDirsOnly, true);
  dialog.setDirectory(StartingFolder(r.initialDirectory));
  if (!r.title.empty()) dialog.setWindowTitle(QString::fromStdString(r.title));
  // The caption replaces the label of the accept button.
  if (!r.caption.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(r.caption));
  if (!r.suggestedName.empty()) dialog.selectFile(QString::fromStdString(r.suggestedName));
  if (!r.prompt.empty()) {
    // The prompt becomes a new full-width row under the grid's existing rows; if the dialog's
    // layout is not a grid, the prompt is not shown.
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
      auto* label = new QLabel(QString::fromStdString(r.prompt), &dialog);  // owned by the dialog
      grid->addWidget(label, grid->rowCount(), 0, 1, grid->columnCount());
    }
  }
  QEventLoop loop;
  // finished fires on accept and on reject alike, so the loop ends either way.
  QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
  // open() returns at once; RuntimeRunLoop keeps events flowing until finished quits the loop.
  dialog.open();
  RuntimeRunLoop(loop);
  RuntimeCheckUnwind();
  if (dialog.result() != QDialog::Accepted) return nullptr;
  const QStringList chosen = dialog.selectedFiles();
  // Accepted with nothing selected still gives no item.
  if (chosen.isEmpty()) return nullptr;
  // Only the first selected path is used, and GetFolderItem normalises it.
  return GetFolderItem(chosen.front().toStdString());
}

}  // namespace

Ref<FolderItem> SelectFolder() {
  return RunDialog({.kind = "SelectFolder", .mode = QFileDialog::Directory, .accept = QFileDialog::AcceptOpen});
}

// File types are offered by name; an empty filter (the only one used) offers every file.
Ref<FolderItem> GetOpenFolderItem(const std::string&) {
  // The filter argument is not used; ExistingFile mode lets only an existing file be chosen.
  return RunDialog({.kind = "GetOpenFolderItem", .mode = QFileDialog::ExistingFile, .accept = QFileDialog::AcceptOpen});
}

FolderItemDialog::FolderItemDialog() = default;
FolderItemDialog::~FolderItemDialog() = default;

void FolderItemDialog::SetInitialDirectory(const Ref<FolderItem>& folder) { initialDirectory_ = folder; }

Ref<FolderItem> FolderItemDialog::InitialDirectory() const { return initialDirectory_; }

Ref<FolderItem> FolderItemDialog::ShowModal() {
  // Any kind other than SaveAsDialog, SelectFolderDialog included, opens a folder chooser.
  const bool save = std::string(Kind()) == "SaveAsDialog";
  // All the dialog's settings are passed on, empty ones included; RunDialog applies only the
  // non-empty ones.
  return RunDialog({.kind = Kind(),
                    .mode = save ? QFileDialog::AnyFile : QFileDialog::Directory,
                    .accept = save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen,
                    .title = title_,
                    .prompt = promptText_,
                    .caption = actionButtonCaption_,
                    .suggestedName = suggestedFileName_,
                    .initialDirectory = InitialDirectory()});
}

const ClassTable* FolderItemDialog::StaticClass() {
  using D = FolderItemDialog;
  static const ClassTable* table = RuntimeNewClass({
      .name = "FolderItemDialog",
      .methods = {{.name = "ShowModal",
                   .signature = "%o<FolderItem>",
                   .function = BindMethod<D>([](D& dialog, std::span<const Variant>) -> Variant {
                     return Ref<Object>(dialog.ShowModal());
                   })}},
      .properties =
          {
              Property("ActionButtonCaption", "s", &D::ActionButtonCaption, &D::SetActionButtonCaption),
              Property("Title", "s", &D::Title, &D::SetTitle),
              Property("PromptText", "s", &D::PromptText, &D::SetPromptText),
              Property("SuggestedFileName", "s", &D::SuggestedFileName, &D::SetSuggestedFileName),
              Property("InitialDirectory", "o<FolderItem>", &D::InitialDirectory, &D::SetInitialDirectory),
          },
  });
  return table;
}

const ClassTable* SelectFolderDialog::StaticClass() {
  // Both subclasses add only a factory; ShowModal and the properties come from the parent
  // FolderItemDialog table.
  static const ClassTable* table = RuntimeNewClass({
      .name = "SelectFolderDialog",
      .parent = FolderItemDialog::StaticClass(),
      .factory = [] { return static_cast<Object*>(new SelectFolderDialog()); },
  });
  return table;
}

const ClassTable* SaveAsDialog::StaticClass() {
  static const ClassTable* table = RuntimeNewClass({
      .name = "SaveAsDialog",
      .parent = FolderItemDialog::StaticClass(),
      .factory = [] { return static_cast<Object*>(new SaveAsDialog()); },
  });
  return table;
}
