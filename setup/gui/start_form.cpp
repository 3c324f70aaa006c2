// start_form.cpp - the start form's controls, their looks and its four handlers.
#include "setup/gui/start_form.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "setup/gui/gui_support.h"
#include "setup/gui/persian_texts.h"

namespace zarvo::setup {
namespace {

const QColor kNoticeColour(Qt::red);
const QColor kLinkColour(0, 0, 128);  // navy

// Label3: each line followed by an empty line, the empty lines drawn half
// as high so that the eight lines fit the panel below the logo.
QString Label3Text() {
  QString html;
  for (const char* line : texts::kStartLabel3Lines)
    html += "<p dir=\"rtl\" align=\"right\" style=\"margin-top:0; margin-bottom:6px\">" +
            QString::fromUtf8(line).toHtmlEscaped() + "</p>";
  return html;
}

}  // namespace

TForm2::TForm2(TSetupFlow& flow, QWidget* parent)
    : gui::TSetupDialog("Form2", parent), flow_(flow) {
  // The right-hand side: title, the two choices, the notice, the button.
  Label1 = gui::Make<QLabel>(this, "Label1", {313, 24, 355, 24});
  Label1->setText(QString::fromUtf8(texts::kStartLabel1));
  Label1->setFont(gui::PixelFont("Tahoma", 12));
  gui::MakeRightToLeft(Label1, Qt::AlignVCenter);

  Rbtn_Default = gui::Make<QRadioButton>(this, "Rbtn_Default", {424, 86, 244, 26});
  Rbtn_Default->setText(QString::fromUtf8(texts::kStartRbtnDefault));
  Rbtn_Custom = gui::Make<QRadioButton>(this, "Rbtn_Custom", {424, 118, 244, 26});
  Rbtn_Custom->setText(QString::fromUtf8(texts::kStartRbtnCustom));
  for (QRadioButton* radio : {Rbtn_Default, Rbtn_Custom}) {
    // Persian radio buttons carry their circle on the right.
    radio->setLayoutDirection(Qt::RightToLeft);
    radio->setCursor(Qt::PointingHandCursor);
  }
  Rbtn_Default->setChecked(true);

  Lab_Notice = gui::Make<QLabel>(this, "Lab_Notice", {313, 146, 355, 18});
  Lab_Notice->setText(QString::fromUtf8(texts::kStartLabNotice));
  Lab_Notice->setFont(gui::PixelFont("Tahoma", 9));
  QPalette notice = Lab_Notice->palette();
  notice.setColor(QPalette::WindowText, kNoticeColour);
  Lab_Notice->setPalette(notice);
  gui::MakeRightToLeft(Lab_Notice, Qt::AlignVCenter);
  Lab_Notice->hide();

  Btn_Install = gui::Make<QPushButton>(this, "Btn_Install", {538, 206, 130, 34});
  Btn_Install->setText(QString::fromUtf8(texts::kStartBtnInstall));
  Btn_Install->setIcon(gui::ElevationShieldIcon());
  Btn_Install->setLayoutDirection(Qt::RightToLeft);
  gui::MakeNoDefault(Btn_Install);

  // The white panel at the top left with the maker's logo and a word on
  // the service.
  Panel1 = gui::Make<QFrame>(this, "Panel1", {0, 0, 305, 271});
  gui::SetBackground(Panel1, Qt::white);

  Image2 = gui::Make<QLabel>(Panel1, "Image2", {8, 8, 105, 105});
  Image2->setPixmap(gui::Picture("logo.png")
                        .scaled(Image2->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  Image2->setAlignment(Qt::AlignCenter);

  Label2 = gui::Make<QLabel>(Panel1, "Label2", {121, 18, 176, 22});
  Label2->setText(QString::fromUtf8(texts::kStartLabel2));
  Label2->setFont(gui::PixelFont("Tahoma", 11));
  gui::MakeRightToLeft(Label2, Qt::AlignVCenter);

  Label5 = gui::Make<QLabel>(Panel1, "Label5", {121, 56, 176, 20});
  Label5->setText(QString::fromUtf8(texts::kStartLabel5));
  gui::MakeRightToLeft(Label5, Qt::AlignVCenter);

  LinkLabel1 = gui::Make<QLabel>(Panel1, "LinkLabel1", {121, 78, 176, 20});
  LinkLabel1->setText(kWebAddress);
  LinkLabel1->setTextFormat(Qt::PlainText);
  LinkLabel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LinkLabel1->setCursor(Qt::PointingHandCursor);
  QPalette link = LinkLabel1->palette();
  link.setColor(QPalette::WindowText, kLinkColour);
  LinkLabel1->setPalette(link);

  Label3 = gui::Make<QLabel>(Panel1, "Label3", {8, 119, 289, 150});
  Label3->setTextFormat(Qt::RichText);
  Label3->setText(Label3Text());
  Label3->setFont(gui::PixelFont("Tahoma", 11));
  Label3->setWordWrap(true);
  gui::MakeRightToLeft(Label3);

  // The banner across the bottom.
  Image1 = gui::Make<QLabel>(this, "Image1", {0, 271, 684, 290});
  Image1->setPixmap(gui::Picture("banner.png")
                        .scaled(Image1->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  Image1->setAlignment(Qt::AlignCenter);

  setTabOrder(Rbtn_Default, Rbtn_Custom);
  setTabOrder(Rbtn_Custom, Btn_Install);

  // toggled covers the mouse, the keyboard's arrows and the space bar.
  connect(Rbtn_Default, &QRadioButton::toggled, this, [this] { Rbtn_DefaultClick(); });
  connect(Rbtn_Custom, &QRadioButton::toggled, this, [this] { Rbtn_CustomClick(); });
  connect(Btn_Install, &QPushButton::clicked, this, [this] { Btn_InstallClick(); });
  FormCreate();
  Rbtn_Default->setFocus();
}

void TForm2::Rbtn_DefaultClick() {
  if (!Rbtn_Default->isChecked()) return;
  Lab_Notice->hide();
  Btn_Install->setIcon(gui::ElevationShieldIcon());
  Btn_Install->setText(QString::fromUtf8(texts::kStartBtnInstall));
}

void TForm2::Rbtn_CustomClick() {
  if (!Rbtn_Custom->isChecked()) return;
  Lab_Notice->show();
  Btn_Install->setIcon(QIcon());
  Btn_Install->setText(QString::fromUtf8(texts::kStartBtnContinue));
}

void TForm2::Btn_InstallClick() {
  flow_.SetupState = Rbtn_Default->isChecked() ? kStateDefaultInstall : kStateSettingsForm;
  accept();
}

void TForm2::FormCloseQuery(bool& CanClose) {
  if (flow_.SetupState != kStateSettingsForm && flow_.SetupState != kStateDefaultInstall)
    flow_.SetupState = kStateQuit;
  CanClose = true;
}

void TForm2::FormCreate() {}

}  // namespace zarvo::setup
