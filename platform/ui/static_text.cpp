/*
 * Shows a kept text as a read-only QLabel. Setters store the value and update the widget when it
 * already exists. ApplyAll pushes every kept value once the widget is made.
 */
#include "ui/static_text.h"

#include <QLabel>

#include "ui/control_qt.h"

namespace {

// The text as the label shows it: every CR, LF or CR LF is one line break.
QString ShownText(const std::string& text) {
  // Order matters: CR LF must become LF before lone CRs do. "a\r\nb" becomes "a\nb"; replacing CR
  // first would give "a\n\nb", an extra empty line.
  QString shown = ToQString(text);
  shown.replace("\r\n", "\n");
  shown.replace('\r', '\n');
  return shown;
}

Qt::Alignment LabelAlignment(std::int32_t align) {
  // Any other value, negatives included, falls back to left.
  switch (align) {
    case 1: return Qt::AlignHCenter;
    case 2: return Qt::AlignRight;
    default: return Qt::AlignLeft;
  }
}

}  // namespace

void StaticText::MakeWidget(NativeWidget& native) {
  auto* label = new QLabel(native.parent);
  // Plain text, so markup characters in the text show as written.
  label->setTextFormat(Qt::PlainText);
  native.widget = label;
}

void StaticText::ApplyAll() {
  RectControl::ApplyAll();
  ApplyLook();
  TextStyleChanged();
}

void StaticText::ApplyLook() {
  auto* label = NativeAs<QLabel>(*this);
  if (!label) return;
  label->setText(ShownText(text_));
  // Top alignment keeps the first line at the top of a label taller than its text.
  label->setAlignment(LabelAlignment(textAlign_) | Qt::AlignTop);
  label->setWordWrap(multiline_);
  label->setTextInteractionFlags(selectable_ ? Qt::TextSelectableByMouse : Qt::NoTextInteraction);
  // Filling the background paints the palette's window colour over the label's rectangle.
  label->setAutoFillBackground(!transparent_);
}

void StaticText::TextStyleChanged() {
  // QLabel draws its text in the WindowText role.
  if (auto* label = NativeAs<QLabel>(*this)) ApplyTextStyle(*label, Style(), QPalette::WindowText);
}

void StaticText::SetText(const std::string& v) {
  text_ = v;
  // Only the text is updated; the other look settings are left alone.
  if (auto* label = NativeAs<QLabel>(*this)) label->setText(ShownText(v));
}

const ClassTable* StaticText::StaticClass() {
  using T = StaticText;
  static const ClassTable* table = RuntimeNewClass({
      .name = "StaticText",
      .parent = RectControl::StaticClass(),
      .properties = WithTextStyleProperties({
          Property("Text", "s", &T::Text, &T::SetText),
          Property("TextAlign", "i4", &T::TextAlign, &T::SetTextAlign),
          Property("Multiline", "b", &T::Multiline, &T::SetMultiline),
          Property("Selectable", "b", &T::Selectable, &T::SetSelectable),
          Property("Transparent", "b", &T::Transparent, &T::SetTransparent),
          // A database binding (no database here).
          KeptProperty("DataSource", "s", std::string()),
          KeptProperty("DataField", "s", std::string()),
          Property("TextSize", "f4", &T::TextSize, &T::SetTextSize),
      }),
      .factory = [] { return static_cast<Object*>(new StaticText()); },
  });
  return table;
}
