#include "core/invoicing/round2.h"

namespace stelmar {

Decimal Round2(const Decimal& x)
{
    if (x.scale() <= 2)
        return x.rescaled(2);
    qint64 divisor = 1;
    for (int i = 3; i < x.scale(); ++i)
        divisor *= 10;
    // thousandths = trunc(x * 1000); a = trunc(x * 100); the last digit of the thousandths decides.
    const qint64 thousandths = x.units() / divisor;
    qint64 cents = thousandths / 10;
    const qint64 third = thousandths % 10;
    if (third > 4)
        ++cents;
    else if (third < -4)
        --cents;
    return Decimal(cents, 2);
}

} // namespace stelmar
