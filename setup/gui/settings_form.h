// settings_form.h - TForm1, the custom settings form, as Qt widgets.
//
// The form itself (the rows, places, colours, texts, the checks and what
// each button and close does) is described in
// setup/forms/settings_form_description.h; this view draws it with Qt,
// keeps number boxes to digits, and reports key releases, focus leaving a
// box and clicks to it.
#pragma once

#include <QList>
#include <QPixmap>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "setup/flow/setup_flow.h"
#include "setup/forms/settings_form_description.h"
#include "setup/gui/gui_support.h"

class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace zarvo::setup {

// `TForm1` - the custom settings form, Qt view.
class TForm1 : public gui::TSetupDialog, private forms::TSettingsFormView {
  Q_OBJECT

 public:
  explicit TForm1(TSetupFlow& flow, QWidget* parent = nullptr);

  QLabel* Lab_Warning = nullptr;
  QScrollArea* ScrollBox1 = nullptr;
  QFrame* Pnl_Empty = nullptr;
  QFrame* Pnl_Footer = nullptr;
  QPushButton* Btn_Setup = nullptr;
  QPushButton* Btn_Back = nullptr;
  QToolButton* Btn_TestPort = nullptr;
  QPushButton* Btn__CallHistoryFilePath = nullptr;
  QFileDialog* SaveDialog1 = nullptr;
  // 20 x 20 pictures; picture 0 is the port test's.
  QList<QPixmap> ImageList1;

  // The twenty edit boxes, top to bottom.
  QLineEdit* Txt_Port = nullptr;
  QLineEdit* Txt_CallLogBaseURL = nullptr;
  QLineEdit* Txt_CallLogResource = nullptr;
  QLineEdit* Txt_CallLogTimeout = nullptr;
  QLineEdit* Txt_StatusBaseURL = nullptr;
  QLineEdit* Txt_StatusResource = nullptr;
  QLineEdit* Txt_StatusInterval = nullptr;
  QLineEdit* Txt_StatusLoginBaseURL = nullptr;
  QLineEdit* Txt_StatusLoginResource = nullptr;
  QLineEdit* Txt_StatusLoginMethod = nullptr;
  QLineEdit* Txt_StatusLoginPassword = nullptr;
  QLineEdit* Txt_CallHistoryBaseURL = nullptr;
  QLineEdit* Txt_CallHistoryResource = nullptr;
  QLineEdit* Txt_CallHistoryInterval = nullptr;
  QLineEdit* Txt_CallHistoryCount = nullptr;
  QLineEdit* Txt_CallHistoryFilePath = nullptr;
  QLineEdit* Txt_CallHistoryLoginBaseURL = nullptr;
  QLineEdit* Txt_CallHistoryLoginResource = nullptr;
  QLineEdit* Txt_CallHistoryLoginMethod = nullptr;
  QLineEdit* Txt_CallHistoryPassword = nullptr;

  void FormCloseQuery(bool& CanClose) override;

  // The form's own component of that name, compared without regard to
  // ASCII case; nullptr when there is none.
  QObject* FindComponent(const QString& name) const;

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  template <typename T>
  T* Make(QWidget* parent, const QString& name, const QRect& geometry);
  void BuildRows(QWidget* content);
  QLineEdit* Box(const std::string& value_name) const;
  std::string ValueName(const QObject* box) const;

  // TSettingsFormView
  std::string BoxText(const std::string& value_name) const override;
  void SetBoxText(const std::string& value_name, const std::string& text) override;
  std::optional<std::string> FocusedBox() const override;
  void FocusBox(const std::string& value_name) override;
  void ShowMessage(const std::string& text) override;
  std::optional<std::string> PickSaveFile() override;
  void CloseAccepted() override;
  void CloseCancelled() override;

  // The form's components in creation order.
  std::vector<QObject*> FComponents;
  // The boxes, with their rows.
  std::map<const QObject*, const forms::settings_form::TSettingRow*> FRows;
  bool FShown = false;
  forms::TSettingsForm FForm;
};

}  // namespace zarvo::setup
