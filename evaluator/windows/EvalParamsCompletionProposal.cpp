/*
 * Shows a tooltip-like frame under the editor's caret for the function call the caret is in. The
 * frame lists each parameter row of the call with the current argument in bold, then the
 * function's name and description. Helps are stored by normalized name, one row per overload with
 * parameter names joined by "$$". Execute scans the caret's line for a known call, builds the
 * items, and sizes and places the frame. It runs after a delay once "(" is typed, on
 * Ctrl+Shift+Space, and on caret moves while shown; Escape, a failed scan, or the editor losing
 * focus or hiding closes it.
 */
#include "evaluator/windows/EvalParamsCompletionProposal.h"

#include "evaluator/core/EvalValue.h"
#include "evaluator/core/Tokenizer.h"
#include "evaluator/windows/FormattedText.h"
#include "evaluator/windows/ParamsHintScan.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QTextBlock>

#include <algorithm>

namespace {

constexpr int kMargin = 2;     // between the frame and the rows
constexpr int kRowPadding = 2; // a row is this much higher than its text

const QChar kNoBreakSpace(0xA0);

QString Indent()
{
    return QString(4, kNoBreakSpace);
}

// Sums each run's advance, measured in the base font made bold when the run is bold.
int RunsWidth(const QList<TFormattedRun>& runs, const QFont& base)
{
    int width = 0;
    for (const TFormattedRun& run : runs) {
        QFont font = base;
        font.setBold(run.bold);
        width += QFontMetrics(font).horizontalAdvance(run.text);
    }
    return width;
}

} // namespace

void TEvalFunctionHelp::AddParameters(const QStringList& names)
{
    // An empty names list makes an empty row, which ParamsHintItems shows as "<sin parámetros>".
    rows_.append(names.join(QStringLiteral("$$")));
}

QStringList ParamsHintItems(const TEvalFunctionHelp& help, int argument)
{
    QStringList items;
    for (const QString& row : help.Rows()) {
        if (row.isEmpty()) {
            items.append(QStringLiteral("<sin") + kNoBreakSpace + QStringLiteral("parámetros>"));
            continue;
        }
        QStringList names = row.split(QStringLiteral("$$"));
        // With row "tabla$$campo$$filtro" and argument 1 this gives "tabla
        // \style{~B}campo\style{~B} filtro". An index out of range, such as -1, leaves the row
        // plain.
        if (argument >= 0 && argument < names.size())
            names[argument] = QStringLiteral("\\style{~B}") + names[argument] + QStringLiteral("\\style{~B}");
        items.append(names.join(u' '));
    }
    // After the rows come a green rule, the name in blue bold, and each description line indented,
    // with its tabs replaced by the indent.
    items.append(QStringLiteral("\\color{clGreen}________"));
    items.append(QStringLiteral("\\color{clBlue}\\style{+B}") + help.Name() + QStringLiteral("\\style{-B}"));
    // `line` is a copy, so replace leaves the help's description untouched.
    for (QString line : help.Description())
        items.append(Indent() + QStringLiteral("\\color{clGreen}") + line.replace(u'\t', Indent()));
    return items;
}

int HintTextTop(int rowTop, int rowHeight, int textHeight)
{
    // With a row of 18 and text of 15 this gives (3 + 1) / 2 = 2: two pixels above, one below, so
    // an odd spare pixel goes above.
    return rowTop + (rowHeight - textHeight + 1) / 2;
}

TEvalParamsCompletionProposal::TEvalParamsCompletionProposal(TVlSynEdit& editor)
    : QFrame(&editor, Qt::ToolTip | Qt::FramelessWindowHint), editor_(editor)
{
    setObjectName(QStringLiteral("ParamsProposal"));
    // The tool-tip flag, no-activation attribute and no-focus policy keep keyboard focus in the
    // editor while the frame shows.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setFont(editor.font());
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::ToolTipBase));
    colours.setColor(QPalette::WindowText, colours.color(QPalette::ToolTipText));
    setPalette(colours);
    // The font's text height; each row adds kRowPadding to it.
    rowHeight_ = fontMetrics().height();

    timer_.setSingleShot(true);
    timer_.setInterval(kHintDelayMs);
    // Single-shot, so typing "(" schedules one Execute after kHintDelayMs, and another "(" before
    // it fires restarts the wait.
    connect(&timer_, &QTimer::timeout, this, [this] { Execute(); });
    // Caret moves only refresh a visible hint and never open one.
    connect(&editor, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (isVisible())
            Execute();
    });
    // The filter lets the frame close when the editor loses focus or hides.
    editor.installEventFilter(this);
    editor.AddPlugin(this, this);
}

TEvalParamsCompletionProposal::~TEvalParamsCompletionProposal() = default;

TEvalFunctionHelp& TEvalParamsCompletionProposal::AddFunctionHelp(const QString& name, const QStringList& description)
{
    auto help = std::make_unique<TEvalFunctionHelp>(name);
    help->Description() = description;
    TEvalFunctionHelp& added = *help;
    // Keys are normalized to match the keys the scanner tests. Adding a name again replaces the
    // earlier help and its rows, and the returned reference dies with the help it names.
    helps_[NormalizeName(name)] = std::move(help);
    return added;
}

bool TEvalParamsCompletionProposal::Execute()
{
    const QTextCursor cursor = editor_.textCursor();
    // The scanner gets the caret's line, the caret's column in it, the list separator, and a test
    // of which normalized names have helps.
    const TParamsHintCall call = ScanParamsHint(cursor.block().text(), cursor.positionInBlock(), ListSeparator(),
                                                [this](const QString& key) { return helps_.count(key) > 0; });
    if (!call.found) {
        Close();
        return false;
    }
    // Stopped so a pending delayed Execute does not run again.
    timer_.stop();
    items_ = ParamsHintItems(*helps_.at(NormalizeName(call.name)), call.argument);
    resize(HintSize());
    const QRect caret = editor_.cursorRect();
    // Two pixels below the caret's line, in global coordinates.
    QPoint at = editor_.viewport()->mapToGlobal(caret.bottomLeft() + QPoint(0, 2));
    // Above the caret's line when there is no room below it.
    if (const QScreen* screen = editor_.screen(); screen && at.y() + height() > screen->availableGeometry().bottom())
        at.setY(editor_.viewport()->mapToGlobal(caret.topLeft()).y() - height() - 2);
    move(at);
    show();
    update();
    return true;
}

void TEvalParamsCompletionProposal::Close()
{
    timer_.stop();
    items_.clear();
    hide();
}

bool TEvalParamsCompletionProposal::KeyPressing(QKeyEvent* event)
{
    // The keypad flag is masked so the combination matches with it set.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Space && modifiers == (Qt::ControlModifier | Qt::ShiftModifier)) {
        Execute();
        event->accept();
        return true;
    }
    if (event->key() == Qt::Key_Escape && isVisible()) {
        Close();
        event->accept();
        return true;
    }
    // Other keys go on to the editor.
    return false;
}

void TEvalParamsCompletionProposal::KeyPressed(QKeyEvent* event)
{
    // Only typed "(" text schedules the hint.
    if (event->text() == QStringLiteral("("))
        timer_.start();
}

bool TEvalParamsCompletionProposal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &editor_ && (event->type() == QEvent::FocusOut || event->type() == QEvent::Hide))
        Close();
    // The event always goes on; the filter never swallows it.
    return QFrame::eventFilter(watched, event);
}

void TEvalParamsCompletionProposal::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const int rowHeight = rowHeight_ + kRowPadding;
    // Text starts inside the frame and margin plus one pixel, and rows stack at rowHeight_ plus
    // padding.
    const int left = frameWidth() + kMargin + 1;
    for (int i = 0; i < items_.size(); ++i) {
        const int rowTop = frameWidth() + kMargin + i * rowHeight;
        const int textTop = HintTextTop(rowTop, rowHeight, rowHeight_);
        int x = left;
        // Each item is parsed into runs with the window text colour as default, drawn left to
        // right on the font's baseline, with x advancing by each run's width.
        for (const TFormattedRun& run : ParseFormattedText(items_[i], palette().color(QPalette::WindowText))) {
            QFont font = this->font();
            font.setBold(run.bold);
            painter.setFont(font);
            painter.setPen(run.color);
            const QFontMetrics metrics(font);
            painter.drawText(x, textTop + metrics.ascent(), run.text);
            x += metrics.horizontalAdvance(run.text);
        }
    }
}

QSize TEvalParamsCompletionProposal::HintSize() const
{
    int width = 0;
    for (const QString& item : items_)
        width = std::max(width, RunsWidth(ParseFormattedText(item, Qt::black), font()));
    const int frame = frameWidth() + kMargin;
    // The widest row plus frame and margin on both sides and 4 spare pixels, by the row count
    // times the padded row height plus both frames.
    return QSize(width + 2 * frame + 4, static_cast<int>(items_.size()) * (rowHeight_ + kRowPadding) + 2 * frame);
}

void AddScriptFunctionHelps(TEvalParamsCompletionProposal& proposal)
{
    proposal.AddFunctionHelp(QStringLiteral("Min"), {QStringLiteral("Calcula el mínimo de dos números")})
        .AddParameters({QStringLiteral("numero1"), QStringLiteral("numero2")});
    proposal.AddFunctionHelp(QStringLiteral("Leer"), {QStringLiteral("Lee un campo de la base de datos")})
        .AddParameters({QStringLiteral("tabla"), QStringLiteral("campo"), QStringLiteral("filtro")});
    proposal.AddFunctionHelp(QStringLiteral("Escribir"), {QStringLiteral("Modifica un campo de la base de datos")})
        .AddParameters({QStringLiteral("tabla"), QStringLiteral("campo"), QStringLiteral("valor"), QStringLiteral("filtro")});
    // FormateaPrecio's description says the trailing parameters may be left out.
    TEvalFunctionHelp& precio = proposal.AddFunctionHelp(
        QStringLiteral("FormateaPrecio"),
        {QStringLiteral("Formatea un precio, con la posibilidad de incluir separador de miles,"),
         QStringLiteral("de que no salga nada si es cero y de especificar el número de decimales."),
         QStringLiteral("Si algún parámetro no se especifica:"), QStringLiteral("\tseparar_miles = cierto"),
         QStringLiteral("\timprimir_cero = cierto"), QStringLiteral("\tcuantos_decimales = 2")});
    const QStringList names = {QStringLiteral("número"), QStringLiteral("separar_miles"), QStringLiteral("imprimir_cero"),
                               QStringLiteral("cuantos_decimales")};
    // One row per count of leading parameters, 1 to 4; count 2 adds "número$$separar_miles".
    for (int count = 1; count <= names.size(); ++count)
        precio.AddParameters(names.mid(0, count));
}
