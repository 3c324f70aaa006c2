// start_form.cpp - the start form's Qt widgets.
#include "setup/gui/start_form.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

#include "setup/forms/form_texts.h"
#include "setup/gui/gui_support.h"

namespace zarvo::setup {
namespace {

namespace look = forms::start_form;

// Label3: each line followed by an empty line, the empty lines drawn half
// as high so that the eight lines fit the panel below the logo.
QString Label3Text() {
  // Each line becomes its own right-to-left paragraph. Escaping keeps characters such as < and &
  // from being read as markup in the rich-text label.
  QString html;
  for (const char* line : texts::kStartLabel3Lines)
    html += "<p dir=\"rtl\" align=\"right\" style=\"margin-top:0; margin-bottom:6px\">" +
            QString::fromUtf8(line).toHtmlEscaped() + "</p>";
  return html;
}

// The picture is scaled to the label's size as it stands after Make, keeping its aspect ratio. It
// is then centred in whatever room is left.
QLabel* Picture(QWidget* parent, const forms::TControlLook& control, const char* name) {
  auto* image = gui::Make<QLabel>(parent, control);
  image->setPixmap(
      gui::Picture(name).scaled(image->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  image->setAlignment(Qt::AlignCenter);
  return image;
}

}  // namespace

// The form logic FForm is bound to this widget as its view, so every widget is created and
// connected before FForm.FormCreate runs at the end.
TForm2::TForm2(TSetupFlow& flow, QWidget* parent)
    : gui::TSetupDialog(look::kFormName, parent), FForm(*this, flow) {
  Label1 = gui::Make<QLabel>(this, look::Label1);
  gui::MakeRightToLeft(Label1, Qt::AlignVCenter);

  Rbtn_Default = gui::Make<QRadioButton>(this, look::Rbtn_Default);
  Rbtn_Custom = gui::Make<QRadioButton>(this, look::Rbtn_Custom);
  for (QRadioButton* radio : {Rbtn_Default, Rbtn_Custom}) {
    // Persian radio buttons carry their circle on the right.
    radio->setLayoutDirection(Qt::RightToLeft);
    radio->setCursor(Qt::PointingHandCursor);
  }
  // This is checked before the signals are connected, so the initial choice calls no click
  // handler.
  Rbtn_Default->setChecked(true);

  Lab_Notice = gui::Make<QLabel>(this, look::Lab_Notice);
  gui::SetTextColour(Lab_Notice, gui::ToQColor(look::kNoticeColour));
  gui::MakeRightToLeft(Lab_Notice, Qt::AlignVCenter);

  Btn_Install = gui::Make<QPushButton>(this, look::Btn_Install);
  Btn_Install->setLayoutDirection(Qt::RightToLeft);
  gui::MakeNoDefault(Btn_Install);

  Panel1 = gui::Make<QFrame>(this, look::Panel1);
  gui::SetBackground(Panel1, gui::ToQColor(look::kPanelColour));
  // The logo is a child of Panel1, so its place is measured from the panel's corner, not the
  // form's.
  Image2 = Picture(Panel1, look::Image2, look::kLogoPicture);

  Label2 = gui::Make<QLabel>(Panel1, look::Label2);
  gui::MakeRightToLeft(Label2, Qt::AlignVCenter);
  Label5 = gui::Make<QLabel>(Panel1, look::Label5);
  gui::MakeRightToLeft(Label5, Qt::AlignVCenter);

  LinkLabel1 = gui::Make<QLabel>(Panel1, look::LinkLabel1);
  // Plain text makes the label show its text exactly as written, never as markup.
  LinkLabel1->setTextFormat(Qt::PlainText);
  LinkLabel1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  LinkLabel1->setCursor(Qt::PointingHandCursor);
  gui::SetTextColour(LinkLabel1, gui::ToQColor(look::kLinkColour));

  Label3 = gui::Make<QLabel>(Panel1, look::Label3);
  // Rich text is needed for the paragraph markup that Label3Text builds.
  Label3->setTextFormat(Qt::RichText);
  Label3->setText(Label3Text());
  Label3->setWordWrap(true);
  gui::MakeRightToLeft(Label3);

  Image1 = Picture(this, look::Image1, look::kBannerPicture);

  // Tab moves from the default choice to the custom choice, then to the install button.
  setTabOrder(Rbtn_Default, Rbtn_Custom);
  setTabOrder(Rbtn_Custom, Btn_Install);

  // toggled covers the mouse, the keyboard's arrows and the space bar.
  connect(Rbtn_Default, &QRadioButton::toggled, this, [this] { FForm.Rbtn_DefaultClick(); });
  // Switching choice toggles both buttons, so each switch calls both handlers once.
  connect(Rbtn_Custom, &QRadioButton::toggled, this, [this] { FForm.Rbtn_CustomClick(); });
  connect(Btn_Install, &QPushButton::clicked, this, [this] { FForm.Btn_InstallClick(); });
  // This runs after the connections, so state the form sets here goes through the same handlers as
  // the user's actions.
  FForm.FormCreate();
  Rbtn_Default->setFocus();
}

void TForm2::FormCloseQuery(bool& CanClose) {
  FForm.FormCloseQuery(CanClose);
}

// This and the three methods below are what TStartForm calls back through its view.
bool TForm2::DefaultSelected() const {
  return Rbtn_Default->isChecked();
}

void TForm2::ShowNotice(bool shown) {
  Lab_Notice->setVisible(shown);
}

void TForm2::SetInstallButton(const char* text, bool shield) {
  // The shield appears only when the form asks for it; an empty QIcon removes any shield shown
  // before.
  Btn_Install->setIcon(shield ? gui::ElevationShieldIcon() : QIcon());
  Btn_Install->setText(QString::fromUtf8(text));
}

void TForm2::CloseAccepted() {
  // accept closes the dialog with the Accepted result.
  accept();
}

}  // namespace zarvo::setup
