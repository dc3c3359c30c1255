// Direct runs of simple blocks. A block whose statements are arithmetic,
// comparisons, reads of variables, fields and items, calls of built-ins and
// blocks, lists and records, si forms, and stores into variables, fields
// and items that already exist is compiled once into a plan and run from
// it, in the evaluator that runs the block, without a nested evaluator and
// without re-reading its tokens. The plan stops short of anything it does
// not cover: the statements from there on run in the reader.
//
// The plan's own checks never raise. Where the reader would fail or act
// otherwise (a missing variable or field, another type, a non-finite
// result, an index out of range, a division by zero, ...) the plan stops
// short, and the reader runs the block on from the start of that statement;
// what the statement had already done (a call that changes something, a
// block call, a collection, a si) the reader takes instead of doing it
// again. So values, side effects, errors and their positions are those of a
// whole reader run. Built-ins and blocks called from a plan raise their own
// errors as in the reader: the evaluator's current token is the one the
// reader would have current.
#pragma once

#include "evaluator/core/EvalValue.h"

#include <cstddef>
#include <vector>

class TEvaluator;
class TEvalSource;
struct TDirectPlan;

// The reading state before a statement of a block: where a reader run of
// the rest of the block starts.
struct TEvalResume {
    qint32 position = 0;
    qint32 line = 1;
    qint32 column = 1;
};

// What a statement that stopped short had already done: calls, collections
// and si forms that ran, in the order they ran. The reader reading the
// statement again takes each one's value where it starts, passes over its
// tokens, and runs the rest itself.
struct TEvalReplayed {
    qint32 start = 0;  // where its first token starts
    TEvalResume after; // the reading state after its last token
    TEvalValue value;
};

struct TEvalReplay {
    std::vector<TEvalReplayed> done;
    std::size_t next = 0; // the next one the reader meets
};

// Runs the block [start, limit) of `source` for `evaluator` as far as its
// plan goes. True when the whole block ran and `result` is its value; false,
// with `result` untouched, when the reader must run the rest, after the
// evaluator was told where the next nested run starts reading (unless that
// is the block's start).
bool RunBlockDirectly(TEvaluator& evaluator, TEvalSource& source, qint32 start, qint32 limit, TEvalValue& result);

// Runs `mientras {condition} haz {body}` (`conditionFirst`) or
// `haz {body} mientras {condition}` as the reader would: turn after turn
// while the condition, which must be a logic value, holds, the
// interruption check asked between turns. The checks and the plan look-up
// of a block run are made once for each block, before the first turn, and
// each turn runs the block's plan; a turn whose plan stops short runs the
// rest in the reader, and a turn the plan cannot take at all (the mode or
// the host changed, no room left on the stack) is an ordinary block run.
void RunLoop(TEvaluator& evaluator, const TEvalValue& condition, const TEvalValue& body, bool conditionFirst);

// Statements run from plans on this thread so far: for tests that check the
// plans are really used.
quint64 DirectStatementsRun();
