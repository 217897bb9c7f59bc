/*
 * Shows a modal QMessageBox with the program's own button texts and turns the pressed button back
 * into an Answer. show() picks the icon and the set of answers, adds one button per answer and
 * keeps button and answer in pairs, because custom buttons carry no standard result code. When no
 * paired button was clicked, the escape answer is returned.
 */
#include "ui/base/messages.h"

#include <QApplication>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace stelmar::ui {

QString BoxMessages::buttonText(Answer answer)
{
    switch (answer) {
    case Answer::Ok:
        return QStringLiteral("OK");
    case Answer::Cancel:
        return QStringLiteral("Anuluj");
    case Answer::Yes:
        return QStringLiteral("Tak");
    case Answer::No:
        return QStringLiteral("Nie");
    }
    // Reached only by a value outside the four answers; the result is then a null string.
    return {};
}

Messages::Answer BoxMessages::show(Kind kind, const QString& caption, const QString& text, Buttons buttons,
                                   Answer defaultAnswer)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (kind) {
    case Kind::Information:
        icon = QMessageBox::Information;
        break;
    case Kind::Warning:
        icon = QMessageBox::Warning;
        break;
    case Kind::Error:
        icon = QMessageBox::Critical;
        break;
    case Kind::Question:
        icon = QMessageBox::Question;
        break;
    }
    // activeWindow() can be null as well; the box then has no parent.
    QWidget* parent = m_parent ? m_parent : QApplication::activeWindow();
    QMessageBox box(icon, caption.isEmpty() ? defaultCaption(kind) : caption, text, QMessageBox::NoButton,
                    parent);

    QList<Answer> answers;
    switch (buttons) {
    case Buttons::Ok:
        answers = {Answer::Ok};
        break;
    case Buttons::OkCancel:
        answers = {Answer::Ok, Answer::Cancel};
        break;
    case Buttons::YesNo:
        answers = {Answer::Yes, Answer::No};
        break;
    case Buttons::YesNoCancel:
        answers = {Answer::Yes, Answer::No, Answer::Cancel};
        break;
    }
    const Answer escape = escapeAnswer(buttons);
    QList<std::pair<QAbstractButton*, Answer>> made;
    for (Answer answer : answers) {
        QMessageBox::ButtonRole role = QMessageBox::AcceptRole;
        if (answer == Answer::No)
            role = QMessageBox::NoRole;
        else if (answer == Answer::Yes)
            role = QMessageBox::YesRole;
        else if (answer == Answer::Cancel)
            role = QMessageBox::RejectRole;
        QPushButton* button = box.addButton(buttonText(answer), role);
        made.append({button, answer});
        // A defaultAnswer outside the chosen set matches no button, for example Yes with OkCancel,
        // and setDefaultButton() is then not called.
        if (answer == defaultAnswer)
            box.setDefaultButton(button);
        if (answer == escape)
            box.setEscapeButton(button);
    }
    box.exec();
    // The box owns the buttons, so the pointers are compared while it is still in scope.
    for (const auto& [button, answer] : std::as_const(made))
        if (box.clickedButton() == button)
            return answer;
    return escape;
}

} // namespace stelmar::ui
