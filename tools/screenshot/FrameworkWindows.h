// Framework windows for the screenshot tool.
#pragma once

#include <QWidget>

#include <memory>

// A form with a row of push buttons and one speed button of each shape.
std::unique_ptr<QWidget> CreateButtonSample();

// The owner-drawn popup menu with every kind of item, one of them selected.
std::unique_ptr<QWidget> CreatePopupMenuSample();

// The wrapped controls, one of each, in a form.
std::unique_ptr<QWidget> CreateControlsSample();
