// start_form_test.cpp - TForm2: its looks, the two choices, and every way of closing it.
#include "setup/gui/start_form.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>

#include "setup/gui/gui_support.h"
#include "tests/fakes/memory_registry.h"
#include "tests/unit/setup_gui/modal_script.h"

namespace zarvo::setup {
namespace {

const QString kInstall = QString::fromUtf8("نصب سرویس");
const QString kContinue = QString::fromUtf8("ادامه نصب");
// Pe and gaf: letters Persian has and Arabic fonts may lack.
const char32_t kPersianLetters[] = {0x067E, 0x06AF};

bool HasPersianGlyphs(const QFont& font) {
  const QFontMetrics metrics(font);
  for (char32_t letter : kPersianLetters)
    if (!metrics.inFontUcs4(letter)) return false;
  return true;
}

}  // namespace

class StartFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    flow_ = std::make_unique<TSetupFlow>(forms_, registry_, "");
    form_ = std::make_unique<TForm2>(*flow_);
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
  }
  void cleanup() {
    form_.reset();
    flow_.reset();
  }

  void looksAsDrawn() {
    QCOMPARE(form_->windowTitle(), QString("Orvelle Tamsk Zarvo CallerID Setup"));
    QCOMPARE(form_->size(), QSize(684, 561));
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    const Qt::WindowFlags flags = form_->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    QVERIFY(form_->Rbtn_Default->isChecked());
    QVERIFY(!form_->Rbtn_Custom->isChecked());
    QVERIFY(form_->Lab_Notice->isHidden());
    QCOMPARE(form_->Btn_Install->text(), kInstall);
    QVERIFY(!form_->Btn_Install->icon().isNull());
    QCOMPARE(form_->Rbtn_Default->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(form_->LinkLabel1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(form_->LinkLabel1->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QCOMPARE(form_->Lab_Notice->palette().color(QPalette::WindowText), QColor(Qt::red));

    // The panel at the top left holds the logo and its texts; the banner
    // runs along the bottom.
    QCOMPARE(form_->Panel1->geometry(), QRect(0, 0, 305, 271));
    QCOMPARE(form_->Panel1->palette().color(QPalette::Window), QColor(Qt::white));
    for (QWidget* w : {static_cast<QWidget*>(form_->Image2), static_cast<QWidget*>(form_->Label2),
                       static_cast<QWidget*>(form_->Label3), static_cast<QWidget*>(form_->Label5),
                       static_cast<QWidget*>(form_->LinkLabel1)})
      QCOMPARE(w->parentWidget(), form_->Panel1);
    QCOMPARE(form_->Image2->size(), QSize(105, 105));
    QCOMPARE(form_->Image1->geometry(), QRect(0, 271, 684, 290));
    QVERIFY(!form_->Image1->pixmap().isNull());
    QVERIFY(!form_->Image2->pixmap().isNull());

    // Fonts by pixel height, with Persian letters whatever font stands in.
    const struct {
      QWidget* widget;
      int pixels;
    } fonts[] = {{form_.get(), 12},   {form_->Label1, 12}, {form_->Lab_Notice, 9},
                 {form_->Label2, 11}, {form_->Label3, 11}, {form_->Rbtn_Custom, 12}};
    for (const auto& f : fonts) {
      QCOMPARE(f.widget->font().pixelSize(), f.pixels);
      QVERIFY2(HasPersianGlyphs(f.widget->font()),
               qPrintable(QFontInfo(f.widget->font()).family()));
    }

    // Right to left by direction and alignment; the form itself is not
    // mirrored.
    QCOMPARE(form_->layoutDirection(), Qt::LeftToRight);
    for (QLabel* label :
         {form_->Label1, form_->Lab_Notice, form_->Label2, form_->Label3, form_->Label5}) {
      QCOMPARE(label->layoutDirection(), Qt::RightToLeft);
      QVERIFY(guitest::RightAligned(label));
    }
    QCOMPARE(form_->Rbtn_Default->layoutDirection(), Qt::RightToLeft);

    // Tab order, and no default button for Enter to press.
    QCOMPARE(form_->focusWidget(), form_->Rbtn_Default);
    // The two choices are one stop (Tab reaches the chosen one, the arrows
    // move between them), then the button.
    QCOMPARE(form_->Rbtn_Default->nextInFocusChain(), form_->Rbtn_Custom);
    QCOMPARE(guitest::NextTabStop(form_->Rbtn_Default), form_->Btn_Install);
    QVERIFY(!form_->Btn_Install->autoDefault());
    QVERIFY(!form_->Btn_Install->isDefault());
  }

  void customChoiceShowsTheNoticeAndDropsTheShield() {
    QTest::mouseClick(form_->Rbtn_Custom, Qt::LeftButton);
    QVERIFY(form_->Rbtn_Custom->isChecked());
    QVERIFY(form_->Lab_Notice->isVisible());
    QCOMPARE(form_->Btn_Install->text(), kContinue);
    QVERIFY(form_->Btn_Install->icon().isNull());

    // Back to the default with the keyboard's arrow, as a user may.
    form_->Rbtn_Custom->setFocus();
    QTest::keyClick(form_->Rbtn_Custom, Qt::Key_Up);
    QVERIFY(form_->Rbtn_Default->isChecked());
    QVERIFY(form_->Lab_Notice->isHidden());
    QCOMPARE(form_->Btn_Install->text(), kInstall);
    QVERIFY(!form_->Btn_Install->icon().isNull());
    QCOMPARE(flow_->SetupState, kStateStartForm);
  }

  void installLeavesTheChoice_data() {
    QTest::addColumn<bool>("custom");
    QTest::addColumn<int>("state");
    QTest::newRow("default") << false << int{kStateDefaultInstall};
    QTest::newRow("custom") << true << int{kStateSettingsForm};
  }
  void installLeavesTheChoice() {
    QFETCH(bool, custom);
    QFETCH(int, state);
    if (custom) QTest::mouseClick(form_->Rbtn_Custom, Qt::LeftButton);
    QTest::mouseClick(form_->Btn_Install, Qt::LeftButton);
    QCOMPARE(int{flow_->SetupState}, state);
    QCOMPARE(form_->result(), int{QDialog::Accepted});
    QVERIFY(!form_->isVisible());
  }

  void everyOtherCloseQuits_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("custom");
    for (const char* how : {"close box", "Escape", "reject"}) {
      QTest::newRow(how) << QString(how) << false;
      QTest::newRow((std::string(how) + " after custom").c_str()) << QString(how) << true;
    }
  }
  void everyOtherCloseQuits() {
    QFETCH(QString, how);
    QFETCH(bool, custom);
    if (custom) QTest::mouseClick(form_->Rbtn_Custom, Qt::LeftButton);
    if (how == "close box") form_->close();
    if (how == "Escape") QTest::keyClick(form_.get(), Qt::Key_Escape);
    if (how == "reject") form_->reject();
    QVERIFY(!form_->isVisible());
    QCOMPARE(int{flow_->SetupState}, int{kStateQuit});
    QCOMPARE(form_->result(), int{QDialog::Rejected});
  }

  void enterDoesNotPressInstall() {
    for (QWidget* target :
         {static_cast<QWidget*>(form_->Rbtn_Default), static_cast<QWidget*>(form_.get())}) {
      QTest::keyClick(target, Qt::Key_Return);
      QTest::keyClick(target, Qt::Key_Enter);
    }
    QVERIFY(form_->isVisible());
    QCOMPARE(flow_->SetupState, kStateStartForm);
  }

  void screenshots() {
    QVERIFY(form_->grab().save(guitest::ScreenshotPath("start_form.png")));
    QTest::mouseClick(form_->Rbtn_Custom, Qt::LeftButton);
    QVERIFY(form_->grab().save(guitest::ScreenshotPath("start_form_custom.png")));
  }

 private:
  guitest::NoForms forms_;
  zarvo::fakes::MemoryRegistry registry_;
  std::unique_ptr<TSetupFlow> flow_;
  std::unique_ptr<TForm2> form_;
};

}  // namespace zarvo::setup

QTEST_MAIN(zarvo::setup::StartFormTest)
#include "start_form_test.moc"
