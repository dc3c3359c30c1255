// Filter conditions of client datasets: parsed once, evaluated per record.
//
//   condition  := or
//   or         := and { OR and }
//   and        := not { AND not }
//   not        := NOT not | comparison
//   comparison := sum [ op sum | IS [NOT] NULL | [NOT] LIKE sum ]    op: = <> < > <= >=
//   sum        := term { + term }
//   term       := number | 'text' | NULL | TRUE | FALSE | name | [name]
//               | UPPER ( sum ) | LOWER ( sum ) | ( condition )
//
// Comparisons involving a null are false (use IS NULL); "= NULL" and
// "<> NULL" read as IS NULL and IS NOT NULL. A text compared with a field
// is converted to the field's type first, so dates and numbers compare as
// such. LIKE takes "%" for any run of characters and "_" for one.
#pragma once

#include "data/dataset/Variant.h"

#include <QString>

#include <functional>
#include <memory>

class TField;

class TFilterExpression {
public:
    using TFieldResolver = std::function<const TField*(const QString& name)>;
    using TValueReader = std::function<TVariant(const TField& field)>;

    // Raises EDatabaseError for a malformed condition or an unknown field.
    TFilterExpression(const QString& text, const TFieldResolver& resolve);
    ~TFilterExpression();
    TFilterExpression(const TFilterExpression&) = delete;
    TFilterExpression& operator=(const TFilterExpression&) = delete;

    bool Matches(const TValueReader& read, bool caseInsensitive) const;

    struct TNode;

private:
    std::unique_ptr<TNode> root_;
};
