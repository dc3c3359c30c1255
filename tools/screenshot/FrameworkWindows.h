// Framework windows for the screenshot tool.
#pragma once

#include <QWidget>

#include <memory>

// A form with a row of push buttons and one speed button of each shape.
std::unique_ptr<QWidget> CreateButtonSample();
