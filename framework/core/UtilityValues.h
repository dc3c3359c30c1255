// Process-wide values of the utilities and their start-up step.
#pragma once

#include "framework/core/DateNumbers.h"

// The date number of 1 January of year 1: the date that stands for a value
// that is not a date. A constant, so it is right even before start-up.
TDateTime MinDate();
// Pesetas to one euro: 166.386 unless the settings file says otherwise.
double EuroRate();

// Reads [Moneda] UnEuro from the program's settings file into EuroRate,
// keeping 166.386 when the key is missing or not a number.
void InitializeTextUtilities();
// Restores the built-in values.
void FinalizeTextUtilities();
