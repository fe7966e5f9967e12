// xBase expressions over a small record, as a table of cases.
#include <gtest/gtest.h>

#include <map>

#include "xbase/Dates.h"
#include "xbase/Expression.h"
#include "xbase/XbaseError.h"

namespace qvx::xbase {
namespace {

// A RecordContext over an in-memory list. fieldIndex searches the names in order and returns -1
// for an unknown name, fieldValue reads by that position, and deleted() reports isDeleted, which a
// test can flip between evaluations.
class FakeRecord : public RecordContext {
 public:
  std::vector<std::pair<std::string, Value>> fields;
  bool isDeleted = false;
  int fieldIndex(std::string_view name) const override {
    for (size_t i = 0; i < fields.size(); ++i)
      if (fields[i].first == name) return static_cast<int>(i);
    return -1;
  }
  Value fieldValue(int i) const override { return fields[static_cast<size_t>(i)].second; }
  bool deleted() const override { return isDeleted; }
};

// The values are padded like stored character fields. RECIPIENT is "  Smith, Anna" plus 22 spaces,
// 35 characters with two leading spaces, and FROM is 20. EMPTYDATE is Julian day 0, which DTOS
// shows as eight spaces.
FakeRecord smith() {
  FakeRecord r;
  r.fields = {{"RECIPIENT", Value::character("  Smith, Anna" + std::string(22, ' '))},
              {"FROM", Value::character("Miller & Co         ")},
              {"DATESENT", Value::date(julianFromCivil(2024, 3, 5))},
              {"EMPTYDATE", Value::date(0)},
              {"TIMESENT", Value::character("09:30")},
              {"PAGES", Value::num(3)},
              {"SENT", Value::boolean(true)}};
  return r;
}

struct Case {
  const char* expression;
  const char* expected;  // text of the result: strings as is, logicals T/F, numbers %g
};

// Turns a result into text for comparison. Dates become "D" plus DTOS, so the empty date gives "D"
// and eight spaces, and %g turns 7.0 into "7". "?" is returned only for a type outside the switch.
std::string show(const Value& v) {
  switch (v.type) {
    case ValueType::Character: return v.text;
    case ValueType::Logical: return v.logical ? "T" : "F";
    case ValueType::Date: return "D" + dtosFromJulian(v.julian);
    case ValueType::Number: {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", v.number);
      return buf;
    }
  }
  return "?";
}

TEST(ExpressionTest, EvaluatesTheExpressionsOfTheFaxLog) {
  // = compares only up to the right side's length, so TIMESENT "09:30" = "09" is true while ==
  // needs all of "09:30". "\"\"$RECIPIENT" shows that an empty string is not found inside a field.
  // CTOD reads month/day/year: "02/30/2024" gives the empty date and "12/31/99" gives 1999.
  const Case cases[] = {
      // Cleanup expressions: exact and partial matching in capitals.
      {"ALLTRIM(UPPER(RECIPIENT))==\"SMITH, ANNA\"", "T"},
      {"ALLTRIM(UPPER(RECIPIENT))==\"SMITH\"", "F"},
      {"\"MI\"$ALLTRIM(UPPER(RECIPIENT))", "T"},
      {"\"MI\"$ALLTRIM(UPPER(FROM))", "T"},
      {"\"XY\"$ALLTRIM(UPPER(RECIPIENT))", "F"},
      {"\"\"$RECIPIENT", "F"},
      // The date condition: set and earlier than the chosen date.
      {"(DATESENT<CTOD(\"03/06/2024\")) .and. (.not. EMPTY(DATESENT))", "T"},
      {"(DATESENT<CTOD(\"03/05/2024\")) .and. (.not. EMPTY(DATESENT))", "F"},
      {"(EMPTYDATE<CTOD(\"03/06/2024\")) .and. (.not. EMPTY(EMPTYDATE))", "F"},
      {"EMPTYDATE<CTOD(\"03/06/2024\")", "T"},
      {".not. EMPTY(DATESENT)", "T"},
      {"EMPTY(EMPTYDATE)", "T"},
      {"EMPTY(DATESENT)", "F"},
      // Index keys.
      {"DTOS(DATESENT)+TIMESENT", "2024030509:30"},
      {"DTOS(EMPTYDATE)+TIMESENT", "        09:30"},
      {"upper(from)", "MILLER & CO         "},
      {"datesent", "D20240305"},
      // Logic and constants, any case.
      {".T. .and. .not. .F.", "T"},
      {".true. .or. .false.", "T"},
      {".NOT. DELETED()", "T"},
      {"!SENT", "F"},
      {"SENT .AND. PAGES > 2", "T"},
      // Comparisons: "=" is a prefix match, "==" exact, "<>" and "#" differ.
      {"TIMESENT = \"09\"", "T"},
      {"TIMESENT == \"09\"", "F"},
      {"TIMESENT <> \"10:00\"", "T"},
      {"TIMESENT # \"09:30\"", "F"},
      {"PAGES >= 3 .and. PAGES <= 3", "T"},
      {"'abc' < 'abd'", "T"},
      {"[x] + 'y'", "xy"},
      {"TRIM(\"ab  \") + \"|\"", "ab|"},
      {"ALLTRIM(\"  ab  \") + \"|\"", "ab|"},
      {"PAGES * 2 + 1", "7"},
      {"CTOD(\"02/30/2024\")", "D        "},
      {"CTOD(\"12/31/99\")", "D19991231"},
      {"DTOS(DATESENT + 30)", "20240404"},
  };
  FakeRecord record = smith();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    // The record is passed at construction so that field names resolve while parsing; evaluation
    // then reads the same record.
    Expression e(c.expression, &record);
    EXPECT_EQ(show(e.evaluate(record)), c.expected);
  }
}

TEST(ExpressionTest, DeletedFollowsTheMark) {
  FakeRecord record = smith();
  Expression e(".not. deleted()", &record);
  // test() gives the logical result. The same Expression changes its answer once isDeleted flips,
  // so DELETED() reads the mark at each evaluation.
  EXPECT_TRUE(e.test(record));
  record.isDeleted = true;
  EXPECT_FALSE(e.test(record));
}

TEST(ExpressionTest, ErrorsNameTheExpressionAndPosition) {
  struct Bad {
    const char* expression;
    size_t position;
  };
  // Positions count from 1 in the text. "UPPER(RECIPIENT" has 15 characters, and the missing ")"
  // is reported at 16, one past the end. "RECIPIENT == 1" fails at 11, where "==" starts, and "1 /
  // 0" fails at 3, on the "/".
  const Bad cases[] = {
      {"UPPER(RECIPIENT", 16},          // missing ")"
      {"NOSUCH == \"A\"", 1},           // unknown field
      {"FOO(1)", 1},                    // unknown function
      {"RECIPIENT +", 12},              // ends too early
      {"\"abc", 1},                     // open string
      {"PAGES .and. .T.", 7},           // .AND. on a number
      {"DTOS(PAGES)", 1},               // wrong type to a function
      {"RECIPIENT == 1", 11},           // comparing character with number
      {"UPPER()", 1},                   // wrong argument count
      {"1 / 0", 3},                     // division by zero
      {"", 1},
      {".XYZ.", 1},
      {"PAGES @ 2", 7},
  };
  FakeRecord record = smith();
  for (const Bad& b : cases) {
    SCOPED_TRACE(b.expression);
    try {
      Expression e(b.expression, &record);
      e.evaluate(record);
      ADD_FAILURE() << "no error";
    } catch (const ExpressionError& err) {
      EXPECT_EQ(err.position, b.position) << err.what();
      // what() must quote the whole expression as well as the position.
      EXPECT_NE(std::string(err.what()).find(b.expression), std::string::npos) << err.what();
    }
  }
}

TEST(ExpressionTest, DeepNestingIsRefusedNotACrash) {
  FakeRecord record = smith();
  // 5000 nested parentheses and 5000 chained .not. must each raise ExpressionError at construction
  // rather than exhaust the stack.
  std::string deep(5000, '(');
  deep += "1" + std::string(5000, ')');
  EXPECT_THROW(Expression(deep, &record), ExpressionError);
  std::string nots;
  for (int i = 0; i < 5000; ++i) nots += ".not. ";
  EXPECT_THROW(Expression(nots + ".T.", &record), ExpressionError);
}

TEST(ExpressionTest, DatesConvertBothWays) {
  EXPECT_EQ(julianFromCivil(2000, 1, 1), 2451545);
  // Each Julian day must survive the trip through DTOS text and back. "20230229" (2023 has no leap
  // day) and a seven-digit string both give 0. CTOD accepts a one-digit month, and month 13 gives
  // 0.
  for (int32_t jd : {2299161, 2451545, 2460000, 2488069}) EXPECT_EQ(julianFromDtos(dtosFromJulian(jd)), jd);
  EXPECT_EQ(julianFromDtos("20230229"), 0);
  EXPECT_EQ(julianFromDtos("2024022"), 0);
  EXPECT_EQ(julianFromCtod("2/29/2024"), julianFromCivil(2024, 2, 29));
  EXPECT_EQ(julianFromCtod("13/01/2024"), 0);
}

}  // namespace
}  // namespace qvx::xbase
