#pragma once
// The message boxes and beeps of the fax log windows, through one seam that
// tests replace to answer questions and record what was shown.
#include <QString>
#include <functional>

class QWidget;

namespace qvx {

enum class PromptKind {
  Information,    // caption "Information" (or as given), information icon, OK
  Question,       // yes/no, question icon, Yes the default
  QuestionNoDefault,  // yes/no before a deletion, No the default
  Message,        // plain message with the application title
  Beep,           // the default beep, nothing shown
};

struct Prompt {
  PromptKind kind;
  QString caption;
  QString text;  // as the program words it; "\r" breaks lines
};

// Answers a prompt: true for Yes (or OK). Installed by tests.
using PromptHandler = std::function<bool(const Prompt&)>;

// Replaces the handler; an empty handler restores the real message boxes.
// Returns the previous handler.
PromptHandler setPromptHandler(PromptHandler handler);

void Information(const QString& text, QWidget* parent = nullptr);
// An information box with a caption of its own.
void InformationBox(const QString& caption, const QString& text, QWidget* parent = nullptr);
void ShowMessage(const QString& text, QWidget* parent = nullptr);
bool AskYesNo(const QString& caption, const QString& text, QWidget* parent = nullptr);
// A yes/no question before something is deleted: No is the default.
bool AskDelete(const QString& caption, const QString& text, QWidget* parent = nullptr);
void Beep();

}  // namespace qvx
