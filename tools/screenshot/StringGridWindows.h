// String grid, side navigator and look-up combo windows for the screenshot
// tool.
#pragma once

#include <QWidget>

#include <memory>

// A two-column variables grid whose name column is read-only.
std::unique_ptr<QWidget> CreateStringGridSample();
// A string grid with the side navigator beside it, without the expand button.
std::unique_ptr<QWidget> CreateSideNavigatorSample();
// A tree with the side navigator showing its expand button.
std::unique_ptr<QWidget> CreateSideNavigatorExpandSample();
// The look-up combo showing a mapped value, its list open.
std::unique_ptr<QWidget> CreateLookupComboSample();
std::unique_ptr<QWidget> CreateLookupComboColumnsSample();
