// The evaluator's dialogs for the screenshot tool.
#pragma once

#include <QWidget>

#include <memory>

// The boxes of Mensaje, Pregunta and Confirma as a script shows them.
std::unique_ptr<QWidget> CreateMensajeSample();
std::unique_ptr<QWidget> CreatePreguntaSample();
std::unique_ptr<QWidget> CreateConfirmaSample();
// The script editor's four-button question of its clean command.
std::unique_ptr<QWidget> CreateLadoSample();
