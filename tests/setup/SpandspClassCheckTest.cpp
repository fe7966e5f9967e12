// The fax class checker against spandsp's T.31 modem, a real Class 1 modem.
#include <gtest/gtest.h>

#include <QLabel>

#include "faxengine/FaxComponents.h"
#include "faxmodem/FaxModemRig.h"
#include "setup/CheckFaxClassForm.h"
#include "setup/SetupTestSupport.h"
#include "setup/SetupWindows.h"

namespace qvx::test {
namespace {

using SpandspClassCheck = SetupFixture;

// TerminalRig runs the T.31 modem behind a pseudo-terminal; mapping it to COM5 lets
// MakeSetupPort(5) open it as a setup port.
TEST_F(SpandspClassCheck, ClassOneModemGetsClassOneRecommended) {
  TerminalRig rig{FaxTerminalOptions{}};
  mapPorts({{5, rig.modem->devicePath()}});
  auto port = MakeSetupPort(5);
  TQvxSendFax sender(port.get());
  TCheckFaxClassForm form(*port, sender, 5);
  PromptRecorder rec;
  // CheckFaxClass runs to its end within this call, so the labels, result and status can be read
  // right after it.
  form.CheckFaxClass();
  EXPECT_TRUE(rec.texts().empty());  // the modem answered every step
  EXPECT_EQ(form.classLabel(0)->text(), "Class 1   : Supported (recommended)");
  EXPECT_EQ(form.result().recommended, 0);
  EXPECT_EQ(form.result().recommendedName, "Class 1");
  // Only the recommended class, index 0 here, is drawn in bold; label 2 is not.
  EXPECT_FALSE(form.classLabel(2)->font().bold());
  EXPECT_TRUE(form.status()->text().startsWith("Try using the recommended Fax Class (Class 1) or auto detect."));
}

}  // namespace
}  // namespace qvx::test
