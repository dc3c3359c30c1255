// libFuzzer target: any restriction text, checked against values of every
// kind the check knows, must give an answer or a restriction error, never a
// crash or a sanitizer report. Whether the text parses cannot depend on the
// value, and a parsed tree never has a wrong shape, so every value must give
// the same failure or none.
#include "evaluator/core/Restriction.h"
#include "framework/core/DateNumbers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

namespace {

// The failure message, or nothing when the check answered.
std::optional<QString> Failure(const TParserRestriccionBase& parser)
{
    try {
        (void)parser.Matches();
    } catch (const EVlException& e) {
        return e.Message();
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 4096)
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const TEvalValue values[] = {
        TEvalValue::FromNumber(15),
        TEvalValue::FromNumber(0),
        TEvalValue::FromText(QStringLiteral("abc")),
        TEvalValue::FromText(QStringLiteral("Ñu")),
        TEvalValue::FromLogic(true),
        TEvalValue::FromNumber(EncodeDate(2024, 3, 5), TFecha),
        TEvalValue(),
    };
    const std::optional<QString> expected = Failure(TParserRestriccionBase(text));
    for (const TEvalValue& value : values) {
        if (Failure(TParserRestricionEvaluador(value, text)) != expected)
            std::abort();
    }
    return 0;
}
