// The configuration report window: the report of a machine without serial
// ports, saved with CR LF line ends, and copied to the clipboard.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QPlainTextEdit>

#include "diag/ConfigurationReport.h"
#include "setup/ConfigurationInfo.h"
#include "setup/SetupTestSupport.h"

namespace qvx::test {
namespace {

using ConfigurationInfoTest = SetupFixture;

TEST_F(ConfigurationInfoTest, SavedReportHasCrLfLinesSettingsAndSerialDevices) {
  // Builds the report for a 1024 by 768 screen with no serial devices under the fixture's roots
  // and no list of running applications.
  TReportInputs in = CurrentReportInputs({1024, 768, 24, 96}, {});
  in.roots = noDevices();
  in.runningApplications.reset();
  TConfigurationInfo window(BuildConfigurationReport(in));
  EXPECT_EQ(window.windowTitle(), "Configuration Information");
  EXPECT_TRUE(window.memo()->isReadOnly());

  const QString file = QString::fromStdString((home.path() / "ConfigInfo.txt").string());
  PromptRecorder rec;
  // A successful save shows exactly one information prompt naming the file.
  window.SaveTo(file);
  ASSERT_EQ(rec.seen.size(), 1u);
  EXPECT_EQ(rec.seen[0].kind, PromptKind::Information);
  EXPECT_EQ(rec.seen[0].caption, "Configuration Information");
  EXPECT_EQ(rec.seen[0].text, "Information was saved as: " + file);

  const std::string text = readFile(file.toStdString());
  EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
  std::size_t lf = 0, crlf = 0;
  // Counts every line feed and those preceded by a carriage return; equal counts mean every line
  // ends in CR LF.
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      ++lf;
      crlf += i > 0 && text[i - 1] == '\r';
    }
  EXPECT_EQ(crlf, lf);
  // The report heads its settings with the settings file path in brackets, names each group in
  // braces, says "none found" for serial devices, and shows the fixture's COM 2 entry together
  // with where it was set.
  for (const std::string& part :
       {"[" + (home.path() / "QVX.INI").string() + "]\r\n", std::string("\r\n{general}\r\nCOM Port:             \t"),
        std::string("{sending}\r\n"), std::string("{receiving}\r\n"), std::string("{misc}\r\n"),
        std::string("{printing}\r\n"), std::string("[Serial Devices]\r\n\r\nnone found\r\n"),
        std::string("Com 2:                \t" + (home.path() / "missing2").string() + "  (set in QVX.INI)\r\n")})
    EXPECT_NE(text.find(part), std::string::npos) << part;
  // The window shows the same lines.
  EXPECT_EQ(window.memo()->toPlainText().toStdString() + "\n",
            QString::fromStdString(text).replace("\r\n", "\n").toStdString());

  // Copying shows its own prompt under the same caption and puts exactly the memo text on the
  // clipboard.
  window.CopyToClipboardClick();
  EXPECT_EQ(rec.seen.back().text, "Information copied to Windows clipboard");
  EXPECT_EQ(rec.seen.back().caption, "Configuration Information");
  EXPECT_EQ(QApplication::clipboard()->text(), window.memo()->toPlainText());

  // Saving into a directory that does not exist reports failure through the same prompt.
  window.SaveTo(QString::fromStdString((home.path() / "no" / "such" / "ConfigInfo.txt").string()));
  EXPECT_TRUE(rec.seen.back().text.startsWith("The information could not be saved as: "));
}

}  // namespace
}  // namespace qvx::test
