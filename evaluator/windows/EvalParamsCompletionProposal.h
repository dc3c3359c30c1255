// Parameter hints of the script editor: a tip under the caret listing the
// accepted forms of call of the function the caret stands in, the argument
// it stands at in bold, then the function's description. It opens on
// Ctrl+Shift+Space and 300 ms after "(" is typed, follows the caret while
// open, and closes on Escape, on leaving the call or the editor.
#pragma once

#include "evaluator/windows/VlSynEdit.h"

#include <QFrame>
#include <QStringList>
#include <QTimer>

#include <map>
#include <memory>

class TEvalFunctionHelp {
public:
    explicit TEvalFunctionHelp(QString name) : name_(std::move(name)) {}

    const QString& Name() const { return name_; }
    // Lines of text; a tab stands for an indent.
    QStringList& Description() { return description_; }
    const QStringList& Description() const { return description_; }
    // One row per accepted form of call: its parameter names joined by
    // "$$"; an empty row is a call without parameters.
    const QStringList& Rows() const { return rows_; }
    void AddParameters(const QStringList& names);

private:
    QString name_;
    QStringList description_;
    QStringList rows_;
};

// The hint's rows in the formatting language of FormattedText.h: one per
// form of call, the name at `argument` (from 0) bold; a green rule; the
// function's name in bold blue; the description lines, indented.
QStringList ParamsHintItems(const TEvalFunctionHelp& help, int argument);

// Where a row's text starts from the row's top: centred, rounding down.
int HintTextTop(int rowTop, int rowHeight, int textHeight);

class TEvalParamsCompletionProposal : public QFrame, public TVlSynEditPlugin {
    Q_OBJECT
public:
    static constexpr int kHintDelayMs = 300;

    // Attached to `editor`, which owns it.
    explicit TEvalParamsCompletionProposal(TVlSynEdit& editor);
    ~TEvalParamsCompletionProposal() override;

    // Stored under NormalizeName(name); an earlier help of that name goes.
    TEvalFunctionHelp& AddFunctionHelp(const QString& name, const QStringList& description);
    const std::map<QString, std::unique_ptr<TEvalFunctionHelp>>& Helps() const { return helps_; }

    // Height of "PpQq" in the hint's font.
    int RowHeight() const { return rowHeight_; }
    const QStringList& ItemList() const { return items_; }
    // The pending automatic opening after "(".
    const QTimer& Timer() const { return timer_; }

    // Scans the caret's line: opens (or refreshes) the hint when the caret
    // stands in a call of a function with help, else closes it and empties
    // the item list. True when it is open.
    bool Execute();
    void Close();

    bool KeyPressing(QKeyEvent* event) override;
    void KeyPressed(QKeyEvent* event) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QSize HintSize() const;

    TVlSynEdit& editor_;
    std::map<QString, std::unique_ptr<TEvalFunctionHelp>> helps_;
    QStringList items_;
    int rowHeight_ = 0;
    QTimer timer_;
};

// The helps the script editor's hints hold.
void AddScriptFunctionHelps(TEvalParamsCompletionProposal& proposal);
