/*
 * Pops up a list of builtin names to complete the word before the caret. Names are matched on
 * their NormalizeName keys, held in each item's UserRole, but shown and inserted as written.
 * Ctrl+Space opens the list through Execute, and KeyPressed narrows it after each key. Choosing an
 * entry or typing "(" calls Complete, which replaces the word in one edit step.
 */
#include "evaluator/windows/ScriptCompletion.h"

#include "evaluator/core/EvalValue.h"
#include "evaluator/core/Keywords.h"
#include "evaluator/windows/EditStep.h"
#include "evaluator/windows/ParamsHintScan.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QKeyEvent>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTextBlock>

#include <algorithm>

namespace {

// Matches on the names' NormalizeName keys, shows and completes them as
// written.
class TNameCompleter : public QCompleter {
public:
    explicit TNameCompleter(QObject* parent) : QCompleter(parent) {}

    // The typed prefix is turned into its key, to be compared with the keys the completion role
    // holds; the chosen entry yields its display text.
    QStringList splitPath(const QString& path) const override { return {NormalizeName(path)}; }
    QString pathFromIndex(const QModelIndex& index) const override { return index.data(Qt::DisplayRole).toString(); }
};

QStandardItemModel* NamesModel(QObject* parent)
{
    QStringList names = BuiltinNames(true);
    // Sorting by key puts the names in the same order as the keys they are matched on.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return NormalizeName(a) < NormalizeName(b);
    });
    auto* model = new QStandardItemModel(parent);
    for (const QString& name : std::as_const(names)) {
        auto* item = new QStandardItem(name);
        item->setData(NormalizeName(name), Qt::UserRole);
        item->setEditable(false);
        model->appendRow(item);
    }
    return model;
}

} // namespace

TScriptCompletion::TScriptCompletion(TVlSynEdit& editor)
    : QObject(&editor), editor_(editor), completer_(new TNameCompleter(this))
{
    setObjectName(QStringLiteral("CodeCompletion"));
    completer_->setModel(NamesModel(completer_));
    completer_->setCompletionRole(Qt::UserRole);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setFilterMode(Qt::MatchStartsWith);
    completer_->setCompletionMode(QCompleter::PopupCompletion);
    completer_->setMaxVisibleItems(12);
    completer_->setWidget(&editor);
    connect(completer_, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& name) { Complete(name); });
    editor.AddPlugin(this, this);
}

void TScriptCompletion::Execute()
{
    completer_->setCompletionPrefix(WordBeforeCaret());
    if (completer_->completionCount() == 0)
        return;
    QAbstractItemView* list = completer_->popup();
    QRect at = editor_.cursorRect();
    // The width is the widest name plus the scroll bar plus 8 pixels, so names are not cut off.
    at.setWidth(list->sizeHintForColumn(0) + list->verticalScrollBar()->sizeHint().width() + 8);
    completer_->complete(at);
    // The first entry is selected, so Enter completes without first moving through the list.
    list->setCurrentIndex(completer_->completionModel()->index(0, 0));
}

bool TScriptCompletion::KeyPressing(QKeyEvent* event)
{
    // The keypad flag is dropped, so keypad keys count as their main ones.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Space && modifiers == Qt::ControlModifier) {
        Execute();
        event->accept();
        return true;
    }
    QAbstractItemView* list = completer_->popup();
    if (!list->isVisible())
        return false;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
        // Left to the list, which completes or closes.
        event->ignore();
        return true;
    default:
        break;
    }
    // Typing "(" completes with the selected entry, or with the first one, and then returns false
    // as for any other key this plugin does not take.
    if (event->text() == QStringLiteral("(")) {
        const QModelIndex current = list->currentIndex().isValid() ? list->currentIndex()
                                                                   : completer_->completionModel()->index(0, 0);
        list->hide();
        if (current.isValid())
            Complete(current.data(Qt::DisplayRole).toString());
    }
    return false;
}

void TScriptCompletion::KeyPressed(QKeyEvent*)
{
    // Runs after the key has changed the text, so the list follows the word as it is now written.
    if (completer_->popup()->isVisible())
        Narrow();
}

QString TScriptCompletion::WordBeforeCaret() const
{
    const QTextCursor cursor = editor_.textCursor();
    const QString line = cursor.block().text();
    const int end = cursor.positionInBlock();
    int start = end;
    while (start > 0 && IsHintIdentifierChar(line[start - 1]))
        --start;
    return line.mid(start, end - start);
}

void TScriptCompletion::Narrow()
{
    const QString word = WordBeforeCaret();
    QAbstractItemView* list = completer_->popup();
    completer_->setCompletionPrefix(word);
    // The list closes when the word is gone, for example after a space or Backspace over its last
    // letter, or when nothing matches.
    if (word.isEmpty() || completer_->completionCount() == 0) {
        list->hide();
        return;
    }
    list->setCurrentIndex(completer_->completionModel()->index(0, 0));
}

void TScriptCompletion::Complete(const QString& name)
{
    const TEditStep step(editor_.document());
    QTextCursor cursor = editor_.textCursor();
    // The selection reaches back over the word as it stands now, so "ma" becomes "Max" when "Max"
    // is chosen.
    cursor.movePosition(QTextCursor::Left, QTextCursor::KeepAnchor, static_cast<int>(WordBeforeCaret().size()));
    cursor.insertText(name);
    editor_.setTextCursor(cursor);
}
