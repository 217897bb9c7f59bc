#pragma once

// What the benchmark programs print their timings with.

#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>
#include <algorithm>
#include <vector>

namespace stelmar::bench {

inline double ms(const QElapsedTimer& t)
{
    return double(t.nsecsElapsed()) / 1e6;
}

// "name  median M ms, min A ms, max B ms (N runs)".
inline void report(QTextStream& out, const char* name, std::vector<double> v, int width = 34,
                   int decimals = 1)
{
    std::sort(v.begin(), v.end());
    out << qSetFieldWidth(width) << Qt::left << name << qSetFieldWidth(0) << " median "
        << QString::number(v[v.size() / 2], 'f', decimals) << " ms, min "
        << QString::number(v.front(), 'f', decimals) << " ms, max "
        << QString::number(v.back(), 'f', decimals) << " ms (" << v.size() << " runs)" << Qt::endl;
}

// The first column of the first row as a number, 0 without a row.
inline int scalar(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0).toInt() : 0;
}

} // namespace stelmar::bench
