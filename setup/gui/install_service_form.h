// install_service_form.h - TFrmInstallService, the main window: the flow, then the progress.
//
// The window runs the setup flow before it is first shown (the start form,
// the custom settings form, writing the settings), then shows a small
// frameless progress window whose one-second Timer1 starts the
// installation sequence. After "Complete." the program ends with exit code
// 0; after a reported failure the Close button ends it with 1. An error
// that reaches the window (a refused settings write, an operating-system
// error of the sequence) is shown in the toolkit's error box and leaves the
// window as it was; Escape or Alt+F4 then end the program with 1. Until
// the sequence has run (or such an error has stopped it from running) the
// window cannot be closed: the settings may already be written, and the
// installation is not to be cut off before it starts or half done.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/program_resources.h"
#include "platform/registry.h"
#include "platform/service_manager.h"
#include "setup/flow/setup_flow.h"
#include "setup/installer/service_installer.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace zarvo::setup {

// What the window works with; the program passes the machine's own.
struct TSetupParts {
  platform::Registry& registry;
  platform::ServiceControlManager& services;
  const platform::ProgramResources& resources;
  platform::Clock& clock;
  // Where the settings file is looked for: the setup program's folder.
  std::string setup_folder;
};

class TFrmInstallService : public QWidget, public TInstallerWindow, public TSetupForms {
  Q_OBJECT

 public:
  explicit TFrmInstallService(const TSetupParts& parts, QWidget* parent = nullptr);
  ~TFrmInstallService() override;

  // Runs the setup flow for the program's own arguments. False when the
  // program is to end at once with exit code 0 (the user quit).
  bool FormCreate(const std::vector<std::string>& args);

  QFrame* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  QProgressBar* AdvProgressBar1 = nullptr;
  QPushButton* BtnClose = nullptr;
  QTimer* Timer1 = nullptr;

  void Timer1Timer();
  void BtnCloseClick();

  // TInstallerWindow
  void SetStatusText(const std::string& text) override;
  void ProcessMessages() override;
  void ShowCloseButton() override;
  void ShowMessage(const std::string& text) override;
  void DisableTimer() override;
  void EndApplication() override;

  // TSetupForms
  void ShowStartForm(TSetupFlow& flow) override;
  void ShowSettingsForm(TSetupFlow& flow) override;
  void Quit() override {}
  void EnableTimer() override;

 signals:
  // The program is to end with this exit code.
  void ProgramEnd(int exit_code);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void End(int exit_code);

  TSetupFlow flow_;
  TServiceInstaller installer_;
  // Set once the sequence has run, or an error box has kept it from
  // running; before that, closing is refused.
  bool closable_ = false;
  bool ended_ = false;
};

}  // namespace zarvo::setup
