// install_service_form.cpp - the progress window's Qt widgets.
#include "setup/gui/install_service_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include "setup/gui/gui_support.h"
#include "setup/gui/settings_form.h"
#include "setup/gui/start_form.h"

namespace zarvo::setup {
namespace {

namespace look = forms::install_window;

}  // namespace

// FWindow takes this object as its view, but the widgets it drives through that view are only made
// below, in the body.
TFrmInstallService::TFrmInstallService(const TSetupParts& parts, QWidget* parent)
    : QWidget(parent), FWindow(*this, parts) {
  gui::PrepareToolkit();
  setObjectName(look::kFormName);
  setWindowTitle(look::kCaption);
  // Frameless, so there is no title bar or close box; keyPressEvent turns Escape into close().
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(gui::ToQSize(look::kWindowSize));
  // Uses size() after setFixedSize, so the window is centred at its final size.
  move(gui::CentredOnScreen(size()));
  setFont(gui::ToQFont(look::kFont));

  Panel1 = gui::Make<QFrame>(this, look::Panel1);
  gui::SetBackground(Panel1, gui::ToQColor(look::kPanelColour));
  Label1 = gui::Make<QLabel>(Panel1, look::Label1);

  AdvProgressBar1 = gui::Make<QProgressBar>(Panel1, look::AdvProgressBar1);
  // Marquee: no range, so the bar runs for as long as the window shows.
  AdvProgressBar1->setRange(0, 0);
  AdvProgressBar1->setTextVisible(false);
  QPalette bar = AdvProgressBar1->palette();
  bar.setColor(QPalette::Highlight, gui::ToQColor(look::kBarColour));
  bar.setColor(QPalette::Base, gui::ToQColor(look::kBarBackground));
  bar.setColor(QPalette::Window, gui::ToQColor(look::kBarBackground));
  AdvProgressBar1->setPalette(bar);

  BtnClose = gui::Make<QPushButton>(Panel1, look::BtnClose);
  // Hidden until FWindow calls ShowCloseButton.
  BtnClose->hide();

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  // Set up but not started; FWindow starts and stops it through StartTimer and StopTimer.
  Timer1->setInterval(kInstallTimerInterval);

  connect(Timer1, &QTimer::timeout, this, [this] { FWindow.Timer1Timer(); });
  connect(BtnClose, &QPushButton::clicked, this, [this] { FWindow.BtnCloseClick(); });
}

TFrmInstallService::~TFrmInstallService() = default;

void TFrmInstallService::SetStatusText(const std::string& text) {
  Label1->setText(gui::FromUtf8(text));
}

void TFrmInstallService::ProcessMessages() {
  // Handles the pending events of the calling thread, so the window can repaint and the marquee
  // can move between steps of work.
  QCoreApplication::processEvents();
}

void TFrmInstallService::ShowCloseButton() {
  BtnClose->show();
}

void TFrmInstallService::ShowMessage(const std::string& text) {
  gui::ShowMessage(this, gui::FromUtf8(text));
}

void TFrmInstallService::ShowErrorBox(const std::string& text) {
  // Before the window shows (the flow runs first) the box stands alone.
  gui::ShowErrorBox(isVisible() ? this : nullptr, gui::FromUtf8(text));
}

void TFrmInstallService::StartTimer() {
  Timer1->start();
}

void TFrmInstallService::StopTimer() {
  Timer1->stop();
}

void TFrmInstallService::ShowStartForm(TSetupFlow& flow) {
  // A modal form on the stack: exec returns once it closes, and the choice comes back through
  // flow, not through exec's result.
  TForm2 form(flow);
  form.exec();
}

void TFrmInstallService::ShowSettingsForm(TSetupFlow& flow) {
  TForm1 form(flow);
  form.exec();
}

void TFrmInstallService::EndProgram(int exit_code) {
  // Only signals; whoever receives ProgramEnd ends the program.
  emit ProgramEnd(exit_code);
}

void TFrmInstallService::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // close() passes through closeEvent, so Escape asks FormCloseQuery like any other close.
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFrmInstallService::closeEvent(QCloseEvent* event) {
  // FWindow decides: an ignored event leaves the window open.
  if (FWindow.FormCloseQuery())
    event->accept();
  else
    event->ignore();
}

}  // namespace zarvo::setup
