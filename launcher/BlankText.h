// Blank text: empty or made of spaces only (a tab is not a blank).
#pragma once

#include <QString>

bool IsBlank(const QString& text);
