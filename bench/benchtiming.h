#pragma once

// What the benchmark programs print their timings with.

#include "core/app/messages.h"
#include "db/firebird/statement.h"
#include "db/firebird/transaction.h"

#include <QElapsedTimer>
#include <QString>
#include <QTextStream>
#include <algorithm>
#include <sys/resource.h>
#include <vector>

namespace stelmar::bench {

// The peak memory of this process so far, in KiB.
inline long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Messages of the screens a benchmark drives, printed to `out`: "Tak" to the questions (leaving a
// screen without saving), OK to the rest.
class PrintedMessages : public Messages
{
public:
    explicit PrintedMessages(QTextStream& out) : m_out(out) {}
    Answer show(Kind, const QString&, const QString& text, Buttons buttons, Answer) override
    {
        m_out << "message: " << text << Qt::endl;
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes
                                                                            : escapeAnswer(buttons);
    }

private:
    QTextStream& m_out;
};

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

// Milliseconds of repeated runs of one step.
struct Figures
{
    std::vector<double> v;
    void add(double x) { v.push_back(x); }
    double median() const { return at(0.5); }
    // The value below which the fraction `p` of the runs lie (0.95: p95).
    double percentile(double p) const { return at(p); }
    double max() const { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
    double min() const { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

private:
    double at(double p) const
    {
        std::vector<double> s = v;
        std::sort(s.begin(), s.end());
        return s.empty() ? 0 : s[std::min(s.size() - 1, size_t(double(s.size()) * p))];
    }
};

// "name  median M ms, p95 P, min A, max B (N)", and with a floor "; plain SQL F ms, ratio R" (median
// against median).
inline void report(QTextStream& out, const QString& name, const Figures& f, const Figures* floor = nullptr,
                   int width = 46)
{
    out << qSetFieldWidth(width) << Qt::left << name << qSetFieldWidth(0) << " median "
        << QString::number(f.median(), 'f', 1) << " ms, p95 " << QString::number(f.percentile(0.95), 'f', 1)
        << ", min " << QString::number(f.min(), 'f', 1) << ", max " << QString::number(f.max(), 'f', 1)
        << " (" << f.v.size() << ")";
    if (floor && floor->median() > 0)
        out << "; plain SQL " << QString::number(floor->median(), 'f', 1) << " ms, ratio "
            << QString::number(f.median() / floor->median(), 'f', 2);
    out << Qt::endl;
}

// The first column of the first row as a number, 0 without a row.
inline int scalar(db::Transaction& tr, const QString& sql)
{
    db::Statement st(tr, sql);
    st.execute();
    return st.next() ? st.value(0).toInt() : 0;
}

} // namespace stelmar::bench
