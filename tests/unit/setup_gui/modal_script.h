// modal_script.h - plays the user's part in the setup's modal windows during a Qt test.
//
// A form shown with exec(), a message box or a file dialog runs its own
// event loop, so a test cannot act on it after the call that opened it.
// A ModalScript watches for each new modal window and hands it to the
// next step of its script, in order. A modal window the script has no step
// for is recorded and closed, so that a wrong turn fails the test instead
// of hanging it.
#pragma once

#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <deque>
#include <functional>

#include "setup/flow/setup_flow.h"

namespace zarvo::setup::guitest {

// The flow's forms for a test that builds one form itself: nothing is
// shown, nothing quits.
class NoForms : public TSetupForms {
 public:
  void ShowStartForm(TSetupFlow&) override {}
  void ShowSettingsForm(TSetupFlow&) override {}
  void Quit() override {}
  void EnableTimer() override {}
};

class ModalScript : public QObject {
 public:
  using Step = std::function<void(QWidget* modal)>;

  ModalScript();
  ~ModalScript() override;

  // Appends a step for the next modal window.
  ModalScript& Then(Step step);
  // A step that notes a message box's text (and its icon's name) in
  // Messages() and presses OK.
  ModalScript& AnswerMessage();

  bool Done() const { return FSteps.empty(); }
  // The texts of the message boxes answered so far, in order.
  const QStringList& Messages() const { return FMessages; }
  // Modal windows that came when no step was left.
  const QStringList& Unexpected() const { return FUnexpected; }
  // The icon of each answered message box ("Critical", "NoIcon").
  const QStringList& MessageKinds() const { return FKinds; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Poll();

  QTimer FTimer;
  QPointer<QWidget> FHandled;
  std::deque<Step> FSteps;
  QStringList FMessages;
  QStringList FKinds;
  QStringList FUnexpected;
};

// Sends one key press and release for each character of `text`, with the
// character as the event's text, so Persian letters can be typed too.
void TypeText(QWidget* widget, const QString& text);

// The next widget after `widget` that Tab can reach (one that takes focus
// by Tab and is not hidden), following the window's focus chain.
QWidget* NextTabStop(QWidget* widget);

// Whether a label's text stands at its right edge on the screen (an
// AlignRight in a right-to-left label is mirrored unless it is absolute).
bool RightAligned(const QLabel* label);

// Where the screenshots of a test run go (the build folder's screenshots/).
QString ScreenshotPath(const QString& file_name);

}  // namespace zarvo::setup::guitest
