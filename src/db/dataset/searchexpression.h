#pragma once

#include <QString>

namespace stelmar::db {

// The SQL expression that produces the result column `column` in `selectText` (the select list and
// what follows it, without the leading SELECT), so that a filter can work on it instead of the
// alias. The column is found as a whole word after a blank (or at the very start); from there the
// text is walked backwards: a comma ends the walk, a closing parenthesis drops what was gathered
// (the alias and AS), every character walked over is put in front. Empty when the column is not in
// the select list.
//   ", NAZWA"                              -> "NAZWA"
//   ", (SELECT NAZWA FROM RODZAJ ...) AS RN" -> "(SELECT NAZWA FROM RODZAJ ...)" (with what preceded it)
QString searchExpression(const QString& column, const QString& selectText);

// What a picker filters on for `column` of a dataset whose select is `selectSql`: the select in upper
// case, its first SELECT removed, trimmed, then searchExpression(); the column itself when that is
// empty.
QString pickerSearchExpression(const QString& column, const QString& selectSql);

} // namespace stelmar::db
