#pragma once
// Helpers of the rich-text tests: the QGuiApplication that fonts need, RTF
// in and out of a document, test pictures.
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <memory>
#include <string>
#include <vector>

#include "richtext/FaxRichDocument.h"
#include "support/RunProgram.h"

namespace qvx::test {

inline void ensureGuiApp() {
  if (QCoreApplication::instance()) return;
  static int argc = 1;
  static char name[] = "richtext_tests";
  static char* argv[] = {name, nullptr};
  new QGuiApplication(argc, argv);
}

inline std::unique_ptr<TFaxRichDocument> rtfDocument(const QByteArray& rtf) {
  ensureGuiApp();
  auto document = std::make_unique<TFaxRichDocument>();
  document->loadRtf(rtf);
  return document;
}

inline std::vector<QTextBlock> blocks(const QTextDocument& document) {
  std::vector<QTextBlock> all;
  for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) all.push_back(b);
  return all;
}

// The runs of a paragraph, in order.
inline std::vector<QTextFragment> fragments(const QTextBlock& block) {
  std::vector<QTextFragment> all;
  for (auto it = block.begin(); !it.atEnd(); ++it) all.push_back(it.fragment());
  return all;
}

// A PNG of the given size, filled with one grey level (0 to 255).
QByteArray greyPng(int width, int height, int grey);

}  // namespace qvx::test
