// settings_form_test.cpp - TForm1: its rows, loading and writing back the settings file, the
// checks while typing, Test Port, the file picker, and every way of closing it.
//
// The settings file lies in a temporary folder; the form is shown on the
// offscreen platform and typed into with key events, and a ModalScript
// answers the message boxes and the save dialog it opens.
#include "setup/gui/settings_form.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <boost/asio.hpp>
#include <memory>

#include "setup/portprobe/tcp_utils.h"
#include "tests/fakes/loopback.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/temp_root.h"
#include "tests/unit/setup_gui/modal_script.h"

namespace zarvo::setup {
namespace {

namespace net = boost::asio;

// The settings file: Port first, the passwords as plain strings, a value
// the form has no row for (Extra), and no CallHistoryLoginMethod.
constexpr char kSettingsFile[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\OrvelleTamsk\\ZarvoCallerID\\v1]\r\n"
    "\"Port\"=dword:0000354f\r\n"
    "\"CallLogBaseURL\"=\"http://127.0.0.1:4800\"\r\n"
    "\"CallLogResource\"=\"api/calllog\"\r\n"
    "\"CallLogTimeout\"=dword:00000005\r\n"
    "\"StatusBaseURL\"=\"\"\r\n"
    "\"StatusResource\"=\"\"\r\n"
    "\"StatusInterval\"=dword:00000001\r\n"
    "\"StatusLoginBaseURL\"=\"\"\r\n"
    "\"StatusLoginResource\"=\"\"\r\n"
    "\"StatusLoginMethod\"=\"POST\"\r\n"
    "\"StatusLoginPassword\"=\"s3cret\"\r\n"
    "\"CallHistoryBaseURL\"=\"\"\r\n"
    "\"CallHistoryResource\"=\"\"\r\n"
    "\"CallHistoryInterval\"=dword:0000003c\r\n"
    "\"CallHistoryCount\"=dword:000000c8\r\n"
    "\"CallHistoryFilePath\"=\"C:\\\\Zarvo\\\\history.json\"\r\n"
    "\"CallHistoryLoginBaseURL\"=\"\"\r\n"
    "\"CallHistoryLoginResource\"=\"\"\r\n"
    "\"CallHistoryPassword\"=\"\"\r\n"
    "\"Extra\"=hex:01,ab,ff\r\n";

// The rows top to bottom: value name, help label, paragraphs of help.
const struct {
  // The registry value's name; it is also the suffix of the row's Pnl_, Lab_ and Txt_ widgets,
  // which looksAsDrawn looks up by object name.
  const char* name;
  // Object name of the row's help label, which must sit inside that row's panel.
  const char* help_label;
  // Count of help paragraphs, split on blank lines; it also sets the row's height: 1 gives 70, 2
  // gives 90 and 3 gives 120 pixels.
  int paragraphs;
} kRows[] = {
    {"Port", "Label1", 2},
    {"CallLogBaseURL", "Label2", 2},
    {"CallLogResource", "Label4", 2},
    {"CallLogTimeout", "Label8", 1},
    {"StatusBaseURL", "Label10", 2},
    {"StatusResource", "Label12", 2},
    {"StatusInterval", "Label15", 1},
    {"StatusLoginBaseURL", "Label16", 3},
    {"StatusLoginResource", "Label22", 2},
    {"StatusLoginMethod", "Label18", 1},
    {"StatusLoginPassword", "Label20", 1},
    {"CallHistoryBaseURL", "Label24", 2},
    {"CallHistoryResource", "Label26", 2},
    {"CallHistoryInterval", "Label29", 1},
    {"CallHistoryCount", "Label30", 1},
    {"CallHistoryFilePath", "Label34", 1},
    {"CallHistoryLoginBaseURL", "Label32", 3},
    {"CallHistoryLoginResource", "Label36", 2},
    {"CallHistoryLoginMethod", "Label38", 1},
    {"CallHistoryPassword", "Label40", 1},
};
// The row colours repeat with the row index modulo 7, so row 6 (StatusInterval) is white and row 7
// (StatusLoginBaseURL) takes the first colour again.
const QColor kRowColours[] = {QColor("#DDEAF9"), QColor("#EEEEEE"), QColor("#EAFFEA"),
                              QColor("#FFFEF4"), QColor("#FFF2F2"), QColor("#FFFAF4"),
                              QColor(Qt::white)};
// Exactly these rows must carry a validator; looksAsDrawn fails if any other row has one.
const QStringList kNumberRows = {"Port", "CallLogTimeout", "StatusInterval", "CallHistoryInterval",
                                 "CallHistoryCount"};
// Only these two boxes are expected in Password echo mode; all other rows must echo normally.
const QStringList kMaskedRows = {"StatusLoginPassword", "CallHistoryPassword"};
// Rows checked by the URL rule when the focus leaves them; each entry yields its own data rows in
// the two rule tests.
const QStringList kUrlRows = {"CallLogBaseURL", "StatusBaseURL", "StatusLoginBaseURL",
                              "CallHistoryBaseURL", "CallHistoryLoginBaseURL"};
// The Unicode right-to-left embedding mark; every expected Persian message starts with it, so a
// message shown without it fails the comparison.
const QString kRle = QString(QChar(0x202B));

}  // namespace

// Each slot below is a test function; init and cleanup wrap every function and every data row, and
// each test builds its own flow and form through Show.
class SettingsFormTest : public QObject {
  Q_OBJECT

 private slots:
  // Runs before each test function and each data row, so every run gets a fresh temporary root
  // with an untouched settings file.
  void init() {
    FRoot = std::make_unique<zarvo::fakes::TempRoot>();
    // The folder handed to TSetupFlow; the settings file is written under it as ZarvoCallerID.reg.
    FFolder = FRoot->path() + "/setup";
    FRoot->WriteFile("setup/ZarvoCallerID.reg", kSettingsFile);
    // A fresh script per run, so neither leftover steps nor answered messages carry over from the
    // last test.
    FScript = std::make_unique<guitest::ModalScript>();
  }
  void cleanup() {
    // Fails the run if a modal window came with no step left; the joined list names each window's
    // class and its text or title.
    QVERIFY2(FScript->Unexpected().isEmpty(), qPrintable(FScript->Unexpected().join("; ")));
    // The form is built from the flow, so it is destroyed first; the temporary root goes last,
    // after everything that might still touch its files.
    FForm.reset();
    FFlow.reset();
    FScript.reset();
    FRoot.reset();
  }

  void looksAsDrawn() {
    Show();
    QCOMPARE(FForm->windowTitle(), QString("Orvelle Tamsk Zarvo CallerID Setup"));
    // The window has a fixed size: the next line checks that its minimum and maximum are equal.
    QCOMPARE(FForm->size(), QSize(684, 561));
    QCOMPARE(FForm->minimumSize(), FForm->maximumSize());
    QVERIFY(!FForm->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!FForm->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(FForm->font().pixelSize(), 12);
    QCOMPARE(FForm->layoutDirection(), Qt::LeftToRight);

    QCOMPARE(FForm->Lab_Warning->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(FForm->Lab_Warning->font().pixelSize(), 13);
    QCOMPARE(FForm->Lab_Warning->layoutDirection(), Qt::RightToLeft);
    QVERIFY(FForm->Lab_Warning->alignment().testFlag(Qt::AlignHCenter));
    // The red warning label is right-to-left, so its font must be able to draw a Persian letter
    // (U+067E).
    QVERIFY(QFontMetrics(FForm->Lab_Warning->font()).inFontUcs4(0x067E));

    // The rows, top to bottom without gaps, in their colours.
    int top = 0;
    // Row index, used only to pick the colour from kRowColours.
    int index = 0;
    // The previous row's edit box, for checking that Tab moves from row to row; null on the first
    // row.
    QLineEdit* previous = nullptr;
    for (const auto& row : kRows) {
      const QString name = row.name;
      // Find stops the whole run with qFatal when a widget is missing, rather than failing only
      // this test.
      auto* panel = Find<QFrame>("Pnl_" + name);
      QCOMPARE(panel->parentWidget(), FForm->ScrollBox1->widget());
      const int height = row.paragraphs == 1 ? 70 : row.paragraphs == 2 ? 90 : 120;
      // Panels stack flush: Port is 90 high at top 0, CallLogBaseURL starts at 90, CallLogResource
      // at 180 and CallLogTimeout (70 high) at 270.
      QCOMPARE(panel->geometry(), QRect(0, top, 657, height));
      QCOMPARE(panel->palette().color(QPalette::Window), kRowColours[index % 7]);

      auto* label = Find<QLabel>("Lab_" + name);
      QCOMPARE(label->parentWidget(), panel);
      QCOMPARE(label->text(), name + ":");
      QCOMPARE(label->pos(), QPoint(8, 8));

      auto* edit = Find<QLineEdit>("Txt_" + name);
      QCOMPARE(edit->parentWidget(), panel);
      QCOMPARE(edit->x(), 160);
      QCOMPARE(edit->width(), 489);
      QCOMPARE(edit->echoMode(),
               kMaskedRows.contains(name) ? QLineEdit::Password : QLineEdit::Normal);
      // The comparison is two-way: a number row without a validator fails, and so does a text row
      // with one.
      QCOMPARE(edit->validator() != nullptr, kNumberRows.contains(name));
      if (previous != nullptr) {
        // Tab order follows the rows (the file button sits between).
        QWidget* next = guitest::NextTabStop(previous);
        // The file picker button sits in the Tab chain just after Txt_CallHistoryFilePath, so one
        // extra step skips it.
        if (next == FForm->Btn__CallHistoryFilePath) next = guitest::NextTabStop(next);
        QCOMPARE(next, edit);
      }
      previous = edit;

      auto* help = Find<QLabel>(row.help_label);
      QCOMPARE(help->parentWidget(), panel);
      QCOMPARE(help->y(), 34);
      QVERIFY(help->wordWrap());
      QCOMPARE(help->layoutDirection(), Qt::RightToLeft);
      // RightAligned resolves AlignRight against the label's direction, so this checks where the
      // text lands on screen and not merely the flag.
      QVERIFY(guitest::RightAligned(help));
      QCOMPARE(help->text().split("\n\n").size(), row.paragraphs);
      // The help text fits its row.
      QVERIFY2(help->heightForWidth(help->width()) <= help->height(), row.help_label);
      top += height;
      ++index;
    }
    // After the loop, top is the total height of all rows; a 30-pixel white filler follows the
    // last row.
    QCOMPARE(FForm->Pnl_Empty->geometry(), QRect(0, top, 657, 30));
    QCOMPARE(FForm->Pnl_Empty->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(FForm->ScrollBox1->widget()->palette().color(QPalette::Window), QColor(Qt::white));
    QCOMPARE(FForm->ScrollBox1->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

    QCOMPARE(FForm->Pnl_Footer->height(), 57);
    // bottom() is inclusive, so 560 is the last pixel row of the 561-high form: the footer is
    // flush with the bottom edge.
    QCOMPARE(FForm->Pnl_Footer->geometry().bottom(), 560);
    for (QPushButton* button : {FForm->Btn_Setup, FForm->Btn_Back}) {
      QCOMPARE(button->size(), QSize(97, 33));
      QCOMPARE(button->font().pixelSize(), 12);
      // Neither button may be a default or auto-default button; enterInAnEditBoxPressesNothing
      // depends on this.
      QVERIFY(!button->autoDefault());
      QVERIFY(!button->isDefault());
    }
    QVERIFY(!FForm->Btn_Setup->icon().isNull());
    // previous now holds the last row's box, CallHistoryPassword, so Tab leaves the rows for
    // Install and then Back.
    QCOMPARE(guitest::NextTabStop(previous), FForm->Btn_Setup);
    QCOMPARE(guitest::NextTabStop(FForm->Btn_Setup), FForm->Btn_Back);
    QCOMPARE(FForm->Btn_TestPort->size(), QSize(22, 21));
    QCOMPARE(FForm->Btn_TestPort->toolTip(), QString::fromUtf8("تست پورت"));
    QCOMPARE(FForm->Btn_TestPort->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(!FForm->Btn_TestPort->icon().isNull());
    QCOMPARE(FForm->ImageList1.value(0).size(), QSize(20, 20));
    // Both buttons sit at the right end of their boxes.
    QCOMPARE(FForm->Btn_TestPort->geometry().right(), FForm->Txt_Port->geometry().right() - 1);
    QCOMPARE(FForm->Btn__CallHistoryFilePath->size(), QSize(25, 21));
    QCOMPARE(FForm->Btn__CallHistoryFilePath->text(), QString("..."));
    QCOMPARE(FForm->Btn__CallHistoryFilePath->geometry().right(),
             FForm->Txt_CallHistoryFilePath->geometry().right() - 1);
    QCOMPARE(FForm->SaveDialog1->nameFilters(), QStringList{"All Files (*)"});
    QCOMPARE(FForm->SaveDialog1->acceptMode(), QFileDialog::AcceptSave);
  }

  void showFillsTheBoxesByName() {
    Show();
    // The dword values show as decimal: 0x354f becomes 13647 and 0xc8 becomes 200.
    QCOMPARE(FForm->Txt_Port->text(), QString("13647"));
    QCOMPARE(FForm->Txt_CallLogBaseURL->text(), QString("http://127.0.0.1:4800"));
    QCOMPARE(FForm->Txt_CallHistoryCount->text(), QString("200"));
    QCOMPARE(FForm->Txt_StatusLoginPassword->text(), QString("s3cret"));
    // Doubled backslashes stay doubled, as the file reader keeps them.
    QCOMPARE(FForm->Txt_CallHistoryFilePath->text(), QString("C:\\\\Zarvo\\\\history.json"));
    // The file has no CallHistoryLoginMethod value, so its box stays empty.
    QCOMPARE(FForm->Txt_CallHistoryLoginMethod->text(), QString());
    // 19 rows have a value in the file, plus Extra, which has no row: 20 values in all.
    QCOMPARE(FFlow->CustomSettings->Count(), 20);
    QVERIFY(FScript->Messages().isEmpty());
  }

  void installWritesTheBoxesIntoTheValuesThatExist() {
    Show();
    FForm->Txt_Port->clear();                  // a number row left empty keeps the file's value
    FForm->Txt_CallLogTimeout->setText("12");  // a number row
    FForm->Txt_CallLogBaseURL->clear();        // a text row left empty writes an empty text
    FForm->Txt_StatusLoginMethod->setText("get");
    FForm->Txt_StatusLoginPassword->setText("new secret");
    FForm->Txt_CallHistoryLoginMethod->setText("POST");  // no value in the file: not added
    // The mouse click moves the focus to Install, so the leave-box checks run before the install
    // acts.
    QTest::mouseClick(FForm->Btn_Setup, Qt::LeftButton);

    QCOMPARE(int{FFlow->SetupState}, int{kStateCustomInstall});
    QCOMPARE(FForm->result(), int{QDialog::Accepted});
    QVERIFY(!FForm->isVisible());
    const TRegKeyInfo& settings = *FFlow->CustomSettings;
    // The text each value should read back through GetValueByKeyEx, with its type.
    const struct {
      const char* name;
      const char* text;
      TRegValueType type;
    } expected[] = {
        {"Port", "13647", rvtDWord},
        {"CallLogTimeout", "12", rvtDWord},
        {"CallLogBaseURL", "", rvtString},
        {"StatusLoginMethod", "get", rvtString},
        {"StatusLoginPassword", "new secret", rvtString},
        {"CallHistoryFilePath", "C:\\\\Zarvo\\\\history.json", rvtString},
        {"Extra", "01 AB FF", rvtBinary},  // no row: as loaded
    };
    for (const auto& e : expected) {
      // Reset to rvtNone for each value, so a type left over from the previous value cannot pass.
      TRegValueType type = rvtNone;
      QCOMPARE(QString::fromStdString(settings.GetValueByKeyEx(e.name, type)),
               QString::fromUtf8(e.text));
      QCOMPARE(int{type}, int{e.type});
    }
    // A box typed into without a matching value in the file adds no new value.
    QCOMPARE(settings.FindValueByName("CallHistoryLoginMethod"), -1);
    QCOMPARE(settings.Count(), 20);
    // Port keeps its place at index 0, so the write-back keeps the file's order.
    QCOMPARE(settings.FindValueByName("Port"), 0);
  }

  void backDropsTheEdits() {
    Show();
    FForm->Txt_Port->setText("8080");
    QTest::mouseClick(FForm->Btn_Back, Qt::LeftButton);
    QCOMPARE(int{FFlow->SetupState}, int{kStateStartForm});
    QCOMPARE(FForm->result(), int{QDialog::Rejected});
    QVERIFY(!FForm->isVisible());
    // Back leaves CustomSettings exactly as loaded, even though the Port box had been changed.
    QCOMPARE(FFlow->CustomSettings->GetValueByKey("Port"), std::string("13647"));
  }

  // The three ways of closing other than the two buttons; each must end in kStateQuit, not in the
  // start form.
  void everyOtherCloseQuits_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("close box") << "close box";
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Escape in an edit box") << "Escape in an edit box";
  }
  void everyOtherCloseQuits() {
    QFETCH(QString, how);
    Show();
    if (how == "close box") FForm->close();
    if (how == "Escape") QTest::keyClick(FForm.get(), Qt::Key_Escape);
    // Escape pressed inside an edit box must still reach the form and close it.
    if (how == "Escape in an edit box") QTest::keyClick(FForm->Txt_CallLogResource, Qt::Key_Escape);
    QVERIFY(!FForm->isVisible());
    QCOMPARE(int{FFlow->SetupState}, int{kStateQuit});
  }

  void enterInAnEditBoxPressesNothing() {
    Show();
    for (QLineEdit* box : {FForm->Txt_Port, FForm->Txt_CallLogResource}) {
      // Both Return and Enter, in a number box and a text box; none of them may close the form or
      // change the state.
      QTest::keyClick(box, Qt::Key_Return);
      QTest::keyClick(box, Qt::Key_Enter);
    }
    QVERIFY(FForm->isVisible());
    QCOMPARE(int{FFlow->SetupState}, int{kStateSettingsForm});
  }

  // Each row types the characters one at a time and compares the box's final text.
  void positiveRule_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    for (const char* box :
         {"CallLogTimeout", "StatusInterval", "CallHistoryInterval", "CallHistoryCount"}) {
      // A value of 0 shows as 1; typing 0 then 5 gives 1 first, then 15 once the 5 is added.
      QTest::newRow((std::string(box) + " 0").c_str()) << box << "0"
                                                       << "1";
      QTest::newRow((std::string(box) + " 0 then 5").c_str()) << box << "05"
                                                              << "15";
      QTest::newRow((std::string(box) + " 30").c_str()) << box << "30"
                                                        << "30";
    }
    // 2147483648 is one more than the largest signed 32-bit integer; typed digit by digit, the box
    // ends showing 1.
    QTest::newRow("beyond 32 bits") << "CallLogTimeout"
                                    << "2147483648"
                                    << "1";
    // The letters are refused as they are typed, so only the 5 stays.
    QTest::newRow("letters are refused") << "CallLogTimeout"
                                         << "a5b"
                                         << "5";
  }
  void positiveRule() {
    QFETCH(QString, box);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Show();
    auto* edit = Find<QLineEdit>("Txt_" + box);
    // Emptied first, so the typed characters make up the whole text.
    edit->clear();
    guitest::TypeText(edit, typed);
    QCOMPARE(edit->text(), shown);
  }

  // Digits go in one at a time: 7, 70, 700 and 7000 stay, but the fifth digit makes 70000, above
  // 65535, and the box goes back to the loaded 13647.
  void portRuleActsAtTheFifthDigit() {
    Show();
    FForm->Txt_Port->clear();
    const QStringList after = {"7", "70", "700", "7000", "13647"};
    for (int i = 0; i < after.size(); ++i) {
      guitest::TypeText(FForm->Txt_Port, QString("70000").mid(i, 1));
      QCOMPARE(FForm->Txt_Port->text(), after[i]);
    }
    FForm->Txt_Port->clear();
    // A lone 0 is refused at once and also brings back the loaded 13647.
    guitest::TypeText(FForm->Txt_Port, "0");
    QCOMPARE(FForm->Txt_Port->text(), QString("13647"));
    FForm->Txt_Port->clear();
    guitest::TypeText(FForm->Txt_Port, "65535");
    QCOMPARE(FForm->Txt_Port->text(), QString("65535"));
    // Digits only: Persian digits and letters are refused.
    FForm->Txt_Port->clear();
    // The Persian digit and letter reach the box as event text with Key_unknown; both are refused,
    // leaving only the 8.
    guitest::TypeText(FForm->Txt_Port, QString::fromUtf8("۱پ8"));
    QCOMPARE(FForm->Txt_Port->text(), QString("8"));
  }

  void textRowsTakePersian() {
    Show();
    FForm->Txt_CallHistoryFilePath->clear();
    const QString persian = QString::fromUtf8("/داده/تاریخچه تماس.json");
    // Text rows have no validator, so the Persian letters typed as event text are all kept.
    guitest::TypeText(FForm->Txt_CallHistoryFilePath, persian);
    QCOMPARE(FForm->Txt_CallHistoryFilePath->text(), persian);
  }

  // The URL and login-method rules, checked when the box is left; a
  // refused text shows the rule's message.
  void rulesWhenLeavingTheBox_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("message");
    const QString url = kRle + QString::fromUtf8("آدرس API باید با //:http و یا //:https شروع شود");
    const QString method = kRle + QString::fromUtf8("متد لاگین فقط میتواند POST و یا GET باشد.");
    for (const QString& box : kUrlRows)
      QTest::newRow(qPrintable("url: " + box + " blanks before http"))
          << box << "  http://127.0.0.1" << true << url;
    QTest::newRow("url: no scheme") << "StatusBaseURL"
                                    << "www.example.com" << true << url;
    QTest::newRow("url: ftp") << "CallHistoryBaseURL"
                              << "ftp://127.0.0.1" << true << url;
    // The scheme check ignores case: Https passes.
    QTest::newRow("url: mixed case https") << "CallLogBaseURL"
                                           << "Https://www.example.com" << false << url;
    QTest::newRow("url: http") << "StatusLoginBaseURL"
                               << "http://127.0.0.1:4800" << false << url;
    // An empty or blank-only URL passes; no message is shown.
    QTest::newRow("url: empty") << "CallHistoryLoginBaseURL"
                                << "" << false << url;
    QTest::newRow("url: blank") << "CallHistoryLoginBaseURL"
                                << "   " << false << url;
    for (const char* box : {"StatusLoginMethod", "CallHistoryLoginMethod"}) {
      QTest::newRow((std::string("method: ") + box + " PUT").c_str())
          << box << "PUT" << true << method;
      QTest::newRow((std::string("method: ") + box + " get").c_str())
          << box << "get" << false << method;
    }
    QTest::newRow("method: post with blanks") << "StatusLoginMethod"
                                              << " post " << false << method;
    QTest::newRow("method: empty") << "StatusLoginMethod"
                                   << "" << false << method;
    // gett is refused, so the method must match a whole word and not just begin with get.
    QTest::newRow("method: gett") << "CallHistoryLoginMethod"
                                  << "gett" << true << method;
  }
  void rulesWhenLeavingTheBox() {
    QFETCH(QString, box);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    QFETCH(QString, message);
    Show();
    // A step is queued only for refused text; a passing row that still opened a message box would
    // be recorded as unexpected and fail cleanup.
    if (refused) FScript->AnswerMessage();
    LeaveBox(Find<QLineEdit>("Txt_" + box), text, refused, message);
  }

  // A click on Install or Back leaves the box too: its check runs before
  // the click acts. A refused text shows the message, puts the focus back
  // and the click does nothing; once mended, the next click acts.
  void clickThatLeavesABoxWaitsForItsCheck_data() {
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("refused");
    QTest::addColumn<QString>("passing");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    const QString url = kRle + QString::fromUtf8("آدرس API باید با //:http و یا //:https شروع شود");
    const QString method = kRle + QString::fromUtf8("متد لاگین فقط میتواند POST و یا GET باشد.");
    // Every URL row and both method rows, once with Install and once with Back.
    for (const char* button : {"Install", "Back"}) {
      for (const QString& box : kUrlRows)
        QTest::newRow(qPrintable(box + " then " + button))
            << box << "ftp://x"
            << "https://127.0.0.1/x" << button << url;
      for (const char* box : {"StatusLoginMethod", "CallHistoryLoginMethod"})
        QTest::newRow((std::string(box) + " then " + button).c_str()) << box << "PUT"
                                                                      << "get" << button << method;
    }
  }
  void clickThatLeavesABoxWaitsForItsCheck() {
    QFETCH(QString, box);
    QFETCH(QString, refused);
    QFETCH(QString, passing);
    QFETCH(QString, button);
    QFETCH(QString, message);
    Show();
    auto* edit = Find<QLineEdit>("Txt_" + box);
    const bool install = button == "Install";
    QPushButton* clicked = install ? FForm->Btn_Setup : FForm->Btn_Back;
    const std::string name = gui::ToUtf8(box);
    // The loaded value is kept to prove the refused click wrote nothing back.
    const std::string loaded = FFlow->CustomSettings->GetValueByKey(name);
    edit->setFocus(Qt::TabFocusReason);
    // QTRY_COMPARE keeps retrying until the focus has actually arrived in the box.
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
    edit->setText(refused);

    // The step is queued before the click, because the message box opens while the click is taking
    // the focus away.
    FScript->AnswerMessage();
    QTest::mouseClick(clicked, Qt::LeftButton);
    // Done means the one step was used, so exactly one modal window appeared.
    QTRY_VERIFY(FScript->Done());
    QCOMPARE(FScript->Messages(), QStringList{message});
    // The focus goes back to the box only after the message box closes, hence the retrying
    // comparison.
    QTRY_COMPARE(FForm->focusWidget(), static_cast<QWidget*>(edit));
    QVERIFY(FForm->isVisible());
    QCOMPARE(int{FFlow->SetupState}, int{kStateSettingsForm});
    QCOMPARE(FFlow->CustomSettings->GetValueByKey(name), loaded);
    QCOMPARE(edit->text(), refused);

    // Once the text is mended, the same click acts without any message.
    edit->setText(passing);
    QTest::mouseClick(clicked, Qt::LeftButton);
    QTRY_VERIFY(!FForm->isVisible());
    QCOMPARE(FScript->Messages().size(), 1);
    QCOMPARE(int{FFlow->SetupState}, int{install ? kStateCustomInstall : kStateStartForm});
    // The one row without a value in the file is not written either way.
    if (install && FFlow->CustomSettings->FindValueByName(name) >= 0)
      QCOMPARE(FFlow->CustomSettings->GetValueByKey(name), gui::ToUtf8(passing));
  }

  // Install pressed from the keyboard or by the program takes no focus;
  // closing the form still leaves the box, so its check runs first.
  void installWithoutFocusChangeChecksTheFocusedBox() {
    Show();
    FForm->Txt_StatusLoginMethod->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(FForm->Txt_StatusLoginMethod));
    FForm->Txt_StatusLoginMethod->setText("PUT");
    FScript->AnswerMessage();
    // click() moves no focus, unlike a mouse click, so the check must come from the form closing,
    // and it refuses the close here.
    FForm->Btn_Setup->click();
    QTRY_VERIFY(FScript->Done());
    QVERIFY(FForm->isVisible());
    QCOMPARE(int{FFlow->SetupState}, int{kStateSettingsForm});
    // The refused install wrote nothing: the file's POST is still there.
    QCOMPARE(FFlow->CustomSettings->GetValueByKey("StatusLoginMethod"), std::string("POST"));
  }

  void testPortAnswers_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << ""
                           << kRle +
                                  QString::fromUtf8("لطفا مقدار صحیحی برای شماره پورت وارد کنید");
    // FListenerPort belongs to an acceptor built with the test object, so this port stays bound
    // for every data row.
    const QString taken = QString::number(FListenerPort);
    QTest::newRow("taken") << taken
                           << kRle + QString::fromUtf8("متاسفانه پورت شماره ") + taken +
                                  QString::fromUtf8(
                                      " قابل استفاده نیست. لطفا از پورت دیگری استفاده کنید");
    // The "free" row's port comes from UnusedLoopbackPort, so its message names that number.
    const QString free = QString::number(zarvo::fakes::UnusedLoopbackPort());
    QTest::newRow("free") << free
                          << kRle + QString::fromUtf8("پورت شماره ") + free +
                                 QString::fromUtf8(" قابل استفاده است");
  }
  void testPortAnswers() {
    QFETCH(QString, port);
    QFETCH(QString, message);
    Show();
    FForm->Txt_Port->setText(port);
    // The focus is first moved elsewhere, so the later check that it lands on Txt_Port means
    // something.
    FForm->Txt_CallLogResource->setFocus();
    FScript->AnswerMessage();
    QTest::mouseClick(FForm->Btn_TestPort, Qt::LeftButton);
    QTRY_VERIFY(FScript->Done());
    QCOMPARE(FScript->Messages(), QStringList{message});
    // After the answer the focus goes to the Port box, and its text is left as typed.
    QTRY_COMPARE(FForm->focusWidget(), static_cast<QWidget*>(FForm->Txt_Port));
    QCOMPARE(FForm->Txt_Port->text(), port);
  }

  void filePickerSetsThePathOrNothing() {
    Show();
    const QString chosen = QString::fromStdString(FRoot->path()) + "/history/calls.json";
    QDir().mkpath(QString::fromStdString(FRoot->path()) + "/history");
    FScript->Then([](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog != nullptr);
      // Rejecting the dialog must leave the path box unchanged.
      dialog->reject();
    });
    QTest::mouseClick(FForm->Btn__CallHistoryFilePath, Qt::LeftButton);
    QTRY_VERIFY(FScript->Done());
    QCOMPARE(FForm->Txt_CallHistoryFilePath->text(), QString("C:\\\\Zarvo\\\\history.json"));

    FScript->Then([chosen](QWidget* modal) {
      auto* dialog = qobject_cast<QFileDialog*>(modal);
      QVERIFY(dialog != nullptr);
      // As a user does: type the full name into the name box and confirm.
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      QVERIFY(name != nullptr);
      name->setText(chosen);
      // Called through the QDialog base; accept is virtual, so the file dialog's own override
      // still runs and takes the typed name.
      static_cast<QDialog*>(dialog)->accept();
    });
    QTest::mouseClick(FForm->Btn__CallHistoryFilePath, Qt::LeftButton);
    QTRY_VERIFY(FScript->Done());
    // The chosen path is shown with native separators.
    QCOMPARE(FForm->Txt_CallHistoryFilePath->text(), QDir::toNativeSeparators(chosen));
  }

  void withoutASettingsFileTheBoxesStayEmpty() {
    // The file is removed before Show, so loading finds nothing.
    QFile::remove(QString::fromStdString(FFolder + "/ZarvoCallerID.reg"));
    // Queued before Show, because the missing-file message box opens while the form is being
    // shown.
    FScript->AnswerMessage();
    Show();
    QTRY_VERIFY(FScript->Done());
    // This message is plain English, without the right-to-left mark.
    QCOMPARE(FScript->Messages(), QStringList{"Reg File Can not be found"});
    for (const auto& row : kRows)
      QCOMPARE(Find<QLineEdit>(QString("Txt_") + row.name)->text(), QString());
    FForm->Txt_Port->setText("8080");
    QTest::mouseClick(FForm->Btn_Setup, Qt::LeftButton);
    QCOMPARE(int{FFlow->SetupState}, int{kStateCustomInstall});
    // Nothing was loaded, so nothing is written, even with a Port typed in.
    QCOMPARE(FFlow->CustomSettings->Count(), 0);
  }

  void screenshots() {
    Show();
    // ScreenshotPath creates the folder if needed; save fails the test if the image cannot be
    // written.
    QVERIFY(FForm->grab().save(guitest::ScreenshotPath("settings_form.png")));
    QScrollBar* bar = FForm->ScrollBox1->verticalScrollBar();
    // Halfway down the scroll range, then the bottom, so the three images cover all the rows.
    bar->setValue(bar->maximum() / 2);
    QVERIFY(FForm->grab().save(guitest::ScreenshotPath("settings_form_middle.png")));
    bar->setValue(bar->maximum());
    QVERIFY(FForm->grab().save(guitest::ScreenshotPath("settings_form_bottom.png")));
  }

 private:
  // Builds a fresh flow set to the settings form state, as if the start form had moved on, then
  // shows the form and waits until it is active, since key events and focus checks need an active
  // window.
  void Show() {
    FFlow = std::make_unique<TSetupFlow>(FForms, FRegistry, FFolder);
    FFlow->SetupState = kStateSettingsForm;
    FForm = std::make_unique<TForm1>(*FFlow);
    FForm->show();
    FForm->activateWindow();
    // A failed QVERIFY here returns only from Show; the calling test is marked failed but goes on.
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
  }

  template <typename T>
  T* Find(const QString& name) {
    T* widget = FForm->findChild<T*>(name);
    // qFatal ends the whole run, so a renamed widget shows up at once.
    if (widget == nullptr) qFatal("no %s", qPrintable(name));
    return widget;
  }

  // Puts `text` in `box`, moves the focus on with Tab as a user does, and
  // checks whether the box refused to let it go.
  void LeaveBox(QLineEdit* box, const QString& text, bool refused, const QString& message) {
    box->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(box));
    box->setText(text);
    // A real Tab key, so the form's focus-leaving path runs as it would for a user.
    QTest::keyClick(box, Qt::Key_Tab);
    if (refused) {
      QTRY_VERIFY(FScript->Done());
      QCOMPARE(FScript->Messages(), QStringList{message});
      QTRY_COMPARE(FForm->focusWidget(), static_cast<QWidget*>(box));
    } else {
      // A fixed 50 ms pause gives a message box time to appear before asserting that none did.
      QTest::qWait(50);
      QVERIFY(FScript->Messages().isEmpty());
      QVERIFY(FForm->focusWidget() != box);
    }
    // Refused or not, the box's text is never altered.
    QCOMPARE(box->text(), text);
  }

  // NoForms shows and quits nothing, so each test builds TForm1 itself in Show.
  guitest::NoForms FForms;
  zarvo::fakes::MemoryRegistry FRegistry;
  std::unique_ptr<zarvo::fakes::TempRoot> FRoot;
  std::string FFolder;
  std::unique_ptr<guitest::ModalScript> FScript;
  std::unique_ptr<TSetupFlow> FFlow;
  std::unique_ptr<TForm1> FForm;
  // A program listening on a loopback port, for the "taken" answer.
  net::io_context FIo;
  // Bound to port 0 on loopback, so the system picks the port; the acceptor listens for the test
  // object's whole life.
  net::ip::tcp::acceptor FListener{FIo, {net::ip::make_address("127.0.0.1"), 0}};
  // Declared after FListener, so it is initialised only once the acceptor has its port.
  uint16_t FListenerPort = FListener.local_endpoint().port();
};

}  // namespace zarvo::setup

// Creates the application and runs every private slot in turn; the moc include is needed because
// the Q_OBJECT class lives in this .cpp.
QTEST_MAIN(zarvo::setup::SettingsFormTest)
#include "settings_form_test.moc"
