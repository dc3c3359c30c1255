// vlscript: runs one script and prints the display text of its value.
//   vlscript FILE | vlscript -e TEXT
// On an evaluation error it prints the code, line, column and message and
// exits with 1; any other failure exits with 2.
#include "evaluator/Parser.h"
#include "framework/TextCodec.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

void Print(FILE* out, const QString& text)
{
    std::fputs(text.toUtf8().constData(), out);
    std::fputc('\n', out);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString script;
    if (args.size() == 2 && args[0] == QLatin1String("-e")) {
        script = args[1];
    } else if (args.size() == 1 && !args[0].startsWith(QLatin1Char('-'))) {
        if (!ReadTextFile(args[0], script)) {
            Print(stderr, QStringLiteral("No se puede leer el fichero '%1'").arg(args[0]));
            return 2;
        }
    } else {
        Print(stderr, QStringLiteral("Uso: vlscript FICHERO | vlscript -e TEXTO"));
        return 2;
    }
    try {
        TEvaluator evaluator;
        TEvalValue value;
        evaluator.Evaluate(script, 0, value);
        if (evaluator.ErrorCode() != 0) {
            Print(stderr, QStringLiteral("Error %1 en línea %2, columna %3: %4")
                              .arg(evaluator.ErrorCode())
                              .arg(evaluator.ErrorLine())
                              .arg(evaluator.ErrorColumn())
                              .arg(evaluator.ErrorText()));
            return 1;
        }
        Print(stdout, ValueToText(value));
        return 0;
    } catch (const Exception& error) {
        Print(stderr, error.Message());
        return 2;
    }
}
