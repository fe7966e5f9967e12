/*
 * Creates the QApplication and returns what qvx::runQuorvex returns as the exit status.
 */
#include <QApplication>

#include "app/QuorvexApp.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return qvx::runQuorvex(app);
}
