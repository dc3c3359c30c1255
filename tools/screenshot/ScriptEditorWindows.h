// The script editor and vlgui's editor window for the screenshot tool.
#pragma once

#include <QWidget>

#include <memory>

// vlgui's window after a run that failed: the caret on the error.
std::unique_ptr<QWidget> CreateVlguiEditorSample();
// A script in the prepared editor, coloured.
std::unique_ptr<QWidget> CreateScriptEditorSample();
// The editor with its completion list, its parameter hint or its context
// menu open, as one picture.
std::unique_ptr<QWidget> CreateScriptCompletionSample();
std::unique_ptr<QWidget> CreateScriptHintSample();
std::unique_ptr<QWidget> CreateScriptMenuSample();
