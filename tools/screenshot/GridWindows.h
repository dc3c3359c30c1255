// Data grid windows for the screenshot tool.
#pragma once

#include <QWidget>

#include <memory>

// A grid with titles, the indicator, row separators, read-only colouring, a
// check-box column and a column that takes the free width.
std::unique_ptr<QWidget> CreateGridSample();
// The same grid with the in-place editor open on a record being edited.
std::unique_ptr<QWidget> CreateGridEditorSample();
// Whole-row selection with several records marked.
std::unique_ptr<QWidget> CreateGridMultiSelectSample();
