// The script editor on a 5 000-line script, offscreen, beside a plain
// QPlainTextEdit (no colouring, no aids) doing the same: the first full
// colouring, opening the text to its first paint, and a keystroke to the
// repaint of the view (median, 95th percentile and worst of many, in CPU
// time of the thread and in wall time).
//
//   script_editor_bench [lines] [keystrokes]
#include "evaluator/windows/VlSynEdit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QSyntaxHighlighter>
#include <QTextBlock>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Lines of every kind the colouring tells apart.
QString Script(int lines)
{
    const QStringList pattern = {
        QStringLiteral("%% bloque %1: totales de la factura"),
        QStringLiteral("Lineas%1 = #(#('Tornillos'; 120; 0,35); #(\"Tuercas\"; 80; 0,20));"),
        QStringLiteral("i = 1; Total = 0;"),
        QStringLiteral("mientras {i <= LTamaño(Lineas%1)} haz {"),
        QStringLiteral("  l = Lineas%1[i]; Total = Total + l[2] * l[3]; i = i + 1"),
        QStringLiteral("};"),
        QStringLiteral("% un comentario que"),
        QStringLiteral("  sigue en otra línea %"),
        QStringLiteral("si Total >= 50 y no EsNada(Total) entonces {Total = Redondeo(Total * 0,95)}"),
        QStringLiteral("sino {Mensaje('Total: ' + FormateaPrecio(Total; cierto; falso; 2))};"),
    };
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QString(pattern[i % pattern.size()]).replace(QStringLiteral("%1"), QString::number(i / pattern.size()));
    return text.join(u'\n');
}

double Ms(const QElapsedTimer& timer)
{
    return timer.nsecsElapsed() / 1e6;
}

// Median, 95th percentile and worst.
struct TSpread {
    double median = 0;
    double p95 = 0;
    double worst = 0;
};

struct TFigures {
    double colouring = 0; // the highlighter alone over the whole text, wall
    double colouringCpu = 0;
    double open = 0; // text set, coloured and painted
    TSpread keyWall;
    TSpread keyCpu;
    double commentKey = 0; // a "%" that turns the lines up to the next "%" into a comment
};

void PlaceCaret(QPlainTextEdit& editor, int line)
{
    QTextCursor cursor(editor.document()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    editor.setTextCursor(cursor);
    editor.ensureCursorVisible();
    editor.viewport()->repaint();
}

// CPU time of this thread: on a machine shared with other work, wall time
// also counts the time slices taken away.
double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

struct TKeyTime {
    double wall = 0;
    double cpu = 0;
};

// A character typed, or Backspace for a null one.
TKeyTime Keystroke(QPlainTextEdit& editor, QChar c)
{
    const int key = c.isNull() ? Qt::Key_Backspace : Qt::Key_unknown;
    const QString text = c.isNull() ? QString() : QString(c);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QElapsedTimer timer;
    const double cpu = ThreadCpuMs();
    timer.start();
    QApplication::sendEvent(&editor, &press);
    editor.viewport()->repaint();
    const TKeyTime time{Ms(timer), ThreadCpuMs() - cpu};
    QApplication::sendEvent(&editor, &release);
    return time;
}

TSpread Spread(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return TSpread{times[times.size() / 2], times[times.size() * 95 / 100], times.back()};
}

TFigures Measure(QPlainTextEdit& editor, const QString& text, int keystrokes)
{
    TFigures figures;
    editor.resize(900, 700);
    editor.show();
    QApplication::processEvents();

    QElapsedTimer timer;
    timer.start();
    editor.setPlainText(text);
    editor.viewport()->repaint();
    figures.open = Ms(timer);

    if (QSyntaxHighlighter* highlighter = editor.findChild<QSyntaxHighlighter*>()) {
        const double cpu = ThreadCpuMs();
        timer.start();
        highlighter->rehighlight();
        figures.colouring = Ms(timer);
        figures.colouringCpu = ThreadCpuMs() - cpu;
    }

    // Typing and rubbing out in turn keeps the line within the view, so no
    // keystroke scrolls it.
    PlaceCaret(editor, editor.document()->blockCount() / 2);
    std::vector<double> wall;
    std::vector<double> cpu;
    for (int i = 0; i < keystrokes; ++i) {
        const TKeyTime time = Keystroke(editor, i % 2 ? QChar() : QLatin1Char("a(x;1+ 'y%"[i / 2 % 10]));
        wall.push_back(time.wall);
        cpu.push_back(time.cpu);
    }
    figures.keyWall = Spread(wall);
    figures.keyCpu = Spread(cpu);

    PlaceCaret(editor, 0);
    figures.commentKey = Keystroke(editor, u'%').cpu;
    return figures;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int lines = argc > 1 ? std::atoi(argv[1]) : 5000;
    const int keystrokes = argc > 2 ? std::atoi(argv[2]) : 300;
    const QString text = Script(lines);

    TVlSynEdit script;
    PrepareScriptEditor(script);
    const TFigures ours = Measure(script, text, keystrokes);
    QPlainTextEdit plain;
    plain.setFont(script.font());
    const TFigures peer = Measure(plain, text, keystrokes);

    std::printf("%d lines, %d keystrokes, offscreen; times in ms\n", lines, keystrokes);
    std::printf("%-52s %-20s %s\n", "", "script editor", "plain QPlainTextEdit");
    std::printf("%-52s %5.1f / %-12.1f %s\n", "first full colouring, wall / CPU (goal <= 200)", ours.colouring,
                ours.colouringCpu, "-");
    std::printf("%-52s %-20.1f %.1f\n", "text set to its first paint, wall", ours.open, peer.open);
    const auto spread = [](const char* what, const TSpread& a, const TSpread& b) {
        std::printf("%-52s %4.2f / %4.2f / %-5.2f %4.2f / %4.2f / %4.2f\n", what, a.median, a.p95, a.worst, b.median,
                    b.p95, b.worst);
    };
    spread("keystroke to repaint, CPU: median / 95% / worst", ours.keyCpu, peer.keyCpu);
    spread("keystroke to repaint, wall: median / 95% / worst", ours.keyWall, peer.keyWall);
    std::printf("%-52s %-20.2f %.2f\n", "\"%\" on line 1, recoloured to the next \"%\", CPU", ours.commentKey,
                peer.commentKey);
    return 0;
}
