// Statement parameters: typed values with null and bound flags, and the
// parser that turns ":name" markers into positional ones.
#pragma once

#include "data/dataset/Field.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class TParam {
public:
    explicit TParam(const QString& name, TFieldType type = ftUnknown);

    const QString& Name() const { return name_; }
    TFieldType DataType() const { return type_; }
    void SetDataType(TFieldType type) { type_ = type; }
    // Bound: a value was given (null included); drivers send only bound
    // parameters' values and treat the others as null.
    bool Bound() const { return bound_; }
    void SetBound(bool v) { bound_ = v; }
    bool IsNull() const { return value_.IsEmpty(); }

    const TVariant& Value() const { return value_; }
    // Stores the value, marks the parameter bound and, while the type is
    // unknown, takes the type from the value.
    void SetValue(const TVariant& v);
    void Clear();
    // Value and type from a field.
    void AssignField(const TField& field);

    QString AsString() const { return value_.ToString(); }
    void SetAsString(const QString& v);
    std::int64_t AsInteger() const { return value_.ToInt(); }
    void SetAsInteger(std::int64_t v);
    double AsFloat() const { return value_.ToDouble(); }
    void SetAsFloat(double v);
    bool AsBoolean() const { return value_.ToBool(); }
    void SetAsBoolean(bool v);
    void SetAsDateTime(double v);

private:
    void SetTyped(TFieldType type, const TVariant& v);

    QString name_;
    TFieldType type_;
    TVariant value_ = TVariant::Null();
    bool bound_ = false;
};

class TParams {
public:
    int Count() const { return int(items_.size()); }
    TParam& Items(int i) const { return *items_[size_t(i)]; }
    TParam* FindParam(const QString& name) const;
    TParam& ParamByName(const QString& name) const;
    TParam& CreateParam(const QString& name, TFieldType type = ftUnknown);
    void Clear() { items_.clear(); }

    // Rebuilds the list from a statement's ":name" markers (one parameter
    // per distinct name, case-insensitive, in order of first appearance),
    // keeping values of parameters whose names survive. Returns the
    // statement with each marker replaced by "?" and fills `positions` with
    // the parameter index of each "?" in order.
    QString ParseSQL(const QString& sql, std::vector<int>* positions = nullptr);

private:
    std::vector<std::unique_ptr<TParam>> items_;
};

// The ":name" markers of a statement in order of appearance (repeats kept).
// Quoted texts and identifiers, "--" and "/* */" comments, and "::" are not
// markers; a name is letters, digits, "_" and "$", or a double-quoted text.
QStringList SqlParamMarkers(const QString& sql, QString* positional = nullptr);
