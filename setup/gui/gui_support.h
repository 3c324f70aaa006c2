// gui_support.h - what the setup's three windows share: fonts, pictures, message boxes.
//
// The forms name Windows fonts (Tahoma, Segoe UI); where those are missing
// they are mapped to installed fonts that carry Persian letters. Message
// boxes are the simple kind with one OK button; the Persian ones start
// with U+202B so that their text runs right to left in a left-to-right box.
#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <string>

class QLabel;
class QWidget;

namespace zarvo::setup::gui {

// Maps Tahoma and Segoe UI to installed fonts with Persian glyphs, once,
// and registers the setup's pictures. Every window calls it; calling it
// again does nothing.
void PrepareToolkit();

// A font of `family` whose characters are `pixels` pixels high.
QFont PixelFont(const QString& family, int pixels, bool bold = false);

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

}  // namespace zarvo::setup::gui
