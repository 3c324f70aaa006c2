// settings_form.cpp - the custom settings form's rows, looks and ten handlers.
#include "setup/gui/settings_form.h"

#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <span>

#include "setup/flow/settings_form_rules.h"
#include "setup/gui/gui_support.h"
#include "setup/gui/persian_texts.h"
#include "setup/portprobe/tcp_utils.h"
#include "setup/regfile/regist.h"

namespace zarvo::setup {
namespace {

constexpr char kEditPrefix[] = "Txt_";
constexpr int kEditPrefixLength = 4;
constexpr char kFileFilter[] = "All Files (*)";

// Row geometry: name label, edit box and help text inside a row panel
// whose height follows the help text's paragraphs.
constexpr int kRowWidth = 657;
constexpr int kEditLeft = 160;
constexpr int kEditWidth = 489;
constexpr int kEditTop = 5;
constexpr int kEditHeight = 23;
constexpr int kHelpTop = 34;
constexpr int kSpacerHeight = 30;
constexpr int kWarningHeight = 40;
constexpr int kFooterHeight = 57;
constexpr int RowHeight(size_t paragraphs) {
  return paragraphs <= 1 ? 70 : paragraphs == 2 ? 90 : 120;
}
// The row backgrounds, cycling from the first row; the spacer continues
// the cycle.
const QColor kRowColours[] = {QColor(0xDD, 0xEA, 0xF9), QColor(0xEE, 0xEE, 0xEE),
                              QColor(0xEA, 0xFF, 0xEA), QColor(0xFF, 0xFE, 0xF4),
                              QColor(0xFF, 0xF2, 0xF2), QColor(0xFF, 0xFA, 0xF4),
                              QColor(Qt::white)};
constexpr size_t kRowColourCount = std::size(kRowColours);

enum class TInput { Text, Number, Masked };

struct TSettingRow {
  const char* value_name;
  TInput input;
  TForm1::TCheck check;
  const char* help_label;
  std::span<const char* const> help;
  QLineEdit* TForm1::*edit;
};

using Check = TForm1::TCheck;

// Top to bottom; also the tab order.
const TSettingRow kRows[] = {
    {"Port", TInput::Number, Check::Port, "Label1", texts::kHelpPort, &TForm1::Txt_Port},
    {"CallLogBaseURL", TInput::Text, Check::Url, "Label2", texts::kHelpCallLogBaseURL,
     &TForm1::Txt_CallLogBaseURL},
    {"CallLogResource", TInput::Text, Check::None, "Label4", texts::kHelpCallLogResource,
     &TForm1::Txt_CallLogResource},
    {"CallLogTimeout", TInput::Number, Check::Positive, "Label8", texts::kHelpCallLogTimeout,
     &TForm1::Txt_CallLogTimeout},
    {"StatusBaseURL", TInput::Text, Check::Url, "Label10", texts::kHelpStatusBaseURL,
     &TForm1::Txt_StatusBaseURL},
    {"StatusResource", TInput::Text, Check::None, "Label12", texts::kHelpStatusResource,
     &TForm1::Txt_StatusResource},
    {"StatusInterval", TInput::Number, Check::Positive, "Label15", texts::kHelpStatusInterval,
     &TForm1::Txt_StatusInterval},
    {"StatusLoginBaseURL", TInput::Text, Check::Url, "Label16", texts::kHelpStatusLoginBaseURL,
     &TForm1::Txt_StatusLoginBaseURL},
    {"StatusLoginResource", TInput::Text, Check::None, "Label22", texts::kHelpStatusLoginResource,
     &TForm1::Txt_StatusLoginResource},
    {"StatusLoginMethod", TInput::Text, Check::Method, "Label18", texts::kHelpStatusLoginMethod,
     &TForm1::Txt_StatusLoginMethod},
    {"StatusLoginPassword", TInput::Masked, Check::None, "Label20", texts::kHelpStatusLoginPassword,
     &TForm1::Txt_StatusLoginPassword},
    {"CallHistoryBaseURL", TInput::Text, Check::Url, "Label24", texts::kHelpCallHistoryBaseURL,
     &TForm1::Txt_CallHistoryBaseURL},
    {"CallHistoryResource", TInput::Text, Check::None, "Label26", texts::kHelpCallHistoryResource,
     &TForm1::Txt_CallHistoryResource},
    {"CallHistoryInterval", TInput::Number, Check::Positive, "Label29",
     texts::kHelpCallHistoryInterval, &TForm1::Txt_CallHistoryInterval},
    {"CallHistoryCount", TInput::Number, Check::Positive, "Label30", texts::kHelpCallHistoryCount,
     &TForm1::Txt_CallHistoryCount},
    {"CallHistoryFilePath", TInput::Text, Check::None, "Label34", texts::kHelpCallHistoryFilePath,
     &TForm1::Txt_CallHistoryFilePath},
    {"CallHistoryLoginBaseURL", TInput::Text, Check::Url, "Label32",
     texts::kHelpCallHistoryLoginBaseURL, &TForm1::Txt_CallHistoryLoginBaseURL},
    {"CallHistoryLoginResource", TInput::Text, Check::None, "Label36",
     texts::kHelpCallHistoryLoginResource, &TForm1::Txt_CallHistoryLoginResource},
    {"CallHistoryLoginMethod", TInput::Text, Check::Method, "Label38",
     texts::kHelpCallHistoryLoginMethod, &TForm1::Txt_CallHistoryLoginMethod},
    {"CallHistoryPassword", TInput::Masked, Check::None, "Label40", texts::kHelpCallHistoryPassword,
     &TForm1::Txt_CallHistoryPassword},
};

QString HelpText(std::span<const char* const> paragraphs) {
  QStringList list;
  for (const char* paragraph : paragraphs) list << QString::fromUtf8(paragraph);
  // One empty line between two paragraphs.
  return list.join("\n\n");
}

QPushButton* StyleFooterButton(QPushButton* button, const char* text) {
  button->setText(QString::fromUtf8(text));
  button->setFont(gui::PixelFont("Tahoma", 12));
  button->setLayoutDirection(Qt::RightToLeft);
  gui::MakeNoDefault(button);
  return button;
}

}  // namespace

template <typename T>
T* TForm1::Make(QWidget* parent, const QString& name, const QRect& geometry) {
  T* widget = gui::Make<T>(parent, name, geometry);
  components_.push_back(widget);
  return widget;
}

TForm1::TForm1(TSetupFlow& flow, QWidget* parent)
    : gui::TSetupDialog("Form1", parent), flow_(flow) {
  ImageList1 << gui::Picture("port_test.png");

  Lab_Warning = Make<QLabel>(this, "Lab_Warning", {0, 0, kClientSize.width(), kWarningHeight});
  Lab_Warning->setText(QString::fromUtf8(texts::kSettingsLabWarning));
  Lab_Warning->setFont(gui::PixelFont("Tahoma", 13));
  Lab_Warning->setWordWrap(true);
  Lab_Warning->setLayoutDirection(Qt::RightToLeft);
  Lab_Warning->setAlignment(Qt::AlignCenter);
  QPalette warning = Lab_Warning->palette();
  warning.setColor(QPalette::WindowText, Qt::red);
  Lab_Warning->setPalette(warning);

  ScrollBox1 = Make<QScrollArea>(this, "ScrollBox1",
                                 {0, kWarningHeight, kClientSize.width(),
                                  kClientSize.height() - kWarningHeight - kFooterHeight});
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  ScrollBox1->setFocusPolicy(Qt::NoFocus);
  ScrollBox1->verticalScrollBar()->setSingleStep(20);
  auto* content = new QWidget;
  content->setObjectName("ScrollBox1Content");
  gui::SetBackground(content, Qt::white);
  gui::SetBackground(ScrollBox1->viewport(), Qt::white);
  BuildRows(content);
  ScrollBox1->setWidget(content);

  Pnl_Footer =
      Make<QFrame>(this, "Pnl_Footer",
                   {0, kClientSize.height() - kFooterHeight, kClientSize.width(), kFooterHeight});
  Btn_Setup = StyleFooterButton(Make<QPushButton>(Pnl_Footer, "Btn_Setup", {575, 12, 97, 33}),
                                texts::kStartBtnInstall);
  Btn_Setup->setIcon(gui::ElevationShieldIcon());
  Btn_Back = StyleFooterButton(Make<QPushButton>(Pnl_Footer, "Btn_Back", {468, 12, 97, 33}),
                               texts::kSettingsBtnBack);

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName("SaveDialog1");
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setNameFilter(kFileFilter);
  // A save dialog that asks nothing more than where: no overwrite prompt.
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
  components_.push_back(SaveDialog1);

  // Tab order: the rows top to bottom (the file button after its box),
  // then Install and Back.
  QWidget* previous = nullptr;
  for (const TSettingRow& row : kRows) {
    QWidget* edit = this->*row.edit;
    if (previous != nullptr) setTabOrder(previous, edit);
    previous = edit;
    if (edit == Txt_CallHistoryFilePath) {
      setTabOrder(previous, Btn__CallHistoryFilePath);
      previous = Btn__CallHistoryFilePath;
    }
  }
  setTabOrder(previous, Btn_Setup);
  setTabOrder(Btn_Setup, Btn_Back);

  connect(Btn_Setup, &QPushButton::clicked, this, [this] { Btn_SetupClick(); });
  connect(Btn_Back, &QPushButton::clicked, this, [this] { Btn_BackClick(); });
  connect(Btn_TestPort, &QToolButton::clicked, this, [this] { Btn_TestPortClick(); });
  connect(Btn__CallHistoryFilePath, &QPushButton::clicked, this,
          [this] { Btn__CallHistoryFilePathClick(); });
  Txt_Port->setFocus();
}

void TForm1::BuildRows(QWidget* content) {
  const auto digits_only = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), content);
  int top = 0;
  size_t index = 0;
  for (const TSettingRow& row : kRows) {
    const QString name = QString::fromUtf8(row.value_name);
    const int height = RowHeight(row.help.size());
    auto* panel = Make<QFrame>(content, "Pnl_" + name, {0, top, kRowWidth, height});
    gui::SetBackground(panel, kRowColours[index % kRowColourCount]);

    auto* label = Make<QLabel>(panel, "Lab_" + name, {8, 8, kEditLeft - 10, 17});
    label->setText(name + ":");

    auto* edit =
        Make<QLineEdit>(panel, kEditPrefix + name, {kEditLeft, kEditTop, kEditWidth, kEditHeight});
    // Numbers keep only digits through a pattern, not a range, so that the
    // port rule sees what was typed.
    if (row.input == TInput::Number) edit->setValidator(digits_only);
    if (row.input == TInput::Masked) edit->setEchoMode(QLineEdit::Password);
    this->*row.edit = edit;

    auto* help =
        Make<QLabel>(panel, row.help_label, {8, kHelpTop, kRowWidth - 16, height - kHelpTop});
    help->setText(HelpText(row.help));
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(true);
    gui::MakeRightToLeft(help);

    if (row.check != Check::None) {
      checks_[edit] = row.check;
      edit->installEventFilter(this);
    }

    if (edit == Txt_Port) {
      // An image button over the right end of the box.
      Btn_TestPort = Make<QToolButton>(panel, "Btn_TestPort",
                                       {kEditLeft + kEditWidth - 23, kEditTop + 1, 22, 21});
      Btn_TestPort->setIcon(ImageList1.value(0));
      Btn_TestPort->setIconSize(QSize(20, 20));
      Btn_TestPort->setAutoRaise(true);
      Btn_TestPort->setToolTip(QString::fromUtf8(texts::kSettingsTestPortHint));
      Btn_TestPort->setCursor(Qt::PointingHandCursor);
      // Like an image button it takes no focus; the box keeps it.
      Btn_TestPort->setFocusPolicy(Qt::NoFocus);
      edit->setTextMargins(0, 0, 23, 0);
    }
    if (edit == Txt_CallHistoryFilePath) {
      Btn__CallHistoryFilePath = Make<QPushButton>(
          panel, "Btn__CallHistoryFilePath", {kEditLeft + kEditWidth - 26, kEditTop + 1, 25, 21});
      Btn__CallHistoryFilePath->setText("...");
      gui::MakeNoDefault(Btn__CallHistoryFilePath);
      edit->setTextMargins(0, 0, 26, 0);
    }
    top += height;
    ++index;
  }
  Pnl_Empty = Make<QFrame>(content, "Pnl_Empty", {0, top, kRowWidth, kSpacerHeight});
  gui::SetBackground(Pnl_Empty, kRowColours[index % kRowColourCount]);
  content->setFixedSize(kRowWidth, top + kSpacerHeight);
}

QObject* TForm1::FindComponent(const QString& name) const {
  for (QObject* component : components_)
    if (component->objectName().compare(name, Qt::CaseInsensitive) == 0) return component;
  return nullptr;
}

void TForm1::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  FormShow();
}

void TForm1::FormShow() {
  const std::vector<std::string> files = FindRegFiles(flow_.SetupFolder());
  flow_.CustomSettings = std::make_unique<TRegKeyInfo>(files.empty() ? "" : files.front());
  TRegKeyInfo& settings = *flow_.CustomSettings;
  if (!LoadRegFile(settings)) {
    gui::ShowMessage(this, kRegFileNotFound);
    return;
  }
  for (int i = 0; i < settings.Count(); ++i) {
    const std::string name = settings.GetKeyNameByIndex(i);
    auto* edit = qobject_cast<QLineEdit*>(FindComponent("txt_" + gui::FromUtf8(name)));
    if (edit != nullptr) edit->setText(gui::FromUtf8(settings.GetValueByKey(name)));
  }
}

void TForm1::Btn_SetupClick() {
  if (!leave_checks_.ClickMayAct(FocusedCheckedBox())) return;
  if (flow_.CustomSettings) {
    TRegKeyInfo& settings = *flow_.CustomSettings;
    for (QObject* component : components_) {
      auto* edit = qobject_cast<QLineEdit*>(component);
      if (edit == nullptr) continue;
      const std::string name = gui::ToUtf8(edit->objectName().mid(kEditPrefixLength));
      // Only values the file has are updated; a number that is no number
      // leaves its value as loaded.
      if (settings.FindValueByName(name) >= 0)
        settings.UpdateValueAuto(name, gui::ToUtf8(edit->text()));
    }
  }
  flow_.SetupState = kStateCustomInstall;
  accept();
}

void TForm1::Btn_BackClick() {
  if (!leave_checks_.ClickMayAct(FocusedCheckedBox())) return;
  flow_.SetupState = kStateStartForm;
  reject();
}

void TForm1::FormCloseQuery(bool& CanClose) {
  if (flow_.SetupState != kStateCustomInstall && flow_.SetupState != kStateStartForm)
    flow_.SetupState = kStateQuit;
  CanClose = true;
}

void TForm1::Btn__CallHistoryFilePathClick() {
  if (SaveDialog1->exec() != QDialog::Accepted) return;
  const QStringList chosen = SaveDialog1->selectedFiles();
  if (!chosen.isEmpty()) Txt_CallHistoryFilePath->setText(QDir::toNativeSeparators(chosen.first()));
}

void TForm1::Btn_TestPortClick() {
  gui::ShowMessage(this, gui::FromUtf8(TestPortMessage(gui::ToUtf8(Txt_Port->text()))));
  Txt_Port->setFocus();
}

void TForm1::Txt_CallLogBaseURLExit(QLineEdit* Sender) {
  BoxLeft(Sender, TLeaveRule::Url);
}

void TForm1::Txt_StatusLoginMethodExit(QLineEdit* Sender) {
  BoxLeft(Sender, TLeaveRule::Method);
}

void TForm1::BoxLeft(QLineEdit* box, TLeaveRule rule) {
  leave_checks_.BoxLeft({gui::ToUtf8(box->objectName().mid(kEditPrefixLength)), rule});
  // Checked once the focus change is complete, so that the message box
  // does not open in the middle of it (a pressed button then lets go when
  // its window loses the focus, rather than staying down). A click on
  // Install or Back runs it sooner.
  QMetaObject::invokeMethod(
      this,
      [this] {
        if (isVisible()) leave_checks_.RunOwedChecks();
      },
      Qt::QueuedConnection);
}

std::optional<TLeaveChecks::TCheckedBox> TForm1::FocusedCheckedBox() const {
  auto* box = qobject_cast<QLineEdit*>(focusWidget());
  const auto check = checks_.find(box);
  if (check == checks_.end()) return std::nullopt;
  const std::string name = gui::ToUtf8(box->objectName().mid(kEditPrefixLength));
  if (check->second == TCheck::Url) return TLeaveChecks::TCheckedBox{name, TLeaveRule::Url};
  if (check->second == TCheck::Method) return TLeaveChecks::TCheckedBox{name, TLeaveRule::Method};
  return std::nullopt;
}

QLineEdit* TForm1::Box(const std::string& value_name) const {
  return qobject_cast<QLineEdit*>(FindComponent(kEditPrefix + gui::FromUtf8(value_name)));
}

std::string TForm1::BoxText(const std::string& box) {
  QLineEdit* edit = Box(box);
  return edit != nullptr ? gui::ToUtf8(edit->text()) : std::string();
}

void TForm1::ShowRuleMessage(const std::string& message) {
  gui::ShowMessage(this, gui::FromUtf8(message));
}

void TForm1::FocusBox(const std::string& box) {
  if (QLineEdit* edit = Box(box)) edit->setFocus();
}

void TForm1::Txt_CallLogTimeoutKeyUp(QLineEdit* Sender) {
  if (const auto replacement = PositiveRule(gui::ToUtf8(Sender->text())))
    Sender->setText(gui::FromUtf8(*replacement));
}

void TForm1::Txt_PortKeyUp(QLineEdit* Sender) {
  if (const auto replacement = PortRule(gui::ToUtf8(Sender->text())))
    Sender->setText(gui::FromUtf8(*replacement));
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const auto check = checks_.find(watched);
  if (check == checks_.end()) return QDialog::eventFilter(watched, event);
  auto* edit = static_cast<QLineEdit*>(watched);
  if (event->type() == QEvent::KeyRelease) {
    if (check->second == TCheck::Port) Txt_PortKeyUp(edit);
    if (check->second == TCheck::Positive) Txt_CallLogTimeoutKeyUp(edit);
  } else if (event->type() == QEvent::FocusOut &&
             (check->second == TCheck::Url || check->second == TCheck::Method)) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Leaving means the focus moving to another control of the form; the
    // window only losing its activation (a message box, another program)
    // is no leaving.
    const bool left = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    if (left && check->second == TCheck::Url) Txt_CallLogBaseURLExit(edit);
    if (left && check->second == TCheck::Method) Txt_StatusLoginMethodExit(edit);
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace zarvo::setup
