// Launcher windows for the screenshot tool.
#pragma once

#include <QWidget>

#include <memory>

// The technician dialog offering three technicians.
std::unique_ptr<QWidget> CreateSelectTecnicoSample();
// The technician dialog with names too long for its list, and more of
// them than it shows at once.
std::unique_ptr<QWidget> CreateSelectTecnicoLongNamesSample();
// The status note as it shows while the server starts.
std::unique_ptr<QWidget> CreateStatusNoteSample();
// The download dialog halfway through a transfer.
std::unique_ptr<QWidget> CreateDownloadSample();
// The download dialog before the length of the file is known.
std::unique_ptr<QWidget> CreateDownloadStartingSample();
// The error box with markup a hostile server sent, shown as plain text.
std::unique_ptr<QWidget> CreateErrorBoxMarkupSample();
