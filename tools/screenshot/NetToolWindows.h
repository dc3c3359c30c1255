// Network tool windows for the screenshot tool.
#pragma once

#include <QWidget>

#include <memory>

// The progress window as it shows while an entry is being dialled.
std::unique_ptr<QWidget> CreateInternetSample();
