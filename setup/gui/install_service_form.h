// install_service_form.h - TFrmInstallService, the main window, as Qt widgets.
//
// The window and what it does (the flow before it shows, the sequence on
// Timer1's tick, the ways out and their exit codes) are described in
// setup/forms/install_window_description.h; this view draws the progress
// window with Qt, shows the forms and the message boxes, and reports the
// timer, the Close button and close requests to it.
#pragma once

#include <QWidget>
#include <string>
#include <vector>

#include "setup/forms/install_window_description.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace zarvo::setup {

using forms::TSetupParts;

// `TFrmInstallService` - the progress window, Qt view: writes the settings, installs and starts the
// service.
class TFrmInstallService : public QWidget, private forms::TInstallWindowView {
  Q_OBJECT

 public:
  explicit TFrmInstallService(const TSetupParts& parts, QWidget* parent = nullptr);
  ~TFrmInstallService() override;

  // Runs the setup flow for the program's own arguments. False when the
  // program is to end at once with exit code 0 (the user quit).
  bool FormCreate(const std::vector<std::string>& args) { return FWindow.FormCreate(args); }

  QFrame* Panel1 = nullptr;
  QLabel* Label1 = nullptr;
  QProgressBar* AdvProgressBar1 = nullptr;
  QPushButton* BtnClose = nullptr;
  QTimer* Timer1 = nullptr;

 signals:
  // The program is to end with this exit code.
  void ProgramEnd(int exit_code);

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  // TInstallWindowView
  void SetStatusText(const std::string& text) override;
  void ProcessMessages() override;
  void ShowCloseButton() override;
  void ShowMessage(const std::string& text) override;
  void ShowErrorBox(const std::string& text) override;
  void StartTimer() override;
  void StopTimer() override;
  void ShowStartForm(TSetupFlow& flow) override;
  void ShowSettingsForm(TSetupFlow& flow) override;
  void EndProgram(int exit_code) override;

  forms::TInstallWindow FWindow;
};

}  // namespace zarvo::setup
