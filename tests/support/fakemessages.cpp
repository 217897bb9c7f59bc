/*
 * Stands in for message boxes by recording each one and answering at once from a queue.
 */
#include "fakemessages.h"

namespace stelmar::test {

Messages::Answer FakeMessages::show(Kind kind, const QString& caption, const QString& text, Buttons buttons,
                                    Answer)
{
    m_shown.append({kind, caption, text, buttons});
    if (buttons == Buttons::Ok)
        return Answer::Ok; // nothing to choose: takes no answer from the queue
    // The test goes on with the escape answer instead of failing here; the counter keeps the
    // trace.
    if (m_answers.isEmpty()) {
        ++m_unexpected;
        return escapeAnswer(buttons);
    }
    return m_answers.dequeue();
}

QStringList FakeMessages::texts() const
{
    QStringList list;
    for (const Shown& s : m_shown)
        list.append(s.text);
    return list;
}

// Unused answers go too, so none reaches a later question.
void FakeMessages::clear()
{
    m_shown.clear();
    m_answers.clear();
    m_unexpected = 0;
}

} // namespace stelmar::test
