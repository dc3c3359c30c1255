/*
 * Throws EDatabaseError carrying the message, so the function never returns.
 */
#include "data/dataset/DatabaseError.h"

void DatabaseError(const QString& message)
{
    throw EDatabaseError(message);
}
