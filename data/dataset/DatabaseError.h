// The data layer's plain error: raised by datasets, fields and parameters
// for misuse and for values that cannot be stored.
#pragma once

#include "framework/core/Exceptions.h"

class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

[[noreturn]] void DatabaseError(const QString& message);
