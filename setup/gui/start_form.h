// start_form.h - TForm2, the start form, as Qt widgets.
//
// The form itself (places, texts, what a choice and a close do) is
// described in setup/forms/start_form_description.h; this view draws it
// with Qt and reports the user's actions to it.
#pragma once

#include "setup/flow/setup_flow.h"
#include "setup/forms/start_form_description.h"
#include "setup/gui/gui_support.h"

class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;

namespace zarvo::setup {

// `TForm2` - the start form (default or custom settings), Qt view.
class TForm2 : public gui::TSetupDialog, private forms::TStartFormView {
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

  void FormCloseQuery(bool& CanClose) override;

  static constexpr const char* kWebAddress = forms::start_form::kWebAddress;

 private:
  // TStartFormView
  bool DefaultSelected() const override;
  void ShowNotice(bool shown) override;
  void SetInstallButton(const char* text, bool shield) override;
  void CloseAccepted() override;

  forms::TStartForm FForm;
};

}  // namespace zarvo::setup
