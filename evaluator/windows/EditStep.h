// One undoable step of the script editor for everything done while it lives.
#pragma once

#include <QTextCursor>
#include <QTextDocument>

class TEditStep {
public:
    explicit TEditStep(QTextDocument* document) : cursor_(document) { cursor_.beginEditBlock(); }
    ~TEditStep() { cursor_.endEditBlock(); }
    TEditStep(const TEditStep&) = delete;
    TEditStep& operator=(const TEditStep&) = delete;

private:
    QTextCursor cursor_;
};
