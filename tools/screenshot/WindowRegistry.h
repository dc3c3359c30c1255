// The windows the screenshot tool can render, by name.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

using TWindowFactory = std::function<std::unique_ptr<QWidget>()>;

struct TWindowEntry {
    const char* name;
    TWindowFactory create;
};

const std::vector<TWindowEntry>& RegisteredWindows();
