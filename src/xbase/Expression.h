#pragma once
// xBase expressions: parsed once into a tree, then evaluated per record.
// Supported: field names (any case), "..."/'...'/[...] strings, numbers,
// .T. .F. .TRUE. .FALSE., + - * /, = == <> # != < > <= >= $, .AND. .OR.
// .NOT. !, parentheses, and the functions DTOS UPPER LOWER EMPTY CTOD DTOC
// ALLTRIM TRIM RTRIM LTRIM DELETED STR VAL LEN SUBSTR LEFT RIGHT DATE.
// Errors (ExpressionError) name the expression and the 1-based position.
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "xbase/CodePage.h"
#include "xbase/Value.h"

namespace qvx::xbase {

// What an expression may ask of the record it is evaluated on.
class RecordContext {
 public:
  virtual ~RecordContext() = default;
  // Index of the field with this (upper-case) name, -1 when there is none.
  virtual int fieldIndex(std::string_view upperName) const = 0;
  virtual Value fieldValue(int index) const = 0;
  virtual bool deleted() const = 0;
  // The code page of the record's text (UPPER and LOWER follow its letters).
  virtual const CodePage& codePage() const { return CodePage::cp1252(); }
};

struct ExprNode;

class Expression {
 public:
  Expression();
  // Parses text; field names are checked against context when given.
  explicit Expression(std::string text, const RecordContext* context = nullptr);
  ~Expression();
  Expression(Expression&&) noexcept;
  Expression& operator=(Expression&&) noexcept;

  const std::string& text() const { return text_; }
  bool empty() const { return !root_; }

  Value evaluate(const RecordContext& record) const;
  // Evaluates and requires a logical result.
  bool test(const RecordContext& record) const;

 private:
  std::string text_;
  std::unique_ptr<ExprNode> root_;
};

// Upper-cases ASCII letters (names of fields, tags and functions).
std::string upperAscii(std::string_view s);

}  // namespace qvx::xbase
