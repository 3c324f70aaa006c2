// modal_script.cpp - the scripted modal windows, typed text and the screenshots' folder.
#include "tests/unit/setup_gui/modal_script.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QMessageBox>
#include <QStyle>

namespace zarvo::setup::guitest {
namespace {

constexpr int kPollIntervalMs = 10;

QString IconName(QMessageBox::Icon icon) {
  switch (icon) {
    case QMessageBox::Critical: return "Critical";
    case QMessageBox::Warning: return "Warning";
    case QMessageBox::Information: return "Information";
    case QMessageBox::Question: return "Question";
    default: return "NoIcon";
  }
}

int KeyOf(QChar c) {
  if (c >= '0' && c <= '9') return Qt::Key_0 + (c.unicode() - '0');
  if (c >= 'a' && c <= 'z') return Qt::Key_A + (c.unicode() - 'a');
  if (c >= 'A' && c <= 'Z') return Qt::Key_A + (c.unicode() - 'A');
  if (c == ' ') return Qt::Key_Space;
  // Letters without a key code of their own (Persian ones) travel as text.
  return Qt::Key_unknown;
}

}  // namespace

ModalScript::ModalScript() {
  connect(&FTimer, &QTimer::timeout, this, [this] { Poll(); });
  FTimer.start(kPollIntervalMs);
}

ModalScript::~ModalScript() = default;

ModalScript& ModalScript::Then(Step step) {
  FSteps.push_back(std::move(step));
  return *this;
}

ModalScript& ModalScript::AnswerMessage() {
  return Then([this](QWidget* modal) {
    auto* box = qobject_cast<QMessageBox*>(modal);
    if (box == nullptr) {
      FUnexpected << "expected a message box, got " + QString(modal->metaObject()->className());
      modal->close();
      return;
    }
    FMessages << box->text();
    FKinds << IconName(box->icon());
    box->button(QMessageBox::Ok)->click();
  });
}

void ModalScript::Poll() {
  QWidget* modal = QApplication::activeModalWidget();
  if (modal == nullptr || !modal->isVisible() || modal == FHandled) return;
  FHandled = modal;
  // A dialog kept for reuse (the save dialog) is a new window each time it
  // is shown again.
  modal->installEventFilter(this);
  if (FSteps.empty()) {
    const auto* box = qobject_cast<QMessageBox*>(modal);
    FUnexpected << QString(modal->metaObject()->className()) + ": " +
                       (box != nullptr ? box->text() : modal->windowTitle());
    modal->close();
    return;
  }
  // Run outside the poll, so that a step may itself open a modal window
  // (a Test Port click) and the poll still sees it.
  QTimer::singleShot(0, modal, [step = std::move(FSteps.front()), modal] { step(modal); });
  FSteps.pop_front();
}

bool ModalScript::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Hide && watched == FHandled) {
    watched->removeEventFilter(this);
    FHandled = nullptr;
  }
  return QObject::eventFilter(watched, event);
}

void TypeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, KeyOf(c), Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, KeyOf(c), Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

QWidget* NextTabStop(QWidget* widget) {
  for (QWidget* next = widget->nextInFocusChain(); next != widget; next = next->nextInFocusChain())
    if ((next->focusPolicy() & Qt::TabFocus) && !next->isHidden()) return next;
  return widget;
}

bool RightAligned(const QLabel* label) {
  return QStyle::visualAlignment(label->layoutDirection(), label->alignment())
      .testFlag(Qt::AlignRight);
}

QString ScreenshotPath(const QString& file_name) {
  QDir dir(ZARVO_SCREENSHOT_DIR);
  dir.mkpath(".");
  return dir.filePath(file_name);
}

}  // namespace zarvo::setup::guitest
