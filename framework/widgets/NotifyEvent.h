// The framework's plain event: a handler that learns which object fired it.
#pragma once

#include <functional>

class QObject;

using TNotifyEvent = std::function<void(QObject* sender)>;
