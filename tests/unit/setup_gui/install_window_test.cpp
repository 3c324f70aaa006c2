// install_window_test.cpp - TFrmInstallService: its looks, the flow's forms, the installation in
// the window, and the ways out after a failure or an error box.
//
// The service manager and the clock are fakes (the sequence's waits take no
// time; Timer1 still takes its real second), the files go to a temporary
// root, and a ModalScript acts for the user in each form and box.
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <memory>

#include "platform/files.h"
#include "platform/paths.h"
#include "setup/gui/install_service_form.h"
#include "setup/gui/settings_form.h"
#include "setup/gui/start_form.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_service_manager.h"
#include "tests/fakes/memory_registry.h"
#include "tests/fakes/service_settings.h"
#include "tests/fakes/temp_root.h"
#include "tests/unit/setup_gui/modal_script.h"

namespace zarvo::setup {
namespace {

using zarvo::fakes::FakeServiceManager;

// The same key path is used in the settings file written by init and in every registry check.
const std::string kSettingsPath = zarvo::fakes::kServiceSettingsKey;
const uint8_t kServiceBytes[] = {0x7F, 'E', 'L', 'F', 1};
const uint8_t kDllBytes[] = {'d', 'l', 'l'};
// The timer's second, and room for a slow machine.
constexpr int kPatienceMs = 15000;

// Builds a ModalScript step that checks the modal is the start form, optionally picks the custom
// install and presses Install; default goes straight on, while custom brings up the settings form
// TForm1.
guitest::ModalScript::Step PressInstallOnStartForm(bool custom) {
  return [custom](QWidget* modal) {
    auto* form = qobject_cast<TForm2*>(modal);
    QVERIFY(form != nullptr);
    if (custom) form->Rbtn_Custom->click();
    form->Btn_Install->click();
  };
}

}  // namespace

// QtTest runs init before and cleanup after each private slot, so every test gets fresh fakes, a
// new window and a new spy on ProgramEnd.
class InstallWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    // The temp root comes first, since FFolder and the settings file live inside it.
    FRoot = std::make_unique<zarvo::fakes::TempRoot>();
    FFolder = FRoot->path() + "/setup";
    FRoot->WriteFile("setup/ZarvoCallerID.reg",
                     "[HKEY_LOCAL_MACHINE\\" + kSettingsPath + "]\n\"Port\"=dword:00001f90\n");
    FRegistry = std::make_unique<zarvo::fakes::MemoryRegistry>();
    FManager = std::make_unique<FakeServiceManager>();
    SetResources(true);
    FScript = std::make_unique<guitest::ModalScript>();
    // The window gets references to the fakes, so they have to outlive it; cleanup's reset order
    // keeps that.
    FWindow = std::make_unique<TFrmInstallService>(
        TSetupParts{*FRegistry, *FManager, *FResources, FClock, FFolder});
    // FEnds records each ProgramEnd emission, with the exit code as its first argument.
    FEnds = std::make_unique<QSignalSpy>(FWindow.get(), &TFrmInstallService::ProgramEnd);
  }
  void cleanup() {
    // A modal the script did not expect fails the test here, after the test body has run.
    QVERIFY2(FScript->Unexpected().isEmpty(), qPrintable(FScript->Unexpected().join("; ")));
    // The spy and the window go first, so the window never outlives the script and fakes it refers
    // to.
    FEnds.reset();
    FWindow.reset();
    FScript.reset();
    FManager.reset();
    FRegistry.reset();
    FRoot.reset();
  }

  void looksAsDrawn() {
    QCOMPARE(FWindow->windowTitle(), QString("Service Installer"));
    QVERIFY(FWindow->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(FWindow->size(), QSize(397, 112));
    QCOMPARE(FWindow->Panel1->geometry(), FWindow->rect());
    QCOMPARE(FWindow->Panel1->palette().color(QPalette::Window), QColor(0xFF, 0xFB, 0xF0));
    QCOMPARE(FWindow->Label1->text(), QString("Progressing ..."));
    QCOMPARE(FWindow->Label1->font().pixelSize(), 11);
    QVERIFY(FWindow->Label1->font().bold());
    // Marquee: a bar without range.
    QCOMPARE(FWindow->AdvProgressBar1->minimum(), 0);
    QCOMPARE(FWindow->AdvProgressBar1->maximum(), 0);
    QCOMPARE(FWindow->AdvProgressBar1->palette().color(QPalette::Highlight), QColor(0x80, 0x80, 0));
    QVERIFY(FWindow->BtnClose->isHidden());
    QCOMPARE(FWindow->BtnClose->text(), QString("Close"));
    QVERIFY(!FWindow->Timer1->isActive());
    QCOMPARE(FWindow->Timer1->interval(), 1000);
    // Every control keeps 10 pixels off the edge.
    for (QWidget* w :
         {static_cast<QWidget*>(FWindow->Label1), static_cast<QWidget*>(FWindow->AdvProgressBar1),
          static_cast<QWidget*>(FWindow->BtnClose)})
      QVERIFY(FWindow->rect().adjusted(10, 10, -10, -10).contains(w->geometry()));

    ShowWindow();
    // The screenshot is saved for inspection; the test only checks that saving worked.
    QVERIFY(FWindow->grab().save(guitest::ScreenshotPath("install_window.png")));
  }

  void defaultInstallRunsAndEndsWithZero() {
    FScript->Then(PressInstallOnStartForm(false));
    // FormCreate returns true once Install is chosen; the settings are already written and Timer1
    // armed, but the sequence only starts on its tick.
    QVERIFY(FWindow->FormCreate({}));
    QVERIFY(FScript->Done());
    QVERIFY(FWindow->Timer1->isActive());
    QVERIFY(FRegistry->Get(kSettingsPath, "Port").has_value());
    ShowWindow();
    // The real one-second timer has to pass, so QTRY polls for up to kPatienceMs.
    QTRY_COMPARE_WITH_TIMEOUT(FEnds->count(), 1, kPatienceMs);
    QCOMPARE(FEnds->at(0).at(0).toInt(), 0);
    QCOMPARE(FWindow->Label1->text(), QString("Complete."));
    QVERIFY(!FWindow->Timer1->isActive());
    QCOMPARE(FManager->service.status.state, platform::ServiceState::Running);
    QVERIFY(platform::FileExists(
        platform::JoinPath(platform::WindowsFolder(), platform::ServiceProgramFileName())));
  }

  void aRunningSequenceCannotBeClosed() {
    // Alt+F4 or Escape while the sequence runs (it lets the window handle
    // input between its steps) is refused; the installation completes.
    bool closed = true;
    // The hook runs inside the sequence while the service is being created, so both close attempts
    // hit the window mid-install; close() returns false when the close is refused.
    FManager->on_call = [this, &closed](const std::string& call) {
      if (call == "CreateService CallerID_Service") {
        closed = FWindow->close();
        QTest::keyClick(FWindow.get(), Qt::Key_Escape);
      }
    };
    // "S", "x" skips the forms and goes straight to the timer, so the script needs no step.
    QVERIFY(FWindow->FormCreate({"S", "x"}));
    ShowWindow();
    QTRY_COMPARE_WITH_TIMEOUT(FEnds->count(), 1, kPatienceMs);
    QVERIFY(!closed);
    QCOMPARE(FEnds->at(0).at(0).toInt(), 0);
    QCOMPARE(FWindow->Label1->text(), QString("Complete."));
  }

  // Between the window appearing and Timer1's tick the settings are written
  // but nothing is installed: Escape and Alt+F4 are refused there too. The
  // test holds the tick back and delivers it itself, so no second passes.
  void theWindowCannotBeClosedBeforeTheSequenceRuns_data() {
    // Each row runs the test below once with its own way of trying to close the window.
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Alt+F4") << "Alt+F4";
  }
  void theWindowCannotBeClosedBeforeTheSequenceRuns() {
    QFETCH(QString, how);
    FScript->Then(PressInstallOnStartForm(false));
    QVERIFY(FWindow->FormCreate({}));
    QVERIFY(FRegistry->Get(kSettingsPath, "Port").has_value());
    // From here on Timer1 cannot tick by itself.
    HoldBackTimer1();
    ShowWindow();
    if (how == "Escape") QTest::keyClick(FWindow.get(), Qt::Key_Escape);
    if (how == "Alt+F4") QVERIFY(!FWindow->close());  // what the window manager sends
    // processEvents lets a posted key or close event be handled before the checks.
    QCoreApplication::processEvents();
    QCOMPARE(FEnds->count(), 0);
    QVERIFY(FWindow->isVisible());
    // No manager call means the sequence has not begun.
    QVERIFY(FManager->calls.empty());

    // The results are checked right after the tick with no wait, so the whole sequence must run
    // within it on the fake clock.
    FireTimer1();
    QCOMPARE(FEnds->count(), 1);
    QCOMPARE(FEnds->at(0).at(0).toInt(), 0);
    QCOMPARE(FWindow->Label1->text(), QString("Complete."));
    QCOMPARE(FManager->service.status.state, platform::ServiceState::Running);
  }

  void unattendedSwitchShowsNoForm() {
    // The switch skips the start form; any modal that appeared would be reported as Unexpected in
    // cleanup.
    QVERIFY(FWindow->FormCreate({"S", "x"}));
    QVERIFY(FWindow->Timer1->isActive());
    ShowWindow();
    QTRY_COMPARE_WITH_TIMEOUT(FEnds->count(), 1, kPatienceMs);
    QCOMPARE(FEnds->at(0).at(0).toInt(), 0);
  }

  void closingTheStartFormQuitsWithoutTouchingAnything() {
    // Closing the start form instead of pressing Install makes FormCreate return false with
    // nothing written, no timer and no ProgramEnd.
    FScript->Then([](QWidget* modal) { modal->close(); });
    QVERIFY(!FWindow->FormCreate({}));
    QVERIFY(!FWindow->Timer1->isActive());
    QVERIFY(FManager->calls.empty());
    QVERIFY(!FRegistry->Get(kSettingsPath, "Port").has_value());
    QCOMPARE(FEnds->count(), 0);
  }

  void backShowsAFreshStartForm() {
    bool second_form_fresh = false;
    FScript->Then(PressInstallOnStartForm(true))
        .Then([](QWidget* modal) {
          auto* form = qobject_cast<TForm1*>(modal);
          QVERIFY(form != nullptr);
          // The port typed before Back must not be written, as the last check shows.
          form->Txt_Port->setText("9999");
          form->Btn_Back->click();
        })
        .Then([&second_form_fresh](QWidget* modal) {
          auto* form = qobject_cast<TForm2*>(modal);
          QVERIFY(form != nullptr);
          // A fresh start form has the default option chosen, the notice hidden and the Install
          // icon set.
          second_form_fresh = form->Rbtn_Default->isChecked() && form->Lab_Notice->isHidden() &&
                              !form->Btn_Install->icon().isNull();
          form->close();
        });
    // FormCreate returns false because the second start form is closed.
    QVERIFY(!FWindow->FormCreate({}));
    QVERIFY(FScript->Done());
    QVERIFY(second_form_fresh);
    QVERIFY(!FRegistry->Get(kSettingsPath, "Port").has_value());
  }

  void reportedFailureShowsCloseWhichEndsWithOne() {
    // The new service refuses to start.
    FakeServiceManager& manager = *FManager;
    // The error is set only once "Start" is called, so every earlier step succeeds.
    manager.on_call = [&manager](const std::string& call) {
      if (call == "Start") manager.service.start_error = platform::kErrorServiceRequestTimeout;
    };
    QVERIFY(FWindow->FormCreate({"S", "x"}));
    ShowWindow();
    // A reported failure shows BtnClose and keeps the window open; ProgramEnd waits for the click.
    QTRY_VERIFY_WITH_TIMEOUT(FWindow->BtnClose->isVisible(), kPatienceMs);
    QCOMPARE(FWindow->Label1->text(), QString("Error in StartService Service"));
    QVERIFY(FWindow->grab().save(guitest::ScreenshotPath("install_window_failed.png")));
    QCOMPARE(FEnds->count(), 0);
    QTest::mouseClick(FWindow->BtnClose, Qt::LeftButton);
    QCOMPARE(FEnds->count(), 1);
    QCOMPARE(FEnds->at(0).at(0).toInt(), 1);
  }

  void operatingSystemErrorShowsAnErrorBoxAndEscapeEndsWithOne() {
    // An operating system error from opening the manager goes to a critical error box, which the
    // script answers, and BtnClose stays hidden.
    FManager->open_error = platform::kErrorAccessDenied;
    FScript->AnswerMessage();
    QVERIFY(FWindow->FormCreate({"S", "x"}));
    ShowWindow();
    // Waits until the box has been shown and answered and the timer has stopped.
    QTRY_VERIFY_WITH_TIMEOUT(
        FScript->Done() && !FWindow->Timer1->isActive() && FScript->Messages().size() == 1,
        kPatienceMs);
    QCOMPARE(FScript->Messages().at(0),
             QString::fromStdString(platform::ServiceErrorMessage(platform::kErrorAccessDenied)));
    QCOMPARE(FScript->MessageKinds().at(0), QString("Critical"));
    QCOMPARE(FWindow->Label1->text(),
             QString("Failed to OpenSCManager in Uninstalling CallerID_Service"));
    QVERIFY(FWindow->BtnClose->isHidden());
    // A short wait shows the window does not end by itself after the box.
    QTest::qWait(50);
    QCOMPARE(FEnds->count(), 0);
    // Escape is the way out here, ending with exit code 1.
    QTest::keyClick(FWindow.get(), Qt::Key_Escape);
    QCOMPARE(FEnds->count(), 1);
    QCOMPARE(FEnds->at(0).at(0).toInt(), 1);
  }

  void refusedSettingsWriteLeavesTheWindowWithoutInstalling() {
    // The key is there, but the store refuses every value written to it.
    FRegistry->Set(kSettingsPath, "Port", platform::MakeDWordValue(1));
    FRegistry->RefuseWrites(true);
    FScript->Then(PressInstallOnStartForm(true))
        .Then([](QWidget* modal) {
          auto* form = qobject_cast<TForm1*>(modal);
          QVERIFY(form != nullptr);
          form->Btn_Setup->click();
        })
        .AnswerMessage();
    // FormCreate still returns true, but Timer1 is not started.
    QVERIFY(FWindow->FormCreate({}));
    QVERIFY(FScript->Done());
    QCOMPARE(FScript->MessageKinds(), QStringList{"Critical"});
    QVERIFY(!FWindow->Timer1->isActive());
    ShowWindow();
    QTest::qWait(1500);  // longer than Timer1's second: nothing starts
    QCOMPARE(FWindow->Label1->text(), QString("Progressing ..."));
    QVERIFY(FWindow->BtnClose->isHidden());
    QVERIFY(FManager->calls.empty());
    QCOMPARE(FEnds->count(), 0);
    // Alt+F4 reaches the window as a close request.
    QVERIFY(FWindow->close());
    // Unlike during the sequence, a close here is accepted and ends with exit code 1.
    QCOMPARE(FEnds->count(), 1);
    QCOMPARE(FEnds->at(0).at(0).toInt(), 1);
  }

  void failedFileWriteIsShownAndTheInstallGoesOn() {
    // The window from init refers to the resources object SetResources just replaced, so the
    // window and its spy are built again.
    SetResources(false);
    FWindow = std::make_unique<TFrmInstallService>(
        TSetupParts{*FRegistry, *FManager, *FResources, FClock, FFolder});
    FEnds = std::make_unique<QSignalSpy>(FWindow.get(), &TFrmInstallService::ProgramEnd);
    FScript->AnswerMessage();
    QVERIFY(FWindow->FormCreate({"S", "x"}));
    ShowWindow();
    QTRY_COMPARE_WITH_TIMEOUT(FEnds->count(), 1, kPatienceMs);
    // The absent library is shown in a plain box, not a critical one, and the install still ends
    // with 0.
    QCOMPARE(FScript->Messages(), QStringList{"Error: Resource Dll not found"});
    QCOMPARE(FScript->MessageKinds(), QStringList{"NoIcon"});
    QCOMPARE(FEnds->at(0).at(0).toInt(), 0);
  }

 private:
  // Leaving "Dll" out of the table makes the device library resource absent.
  void SetResources(bool with_dll) {
    std::vector<platform::EmbeddedResource> table = {
        {"Service", kServiceBytes, kServiceBytes + sizeof kServiceBytes}};
    if (with_dll) table.push_back({"Dll", kDllBytes, kDllBytes + sizeof kDllBytes});
    FResources = platform::ResourcesFromTable(table);
  }
  // Timer1 stays running, but its own tick is put out of reach of the
  // test; FireTimer1 then stands for the second having passed.
  void HoldBackTimer1() {
    QVERIFY(FWindow->Timer1->isActive());
    // A day-long interval keeps the timer active, so FireTimer1's check holds, while its own tick
    // never comes during the test.
    FWindow->Timer1->setInterval(std::chrono::hours(24));
  }
  void FireTimer1() {
    QVERIFY(FWindow->Timer1->isActive());
    // Invoking the timeout signal runs whatever is connected to it, as a real tick would.
    QVERIFY(QMetaObject::invokeMethod(FWindow->Timer1, "timeout"));
  }
  // Waiting for exposure and activation makes key clicks and close requests reach this window.
  void ShowWindow() {
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    FWindow->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
  }

  std::unique_ptr<zarvo::fakes::TempRoot> FRoot;
  std::string FFolder;
  std::unique_ptr<zarvo::fakes::MemoryRegistry> FRegistry;
  std::unique_ptr<FakeServiceManager> FManager;
  std::unique_ptr<platform::ProgramResources> FResources;
  zarvo::fakes::FakeClock FClock;
  std::unique_ptr<guitest::ModalScript> FScript;
  std::unique_ptr<TFrmInstallService> FWindow;
  std::unique_ptr<QSignalSpy> FEnds;
};

}  // namespace zarvo::setup

QTEST_MAIN(zarvo::setup::InstallWindowTest)
#include "install_window_test.moc"
