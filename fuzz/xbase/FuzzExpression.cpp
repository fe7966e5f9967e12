// Parses and evaluates fuzzed xBase expressions against a record with one
// field of each type. Errors must be ExpressionErrors, never crashes.
#include <string>

#include "xbase/Expression.h"
#include "xbase/XbaseError.h"

namespace {
using qvx::xbase::Value;

class Record : public qvx::xbase::RecordContext {
 public:
  int fieldIndex(std::string_view name) const override {
    static const char* names[] = {"NAME", "DATESENT", "PAGES", "SENT", "MEMO"};
    for (int i = 0; i < 5; ++i)
      if (name == names[i]) return i;
    return -1;
  }
  Value fieldValue(int i) const override {
    switch (i) {
      case 0: return Value::character("Smith, Anna        ");
      case 1: return Value::date(2460000);
      case 2: return Value::num(12);
      case 3: return Value::boolean(true);
      default: return Value::character("{\\rtf1 memo}");
    }
  }
  bool deleted() const override { return false; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  Record record;
  try {
    qvx::xbase::Expression e(text, &record);
    (void)e.evaluate(record);
  } catch (const qvx::xbase::ExpressionError&) {
  }
  try {
    qvx::xbase::Expression unchecked(text);  // names resolved while evaluating
    (void)unchecked.evaluate(record);
  } catch (const qvx::xbase::ExpressionError&) {
  }
  return 0;
}
