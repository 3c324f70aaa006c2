// settings_form.cpp - the custom settings form's Qt widgets.
#include "setup/gui/settings_form.h"

#include <QDir>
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

#include "setup/forms/form_texts.h"
#include "setup/gui/gui_support.h"

namespace zarvo::setup {
namespace {

namespace look = forms::settings_form;
using look::TCheck;
using look::TInput;
using look::TSettingRow;

QString FileFilter() {
  // Qt writes "*.*" as "*": a file name without a dot matches too, as on
  // Windows.
  return QString("%1 (*)").arg(look::kFileFilterName);
}

// Right to left places the shield icon on the text's right. No default, so Enter in a box presses
// neither footer button.
QPushButton* StyleFooterButton(QPushButton* button) {
  button->setLayoutDirection(Qt::RightToLeft);
  gui::MakeNoDefault(button);
  return button;
}

QString Name(const std::string& name) {
  return gui::FromUtf8(name);
}

}  // namespace

// Besides making the widget, records it in FComponents so that FindComponent, Box and the tab
// order can find it by name. Widgets made with gui::Make directly are pushed by hand in the
// constructor.
template <typename T>
T* TForm1::Make(QWidget* parent, const QString& name, const QRect& geometry) {
  T* widget = gui::Make<T>(parent, name, geometry);
  FComponents.push_back(widget);
  return widget;
}

TForm1::TForm1(TSetupFlow& flow, QWidget* parent)
    : gui::TSetupDialog(look::kFormName, parent), FForm(*this, flow) {
  // Must come before BuildRows, which reads picture 0 for Btn_TestPort.
  ImageList1 << gui::Picture(look::kPortTestPicture);

  Lab_Warning = gui::Make<QLabel>(this, look::Lab_Warning);
  FComponents.push_back(Lab_Warning);
  Lab_Warning->setWordWrap(true);
  Lab_Warning->setLayoutDirection(Qt::RightToLeft);
  Lab_Warning->setAlignment(Qt::AlignCenter);
  gui::SetTextColour(Lab_Warning, gui::ToQColor(look::kWarningColour));

  // The vertical bar is always on and the horizontal one never, so the viewport keeps one width
  // whatever the content's height.
  ScrollBox1 = gui::Make<QScrollArea>(this, look::ScrollBox1);
  FComponents.push_back(ScrollBox1);
  ScrollBox1->setFrameShape(QFrame::NoFrame);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // No focus, so Tab moves between the boxes instead of stopping on the scroll area.
  ScrollBox1->setFocusPolicy(Qt::NoFocus);
  ScrollBox1->verticalScrollBar()->setSingleStep(look::kScrollStep);
  auto* content = new QWidget;
  content->setObjectName("ScrollBox1Content");
  gui::SetBackground(content, Qt::white);
  gui::SetBackground(ScrollBox1->viewport(), Qt::white);
  // BuildRows gives content its fixed size before the scroll area takes it; that height sets the
  // scroll range.
  BuildRows(content);
  ScrollBox1->setWidget(content);

  Pnl_Footer = gui::Make<QFrame>(this, look::Pnl_Footer);
  FComponents.push_back(Pnl_Footer);
  Btn_Setup = StyleFooterButton(gui::Make<QPushButton>(Pnl_Footer, look::Btn_Setup));
  Btn_Setup->setIcon(gui::ElevationShieldIcon());
  Btn_Back = StyleFooterButton(gui::Make<QPushButton>(Pnl_Footer, look::Btn_Back));
  // Made with gui::Make, so they are added to FComponents here for the tab order to find them.
  FComponents.push_back(Btn_Setup);
  FComponents.push_back(Btn_Back);

  SaveDialog1 = new QFileDialog(this);
  SaveDialog1->setObjectName("SaveDialog1");
  SaveDialog1->setAcceptMode(QFileDialog::AcceptSave);
  SaveDialog1->setNameFilter(FileFilter());
  // A save dialog that asks nothing more than where: no overwrite prompt.
  SaveDialog1->setOption(QFileDialog::DontConfirmOverwrite);
  FComponents.push_back(SaveDialog1);

  QWidget* previous = nullptr;
  // Links the names pairwise in order. For A, B, C the first pass only records A, then A is set
  // before B, and B before C.
  for (const std::string& name : look::TabOrder()) {
    auto* next = qobject_cast<QWidget*>(FindComponent(Name(name)));
    if (previous != nullptr) setTabOrder(previous, next);
    previous = next;
  }

  connect(Btn_Setup, &QPushButton::clicked, this, [this] { FForm.Btn_SetupClick(); });
  connect(Btn_Back, &QPushButton::clicked, this, [this] { FForm.Btn_BackClick(); });
  connect(Btn_TestPort, &QToolButton::clicked, this, [this] { FForm.Btn_TestPortClick(); });
  connect(Btn__CallHistoryFilePath, &QPushButton::clicked, this,
          [this] { FForm.Btn__CallHistoryFilePathClick(); });
  // Txt_Port was filled by BuildRows through Box, so it exists by now.
  Txt_Port->setFocus();
}

void TForm1::BuildRows(QWidget* content) {
  // One validator serves every number box and is owned by content. The pattern must match the
  // whole text, so "80" and "" pass and "8a" does not.
  const auto digits_only = new QRegularExpressionValidator(QRegularExpression("[0-9]*"), content);
  // top is the sum of the heights so far, so each panel sits right below the previous one. index
  // picks the row's colour.
  int top = 0;
  size_t index = 0;
  for (const TSettingRow& row : look::kRows) {
    const int height = look::RowHeight(row);
    // With rows 60 and 80 high, the second panel starts at y 60 and the spacer at 140.
    auto* panel =
        Make<QFrame>(content, Name(look::PanelName(row)), {0, top, look::kRowWidth, height});
    gui::SetBackground(panel, gui::ToQColor(look::RowColour(index)));

    auto* label =
        Make<QLabel>(panel, Name(look::NameLabelName(row)), gui::ToQRect(look::kNameLabel));
    label->setText(Name(look::NameCaption(row)));

    auto* edit = Make<QLineEdit>(panel, Name(look::EditName(row)), gui::ToQRect(look::kEdit));
    // Numbers keep only digits through a pattern, not a range, so that the
    // port rule sees what was typed.
    if (row.Input == TInput::Number) edit->setValidator(digits_only);
    if (row.Input == TInput::Masked) edit->setEchoMode(QLineEdit::Password);
    // row is a reference, so the map holds a pointer into look::kRows itself.
    FRows[edit] = &row;
    // Lets eventFilter see this box's key releases and focus losses.
    edit->installEventFilter(this);

    auto* help = Make<QLabel>(panel, row.HelpLabel, gui::ToQRect(look::HelpRect(row)));
    help->setText(Name(look::HelpText(row)));
    // Plain text, so a help text containing < or & is shown as written.
    help->setTextFormat(Qt::PlainText);
    help->setWordWrap(true);
    gui::MakeRightToLeft(help);

    // Compared through string_view, so the test is on the characters, not on pointers.
    if (row.ValueName == std::string_view(look::Btn_TestPort.Row)) {
      // An image button over the right end of the box.
      Btn_TestPort =
          Make<QToolButton>(panel, look::Btn_TestPort.Name, gui::ToQRect(look::Btn_TestPort.Rect));
      Btn_TestPort->setIcon(ImageList1.value(0));
      Btn_TestPort->setIconSize(QSize(look::kImageListSize, look::kImageListSize));
      Btn_TestPort->setAutoRaise(true);
      Btn_TestPort->setToolTip(QString::fromUtf8(texts::kSettingsTestPortHint));
      Btn_TestPort->setCursor(Qt::PointingHandCursor);
      // Like an image button it takes no focus; the box keeps it.
      Btn_TestPort->setFocusPolicy(Qt::NoFocus);
      // A right margin as wide as the button keeps typed text from running under it.
      edit->setTextMargins(0, 0, look::Btn_TestPort.TextMargin, 0);
    }
    if (row.ValueName == std::string_view(look::Btn__CallHistoryFilePath.Row)) {
      Btn__CallHistoryFilePath =
          Make<QPushButton>(panel, look::Btn__CallHistoryFilePath.Name,
                            gui::ToQRect(look::Btn__CallHistoryFilePath.Rect));
      Btn__CallHistoryFilePath->setText(look::kFileButtonCaption);
      gui::MakeNoDefault(Btn__CallHistoryFilePath);
      // Same margin rule as the port box, for the file button.
      edit->setTextMargins(0, 0, look::Btn__CallHistoryFilePath.TextMargin, 0);
    }
    top += height;
    ++index;
  }
  Pnl_Empty =
      Make<QFrame>(content, look::kSpacerName, {0, top, look::kRowWidth, look::kSpacerHeight});
  // The spacer takes the colour for the index after the last row, as if it were one more row.
  gui::SetBackground(Pnl_Empty, gui::ToQColor(look::RowColour(index)));
  // The content is as tall as the rows plus the spacer; rows totalling 900 with a spacer of 40
  // give 940, which the scroll area scrolls over.
  content->setFixedSize(look::kRowWidth, top + look::kSpacerHeight);

  // Runs after every row exists. Box finds each edit by its prefixed name, and a name with no
  // match leaves its field nullptr.
  for (auto [member, name] : {std::pair{&Txt_Port, "Port"},
                              {&Txt_CallLogBaseURL, "CallLogBaseURL"},
                              {&Txt_CallLogResource, "CallLogResource"},
                              {&Txt_CallLogTimeout, "CallLogTimeout"},
                              {&Txt_StatusBaseURL, "StatusBaseURL"},
                              {&Txt_StatusResource, "StatusResource"},
                              {&Txt_StatusInterval, "StatusInterval"},
                              {&Txt_StatusLoginBaseURL, "StatusLoginBaseURL"},
                              {&Txt_StatusLoginResource, "StatusLoginResource"},
                              {&Txt_StatusLoginMethod, "StatusLoginMethod"},
                              {&Txt_StatusLoginPassword, "StatusLoginPassword"},
                              {&Txt_CallHistoryBaseURL, "CallHistoryBaseURL"},
                              {&Txt_CallHistoryResource, "CallHistoryResource"},
                              {&Txt_CallHistoryInterval, "CallHistoryInterval"},
                              {&Txt_CallHistoryCount, "CallHistoryCount"},
                              {&Txt_CallHistoryFilePath, "CallHistoryFilePath"},
                              {&Txt_CallHistoryLoginBaseURL, "CallHistoryLoginBaseURL"},
                              {&Txt_CallHistoryLoginResource, "CallHistoryLoginResource"},
                              {&Txt_CallHistoryLoginMethod, "CallHistoryLoginMethod"},
                              {&Txt_CallHistoryPassword, "CallHistoryPassword"}})
    *member = Box(name);
}

QObject* TForm1::FindComponent(const QString& name) const {
  // A linear search in creation order; the first component whose name matches wins.
  for (QObject* component : FComponents)
    if (component->objectName().compare(name, Qt::CaseInsensitive) == 0) return component;
  return nullptr;
}

void TForm1::showEvent(QShowEvent* event) {
  // The base runs first on every show. FShown makes FormShow run only on the first one, even if
  // the dialog is shown again.
  QDialog::showEvent(event);
  if (FShown) return;
  FShown = true;
  FForm.FormShow();
}

void TForm1::FormCloseQuery(bool& CanClose) {
  FForm.FormCloseQuery(CanClose);
}

QLineEdit* TForm1::Box(const std::string& value_name) const {
  // The edit's name is kEditPrefix followed by the value name, as BuildRows named it.
  return qobject_cast<QLineEdit*>(FindComponent(look::kEditPrefix + Name(value_name)));
}

std::string TForm1::ValueName(const QObject* box) const {
  const auto row = FRows.find(box);
  // Empty for anything that is not a box; FocusedBox turns that into nullopt.
  return row == FRows.end() ? std::string() : row->second->ValueName;
}

std::string TForm1::BoxText(const std::string& value_name) const {
  QLineEdit* edit = Box(value_name);
  return edit != nullptr ? gui::ToUtf8(edit->text()) : std::string();
}

void TForm1::SetBoxText(const std::string& value_name, const std::string& text) {
  if (QLineEdit* edit = Box(value_name)) edit->setText(Name(text));
}

std::optional<std::string> TForm1::FocusedBox() const {
  // A null focus widget is not in FRows either, so it also yields no box.
  const std::string name = ValueName(focusWidget());
  if (name.empty()) return std::nullopt;
  return name;
}

void TForm1::FocusBox(const std::string& value_name) {
  if (QLineEdit* edit = Box(value_name)) edit->setFocus();
}

void TForm1::ShowMessage(const std::string& text) {
  gui::ShowMessage(this, Name(text));
}

std::optional<std::string> TForm1::PickSaveFile() {
  // Modal. Cancel, or an accept with no file selected, gives nullopt.
  if (SaveDialog1->exec() != QDialog::Accepted) return std::nullopt;
  const QStringList chosen = SaveDialog1->selectedFiles();
  if (chosen.isEmpty()) return std::nullopt;
  // Native separators: "C:/data/calls.csv" becomes "C:\data\calls.csv" on Windows and stays as it
  // is elsewhere.
  return gui::ToUtf8(QDir::toNativeSeparators(chosen.first()));
}

void TForm1::CloseAccepted() {
  // accept() and reject() go through TSetupDialog::done, so FormCloseQuery can still keep the form
  // open.
  accept();
}

void TForm1::CloseCancelled() {
  reject();
}

bool TForm1::eventFilter(QObject* watched, QEvent* event) {
  const auto row = FRows.find(watched);
  // Not one of the boxes: handled as usual.
  if (row == FRows.end()) return QDialog::eventFilter(watched, event);
  const std::string name = row->second->ValueName;
  if (event->type() == QEvent::KeyRelease) {
    // Sent on release, after the press has already changed the box's text.
    FForm.BoxKeyUp(name);
  } else if (event->type() == QEvent::FocusOut) {
    const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
    // Leaving means the focus moving to another control of the form; the
    // window only losing its activation (a message box, another program)
    // is no leaving.
    const bool left = reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    // Checked once the focus change is complete; a click on Install or
    // Back runs it sooner.
    if (left && FForm.BoxLeft(name))
      QMetaObject::invokeMethod(
          this,
          [this] {
            // By the time the queued call runs, the form may have closed; the checks then run only
            // while it still shows. If the form is destroyed, Qt drops the call because this is
            // its context object.
            if (isVisible()) FForm.RunOwedChecks();
          },
          Qt::QueuedConnection);
  }
  // The filter only watches; every box event is passed on to QDialog::eventFilter.
  return QDialog::eventFilter(watched, event);
}

}  // namespace zarvo::setup
