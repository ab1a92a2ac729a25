#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLocale>

#include "core/text.h"
#include "toolkit/textboxes.h"

using namespace vantrel;

TEST(CheckNumericBox, ClampsAndColoursOutOfRangeRed) {
    QLineEdit box;
    const QColor red(255, 0, 0), black(0, 0, 0);
    struct Case {
        QString text;
        double minimum, maximum, result;
        bool red;
    } cases[] = {
        {"150", 0, 100, 100, true},
        {"50", 0, 100, 50, false},
        {"abc", 0, 100, 0, false},
        {"abc", 1, 10, 1, true},
        {"-5", 0, 100, 0, true},
        {QLocale::system().toString(2.5), 0, 100, 2.5, false},  // the user's regional format
        {"", 0, 100, 0, false},
    };
    for (const Case& c : cases) {
        box.setText(c.text);
        EXPECT_EQ(CheckNumericBox(c.minimum, c.maximum, &box), c.result) << c.text.toStdString();
        EXPECT_EQ(box.palette().color(QPalette::Text), c.red ? red : black) << c.text.toStdString();
    }
    EXPECT_EQ(CheckNumericBox(1, 10, nullptr), 1);
}

TEST(SelectAllText, TrimmedTextFullySelected) {
    QLineEdit box;
    SelectAllText(L("  São Paulo "), &box);
    EXPECT_EQ(box.text(), QString::fromUtf8("São Paulo"));
    EXPECT_EQ(box.selectionStart(), 0);
    EXPECT_EQ(box.selectedText(), box.text());

    SelectAllText(1234.5, &box);
    EXPECT_EQ(box.text(), QLocale::system().toString(1234.5, 'g', 15).remove(QLocale::system().groupSeparator()));
    EXPECT_EQ(box.selectedText(), box.text());
    SelectAllText("x", nullptr);  // no box: nothing happens
}
