// gui_support.h - what the setup's three windows share: fonts, pictures, message boxes, looks.
//
// The forms name Windows fonts (Tahoma, Segoe UI); where those are missing
// they are mapped to installed fonts that carry Persian letters. Message
// boxes are the simple kind with one OK button; the Persian ones start
// with U+202B so that their text runs right to left in a left-to-right box.
#pragma once

#include <QDialog>
#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <string>

#include "setup/forms/form_looks.h"

class QLabel;
class QPushButton;
class QWidget;

namespace zarvo::setup::gui {

// Maps Tahoma and Segoe UI to installed fonts with Persian glyphs, once,
// and registers the setup's pictures. Every window calls it; calling it
// again does nothing.
void PrepareToolkit();

// A font of `family` whose characters are `pixels` pixels high.
QFont PixelFont(const QString& family, int pixels, bool bold = false);

// The description's looks in Qt's terms.
QFont ToQFont(const forms::TFont& font);
inline QRect ToQRect(const forms::TRect& r) {
  return {r.Left, r.Top, r.Width, r.Height};
}
inline QSize ToQSize(const forms::TSize& s) {
  return {s.Width, s.Height};
}
inline QColor ToQColor(const forms::TColour& c) {
  return {c.Red, c.Green, c.Blue};
}

// The elevation shield: the platform's own where it has one, else ours.
QIcon ElevationShieldIcon();

// The setup's pictures, by file name in setup/resources ("logo.png", ...).
QPixmap Picture(const QString& name);

// A text label that reads right to left: direction and alignment, not a
// mirrored position.
void MakeRightToLeft(QLabel* label, Qt::Alignment vertical = Qt::AlignTop);

// A simple message box with an OK button, modal, as ShowMessage shows one.
void ShowMessage(QWidget* parent, const QString& text);

// The toolkit's standard error box for an exception that reached a
// boundary.
void ShowErrorBox(QWidget* parent, const QString& text);

inline QString FromUtf8(const std::string& s) {
  return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}
inline std::string ToUtf8(const QString& s) {
  return s.toUtf8().toStdString();
}

// The window's top-left corner that centres `size` on the primary screen.
QPoint CentredOnScreen(const QSize& size);

// A new `T` inside `parent`, with its object name and geometry.
template <typename T>
T* Make(QWidget* parent, const QString& name, const QRect& geometry) {
  T* widget = new T(parent);
  widget->setObjectName(name);
  widget->setGeometry(geometry);
  return widget;
}

// A new `T` inside `parent` as the description has it: name, place, font,
// and text where the control has one.
template <typename T>
T* Make(QWidget* parent, const forms::TControlLook& look) {
  T* widget = Make<T>(parent, look.Name, ToQRect(look.Rect));
  widget->setFont(ToQFont(look.Font));
  if constexpr (requires { widget->setText(QString()); })
    if (look.Text != nullptr) widget->setText(QString::fromUtf8(look.Text));
  return widget;
}

// Sets the colour of the widget's text.
void SetTextColour(QWidget* widget, const QColor& colour);

// Fills the widget's background with `colour`.
void SetBackground(QWidget* widget, const QColor& colour);

// Enter in a form must not press `button`: it is no default button.
void MakeNoDefault(QPushButton* button);

// The start form and the custom settings form: the setup's caption, a
// fixed client area centred on the screen, a single border with the close
// box only, Segoe UI. Every way of closing them (accept, reject, Escape,
// the close box) asks FormCloseQuery first.
class TSetupDialog : public QDialog {
 public:
  static constexpr QSize kClientSize{forms::kSetupClientSize.Width, forms::kSetupClientSize.Height};

  TSetupDialog(const char* object_name, QWidget* parent);

  // Leaves the user's choice in the setup flow; false in CanClose keeps
  // the dialog open.
  virtual void FormCloseQuery(bool& CanClose) = 0;

 protected:
  void done(int result) override;
};

}  // namespace zarvo::setup::gui
