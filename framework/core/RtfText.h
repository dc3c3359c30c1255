// The plain text of a rich-text (RTF) document, as a rich-text control
// shows it: paragraphs and line breaks become CR LF, tabs stay tabs, and
// everything that is not body text (font and colour tables, style sheet,
// document information, pictures, headers, footers, ignorable
// destinations) is left out.
#pragma once

#include <QString>

// A text that does not start with "{\rtf" is returned as it is. The
// paragraph mark that ends the document gives no line break, so paragraphs
// are joined by CR LF. Malformed documents (unbalanced braces, truncated
// escapes) give what could be read.
QString RtfToPlainText(const QString& rtf);
