// Launcher windows for the screenshot tool.
#pragma once

#include <QWidget>

#include <memory>

// The technician dialog offering three technicians.
std::unique_ptr<QWidget> CreateSelectTecnicoSample();
// The status note as it shows while the server starts.
std::unique_ptr<QWidget> CreateStatusNoteSample();
// The download dialog halfway through a transfer.
std::unique_ptr<QWidget> CreateDownloadSample();
