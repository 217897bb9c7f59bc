// A 100-position fiscal receipt sent to the printer simulator on a socat pseudo-terminal pair that
// answers every sequence at once: from opening the port to its release after sequence 36.
//
//   fiscal_receipt [POSITIONS] [ROUNDS]     (default 100 positions, 5 rounds)
//
// Needs STELMAR_BIN_DIR (the folder of fiscal_printer_simulator, default build/bin). Prints the
// milliseconds of each round and the median.

#include "devices/fiscalprinter.h"
#include "support/fiscalprinterfixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace stelmar;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("STELMAR_BIN_DIR"))
        qputenv("STELMAR_BIN_DIR", "build/bin");
    const int positions = argc > 1 ? std::max(1, atoi(argv[1])) : 100;
    const int rounds = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    rental::Receipt receipt;
    for (int i = 0; i < positions; ++i)
        rental::addPosition(receipt, rental::rentalReceiptPosition(
                                         QStringLiteral("NARZĘDZIE NR %1 DO WYNAJMU").arg(i + 1),
                                         *Decimal::fromString(QStringLiteral("2.5")), Decimal::fromInt(2),
                                         *Decimal::fromString(QStringLiteral("12.34")), Decimal::fromInt(23),
                                         QStringLiteral("A"), QStringLiteral("DOBA")));
    QList<qint64> times;
    for (int r = 0; r < rounds; ++r) {
        test::FiscalPrinterSimulator printer;
        if (!printer.start()) {
            std::fprintf(stderr, "the simulator did not start (socat, STELMAR_BIN_DIR?)\n");
            return 1;
        }
        QElapsedTimer timer;
        timer.start();
        const devices::ReceiptOutcome outcome = devices::sendFiscalReceipt(&receipt, printer.portPath());
        times << timer.elapsed();
        if (!outcome.printed() || printer.frames().size() != positions + 3 || !printer.faults().isEmpty()) {
            std::fprintf(stderr, "the receipt was not printed whole\n");
            return 1;
        }
        std::printf("round %d: %lld ms\n", r + 1, qlonglong(times.last()));
    }
    std::sort(times.begin(), times.end());
    std::printf("%d positions, median %lld ms (min %lld, max %lld)\n", positions,
                qlonglong(times[times.size() / 2]), qlonglong(times.first()), qlonglong(times.last()));
    return 0;
}
