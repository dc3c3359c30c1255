// Navigation windows for the screenshot tool.
#pragma once

#include <QWidget>

#include <memory>

// Function edits in each button style, the touch layout, a disabled edit, a
// date edit and a combo edit beside its combo box.
std::unique_ptr<QWidget> CreateFunctionEditSample();
