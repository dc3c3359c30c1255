/*
 * Raises the message as an EDatabaseError; the call never returns normally.
 */
#include "data/DatabaseError.h"

void DatabaseError(const QString& message)
{
    throw EDatabaseError(message);
}
