// start_form.h - TForm2, the start form: install with the default settings or with custom ones.
//
// Two radio buttons choose the installation; Btn_Install confirms it and
// leaves the choice in the setup flow's SetupState (3 default, 2 custom).
// Any other way of closing the form (close box, Alt+F4, Escape) leaves 5,
// and the setup ends. The Persian texts read right to left; the controls
// keep the positions the form was drawn with.
#pragma once

#include "setup/flow/setup_flow.h"
#include "setup/gui/gui_support.h"

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zarvo::setup {

class TForm2 : public gui::TSetupDialog {
  Q_OBJECT

 public:
  explicit TForm2(TSetupFlow& flow, QWidget* parent = nullptr);

  QLabel* Label1 = nullptr;
  QRadioButton* Rbtn_Default = nullptr;
  QRadioButton* Rbtn_Custom = nullptr;
  QLabel* Lab_Notice = nullptr;
  QPushButton* Btn_Install = nullptr;
  QFrame* Panel1 = nullptr;
  QLabel* Image2 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* LinkLabel1 = nullptr;
  QLabel* Image1 = nullptr;

  void Rbtn_DefaultClick();
  void Rbtn_CustomClick();
  void Btn_InstallClick();
  void FormCloseQuery(bool& CanClose) override;
  void FormCreate();

  // The maker's web address shown by LinkLabel1.
  static constexpr char kWebAddress[] = "www.orvelletamsk.example";

 private:
  TSetupFlow& flow_;
};

}  // namespace zarvo::setup
