// The reader: the script grammar, one routine per construct (EvalReader.cpp).
// Reading and evaluating are one pass: each routine reads its construct and
// gives its value. Internal to the evaluator: TEvaluator::Run keeps the
// reading state of each run, nested runs included, and hands it to ReadText.
//
// Tokens reach the grammar only through the reader's Next and PeekCode, and
// a block is passed over only in its Block routine: a faster form of the
// token stream (each block's tokens read once into a compact array, say)
// goes behind those three and TEvalSource, and the grammar stays as it is.
#pragma once

#include "evaluator/core/EvalValue.h"

#include <cstddef>

class TEvaluator;
class TEvalSource;
struct TEvalReplay;

// Scripts recurse through the C++ stack (parentheses, blocks calling
// blocks); past this many bytes from where the outermost run started, a
// run fails instead of overflowing.
constexpr std::ptrdiff_t kEvalStackBudget = 2 * 1024 * 1024;

inline bool EvalStackExhausted(const char* base)
{
    return base && base - static_cast<const char*>(__builtin_frame_address(0)) > kEvalStackBudget;
}

// Where reading stands in one run; the evaluator takes its error positions
// and its Position, Line and Column from here.
struct TEvalReadState {
    TEvalSource* source = nullptr;
    qint32 base = 0;  // where the text or block starts in the source
    qint32 limit = 0; // where it ends
    const char* stackBase = nullptr; // where the outermost run's stack use starts
    qint32 position = 0; // the reading position, after the current token
    qint32 line = 1;
    qint32 column = 1;
    qint32 tokenStart = 0; // where the current token starts
    TEvalReplay* replay = nullptr; // what a direct run had done in the first statement read
};

// Reads the state's text from its position: a whole script or, when
// `reduced`, one factor; the whole text must be read. Evaluation errors
// are raised through the evaluator.
TEvalValue ReadText(TEvaluator& evaluator, TEvalReadState& state, bool reduced);
