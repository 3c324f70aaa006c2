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

// kInstall and kContinue are the two captions the install button switches between. The tests
// compare its text with them exactly, so each must match the form's string character for
// character.
const QString kInstall = QString::fromUtf8("نصب سرویس");
const QString kContinue = QString::fromUtf8("ادامه نصب");
// Pe and gaf: letters Persian has and Arabic fonts may lack.
const char32_t kPersianLetters[] = {0x067E, 0x06AF};

// Returns true only when QFontMetrics finds a glyph for each letter in kPersianLetters in the font
// as Qt resolves it. The first missing letter makes it false.
bool HasPersianGlyphs(const QFont& font) {
  const QFontMetrics metrics(font);
  for (char32_t letter : kPersianLetters)
    if (!metrics.inFontUcs4(letter)) return false;
  return true;
}

}  // namespace

// A Qt Test case. QtTest runs init before each private slot and cleanup after it, so each test
// slot gets a new flow and a new form.
class StartFormTest : public QObject {
  Q_OBJECT

 private slots:
  // Builds the flow over the fake forms and the in-memory registry with an empty path, then builds
  // the form over that flow. It then shows and activates the form and waits until the form is the
  // active window, because the focus, mouse and key checks below need an active window.
  void init() {
    FFlow = std::make_unique<TSetupFlow>(FForms, FRegistry, "");
    FForm = std::make_unique<TForm2>(*FFlow);
    FForm->show();
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
  }
  // Destroys the form before the flow it was built from, which is the reverse of the order in
  // init.
  void cleanup() {
    FForm.reset();
    FFlow.reset();
  }

  void looksAsDrawn() {
    QCOMPARE(FForm->windowTitle(), QString("Orvelle Tamsk Zarvo CallerID Setup"));
    QCOMPARE(FForm->size(), QSize(684, 561));
    // The minimum size equals the maximum size, so the user cannot resize the form.
    QCOMPARE(FForm->minimumSize(), FForm->maximumSize());
    const Qt::WindowFlags flags = FForm->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    // At start the default choice is checked, so the notice stays hidden and the button shows the
    // install caption with its icon.
    QVERIFY(FForm->Rbtn_Default->isChecked());
    QVERIFY(!FForm->Rbtn_Custom->isChecked());
    QVERIFY(FForm->Lab_Notice->isHidden());
    QCOMPARE(FForm->Btn_Install->text(), kInstall);
    QVERIFY(!FForm->Btn_Install->icon().isNull());
    QCOMPARE(FForm->Rbtn_Default->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(FForm->LinkLabel1->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(FForm->LinkLabel1->palette().color(QPalette::WindowText), QColor(0, 0, 128));
    QCOMPARE(FForm->Lab_Notice->palette().color(QPalette::WindowText), QColor(Qt::red));

    // The panel at the top left holds the logo and its texts; the banner
    // runs along the bottom.
    QCOMPARE(FForm->Panel1->geometry(), QRect(0, 0, 305, 271));
    QCOMPARE(FForm->Panel1->palette().color(QPalette::Window), QColor(Qt::white));
    // Each element is cast to QWidget* so the braced list has a single element type for the
    // range-for.
    for (QWidget* w : {static_cast<QWidget*>(FForm->Image2), static_cast<QWidget*>(FForm->Label2),
                       static_cast<QWidget*>(FForm->Label3), static_cast<QWidget*>(FForm->Label5),
                       static_cast<QWidget*>(FForm->LinkLabel1)})
      QCOMPARE(w->parentWidget(), FForm->Panel1);
    QCOMPARE(FForm->Image2->size(), QSize(105, 105));
    QCOMPARE(FForm->Image1->geometry(), QRect(0, 271, 684, 290));
    QVERIFY(!FForm->Image1->pixmap().isNull());
    QVERIFY(!FForm->Image2->pixmap().isNull());

    // Fonts by pixel height, with Persian letters whatever font stands in.
    const struct {
      QWidget* widget;
      int pixels;
    } fonts[] = {{FForm.get(), 12},   {FForm->Label1, 12}, {FForm->Lab_Notice, 9},
                 {FForm->Label2, 11}, {FForm->Label3, 11}, {FForm->Rbtn_Custom, 12}};
    // Compares sizes by pixelSize, which Qt reports as -1 for a font set in points, so each listed
    // font must have been set in pixels.
    for (const auto& f : fonts) {
      QCOMPARE(f.widget->font().pixelSize(), f.pixels);
      // On failure, the message names the family Qt actually matched, which shows which substitute
      // font lacks the Persian letters.
      QVERIFY2(HasPersianGlyphs(f.widget->font()),
               qPrintable(QFontInfo(f.widget->font()).family()));
    }

    // Right to left by direction and alignment; the form itself is not
    // mirrored.
    QCOMPARE(FForm->layoutDirection(), Qt::LeftToRight);
    // Each label is right to left and right-aligned, while the form itself stays left to right.
    for (QLabel* label :
         {FForm->Label1, FForm->Lab_Notice, FForm->Label2, FForm->Label3, FForm->Label5}) {
      QCOMPARE(label->layoutDirection(), Qt::RightToLeft);
      QVERIFY(guitest::RightAligned(label));
    }
    QCOMPARE(FForm->Rbtn_Default->layoutDirection(), Qt::RightToLeft);

    // Tab order, and no default button for Enter to press.
    QCOMPARE(FForm->focusWidget(), FForm->Rbtn_Default);
    // The two choices are one stop (Tab reaches the chosen one, the arrows
    // move between them), then the button.
    QCOMPARE(FForm->Rbtn_Default->nextInFocusChain(), FForm->Rbtn_Custom);
    // The two radio buttons form one tab stop, so the next stop after the default choice skips
    // Rbtn_Custom and lands on Btn_Install.
    QCOMPARE(guitest::NextTabStop(FForm->Rbtn_Default), FForm->Btn_Install);
    // With neither autoDefault nor default set, Return and Enter press no button;
    // enterDoesNotPressInstall checks this directly.
    QVERIFY(!FForm->Btn_Install->autoDefault());
    QVERIFY(!FForm->Btn_Install->isDefault());
  }

  // Choosing custom shows the notice, switches the caption and removes the icon. Returning to the
  // default restores all three, and the flow stays at kStateStartForm because choosing alone does
  // not leave the form.
  void customChoiceShowsTheNoticeAndDropsTheShield() {
    QTest::mouseClick(FForm->Rbtn_Custom, Qt::LeftButton);
    QVERIFY(FForm->Rbtn_Custom->isChecked());
    QVERIFY(FForm->Lab_Notice->isVisible());
    QCOMPARE(FForm->Btn_Install->text(), kContinue);
    QVERIFY(FForm->Btn_Install->icon().isNull());

    // Back to the default with the keyboard's arrow, as a user may.
    FForm->Rbtn_Custom->setFocus();
    // With Rbtn_Custom focused, Key_Up moves the check to Rbtn_Default within the exclusive pair.
    QTest::keyClick(FForm->Rbtn_Custom, Qt::Key_Up);
    QVERIFY(FForm->Rbtn_Default->isChecked());
    QVERIFY(FForm->Lab_Notice->isHidden());
    QCOMPARE(FForm->Btn_Install->text(), kInstall);
    QVERIFY(!FForm->Btn_Install->icon().isNull());
    QCOMPARE(FFlow->SetupState, kStateStartForm);
  }

  // Two rows: the default choice leads to kStateDefaultInstall, and the custom choice leads to
  // kStateSettingsForm.
  void installLeavesTheChoice_data() {
    QTest::addColumn<bool>("custom");
    QTest::addColumn<int>("state");
    QTest::newRow("default") << false << int{kStateDefaultInstall};
    QTest::newRow("custom") << true << int{kStateSettingsForm};
  }
  void installLeavesTheChoice() {
    QFETCH(bool, custom);
    QFETCH(int, state);
    if (custom) QTest::mouseClick(FForm->Rbtn_Custom, Qt::LeftButton);
    QTest::mouseClick(FForm->Btn_Install, Qt::LeftButton);
    // Both sides are converted to int so QCOMPARE compares values of one type.
    QCOMPARE(int{FFlow->SetupState}, state);
    // The button accepts the dialog, so the result is Accepted and the form is hidden.
    QCOMPARE(FForm->result(), int{QDialog::Accepted});
    QVERIFY(!FForm->isVisible());
  }

  void everyOtherCloseQuits_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("custom");
    // Six rows: each of the three closing ways, both without a choice and after choosing custom.
    for (const char* how : {"close box", "Escape", "reject"}) {
      QTest::newRow(how) << QString(how) << false;
      // The temporary std::string lives until the end of the full expression, which covers the
      // newRow call that reads its c_str.
      QTest::newRow((std::string(how) + " after custom").c_str()) << QString(how) << true;
    }
  }
  // Every way of closing other than the button ends with kStateQuit and Rejected, whichever choice
  // is checked.
  void everyOtherCloseQuits() {
    QFETCH(QString, how);
    QFETCH(bool, custom);
    if (custom) QTest::mouseClick(FForm->Rbtn_Custom, Qt::LeftButton);
    // close() goes through the same close event as the title bar's close box.
    if (how == "close box") FForm->close();
    if (how == "Escape") QTest::keyClick(FForm.get(), Qt::Key_Escape);
    if (how == "reject") FForm->reject();
    QVERIFY(!FForm->isVisible());
    QCOMPARE(int{FFlow->SetupState}, int{kStateQuit});
    QCOMPARE(FForm->result(), int{QDialog::Rejected});
  }

  // Return and Enter go both to the focused default choice and to the form itself. In every case
  // the form must stay open and the state unchanged.
  void enterDoesNotPressInstall() {
    for (QWidget* target :
         {static_cast<QWidget*>(FForm->Rbtn_Default), static_cast<QWidget*>(FForm.get())}) {
      QTest::keyClick(target, Qt::Key_Return);
      QTest::keyClick(target, Qt::Key_Enter);
    }
    QVERIFY(FForm->isVisible());
    QCOMPARE(FFlow->SetupState, kStateStartForm);
  }

  // Captures both states of the form; a failed save, such as to an unwritable path, fails the
  // test.
  void screenshots() {
    QVERIFY(FForm->grab().save(guitest::ScreenshotPath("start_form.png")));
    QTest::mouseClick(FForm->Rbtn_Custom, Qt::LeftButton);
    QVERIFY(FForm->grab().save(guitest::ScreenshotPath("start_form_custom.png")));
  }

 private:
  // Members are destroyed in reverse order, so FForm goes before FFlow, and both go before the two
  // fakes the flow was built over.
  guitest::NoForms FForms;
  zarvo::fakes::MemoryRegistry FRegistry;
  // Both are held by unique_ptr so init and cleanup can rebuild them for each test.
  std::unique_ptr<TSetupFlow> FFlow;
  std::unique_ptr<TForm2> FForm;
};

}  // namespace zarvo::setup

// QTEST_MAIN supplies main and runs every private slot. The .moc include adds the meta-object code
// that Q_OBJECT needs for a class defined in a .cpp file.
QTEST_MAIN(zarvo::setup::StartFormTest)
#include "start_form_test.moc"
