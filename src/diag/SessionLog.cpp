/*
 * Collects session lines in memory, skipping immediate repeats, and writes them all at once when
 * Save is called, closing them with a finish time in the system locale.
 */
#include "diag/SessionLog.h"

#include <QDateTime>
#include <QLocale>
#include <fstream>

#include "common/ProgramDirectory.h"

namespace qvx {

void TSessionLog::AddLine(const std::string& text) {
  // Only back-to-back duplicates are dropped; lastLine_ survives Clear, so a line equal to the one
  // added before a Clear is dropped too.
  if (text == lastLine_) return;
  lines_.push_back(text);
  lastLine_ = text;
}

void TSessionLog::Save() {
  AddLine("Finish: " + sessionTimeStamp());
  std::ofstream out(file_, std::ios::binary | std::ios::trunc);
  if (!out) return;  // a log that cannot be written must not disturb the session
  for (const std::string& line : lines_) out << line << "\r\n";
}

std::filesystem::path sendSessionLogPath() { return programDirectory() / "Lastsend.log"; }
std::filesystem::path receiveSessionLogPath() { return programDirectory() / "Lastrec.log"; }

std::string sessionTimeStamp() {
  QLocale locale = QLocale::system();
  QDateTime now = QDateTime::currentDateTime();
  QString text = locale.toString(now.date(), QLocale::LongFormat) + " " +
                 locale.toString(now.time(), QLocale::LongFormat);
  // toLatin1 replaces characters outside Latin-1, keeping one byte per character.
  return text.toLatin1().toStdString();
}

}  // namespace qvx
