#include "core/exchange/collectormodel.h"

#include <array>

namespace stelmar::exchange {

namespace {

struct ModelRow
{
    CollectorModel model;
    const char* stored;
    const char* shown;
};

constexpr std::array<ModelRow, 4> kModels = {{
    {CollectorModel::Cipherlab, "Cipherlab8000", "Cipherlab 8000,8300"},
    {CollectorModel::Bitatek, "Bitatek7000", "Bitatek IT-7000"},
    {CollectorModel::Korico, "KoricoAT570", "Korico  AT570"},
    {CollectorModel::MobileStorekeeper, "mobilny magazynier", "mobilny magazynier"},
}};

} // namespace

CollectorModel collectorModel(const QString& parameter)
{
    const QString value = parameter.trimmed();
    for (const ModelRow& row : kModels)
        if (value.compare(QLatin1String(row.stored), Qt::CaseInsensitive) == 0 ||
            value.compare(QLatin1String(row.shown), Qt::CaseInsensitive) == 0)
            return row.model;
    return CollectorModel::None;
}

QString collectorModelName(CollectorModel model)
{
    for (const ModelRow& row : kModels)
        if (row.model == model)
            return QString::fromLatin1(row.shown);
    return {};
}

ExportFormat exportFormat(CollectorModel model)
{
    switch (model) {
    case CollectorModel::Cipherlab:
        return ExportFormat::Comma;
    case CollectorModel::Bitatek:
    case CollectorModel::Korico:
        return ExportFormat::Semicolon;
    case CollectorModel::MobileStorekeeper:
        return ExportFormat::Sectioned;
    case CollectorModel::None:
        break;
    }
    return ExportFormat::None;
}

bool modelRunsCommands(CollectorModel model)
{
    return model == CollectorModel::Cipherlab || model == CollectorModel::Bitatek ||
           model == CollectorModel::Korico;
}

QChar readingsSeparator(CollectorModel model)
{
    return model == CollectorModel::Bitatek || model == CollectorModel::Korico ? u';' : u',';
}

bool collectorServesKind(const QString& kindName)
{
    for (const char* kind : {"WYDANIE", "KOREKTA_ZAKUPU", "LIKWIDACJA", "ZUZYCIE", "ZWROT"})
        if (kindName == QLatin1String(kind))
            return true;
    return false;
}

bool collectorImportOffered(const QString& kindName, CollectorModel model, bool importCommandExecutable)
{
    if (!collectorServesKind(kindName))
        return false;
    return model == CollectorModel::MobileStorekeeper ||
           (modelRunsCommands(model) && importCommandExecutable);
}

} // namespace stelmar::exchange
