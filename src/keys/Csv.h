// CSV files as a French spreadsheet opens them: RFC 4180 (a field holding the separator, a quote,
// a carriage return or a line feed is quoted, its quotes doubled; records end with CRLF), with `;`
// as separator, UTF-8 with a byte-order mark, and the file written whole or not at all, readable by
// its owner only (the files hold door codes and residents' places).
//
// A spreadsheet reads a cell that begins with `=`, `+`, `-`, `@`, a tab or a carriage return as a
// formula: such a cell is written with a leading apostrophe, so that it opens as text. A value
// that itself begins with an apostrophe gets one more, so that a reader takes exactly one
// apostrophe off any cell that begins with one and gets every value back as it was.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace csv {

inline constexpr char kSeparateur = ';';

// The value as a spreadsheet must read it: with a leading apostrophe when it begins with a formula
// character or an apostrophe.
QString neutraliser(const QString& valeur);
// One field as written in a record, neutralised then quoted when needed.
QByteArray champ(const QString& valeur);
// The whole file: byte-order mark, then one CRLF-terminated record per row.
QByteArray document(const QList<QStringList>& lignes);
// Writes `lignes` to `chemin` through a temporary file that replaces it only once complete; false,
// with the system's reason in `erreur` and any older file untouched, when it could not.
bool ecrire(const QString& chemin, const QList<QStringList>& lignes, QString* erreur = nullptr);

} // namespace csv
