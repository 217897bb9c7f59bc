#include "core/app/systemerror.h"

#include <cerrno>
#include <cstring>

namespace stelmar {

QString systemErrorText(int code)
{
    switch (code) {
    case ENOSPC:
        return QStringLiteral("brak miejsca na dysku");
    case EDQUOT:
        return QStringLiteral("przekroczony przydział miejsca na dysku");
    case EACCES:
    case EPERM:
        return QStringLiteral("brak uprawnień");
    case EROFS:
        return QStringLiteral("dysk jest tylko do odczytu");
    case ENOENT:
        return QStringLiteral("nie ma takiego pliku ani folderu");
    case ENOTDIR:
        return QStringLiteral("część ścieżki nie jest folderem");
    case EISDIR:
        return QStringLiteral("to jest folder");
    case ENAMETOOLONG:
        return QStringLiteral("za długa nazwa pliku");
    case EIO:
        return QStringLiteral("błąd wejścia/wyjścia");
    case EEXIST:
        return QStringLiteral("plik już istnieje");
    case ELOOP:
        return QStringLiteral("za dużo dowiązań symbolicznych");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("plik jest zajęty");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("za dużo otwartych plików");
    case EFBIG:
        return QStringLiteral("plik jest za duży");
    case ENOMEM:
        return QStringLiteral("brak pamięci");
    case EXDEV:
        return QStringLiteral("plik i folder docelowy leżą na różnych dyskach");
    default:
        break;
    }
    return QString::fromLocal8Bit(std::strerror(code));
}

} // namespace stelmar
