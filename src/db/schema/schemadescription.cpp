/*
 * Turns the user-made part of a Firebird schema into a sorted map of text entries and compares two
 * such maps. describeSchema runs a series of system-table queries in the caller's transaction and
 * stores each row under a key that starts with the kind of object; the helpers above it turn
 * types, NULLs and engine-made names into comparable text. schemaDifferences works on two finished
 * maps and needs no database. Values are compared as plain text, so both maps must come from the
 * same formatting code.
 */
#include "db/schema/schemadescription.h"

#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QStringList>

namespace stelmar::db {

namespace {

// NULL becomes "-", which keeps it apart from an empty text. simplified() folds each run of white
// space into one blank, so sources that differ only in indentation compare equal.
QString text(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("-") : v.toString().simplified();
}

QString typeName(int type, int subType, int length, int charLength, int precision, int scale)
{
    switch (type) {
    case 7:
    case 8:
    case 16: {
        // Firebird stores NUMERIC and DECIMAL as integers with a negative scale: type 8, sub-type
        // 1, precision 9, scale -2 gives NUMERIC(9,2). The sub-type test keeps NUMERIC(9,0), whose
        // scale is 0, from being shown as INTEGER.
        if (scale < 0 || subType > 0)
            return QStringLiteral("%1(%2,%3)")
                .arg(subType == 2 ? QStringLiteral("DECIMAL") : QStringLiteral("NUMERIC"))
                .arg(precision)
                .arg(-scale);
        return type == 7   ? QStringLiteral("SMALLINT")
               : type == 8 ? QStringLiteral("INTEGER")
                           : QStringLiteral("BIGINT");
    }
    case 10:
        return QStringLiteral("FLOAT");
    case 27:
        return QStringLiteral("DOUBLE PRECISION");
    case 12:
        return QStringLiteral("DATE");
    case 13:
        return QStringLiteral("TIME");
    case 35:
        return QStringLiteral("TIMESTAMP");
    case 14:
        // The field length counts bytes, so the character length is preferred: 50 characters of a
        // four-byte set have length 200 but give CHAR(50). Bytes serve only when the character
        // length is NULL or 0.
        return QStringLiteral("CHAR(%1)").arg(charLength > 0 ? charLength : length);
    case 37:
        return QStringLiteral("VARCHAR(%1)").arg(charLength > 0 ? charLength : length);
    case 261:
        return QStringLiteral("BLOB SUB_TYPE %1").arg(subType);
    case 23:
        return QStringLiteral("BOOLEAN");
    default:
        return QStringLiteral("TYPE%1(%2)").arg(type).arg(length);
    }
}

// The name of an object, or what it stands for when the engine made the name up.
QString userName(const QString& name, const QString& stand)
{
    // Engine-made names carry running numbers that depend on the order of creation, so they cannot
    // be compared between databases. RDB$7 with the stand "-" gives "-"; VCHAR50 comes back
    // unchanged.
    return name.startsWith(QLatin1String("RDB$")) ? stand : name;
}

// Calls `row` once per record with the cursor on it; the callback must read its values at once,
// because the next step moves the cursor on.
void query(Transaction& tr, const QString& sql, const std::function<void(Statement&)>& row)
{
    Statement st(tr, sql);
    st.execute();
    while (st.next())
        row(st);
}

// Six columns in the order fieldType reads them. The query that embeds them must give RDB$FIELDS
// the alias F, and a column added here shifts the indexes in fieldType and in the callbacks that
// read what follows.
const QString kFieldType =
    QStringLiteral("F.RDB$FIELD_TYPE, COALESCE(F.RDB$FIELD_SUB_TYPE, 0), F.RDB$FIELD_LENGTH, "
                   "COALESCE(F.RDB$CHARACTER_LENGTH, 0), "
                   "COALESCE(F.RDB$FIELD_PRECISION, 0), COALESCE(F.RDB$FIELD_SCALE, 0)");

QString fieldType(const Statement& st, int first)
{
    return typeName(st.value(first).toInt(), st.value(first + 1).toInt(), st.value(first + 2).toInt(),
                    st.value(first + 3).toInt(), st.value(first + 4).toInt(), st.value(first + 5).toInt());
}

} // namespace

// The queries fill one map, so the word in front of each name keeps a table and an index of the
// same name apart. A NULL system flag counts as 0, a user object.
QMap<QString, QString> describeSchema(Transaction& tr)
{
    QMap<QString, QString> d;

    query(tr,
          QStringLiteral("select trim(r.rdb$relation_name), iif(r.rdb$view_blr is null, 'TABLE', 'VIEW'), "
                         "r.rdb$view_source from rdb$relations r where coalesce(r.rdb$system_flag, 0) = 0"),
          [&](Statement& st) {
              // A table's value stays empty because its columns, constraints and indexes have
              // entries of their own; only its presence counts here.
              d[st.value(1).toString() + u' ' + st.value(0).toString()] =
                  st.value(1).toString() == u"VIEW" ? text(st.value(2)) : QString();
          });

    // Even a column declared with a plain type refers to a row of RDB$FIELDS; its own null flag,
    // default and collation come before the domain's, hence the COALESCE pairs. Columns that are
    // not text have no collation, and an inner join would drop them.
    query(tr,
          QStringLiteral("select trim(rf.rdb$relation_name), trim(rf.rdb$field_name), ") + kFieldType +
              QStringLiteral(
                  ", coalesce(rf.rdb$null_flag, f.rdb$null_flag, 0), "
                  "coalesce(rf.rdb$default_source, f.rdb$default_source), trim(rf.rdb$field_source), "
                  "trim(c.rdb$collation_name), f.rdb$computed_source "
                  "from rdb$relation_fields rf "
                  "join rdb$relations r on r.rdb$relation_name = rf.rdb$relation_name "
                  "join rdb$fields f on f.rdb$field_name = rf.rdb$field_source "
                  "left join rdb$collations c on c.rdb$character_set_id = f.rdb$character_set_id "
                  "  and c.rdb$collation_id = coalesce(rf.rdb$collation_id, f.rdb$collation_id) "
                  "where coalesce(r.rdb$system_flag, 0) = 0"),
          [&](Statement& st) {
              // The type fills columns 2 to 7, so the null flag follows at 8. The single arg()
              // call replaces all markers in one pass, so a "%1" inside a default or computed
              // expression stays as it is.
              const QString source = st.value(10).toString();
              d[QStringLiteral("COLUMN %1.%2").arg(st.value(0).toString(), st.value(1).toString())] =
                  QStringLiteral("type=%1 notnull=%2 default=%3 collation=%4 domain=%5 computed=%6")
                      .arg(fieldType(st, 2), st.value(8).toString(), text(st.value(9)), text(st.value(11)),
                           userName(source, QStringLiteral("-")), text(st.value(12)));
          });

    // Domains the engine made for plain column types are skipped, since the column's entry already
    // shows the type.
    query(tr,
          QStringLiteral("select trim(f.rdb$field_name), ") + kFieldType +
              QStringLiteral(
                  ", coalesce(f.rdb$null_flag, 0), f.rdb$default_source, f.rdb$validation_source, "
                  "trim(c.rdb$collation_name) from rdb$fields f "
                  "left join rdb$collations c on c.rdb$character_set_id = f.rdb$character_set_id "
                  "  and c.rdb$collation_id = f.rdb$collation_id "
                  "where coalesce(f.rdb$system_flag, 0) = 0 and f.rdb$field_name not starting 'RDB$'"),
          [&](Statement& st) {
              d[QStringLiteral("DOMAIN ") + st.value(0).toString()] =
                  QStringLiteral("type=%1 notnull=%2 default=%3 check=%4 collation=%5")
                      .arg(fieldType(st, 1), st.value(7).toString(), text(st.value(8)), text(st.value(9)),
                           text(st.value(10)));
          });

    query(tr,
          QStringLiteral(
              "select trim(rdb$generator_name) from rdb$generators where coalesce(rdb$system_flag, 0) = 0"),
          [&](Statement& st) { d[QStringLiteral("GENERATOR ") + st.value(0).toString()] = QString(); });

    query(
        tr,
        QStringLiteral("select trim(rdb$exception_name), rdb$message from rdb$exceptions "
                       "where coalesce(rdb$system_flag, 0) = 0"),
        [&](Statement& st) { d[QStringLiteral("EXCEPTION ") + st.value(0).toString()] = text(st.value(1)); });

    // Constraints (not the NOT NULL ones: nullability is part of the column), with their index.
    query(
        tr,
        QStringLiteral(
            "select trim(rc.rdb$constraint_name), trim(rc.rdb$relation_name), trim(rc.rdb$constraint_type), "
            "trim(rc.rdb$index_name), trim(ref.rdb$update_rule), trim(ref.rdb$delete_rule), "
            "trim(uq.rdb$relation_name), trim(uq.rdb$constraint_name), "
            "(select first 1 t.rdb$trigger_source from rdb$check_constraints cc "
            "   join rdb$triggers t on t.rdb$trigger_name = cc.rdb$trigger_name "
            "   where cc.rdb$constraint_name = rc.rdb$constraint_name) "
            "from rdb$relation_constraints rc "
            "left join rdb$ref_constraints ref on ref.rdb$constraint_name = rc.rdb$constraint_name "
            "left join rdb$relation_constraints uq on uq.rdb$constraint_name = ref.rdb$const_name_uq "
            "where rc.rdb$constraint_type <> 'NOT NULL'"),
        [&](Statement& st) {
            const QString name = st.value(0).toString();
            const QString type = st.value(2).toString();
            QString value = QStringLiteral("table=%1 type=%2 index=%3")
                                .arg(st.value(1).toString(), type,
                                     userName(st.value(3).toString(), QStringLiteral("(own)")));
            // The left joins leave these columns NULL for other kinds of constraint. A foreign key
            // to PK_NARZ on NARZ adds "references=NARZ (PK_NARZ)" and its two rules.
            if (type == u"FOREIGN KEY")
                value +=
                    QStringLiteral(" references=%1 (%2) update=%3 delete=%4")
                        .arg(st.value(6).toString(), userName(st.value(7).toString(), QStringLiteral("key")),
                             st.value(4).toString(), st.value(5).toString());
            // The source is that of a trigger implementing the constraint. The engine makes more
            // than one for a CHECK and the subquery may return a single row, hence its FIRST 1.
            if (type == u"CHECK")
                value += QStringLiteral(" source=") + text(st.value(8));
            d[QStringLiteral("CONSTRAINT ") +
              userName(name, QStringLiteral("%1 of %2").arg(type, st.value(1).toString()))] = value;
        });

    // The inner select orders the segments before LIST joins them, so an index on (A, B) differs
    // from one on (B, A). An expression index has no segments and shows "-" there.
    query(tr,
          QStringLiteral(
              "select trim(i.rdb$index_name), trim(i.rdb$relation_name), coalesce(i.rdb$unique_flag, 0), "
              "coalesce(i.rdb$index_type, 0), coalesce(i.rdb$index_inactive, 0), i.rdb$expression_source, "
              "(select list(trim(s.rdb$field_name), ',') from "
              "   (select s2.rdb$field_name from rdb$index_segments s2 where s2.rdb$index_name = "
              "i.rdb$index_name "
              "    order by s2.rdb$field_position) s), "
              "(select first 1 trim(rc.rdb$constraint_name) from rdb$relation_constraints rc "
              "   where rc.rdb$index_name = i.rdb$index_name) "
              "from rdb$indices i where coalesce(i.rdb$system_flag, 0) = 0"),
          [&](Statement& st) {
              const QString name = st.value(0).toString();
              const QString owner = st.value(7).toString();
              d[QStringLiteral("INDEX ") + userName(name, QStringLiteral("of constraint ") + owner)] =
                  QStringLiteral("table=%1 unique=%2 descending=%3 inactive=%4 segments=%5 expression=%6")
                      .arg(st.value(1).toString(), st.value(2).toString(), st.value(3).toString(),
                           st.value(4).toString(), text(st.value(6)), text(st.value(5)));
          });

    query(
        tr,
        QStringLiteral("select trim(rdb$procedure_name), rdb$procedure_source from rdb$procedures "
                       "where coalesce(rdb$system_flag, 0) = 0"),
        [&](Statement& st) { d[QStringLiteral("PROCEDURE ") + st.value(0).toString()] = text(st.value(1)); });
    // RDB$PROCEDURE_SOURCE holds the body without the parameter list, so a changed signature would
    // go unnoticed without these entries.
    query(
        tr,
        QStringLiteral("select trim(p.rdb$procedure_name), trim(p.rdb$parameter_name), p.rdb$parameter_type, "
                       "p.rdb$parameter_number, ") +
            kFieldType +
            QStringLiteral(
                " from rdb$procedure_parameters p join rdb$fields f on f.rdb$field_name = p.rdb$field_source "
                "where coalesce(p.rdb$system_flag, 0) = 0"),
        [&](Statement& st) {
            // Inputs and outputs are numbered separately from 0: a first input of VARCHAR(50)
            // gives "in 0 type=VARCHAR(50)".
            d[QStringLiteral("PARAMETER %1.%2").arg(st.value(0).toString(), st.value(1).toString())] =
                QStringLiteral("%1 %2 type=%3")
                    .arg(st.value(2).toInt() == 0 ? QStringLiteral("in") : QStringLiteral("out"),
                         st.value(3).toString(), fieldType(st, 4));
        });

    // Triggers that implement a CHECK are left out: the engine makes up their names, and the
    // CONSTRAINT entry already carries the source.
    query(tr,
          QStringLiteral(
              "select trim(t.rdb$trigger_name), trim(t.rdb$relation_name), t.rdb$trigger_type, "
              "t.rdb$trigger_sequence, coalesce(t.rdb$trigger_inactive, 0), t.rdb$trigger_source "
              "from rdb$triggers t where coalesce(t.rdb$system_flag, 0) = 0 and not exists "
              "(select 1 from rdb$check_constraints cc where cc.rdb$trigger_name = t.rdb$trigger_name)"),
          [&](Statement& st) {
              d[QStringLiteral("TRIGGER ") + st.value(0).toString()] =
                  QStringLiteral("table=%1 type=%2 position=%3 inactive=%4 source=%5")
                      .arg(st.value(1).toString(), st.value(2).toString(), st.value(3).toString(),
                           st.value(4).toString(), text(st.value(5)));
          });
    return d;
}

// The first pass finds missing and changed entries, the second those that only `actual` has;
// within each pass the lines follow the sorted keys. Equal maps give an empty list.
QStringList schemaDifferences(const QMap<QString, QString>& expected, const QMap<QString, QString>& actual)
{
    QStringList out;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        // The iterator tells a missing key from an empty value, which tables and generators have;
        // value() would return an empty string for both.
        const auto other = actual.constFind(it.key());
        if (other == actual.cend())
            out << it.key() + QStringLiteral(": missing");
        else if (other.value() != it.value())
            out << it.key() + QStringLiteral(": expected ") + it.value() + QStringLiteral(", found ") +
                       other.value();
    }
    for (auto it = actual.cbegin(); it != actual.cend(); ++it)
        if (!expected.contains(it.key()))
            out << it.key() + QStringLiteral(": not expected (") + it.value() + u')';
    return out;
}

} // namespace stelmar::db
