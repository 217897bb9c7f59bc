#pragma once

#include "core/app/messages.h"

#include <QList>
#include <QQueue>
#include <QString>

namespace stelmar::test {

// Messages for tests: records every box shown and answers from a queue the test fills. Boxes with
// only OK take nothing from the queue. A question asked when the queue is empty gets its escape answer
// (Anuluj, else Nie, else OK) and is counted in unexpected(), so a test can tell a question it did not
// foresee.
class FakeMessages : public Messages
{
public:
    struct Shown
    {
        Kind kind;
        QString caption; // as given (empty: the kind's own caption)
        QString text;
        Buttons buttons;
    };

    Answer show(Kind kind, const QString& caption, const QString& text, Buttons buttons,
                Answer defaultAnswer) override;

    void answer(Answer next) { m_answers.enqueue(next); }
    const QList<Shown>& shown() const { return m_shown; }
    int count() const { return m_shown.size(); }
    const Shown& last() const { return m_shown.last(); }
    QStringList texts() const;
    int unexpected() const { return m_unexpected; }
    int pendingAnswers() const { return m_answers.size(); }
    void clear();

private:
    QList<Shown> m_shown;
    QQueue<Answer> m_answers;
    int m_unexpected = 0;
};

} // namespace stelmar::test
