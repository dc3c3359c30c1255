// Windows that exist only inside a modal call (message boxes, the
// evaluator's dialogs): the real window is grabbed once it is up and then
// closed, and its picture comes back with its title.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>

std::unique_ptr<QWidget> CaptureModal(const std::function<void()>& show);
