#include "ui/employees/registryreaders.h"

#include "ui/employees/badgeinput.h"
#include "ui/employees/tfrmautoryzacjapin.h"
#include "ui/employees/tfrmkarkont.h"

#include <QPointer>

namespace stelmar::ui {

namespace {

CodeEntry enterPin(db::Session& session, QWidget* parent)
{
    auto* dialog = new TfrmAutoryzacjaPin(session, parent);
    dialog->setRepeatVisible(true);
    // exec() frees the screen when it closes: the PIN is taken as it closes.
    QString pin;
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, &pin] { pin = dialog->pin(); });
    const bool accepted = dialog->exec() == QDialog::Accepted;
    if (!accepted || pin.isEmpty())
        return {CodeEntry::Keep, {}};
    return {CodeEntry::StorePin, pin};
}

CodeEntry readBadge(BadgeInput* reader, QWidget* parent)
{
    // "Anuluj" keeps the stored badge with either reader: cancelling a wait is no order to
    // forget a person's badge.
    if (const std::optional<QString> code = reader->waitForBadge(parent))
        return {CodeEntry::Store, *code};
    return {CodeEntry::Keep, {}};
}

} // namespace

void attachRegistryReaders(TfrmKarKont1& registry)
{
    db::Session& session = registry.session();
    auto* reader = new BadgeInput(session, &registry);
    QPointer<TfrmKarKont1> target(&registry);
    reader->setHandler([target](const QString& code) {
        if (target)
            target->badgeRead(code);
    });
    if (reader->kind() != BadgeInput::Kind::None)
        reader->start();
    registry.setCodeEntryDialog([reader, &session](QWidget* parent, const QString& mode) {
        return mode == QLatin1String("P") ? enterPin(session, parent) : readBadge(reader, parent);
    });
}

} // namespace stelmar::ui
