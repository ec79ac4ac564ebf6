/*
 * Runs ApplyCleaningRule over a table of inputs and compares both its return value and the text it
 * changed in place. Just the empty text expects false; "Иванов Иван" comes back unchanged with
 * true, so the result does not tell whether anything was replaced.
 */
#include "TestSupport.h"
#include "core/CleaningRule.h"

class TestCleaning : public QObject
{
    Q_OBJECT
private slots:
    void rule_data()
    {
        QTest::addColumn<QString>("in");
        QTest::addColumn<QString>("out");
        QTest::addColumn<bool>("ran");
        QTest::newRow("inside") << "a'b"
                                << "a b" << true;
        QTest::newRow("run inside") << "a''b"
                                    << "a b" << true;
        QTest::newRow("start") << "'a"
                               << "a" << true;
        QTest::newRow("end one") << "a'"
                                 << "a" << true;
        // By these rows one sign at the very end goes without a trace, while what stands before it
        // still becomes a space: "a'" gives "a", but "a''" gives "a ". The two tabs after "Ив"
        // below behave the same way.
        QTest::newRow("end two") << "a''"
                                 << "a " << true;
        QTest::newRow("only") << "''"
                              << "" << true;
        QTest::newRow("tabs") << "a\tb\tc"
                              << "a b c" << true;
        QTest::newRow("mixed run") << "Пет'\r\n\tров"
                                   << "Пет ров" << true;
        QTest::newRow("double tab at end") << "Ив\t\t"
                                           << "Ив " << true;
        QTest::newRow("untouched") << "Иванов Иван"
                                   << "Иванов Иван" << true;
        QTest::newRow("empty") << ""
                               << "" << false;
        QTest::newRow("spaces stay") << "  a  "
                                     << "  a  " << true;
    }
    void rule()
    {
        QFETCH(QString, in);
        QFETCH(QString, out);
        QFETCH(bool, ran);
        QString text = in;
        QCOMPARE(ApplyCleaningRule(text), ran);
        QCOMPARE(text, out);
    }
};

VZ_TEST_MAIN(TestCleaning)
#include "tst_cleaning.moc"
