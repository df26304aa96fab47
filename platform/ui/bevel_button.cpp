/*
 * Implements the bevel button: a QPushButton subclass that paints its own caption, the control's
 * widget creation and look, its class table and its plug-in accessors. MakeWidget makes the widget
 * and routes each click through RuntimeDispatchTo to OnClicked, which raises Action. Setters store
 * a value and call ApplyLook, which does nothing until Constructor has made the widget; ApplyAll
 * then applies everything at once. RegisterBevelButtonPluginMembers walks the class table's own
 * property entries and registers a Get and a Set member for each, picking the signature from the
 * entry's type string.
 */
#include "ui/bevel_button.h"

#include <QPushButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <array>
#include <functional>
#include <type_traits>

#include "plugin_signatures.h"
#include "runtime/plugins.h"
#include "runtime/runtime.h"
#include "ui/control_qt.h"

namespace {

// A push button that draws its caption itself: aligned as CaptionAlign
// says, elided when it does not fit, and with "&" shown as it is (a
// folder's name is no mnemonic).
class BevelButtonWidget : public QPushButton {
 public:
  explicit BevelButtonWidget(QWidget* parent) : QPushButton(parent) {}

  void SetCaption(const QString& caption) {
    caption_ = caption;
    QString escaped = caption;
    // Doubling each "&" makes QPushButton treat it as a literal character, not a mnemonic; this
    // text only feeds the size hint and accessibility, because paintEvent draws caption_
    // unescaped.
    setText(escaped.replace('&', "&&"));  // for the size hint and accessibility
    update();
  }
  void SetAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
  }

 protected:
  // Draws the bevel without text, then draws caption_ itself: elided to fit, horizontally aligned
  // as set, always vertically centred, and greyed through isEnabled when the button is disabled.
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // With the text cleared, the style draws no caption of its own, with mnemonic handling, under
    // the one drawn below.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    QRect area = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    // The contents rectangle is inset by 2 pixels on the left and the right, so the caption never
    // touches the bevel's edge.
    area.adjust(2, 0, -2, 0);
    const QString shown = fontMetrics().elidedText(caption_, Qt::ElideRight, area.width());
    style()->drawItemText(&painter, area, static_cast<int>(alignment_ | Qt::AlignVCenter), palette(), isEnabled(),
                          shown, QPalette::ButtonText);
  }

 private:
  QString caption_;
  Qt::Alignment alignment_ = Qt::AlignHCenter;
};

// Any value other than 2 or 3 gives left alignment, including out-of-range ones: 7 is shown flush
// left.
Qt::Alignment CaptionAlignment(std::int32_t align) {
  switch (align) {
    case 2: return Qt::AlignRight;
    case 3: return Qt::AlignHCenter;
    default: return Qt::AlignLeft;  // 0, the system's direction, and 1
  }
}

constexpr std::array<std::string_view, 1> kEvents{"Action"};

}  // namespace

std::span<const std::string_view> BevelButton::InstanceEvents() const { return kEvents; }

void BevelButton::MakeWidget(NativeWidget& native) {
  // The lambda captures this; with button as the connection's context, the connection ends when
  // the widget is destroyed.
  auto* button = new BevelButtonWidget(native.parent);
  native.widget = button;
  QObject::connect(button, &QPushButton::clicked, button,
                   [this] { RuntimeDispatchTo(*this, &BevelButton::OnClicked); });
}

void BevelButton::ApplyAll() {
  // The base applies parent, geometry, focus, enabled state and tooltip first; the caption, colour
  // and text style follow.
  RectControl::ApplyAll();
  ApplyLook();
  TextStyleChanged();
}

void BevelButton::ApplyLook() {
  auto* button = NativeAs<BevelButtonWidget>(*this);
  // Before Constructor there is no widget; the values stay in the fields until ApplyAll.
  if (!button) return;
  button->SetCaption(ToQString(caption_));
  button->SetAlignment(CaptionAlignment(captionAlign_));
  if (hasBackColor_) {
    SetPaletteColor(*button, QPalette::Button, ToQColor(backColor_));
  } else {
    // Without HasBackColor, the Button role is reset to the default palette's colour, which undoes
    // a BackColor applied earlier.
    QPalette palette = button->palette();
    palette.setColor(QPalette::Button, QPalette().color(QPalette::Button));
    button->setPalette(palette);
  }
}

void BevelButton::TextStyleChanged() {
  if (auto* button = NativeAs<BevelButtonWidget>(*this)) ApplyTextStyle(*button, Style(), QPalette::ButtonText);
}

void BevelButton::OnClicked() { RaiseInstanceEvent(*this, "Action"); }

// --- the class table and the plug-in members ---------------------------------

const ClassTable* BevelButton::StaticClass() {
  using B = BevelButton;
  // Built once, on the first call. Each KeptProperty only holds its value; the comments give the
  // meaning of its numbers.
  static const ClassTable* table = RuntimeNewClass({
      .name = "BevelButton",
      .parent = RectControl::StaticClass(),
      .properties = WithTextStyleProperties({
          Property("AcceptFocus", "b", &B::AcceptFocus, &B::SetAcceptFocus),
          Property("BackColor", "c", &B::BackColor, &B::SetBackColor),
          KeptProperty("Bevel", "i4", std::int32_t{0}),  // 0 small, 1 normal, 2 large
          KeptProperty("ButtonType", "i4", std::int32_t{0}),  // 0 push, 1 toggles, 2 sticks
          Property("Caption", "s", &B::Caption, &B::SetCaption),
          Property("CaptionAlign", "i4", &B::CaptionAlign, &B::SetCaptionAlign),
          KeptProperty("CaptionDelta", "i4", std::int32_t{0}),
          KeptProperty("CaptionPlacement", "i4", std::int32_t{1}),  // relative to the icon
          Property("HasBackColor", "b", &B::HasBackColor, &B::SetHasBackColor),
          KeptProperty("HasMenu", "i4", std::int32_t{0}),
          KeptProperty("IconAlign", "i4", std::int32_t{0}),
          KeptProperty("IconDX", "i4", std::int32_t{0}),
          KeptProperty("IconDY", "i4", std::int32_t{0}),
          KeptProperty("MenuValue", "i4", std::int32_t{0}),
          KeptProperty("Value", "b", false),  // the state of a toggling button
      }),
      .factory = [] { return static_cast<Object*>(new BevelButton()); },
  });
  return table;
}

namespace {

// The getter and setter of one property as plug-in members: they go
// through the property's class-table entry.
template <class GetSig, class SetSig>
void RegisterAccessors(const PropertyEntry& property) {
  using V = std::remove_cvref_t<std::invoke_result_t<GetSig, BevelButton&>>;
  // The lambdas keep a reference to the entry, so the entry must outlive the members; class-table
  // entries last as long as the table. The names look like "BevelButton.Caption.Get" and
  // "BevelButton.Caption.Set".
  const std::string prefix = "BevelButton." + property.name;
  // V is the type the Get signature returns; Kind<V> converts between that type and the property's
  // stored value in both directions.
  RuntimeRegisterPluginMember(prefix + ".Get", std::function<GetSig>([&property](BevelButton& b) {
                                return class_entries::Kind<V>::From(property.getter(b));
                              }));
  RuntimeRegisterPluginMember(prefix + ".Set", std::function<SetSig>([&property](BevelButton& b, const auto& v) {
                                property.setter(b, class_entries::Kind<V>::To(v));
                              }));
}

}  // namespace

void RegisterBevelButtonPluginMembers() {
  // The class's own entries (those after RectControl's), which live as long
  // as the table.
  const auto& all = BevelButton::StaticClass()->Properties();
  // Skips the first entries, as many as RectControl's table holds, because the inherited entries
  // come before the class's own.
  for (auto p = all.begin() + static_cast<std::ptrdiff_t>(RectControl::StaticClass()->Properties().size());
       p != all.end(); ++p) {
    // The type string picks the signature: "i4" Int32, "b" Boolean, "c" Color. Any other, such as
    // Caption's "s", is registered with the String signature.
    if (p->type == "i4") RegisterAccessors<plugin_sig::BevelInt32Get, plugin_sig::BevelInt32Set>(*p);
    else if (p->type == "b") RegisterAccessors<plugin_sig::BevelBooleanGet, plugin_sig::BevelBooleanSet>(*p);
    else if (p->type == "c") RegisterAccessors<plugin_sig::BevelColorGet, plugin_sig::BevelColorSet>(*p);
    else RegisterAccessors<plugin_sig::BevelStringGet, plugin_sig::BevelStringSet>(*p);
  }
}
