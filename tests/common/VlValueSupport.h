// Values of the client/server layer's value lists, for tests that build
// key tuples by hand.
#pragma once

#include "data/cs/VlQueryCS.h"

inline TVlValue VlInt(int v)
{
    TVlValue value;
    value.Kind = vkInteger;
    value.AsInteger = v;
    value.AsString = QString::number(v);
    return value;
}

inline TVlValue VlText(const QString& v)
{
    TVlValue value;
    value.Kind = vkString;
    value.AsString = v;
    return value;
}

inline TVlValue VlNull()
{
    TVlValue value;
    value.Kind = vkString;
    value.IsNull = true;
    return value;
}
