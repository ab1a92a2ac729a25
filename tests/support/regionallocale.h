#pragma once
// RegionalLocaleScope: the user's regional number format taken as another locale for a scope (the
// format the program reads and writes numbers in), and as the default locale too; both given back
// at its end.
#include <QLocale>

#include "core/oldsem.h"

namespace vantrel::test {

struct RegionalLocaleScope {
    QLocale savedDefault;
    explicit RegionalLocaleScope(const QLocale& l) {
        QLocale::setDefault(l);
        SetRegionalLocale(&l);
    }
    ~RegionalLocaleScope() {
        SetRegionalLocale(nullptr);
        QLocale::setDefault(savedDefault);
    }
    RegionalLocaleScope(const RegionalLocaleScope&) = delete;
    RegionalLocaleScope& operator=(const RegionalLocaleScope&) = delete;
};

}  // namespace vantrel::test
