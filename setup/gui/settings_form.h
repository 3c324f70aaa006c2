// settings_form.h - TForm1, the custom settings form: twenty settings as text, checked as typed.
//
// When shown, the form loads the settings file beside the setup into the
// flow's CustomSettings and fills every edit box whose name is "Txt_" and
// a value name. Install writes the boxes' texts back into the values that
// exist (each converted to its value's type) and leaves SetupState 4; the
// flow then writes CustomSettings to the store. Back leaves 1 and drops the
// edits; any other close leaves 5. While the user edits, the base-URL and
// login-method boxes are checked when left (a click on Install or Back
// that leaves one waits for its check, and does nothing when it fails), the
// number boxes after every key release, and Test Port tells whether the
// port can be listened on.
#pragma once

#include <QList>
#include <QPixmap>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "setup/flow/leave_checks.h"
#include "setup/flow/setup_flow.h"
#include "setup/gui/gui_support.h"

class QFileDialog;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace zarvo::setup {

class TForm1 : public gui::TSetupDialog, private TLeaveCheckView {
  Q_OBJECT

 public:
  // The check an edit box runs while the user edits it.
  enum class TCheck { None, Port, Url, Positive, Method };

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

  void FormShow();
  void FormCloseQuery(bool& CanClose) override;
  void Btn_SetupClick();
  void Btn_BackClick();
  void Btn__CallHistoryFilePathClick();
  void Btn_TestPortClick();
  void Txt_CallLogBaseURLExit(QLineEdit* Sender);
  void Txt_StatusLoginMethodExit(QLineEdit* Sender);
  void Txt_CallLogTimeoutKeyUp(QLineEdit* Sender);
  void Txt_PortKeyUp(QLineEdit* Sender);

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
  // The box's leave check is owed; it runs once the focus change is
  // complete, or sooner when Install or Back is clicked.
  void BoxLeft(QLineEdit* box, TLeaveRule rule);
  // The checked box that holds the focus, if one does.
  std::optional<TLeaveChecks::TCheckedBox> FocusedCheckedBox() const;
  QLineEdit* Box(const std::string& value_name) const;

  // TLeaveCheckView
  std::string BoxText(const std::string& box) override;
  void ShowRuleMessage(const std::string& message) override;
  void FocusBox(const std::string& box) override;

  TSetupFlow& flow_;
  // The form's components in creation order, as the handlers walk them.
  std::vector<QObject*> components_;
  std::map<const QObject*, TCheck> checks_;
  bool shown_ = false;
  TLeaveChecks leave_checks_{*this};
};

}  // namespace zarvo::setup
