// Navigation windows for the screenshot tool.
#pragma once

#include <QWidget>

#include <memory>

// Function edits in each button style, the touch layout, a disabled edit, a
// date edit and a combo edit beside its combo box.
std::unique_ptr<QWidget> CreateFunctionEditSample();

// Page controls: tabs at the top (justified, the default), at the bottom, on
// the left, as buttons, as flat buttons, and padded out to three rows.
std::unique_ptr<QWidget> CreatePagesTopSample();
std::unique_ptr<QWidget> CreatePagesBottomSample();
std::unique_ptr<QWidget> CreatePagesLeftSample();
std::unique_ptr<QWidget> CreatePagesButtonsSample();
std::unique_ptr<QWidget> CreatePagesFlatSample();
std::unique_ptr<QWidget> CreatePagesRowsSample();
