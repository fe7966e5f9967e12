/*
 * Each prompt function packs its kind, caption and text into a Prompt and hands it to run. If a
 * handler is installed, run gives the Prompt to it and returns its answer. Otherwise run shows a
 * QMessageBox or beeps. The handler lives in a function-local static that setPromptHandler swaps.
 */
#include "ui/Prompts.h"

#include <QApplication>
#include <QMessageBox>

namespace qvx {

namespace {

PromptHandler& handler() {
  // Created on first use, so setPromptHandler works even before any prompt has run.
  static PromptHandler h;
  return h;
}

bool showBox(const Prompt& prompt, QWidget* parent) {
  QString text = prompt.text;
  // CR LF is replaced first so a Windows break becomes one LF, not two.
  text.replace("\r\n", "\n").replace('\r', '\n');
  switch (prompt.kind) {
    case PromptKind::Beep:
      QApplication::beep();
      return true;
    case PromptKind::Information:
      QMessageBox::information(parent, prompt.caption, text);
      return true;
    case PromptKind::Message:
      QMessageBox::information(parent, QApplication::applicationDisplayName(), text);
      return true;
    case PromptKind::Question:
    // Both question kinds share the Yes/No box; only the default button differs, No for a
    // deletion.
    case PromptKind::QuestionNoDefault: {
      const auto def =
          prompt.kind == PromptKind::Question ? QMessageBox::Yes : QMessageBox::No;
      return QMessageBox::question(parent, prompt.caption, text,
                                   QMessageBox::Yes | QMessageBox::No, def) == QMessageBox::Yes;
    }
  }
  // Reached only for a value outside the enum, which counts as No.
  return false;
}

bool run(const Prompt& prompt, QWidget* parent) {
  // An installed handler replaces the box entirely; the parent is not used and the handler's
  // return value is the answer.
  if (handler()) return handler()(prompt);
  return showBox(prompt, parent);
}

}  // namespace

PromptHandler setPromptHandler(PromptHandler h) {
  // The old handler is moved out before the new one is installed, so the caller can put it back
  // later.
  PromptHandler old = std::move(handler());
  handler() = std::move(h);
  return old;
}

void Information(const QString& text, QWidget* parent) {
  run({PromptKind::Information, "Information", text}, parent);
}

void InformationBox(const QString& caption, const QString& text, QWidget* parent) {
  run({PromptKind::Information, caption, text}, parent);
}

void ShowMessage(const QString& text, QWidget* parent) {
  run({PromptKind::Message, QString(), text}, parent);
}

bool AskYesNo(const QString& caption, const QString& text, QWidget* parent) {
  return run({PromptKind::Question, caption, text}, parent);
}

bool AskDelete(const QString& caption, const QString& text, QWidget* parent) {
  return run({PromptKind::QuestionNoDefault, caption, text}, parent);
}

void Beep() { run({PromptKind::Beep, QString(), QString()}, nullptr); }

}  // namespace qvx
