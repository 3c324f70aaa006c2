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

const std::string kSettingsPath = zarvo::fakes::kServiceSettingsKey;
const uint8_t kServiceBytes[] = {0x7F, 'E', 'L', 'F', 1};
const uint8_t kDllBytes[] = {'d', 'l', 'l'};
// The timer's second, and room for a slow machine.
constexpr int kPatienceMs = 15000;

guitest::ModalScript::Step PressInstallOnStartForm(bool custom) {
  return [custom](QWidget* modal) {
    auto* form = qobject_cast<TForm2*>(modal);
    QVERIFY(form != nullptr);
    if (custom) form->Rbtn_Custom->click();
    form->Btn_Install->click();
  };
}

}  // namespace

class InstallWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init() {
    root_ = std::make_unique<zarvo::fakes::TempRoot>();
    folder_ = root_->path() + "/setup";
    root_->WriteFile("setup/ZarvoCallerID.reg",
                     "[HKEY_LOCAL_MACHINE\\" + kSettingsPath + "]\n\"Port\"=dword:00001f90\n");
    registry_ = std::make_unique<zarvo::fakes::MemoryRegistry>();
    manager_ = std::make_unique<FakeServiceManager>();
    SetResources(true);
    script_ = std::make_unique<guitest::ModalScript>();
    window_ = std::make_unique<TFrmInstallService>(
        TSetupParts{*registry_, *manager_, *resources_, clock_, folder_});
    ends_ = std::make_unique<QSignalSpy>(window_.get(), &TFrmInstallService::ProgramEnd);
  }
  void cleanup() {
    QVERIFY2(script_->Unexpected().isEmpty(), qPrintable(script_->Unexpected().join("; ")));
    ends_.reset();
    window_.reset();
    script_.reset();
    manager_.reset();
    registry_.reset();
    root_.reset();
  }

  void looksAsDrawn() {
    QCOMPARE(window_->windowTitle(), QString("Service Installer"));
    QVERIFY(window_->windowFlags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window_->size(), QSize(397, 112));
    QCOMPARE(window_->Panel1->geometry(), window_->rect());
    QCOMPARE(window_->Panel1->palette().color(QPalette::Window), QColor(0xFF, 0xFB, 0xF0));
    QCOMPARE(window_->Label1->text(), QString("Progressing ..."));
    QCOMPARE(window_->Label1->font().pixelSize(), 11);
    QVERIFY(window_->Label1->font().bold());
    // Marquee: a bar without range.
    QCOMPARE(window_->AdvProgressBar1->minimum(), 0);
    QCOMPARE(window_->AdvProgressBar1->maximum(), 0);
    QCOMPARE(window_->AdvProgressBar1->palette().color(QPalette::Highlight), QColor(0x80, 0x80, 0));
    QVERIFY(window_->BtnClose->isHidden());
    QCOMPARE(window_->BtnClose->text(), QString("Close"));
    QVERIFY(!window_->Timer1->isActive());
    QCOMPARE(window_->Timer1->interval(), 1000);
    // Every control keeps 10 pixels off the edge.
    for (QWidget* w :
         {static_cast<QWidget*>(window_->Label1), static_cast<QWidget*>(window_->AdvProgressBar1),
          static_cast<QWidget*>(window_->BtnClose)})
      QVERIFY(window_->rect().adjusted(10, 10, -10, -10).contains(w->geometry()));

    ShowWindow();
    QVERIFY(window_->grab().save(guitest::ScreenshotPath("install_window.png")));
  }

  void defaultInstallRunsAndEndsWithZero() {
    script_->Then(PressInstallOnStartForm(false));
    QVERIFY(window_->FormCreate({}));
    QVERIFY(script_->Done());
    QVERIFY(window_->Timer1->isActive());
    QVERIFY(registry_->Get(kSettingsPath, "Port").has_value());
    ShowWindow();
    QTRY_COMPARE_WITH_TIMEOUT(ends_->count(), 1, kPatienceMs);
    QCOMPARE(ends_->at(0).at(0).toInt(), 0);
    QCOMPARE(window_->Label1->text(), QString("Complete."));
    QVERIFY(!window_->Timer1->isActive());
    QCOMPARE(manager_->service.status.state, platform::ServiceState::Running);
    QVERIFY(platform::FileExists(
        platform::JoinPath(platform::WindowsFolder(), platform::ServiceProgramFileName())));
  }

  void aRunningSequenceCannotBeClosed() {
    // Alt+F4 or Escape while the sequence runs (it lets the window handle
    // input between its steps) is refused; the installation completes.
    bool closed = true;
    manager_->on_call = [this, &closed](const std::string& call) {
      if (call == "CreateService CallerID_Service") {
        closed = window_->close();
        QTest::keyClick(window_.get(), Qt::Key_Escape);
      }
    };
    QVERIFY(window_->FormCreate({"S", "x"}));
    ShowWindow();
    QTRY_COMPARE_WITH_TIMEOUT(ends_->count(), 1, kPatienceMs);
    QVERIFY(!closed);
    QCOMPARE(ends_->at(0).at(0).toInt(), 0);
    QCOMPARE(window_->Label1->text(), QString("Complete."));
  }

  // Between the window appearing and Timer1's tick the settings are written
  // but nothing is installed: Escape and Alt+F4 are refused there too. The
  // test holds the tick back and delivers it itself, so no second passes.
  void theWindowCannotBeClosedBeforeTheSequenceRuns_data() {
    QTest::addColumn<QString>("how");
    QTest::newRow("Escape") << "Escape";
    QTest::newRow("Alt+F4") << "Alt+F4";
  }
  void theWindowCannotBeClosedBeforeTheSequenceRuns() {
    QFETCH(QString, how);
    script_->Then(PressInstallOnStartForm(false));
    QVERIFY(window_->FormCreate({}));
    QVERIFY(registry_->Get(kSettingsPath, "Port").has_value());
    HoldBackTimer1();
    ShowWindow();
    if (how == "Escape") QTest::keyClick(window_.get(), Qt::Key_Escape);
    if (how == "Alt+F4") QVERIFY(!window_->close());  // what the window manager sends
    QCoreApplication::processEvents();
    QCOMPARE(ends_->count(), 0);
    QVERIFY(window_->isVisible());
    QVERIFY(manager_->calls.empty());

    FireTimer1();
    QCOMPARE(ends_->count(), 1);
    QCOMPARE(ends_->at(0).at(0).toInt(), 0);
    QCOMPARE(window_->Label1->text(), QString("Complete."));
    QCOMPARE(manager_->service.status.state, platform::ServiceState::Running);
  }

  void unattendedSwitchShowsNoForm() {
    QVERIFY(window_->FormCreate({"S", "x"}));
    QVERIFY(window_->Timer1->isActive());
    ShowWindow();
    QTRY_COMPARE_WITH_TIMEOUT(ends_->count(), 1, kPatienceMs);
    QCOMPARE(ends_->at(0).at(0).toInt(), 0);
  }

  void closingTheStartFormQuitsWithoutTouchingAnything() {
    script_->Then([](QWidget* modal) { modal->close(); });
    QVERIFY(!window_->FormCreate({}));
    QVERIFY(!window_->Timer1->isActive());
    QVERIFY(manager_->calls.empty());
    QVERIFY(!registry_->Get(kSettingsPath, "Port").has_value());
    QCOMPARE(ends_->count(), 0);
  }

  void backShowsAFreshStartForm() {
    bool second_form_fresh = false;
    script_->Then(PressInstallOnStartForm(true))
        .Then([](QWidget* modal) {
          auto* form = qobject_cast<TForm1*>(modal);
          QVERIFY(form != nullptr);
          form->Txt_Port->setText("9999");
          form->Btn_Back->click();
        })
        .Then([&second_form_fresh](QWidget* modal) {
          auto* form = qobject_cast<TForm2*>(modal);
          QVERIFY(form != nullptr);
          second_form_fresh = form->Rbtn_Default->isChecked() && form->Lab_Notice->isHidden() &&
                              !form->Btn_Install->icon().isNull();
          form->close();
        });
    QVERIFY(!window_->FormCreate({}));
    QVERIFY(script_->Done());
    QVERIFY(second_form_fresh);
    QVERIFY(!registry_->Get(kSettingsPath, "Port").has_value());
  }

  void reportedFailureShowsCloseWhichEndsWithOne() {
    // The new service refuses to start.
    FakeServiceManager& manager = *manager_;
    manager.on_call = [&manager](const std::string& call) {
      if (call == "Start") manager.service.start_error = platform::kErrorServiceRequestTimeout;
    };
    QVERIFY(window_->FormCreate({"S", "x"}));
    ShowWindow();
    QTRY_VERIFY_WITH_TIMEOUT(window_->BtnClose->isVisible(), kPatienceMs);
    QCOMPARE(window_->Label1->text(), QString("Error in StartService Service"));
    QVERIFY(window_->grab().save(guitest::ScreenshotPath("install_window_failed.png")));
    QCOMPARE(ends_->count(), 0);
    QTest::mouseClick(window_->BtnClose, Qt::LeftButton);
    QCOMPARE(ends_->count(), 1);
    QCOMPARE(ends_->at(0).at(0).toInt(), 1);
  }

  void operatingSystemErrorShowsAnErrorBoxAndEscapeEndsWithOne() {
    manager_->open_error = platform::kErrorAccessDenied;
    script_->AnswerMessage();
    QVERIFY(window_->FormCreate({"S", "x"}));
    ShowWindow();
    QTRY_VERIFY_WITH_TIMEOUT(
        script_->Done() && !window_->Timer1->isActive() && script_->Messages().size() == 1,
        kPatienceMs);
    QCOMPARE(script_->Messages().at(0),
             QString::fromStdString(platform::ServiceErrorMessage(platform::kErrorAccessDenied)));
    QCOMPARE(script_->MessageKinds().at(0), QString("Critical"));
    QCOMPARE(window_->Label1->text(),
             QString("Failed to OpenSCManager in Uninstalling CallerID_Service"));
    QVERIFY(window_->BtnClose->isHidden());
    QTest::qWait(50);
    QCOMPARE(ends_->count(), 0);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QCOMPARE(ends_->count(), 1);
    QCOMPARE(ends_->at(0).at(0).toInt(), 1);
  }

  void refusedSettingsWriteLeavesTheWindowWithoutInstalling() {
    // The key is there, but the store refuses every value written to it.
    registry_->Set(kSettingsPath, "Port", platform::MakeDWordValue(1));
    registry_->RefuseWrites(true);
    script_->Then(PressInstallOnStartForm(true))
        .Then([](QWidget* modal) {
          auto* form = qobject_cast<TForm1*>(modal);
          QVERIFY(form != nullptr);
          form->Btn_Setup->click();
        })
        .AnswerMessage();
    QVERIFY(window_->FormCreate({}));
    QVERIFY(script_->Done());
    QCOMPARE(script_->MessageKinds(), QStringList{"Critical"});
    QVERIFY(!window_->Timer1->isActive());
    ShowWindow();
    QTest::qWait(1500);  // longer than Timer1's second: nothing starts
    QCOMPARE(window_->Label1->text(), QString("Progressing ..."));
    QVERIFY(window_->BtnClose->isHidden());
    QVERIFY(manager_->calls.empty());
    QCOMPARE(ends_->count(), 0);
    // Alt+F4 reaches the window as a close request.
    QVERIFY(window_->close());
    QCOMPARE(ends_->count(), 1);
    QCOMPARE(ends_->at(0).at(0).toInt(), 1);
  }

  void failedFileWriteIsShownAndTheInstallGoesOn() {
    SetResources(false);
    window_ = std::make_unique<TFrmInstallService>(
        TSetupParts{*registry_, *manager_, *resources_, clock_, folder_});
    ends_ = std::make_unique<QSignalSpy>(window_.get(), &TFrmInstallService::ProgramEnd);
    script_->AnswerMessage();
    QVERIFY(window_->FormCreate({"S", "x"}));
    ShowWindow();
    QTRY_COMPARE_WITH_TIMEOUT(ends_->count(), 1, kPatienceMs);
    QCOMPARE(script_->Messages(), QStringList{"Error: Resource Dll not found"});
    QCOMPARE(script_->MessageKinds(), QStringList{"NoIcon"});
    QCOMPARE(ends_->at(0).at(0).toInt(), 0);
  }

 private:
  void SetResources(bool with_dll) {
    std::vector<platform::EmbeddedResource> table = {
        {"Service", kServiceBytes, kServiceBytes + sizeof kServiceBytes}};
    if (with_dll) table.push_back({"Dll", kDllBytes, kDllBytes + sizeof kDllBytes});
    resources_ = platform::ResourcesFromTable(table);
  }
  // Timer1 stays running, but its own tick is put out of reach of the
  // test; FireTimer1 then stands for the second having passed.
  void HoldBackTimer1() {
    QVERIFY(window_->Timer1->isActive());
    window_->Timer1->setInterval(std::chrono::hours(24));
  }
  void FireTimer1() {
    QVERIFY(window_->Timer1->isActive());
    QVERIFY(QMetaObject::invokeMethod(window_->Timer1, "timeout"));
  }
  void ShowWindow() {
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
  }

  std::unique_ptr<zarvo::fakes::TempRoot> root_;
  std::string folder_;
  std::unique_ptr<zarvo::fakes::MemoryRegistry> registry_;
  std::unique_ptr<FakeServiceManager> manager_;
  std::unique_ptr<platform::ProgramResources> resources_;
  zarvo::fakes::FakeClock clock_;
  std::unique_ptr<guitest::ModalScript> script_;
  std::unique_ptr<TFrmInstallService> window_;
  std::unique_ptr<QSignalSpy> ends_;
};

}  // namespace zarvo::setup

QTEST_MAIN(zarvo::setup::InstallWindowTest)
#include "install_window_test.moc"
