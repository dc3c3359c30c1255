// Record navigator windows for the screenshot tool.
#pragma once

#include <QWidget>

#include <memory>

// Navigators in each state, one per row: Flat on and off on a middle record,
// the first record, an empty table, editing, force-post editing with a fixed
// user button, read-only, and the keyboard focus on a button.
std::unique_ptr<QWidget> CreateNavigatorSample();
// The navigator at touch size on a form in touch mode.
std::unique_ptr<QWidget> CreateNavigatorTouchSample();
