// install_service_form.cpp - the progress window, the flow's forms and the way out after errors.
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

constexpr char kCaption[] = "Service Installer";
constexpr char kProgressing[] = "Progressing ...";
constexpr char kClose[] = "Close";
const QSize kWindowSize(397, 112);
const QColor kCream(0xFF, 0xFB, 0xF0);
const QColor kOlive(0x80, 0x80, 0x00);
constexpr int kPanelBorder = 10;
constexpr int kFailureExitCode = 1;

}  // namespace

TFrmInstallService::TFrmInstallService(const TSetupParts& parts, QWidget* parent)
    : QWidget(parent),
      flow_(*this, parts.registry, parts.setup_folder),
      installer_(*this, parts.services, parts.resources, parts.clock) {
  gui::PrepareToolkit();
  setObjectName("FrmInstallService");
  setWindowTitle(kCaption);
  setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
  setFixedSize(kWindowSize);
  move(gui::CentredOnScreen(kWindowSize));
  setFont(gui::PixelFont("Segoe UI", 12));

  // The cream panel fills the window; its border keeps the controls 10
  // pixels from the edge.
  Panel1 = new QFrame(this);
  Panel1->setObjectName("Panel1");
  Panel1->setGeometry(rect());
  gui::SetBackground(Panel1, kCream);
  const int inner_width = kWindowSize.width() - 2 * kPanelBorder;

  Label1 = new QLabel(kProgressing, Panel1);
  Label1->setObjectName("Label1");
  Label1->setGeometry(kPanelBorder + 8, kPanelBorder + 4, inner_width - 16, 20);
  Label1->setFont(gui::PixelFont("Tahoma", 11, true));

  AdvProgressBar1 = new QProgressBar(Panel1);
  AdvProgressBar1->setObjectName("AdvProgressBar1");
  AdvProgressBar1->setGeometry(kPanelBorder + 8, kPanelBorder + 30, inner_width - 16, 18);
  // Marquee: no range, so the bar runs for as long as the window shows.
  AdvProgressBar1->setRange(0, 0);
  AdvProgressBar1->setTextVisible(false);
  QPalette bar = AdvProgressBar1->palette();
  bar.setColor(QPalette::Highlight, kOlive);
  bar.setColor(QPalette::Base, Qt::white);
  bar.setColor(QPalette::Window, Qt::white);
  AdvProgressBar1->setPalette(bar);

  BtnClose = new QPushButton(kClose, Panel1);
  BtnClose->setObjectName("BtnClose");
  BtnClose->setGeometry((kWindowSize.width() - 75) / 2, kPanelBorder + 56, 75, 25);
  BtnClose->hide();

  Timer1 = new QTimer(this);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(kInstallTimerInterval);

  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
  connect(BtnClose, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
}

TFrmInstallService::~TFrmInstallService() = default;

bool TFrmInstallService::FormCreate(const std::vector<std::string>& args) {
  try {
    return flow_.FormCreate(args) == TSetupFlow::TOutcome::Install;
  } catch (const std::exception& e) {
    // A refused settings write: the flow ends before Timer1 is enabled, so
    // nothing is installed and the window stays at "Progressing ...".
    gui::ShowErrorBox(nullptr, QString::fromUtf8(e.what()));
    closable_ = true;
    return true;
  }
}

void TFrmInstallService::Timer1Timer() {
  try {
    installer_.Timer1Timer();
  } catch (const std::exception& e) {
    // An operating-system error ends the sequence where it stands; the
    // status line keeps its last text.
    gui::ShowErrorBox(this, QString::fromUtf8(e.what()));
  }
  closable_ = true;
}

void TFrmInstallService::BtnCloseClick() {
  // The Close button is shown only after a reported failure.
  End(kFailureExitCode);
}

void TFrmInstallService::SetStatusText(const std::string& text) {
  Label1->setText(gui::FromUtf8(text));
}

void TFrmInstallService::ProcessMessages() {
  QCoreApplication::processEvents();
}

void TFrmInstallService::ShowCloseButton() {
  BtnClose->show();
}

void TFrmInstallService::ShowMessage(const std::string& text) {
  gui::ShowMessage(this, gui::FromUtf8(text));
}

void TFrmInstallService::DisableTimer() {
  Timer1->stop();
}

void TFrmInstallService::EndApplication() {
  End(0);
}

void TFrmInstallService::ShowStartForm(TSetupFlow& flow) {
  TForm2 form(flow);
  form.exec();
}

void TFrmInstallService::ShowSettingsForm(TSetupFlow& flow) {
  TForm1 form(flow);
  form.exec();
}

void TFrmInstallService::EnableTimer() {
  Timer1->start();
}

void TFrmInstallService::End(int exit_code) {
  if (ended_) return;
  ended_ = true;
  emit ProgramEnd(exit_code);
}

void TFrmInstallService::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

void TFrmInstallService::closeEvent(QCloseEvent* event) {
  // The window has no frame; Escape and Alt+F4 are the way out where the
  // sequence left no Close button. Before the sequence has run (Timer1 not
  // yet ticked, or the sequence under way) the install is not cut off.
  if (!closable_) {
    event->ignore();
    return;
  }
  event->accept();
  End(kFailureExitCode);
}

}  // namespace zarvo::setup
