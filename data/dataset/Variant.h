// The value a field, parameter or key holds. It tells "never assigned" from
// "assigned null", which change logs and delta records depend on: an
// unchanged field of a modified record reads unassigned, a cleared one null.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <variant>

enum class TVarKind { Unassigned, Null, Boolean, Integer, Float, DateTime, String, Bytes };

// Date-times are the framework's date numbers: days since 30 December 1899,
// the time of day as the fraction.
struct TDateNumber {
    double Value = 0;
    bool operator==(const TDateNumber&) const = default;
};

class TVariant {
public:
    TVariant() = default;
    static TVariant Null();
    TVariant(bool v) : data_(v) {}
    TVariant(int v) : data_(std::int64_t(v)) {}
    TVariant(long v) : data_(std::int64_t(v)) {}
    TVariant(long long v) : data_(std::int64_t(v)) {}
    TVariant(double v) : data_(v) {}
    TVariant(TDateNumber v) : data_(v) {}
    TVariant(const QString& v) : data_(v) {}
    TVariant(const char* v) : data_(QString::fromUtf8(v)) {}
    TVariant(const QByteArray& v) : data_(v) {}

    TVarKind Kind() const { return TVarKind(data_.index()); }
    bool IsUnassigned() const { return Kind() == TVarKind::Unassigned; }
    bool IsNull() const { return Kind() == TVarKind::Null; }
    // Unassigned or null: no value to read.
    bool IsEmpty() const { return IsUnassigned() || IsNull(); }

    // Conversions raise EConvertError when the value has no such reading;
    // an empty value reads as false, 0 or the empty text.
    bool ToBool() const;
    std::int64_t ToInt() const;
    double ToDouble() const;
    QString ToString() const;
    QByteArray ToBytes() const;

    bool operator==(const TVariant& other) const { return data_ == other.data_; }

private:
    struct TNull {
        bool operator==(const TNull&) const = default;
    };
    struct TUnassigned {
        bool operator==(const TUnassigned&) const = default;
    };
    std::variant<TUnassigned, TNull, bool, std::int64_t, double, TDateNumber, QString, QByteArray> data_;

    template <typename T>
    friend const T* VariantGet(const TVariant& v);
};

// Order of two values for indexes, ranges and filters: empty values sort
// first; numbers (integers, floats, date-times, Booleans) compare as numbers;
// texts compare by code point, or case-insensitively when asked. Values of
// unrelated kinds compare as their texts.
int CompareVariants(const TVariant& a, const TVariant& b, bool caseInsensitive = false);
