// gui_support.cpp - font substitutes, the pictures, the shield and the message boxes.
#include "setup/gui/gui_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QStyle>

// Outside any namespace: the resource initialiser is a global function.
static void InitSetupPictures() {
  Q_INIT_RESOURCE(setup_pictures);
}

namespace zarvo::setup::gui {
namespace {

// Fonts that carry Persian letters, in order of preference. DejaVu Sans
// Condensed has Latin and Arabic-script glyphs in one face, so mixed text
// keeps one look, and is about as wide as Tahoma, so the help texts fit
// their rows as they were laid out; the others cover what it might lack.
const QStringList kPersianFonts = {"DejaVu Sans Condensed", "DejaVu Sans", "Noto Naskh Arabic",
                                   "Noto Sans Arabic", "Vazirmatn"};
const QStringList kWindowsFonts = {forms::kTahoma, forms::kSegoeUi};

}  // namespace

void PrepareToolkit() {
  static bool prepared = false;
  if (prepared) return;
  prepared = true;
  InitSetupPictures();
  for (const QString& family : kWindowsFonts) {
    // Where the Windows font is installed it is used as it is.
    if (QFontInfo(QFont(family)).family() == family) continue;
    QFont::insertSubstitutions(family, kPersianFonts);
  }
}

QFont PixelFont(const QString& family, int pixels, bool bold) {
  QFont font(family);
  font.setPixelSize(pixels);
  font.setBold(bold);
  return font;
}

QFont ToQFont(const forms::TFont& font) {
  return PixelFont(font.Family, font.Pixels, font.Bold);
}

void SetTextColour(QWidget* widget, const QColor& colour) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, colour);
  widget->setPalette(palette);
}

QIcon ElevationShieldIcon() {
  const QIcon own = QApplication::style()->standardIcon(QStyle::SP_VistaShield);
  if (!own.isNull()) return own;
  return QIcon(Picture("shield.png"));
}

QPixmap Picture(const QString& name) {
  PrepareToolkit();
  return QPixmap(":/setup/" + name);
}

void MakeRightToLeft(QLabel* label, Qt::Alignment vertical) {
  label->setLayoutDirection(Qt::RightToLeft);
  // Absolute: in a right-to-left widget a plain AlignRight would be
  // mirrored to the left edge.
  label->setAlignment(Qt::AlignRight | Qt::AlignAbsolute | vertical);
}

void ShowMessage(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QGuiApplication::applicationDisplayName(), text,
                  QMessageBox::Ok, parent);
  box.exec();
}

void ShowErrorBox(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text,
                  QMessageBox::Ok, parent);
  box.exec();
}

QPoint CentredOnScreen(const QSize& size) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return {0, 0};
  const QRect area = screen->availableGeometry();
  return {area.x() + (area.width() - size.width()) / 2,
          area.y() + (area.height() - size.height()) / 2};
}

void SetBackground(QWidget* widget, const QColor& colour) {
  widget->setAutoFillBackground(true);
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Window, colour);
  widget->setPalette(palette);
}

void MakeNoDefault(QPushButton* button) {
  button->setAutoDefault(false);
  button->setDefault(false);
}

TSetupDialog::TSetupDialog(const char* object_name, QWidget* parent) : QDialog(parent) {
  PrepareToolkit();
  setObjectName(object_name);
  setWindowTitle(forms::kSetupCaption);
  // A single fixed border with the close box only.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(kClientSize);
  move(CentredOnScreen(kClientSize));
  setFont(ToQFont(forms::kSetupFont));
}

void TSetupDialog::done(int result) {
  bool can_close = true;
  FormCloseQuery(can_close);
  if (can_close) QDialog::done(result);
}

}  // namespace zarvo::setup::gui
