// custom_install_test.cpp - a whole custom installation through the three windows into a
// temporary root, read back with the service's own settings readers.
//
// The settings store is the real one under the temporary ZARVO_ROOT; the
// service manager and the clock are fakes. The user chooses the custom
// install, types into the settings form with key events and installs; the
// service would then read exactly what was typed.
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <memory>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/registry.h"
#include "service/host/diagnostic_log.h"
#include "service/host/settings_readers.h"
#include "setup/gui/install_service_form.h"
#include "setup/gui/settings_form.h"
#include "setup/gui/start_form.h"
#include "tests/fakes/fake_clock.h"
#include "tests/fakes/fake_service_manager.h"
#include "tests/fakes/temp_root.h"
#include "tests/unit/setup_gui/modal_script.h"

namespace zarvo::setup {
namespace {

const uint8_t kServiceBytes[] = {0x7F, 'E', 'L', 'F', 2};
const uint8_t kDllBytes[] = {'d', 'l', 'l', 2};
constexpr int kPatienceMs = 15000;

void Retype(QLineEdit* box, const QString& text) {
  box->setFocus();
  box->selectAll();
  QTest::keyClick(box, Qt::Key_Delete);
  guitest::TypeText(box, text);
}

}  // namespace

class CustomInstallTest : public QObject {
  Q_OBJECT

 private slots:
  void customInstallIsWhatTheServiceReads() {
    zarvo::fakes::TempRoot root;
    const std::string folder = root.path() + "/setup";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(ZARVO_SAMPLE_REG_FILE, folder + "/ZarvoCallerID.reg");
    auto registry = platform::OpenMachineRegistry();
    zarvo::fakes::FakeServiceManager manager;
    auto resources = platform::ResourcesFromTable(
        {{"Service", kServiceBytes, kServiceBytes + sizeof kServiceBytes},
         {"Dll", kDllBytes, kDllBytes + sizeof kDllBytes}});
    zarvo::fakes::FakeClock clock;
    const QString history = QString::fromStdString(root.path()) + "/calls/history.json";

    guitest::ModalScript script;
    script
        .Then([](QWidget* modal) {
          auto* form = qobject_cast<TForm2*>(modal);
          QVERIFY(form != nullptr);
          QTest::mouseClick(form->Rbtn_Custom, Qt::LeftButton);
          QTest::mouseClick(form->Btn_Install, Qt::LeftButton);
        })
        .Then([history](QWidget* modal) {
          auto* form = qobject_cast<TForm1*>(modal);
          QVERIFY(form != nullptr);
          Retype(form->Txt_Port, "8080");
          Retype(form->Txt_CallLogBaseURL, "http://127.0.0.1:4800");
          Retype(form->Txt_CallLogResource, " api/calllog ");
          Retype(form->Txt_CallLogTimeout, "30");
          Retype(form->Txt_StatusBaseURL, "https://status.example.com");
          Retype(form->Txt_StatusInterval, "0");  // the positive rule makes it 1
          Retype(form->Txt_StatusLoginMethod, "post");
          Retype(form->Txt_StatusLoginPassword, QString::fromUtf8("رمز-secret"));
          Retype(form->Txt_CallHistoryCount, "150");
          Retype(form->Txt_CallHistoryFilePath, history);
          Retype(form->Txt_CallHistoryPassword, "hist-pass");
          QTest::mouseClick(form->Btn_Setup, Qt::LeftButton);
        });

    TFrmInstallService window(TSetupParts{*registry, manager, *resources, clock, folder});
    QSignalSpy ends(&window, &TFrmInstallService::ProgramEnd);
    QVERIFY(window.FormCreate({}));
    QVERIFY(script.Done());
    QVERIFY2(script.Unexpected().isEmpty(), qPrintable(script.Unexpected().join("; ")));
    window.show();
    QTRY_COMPARE_WITH_TIMEOUT(ends.count(), 1, kPatienceMs);
    QCOMPARE(ends.at(0).at(0).toInt(), 0);

    // What the service reads.
    service::DiagnosticLog log(std::make_shared<zarvo::fakes::FakeClock>());
    service::SettingsReaders readers(*registry, log);
    QCOMPARE(readers.Port(), 8080);
    QCOMPARE(readers.CallLogBaseURL(), std::string("http://127.0.0.1:4800"));
    QCOMPARE(readers.CallLogResource(), std::string("API/CALLLOG"));
    QCOMPARE(readers.CallLogTimeout(), 30);
    QCOMPARE(readers.StatusBaseURL(), std::string("https://status.example.com"));
    QCOMPARE(readers.StatusInterval(), 1);
    QCOMPARE(readers.StatusLoginMethod(), std::string("POST"));
    QCOMPARE(readers.StatusLoginPassword(), std::string("رمز-secret"));
    QCOMPARE(readers.CallHistoryCount(), 150);
    QCOMPARE(readers.CallHistoryInterval(), 60);  // left as the file has it
    QCOMPARE(readers.CallHistoryFilePath(), history.toStdString());
    QCOMPARE(readers.CallHistoryPassword(), std::string("hist-pass"));
    QCOMPARE(readers.StatusAuthUserName(), std::string());  // no row: written as loaded

    // Numbers as REG_DWORD, the passwords protected, not in plain text.
    auto key = registry->OpenKey(platform::RegHive::LocalMachine, service::kSettingsKeyPath,
                                 platform::RegAccess::ReadOnly);
    QVERIFY(key != nullptr);
    QCOMPARE(key->QueryValue("Port")->type, platform::RegType::DWord);
    const auto stored_password = key->QueryValue("StatusLoginPassword");
    QCOMPARE(stored_password->type, platform::RegType::Binary);
    const std::string raw(stored_password->data.begin(), stored_password->data.end());
    QVERIFY(raw.find("secret") == std::string::npos);

    // And the service was installed to start by itself.
    QVERIFY(manager.created.has_value());
    QCOMPARE(manager.created->start_type, platform::ServiceStartType::Automatic);
    QCOMPARE(manager.service.status.state, platform::ServiceState::Running);
    QVERIFY(platform::FileExists(
        platform::JoinPath(platform::WindowsFolder(), platform::ServiceProgramFileName())));
    QVERIFY(platform::FileExists(
        platform::JoinPath(platform::SystemFolder(), platform::DeviceLibraryFileName())));
  }
};

}  // namespace zarvo::setup

QTEST_MAIN(zarvo::setup::CustomInstallTest)
#include "custom_install_test.moc"
