// CSV files as a French spreadsheet opens them: RFC 4180 (a field holding the separator, a quote,
// a carriage return or a line feed is quoted, its quotes doubled; records end with CRLF), with `;`
// as separator, UTF-8 with a byte-order mark, and the file written whole or not at all.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace csv {

inline constexpr char kSeparateur = ';';

// One field as written in a record.
QByteArray champ(const QString& valeur);
// The whole file: byte-order mark, then one CRLF-terminated record per row.
QByteArray document(const QList<QStringList>& lignes);
// Writes `lignes` to `chemin` through a temporary file that replaces it only once complete; false,
// with the system's reason in `erreur` and any older file untouched, when it could not.
bool ecrire(const QString& chemin, const QList<QStringList>& lignes, QString* erreur = nullptr);

} // namespace csv
