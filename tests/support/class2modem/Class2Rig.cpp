/*
 * Builds the terminal line first, as members start in declaration order, then puts a Class 2 modem
 * on that line's Class 1 modem device.
 */
#include "class2modem/Class2Rig.h"

namespace qvx::test {

Class2Rig::Class2Rig(const FaxTerminalOptions& terminalOptions, Class2ModemOptions modemOptions,
                     const SimLine::CallPolicy& policy)
    : line(terminalOptions, policy),
      modem(std::make_unique<Class2Modem>(line.modem->devicePath(), std::move(modemOptions))) {}

}  // namespace qvx::test
